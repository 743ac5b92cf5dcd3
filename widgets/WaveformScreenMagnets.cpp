// The magnets on the waveform screen: their drawing and the hit tests that
// share its geometry.
#include "widgets/WaveformScreen.h"

#include "modulation/DebugLog.h"
#include "style/UiColours.h"

#include <cmath>

using namespace waveview;

namespace
{
// The zoom-in factor up to which magnetCopies keeps its copies at normal scale; beyond it they
// grow in proportion.
constexpr float kFiveThirds = 1.6666666f;

// Magnets drawn by every screen of the process, for the diagnostic lines.
std::atomic<int> magnetsDrawn { 0 };

// The corner is cut to whole pixels and the size rounded up. Edges given in the wrong order yield
// an empty rectangle instead of a negative size.
juce::Rectangle<int> pixelRect(float x0, float y0, float x1, float y1)
{
    return { (int) x0, (int) y0, (int) std::ceil(std::max(0.0f, x1 - x0)), (int) std::ceil(std::max(0.0f, y1 - y0)) };
}

// White towards `low` below the neutral band of polarities, towards `high` above it.
juce::Colour polarityColour(float p, juce::Colour low, juce::Colour high)
{
    // The blend grows with the square of the distance from the neutral band, so tints near it stay
    // faint. Polarity 0.2325 is halfway to 0 and gets a quarter of `low`; 0 gets all of it. The
    // upper side mirrors this, since 1 - 0.535 is also 0.465.
    const juce::Colour white(0xFFFFFFFFu);
    if (p < 0.465f)
    {
        const float t = (0.465f - p) / 0.465f;
        return white.interpolatedWith(low, t * t);
    }
    if (p > 0.535f)
    {
        const float t = (p - 0.535f) / 0.465f;
        return white.interpolatedWith(high, t * t);
    }
    return white;
}
} // namespace

// While paused the picture comes from the snapshot, which is why the mouse gestures write their
// edits there too. Magnets beyond the snapshot's kMaxMagnets entries fall back to the live state.
WaveformScreen::MagnetShape WaveformScreen::shownShape(int i) const noexcept
{
    const auto& m = magnets[i];
    if (paused() && snapshot.valid && i < kMaxMagnets)
        return { snapshot.posX[i], snapshot.size[i], snapshot.polarity[i] };
    return { (float) m.posX, (float) m.size, (float) m.polarity };
}

// Carries the shape through magCentre, magZoom and phase, in that order; mouseToPosition undoes
// them backwards, so the two must change together. The result is still in cycle units, before the
// screen zoom.
WaveformScreen::MagnetShape WaveformScreen::seenShape(int i, const MagnetView& v) const noexcept
{
    auto s = shownShape(i);
    s.u = applyMagCentre(s.u, v.magCentre);
    if (counts(v.magZoom))
    {
        const float k = magZoomFactor(v.magZoom);
        // Size and distance from the middle grow by the same factor: with k = 2, a magnet at 0.6
        // moves to 0.7 and doubles in size.
        s.size *= k;
        s.u = (s.u - 0.5f) * k + 0.5f;
    }
    if (counts(v.phase))
        s.u = wrapUnit(s.u - v.phase);
    return s;
}

void WaveformScreen::drawMagnets(juce::Graphics& g, const MagnetView& v, float traceZoomX)
{
    if (magnets == nullptr)
        return;
    // Later magnets are painted over earlier ones. hitTestMagnetEdge walks the other way, so the
    // one on top answers first.
    for (int i = 0; i < magnetCount; ++i)
        if (magnets[i].exists)
            drawMagnet(g, i, v, traceZoomX);
}

// Works out everything drawMagnet needs without drawing: the clip box and, for each visible repeat
// of the magnet, its ellipse and nucleus. The numbered steps here continue in drawMagnet.
void WaveformScreen::magnetCopies(int i, const MagnetView& v, float traceZoomX, MagnetCopies& out) const
{
    const auto& m = magnets[i];
    const auto b = box();
    const auto marker = magnetScreenPosition(i, v);
    const float mx = marker.x;

    // 2. Position and size of the ellipse in cycle terms.
    const auto seen = seenShape(i, v);
    const float u = seen.u, r0 = seen.size;

    // 3. The nucleus follows the trace's zoom window.
    const float nx = traceZoomX > kDeadZone ? bufferToScreenX(u, v.centreX, traceZoomX, v.warpX) : mx;
    out.markerX = mx;
    out.nucleusX = nx;
    out.u = u;
    out.size = r0;

    // 4. Zoom scale.
    const float a = counts(v.zoomX) ? std::exp2(4.0f * v.zoomX) : 1.0f;
    const bool zoomIn = v.zoomX > kDeadZone;
    // Zooming in changes nothing until the factor passes five thirds; a factor of 4 then gives
    // 2.4. Zooming out takes effect at once.
    const float zoomScale = zoomIn ? (a < kFiveThirds ? 1.0f : a / kFiveThirds) : a;

    // 6. Clip box.
    const bool openDU = m.openDU, openLR = m.openLR;
    const float zr = counts(v.zoomY) ? std::pow(10.0f, v.zoomY) : 1.0f;
    float cx0 = b.left, cx1 = b.left + b.innerW;
    // Zoomed out, the clip narrows to the part of the box that the cycle covers, the middle half
    // at a scale of 0.5. A slight zoom in has scale 1 and so still gets the full width.
    if (!(zoomIn && a >= kFiveThirds))
    {
        cx0 = b.left + (0.5f - zoomScale / 2.0f) * b.innerW;
        cx1 = b.left + (0.5f + zoomScale / 2.0f) * b.innerW;
    }
    // A vertically open magnet is clipped to the zoomed height instead of the box, so its repeats
    // above and below can show.
    const float cy0 = openDU ? b.midY - b.halfH * zr : b.top;
    const float cy1 = openDU ? b.midY + b.halfH * zr : b.top + b.innerH;
    out.clip = pixelRect(cx0, cy0, cx1, cy1);

    // 7. Copies around the cycle's edges.
    const int horizontal = (openLR || v.zoomX <= kDeadZone) ? 3 : 1;
    const int vertical = openDU ? 3 : 1;
    const float xOffsets[3] = { 0.0f, -zoomScale * b.innerW, zoomScale * b.innerW };
    const float cycleOffsets[3] = { 0.0f, -1.0f, 1.0f };
    const float yOffsets[3] = { 0.0f, -zr * b.innerH, zr * b.innerH };

    out.count = 0;
    for (int vy = 0; vy < vertical; ++vy)
        for (int hx = 0; hx < horizontal; ++hx)
        {
            const float x = mx + xOffsets[hx], y = marker.y + yOffsets[vy];
            const float c = cycleOffsets[hx];
            // Both edges go through the same mapping as the centre, so under warp or zoom the left
            // and right radii may differ.
            float rL = x - bufferToScreenX(c + u - r0, v.centreX, v.zoomX, v.warpX);
            float rR = bufferToScreenX(c + u + r0, v.centreX, v.zoomX, v.warpX) - x;
            // A negative radius means that an edge was mapped to the wrong side of the centre. A
            // plain symmetric width is used instead.
            if (rL < 0.0f || rR < 0.0f)
                rL = rR = b.innerW * r0 * zoomScale;
            float r = std::max(rL, rR);
            // Keeps tiny magnets visible. Both sides grow by the same factor, which preserves
            // their lopsidedness: 3 and 1.5 become 9 and 4.5. The lower bound of 0.1 keeps a zero
            // radius from dividing by zero.
            if (r < 9.0f)
            {
                const float s = 9.0f / std::max(r, 0.1f);
                rL *= s;
                rR *= s;
                r = 9.0f;
            }
            // Repeats wholly outside the clip are dropped here, so the stored copies are packed
            // and count may be zero.
            if (x + rR < cx0 || x - rL > cx1 || y + r < cy0 || y - r > cy1)
                continue;

            auto& copy = out.copies[out.count++];
            copy.ellipse = { x - rL, y - r, rL + rR, 2.0f * r };
            // Compares the drawn width with the unzoomed one. The nucleus follows the smaller of
            // this and the zoom scale: 6 pixels at a ratio of 1, and never below 3.5. A magnet of
            // no size counts as ratio 1.
            const float q = (r0 > 0.0001f && b.innerW > 0.0f) ? (rL + rR) / (2.0f * r0 * b.innerW) : 1.0f;
            copy.nucleusRadius = std::max(3.5f, 6.0f * std::max(0.5f, std::min(q, zoomScale)));
            // Each repeat carries the same sideways shift between marker and nucleus.
            copy.nucleus = { x + nx - mx, y };
        }
}

// Paints each copy from back to front: body, outline, nucleus, then the sign on top.
void WaveformScreen::drawMagnet(juce::Graphics& g, int i, const MagnetView& v, float traceZoomX)
{
    const auto& m = magnets[i];
    MagnetCopies copies;
    magnetCopies(i, v, traceZoomX, copies);
    const float mx = copies.markerX, nx = copies.nucleusX, u = copies.u, r0 = copies.size;
    const float polarity = seenShape(i, v).polarity;

    // The counter runs over all magnets, so the log interval is counted in magnets drawn, not
    // frames. With three magnets on one screen, every 30th draw comes once in ten frames.
    const int drawn = magnetsDrawn.fetch_add(1, std::memory_order_relaxed) + 1;
    if (drawn % 30 == 0 && DebugLog::wants("drag"))
        DebugLog::getInstance().log("drag", "NUC nucleusX=" + juce::String(nx, 2) + " mx=" + juce::String(mx, 2)
                                                + " pos=" + juce::String(u, 4) + " cx=" + juce::String(v.centreX, 4)
                                                + " wx=" + juce::String(v.warpX, 4) + " zx=" + juce::String(v.zoomX, 4));
    if (drawn % 60 == 0 && DebugLog::wants("magvis"))
        logMagnetVisibility(i, mx, nx, u, r0, v);

    // 5. Colours.
    const bool own = m.customColours;
    const juce::Colour low = own ? juce::Colour((juce::uint32) m.colour) : globalBlue;
    const juce::Colour high = own ? juce::Colour((juce::uint32) m.colour2) : globalRed;
    const juce::Colour base = polarityColour(polarity, low, high);
    juce::Colour nucleusColour = base;
    const int cluster = m.cluster;
    // A cluster recolours the nucleus alone; body and outline go on showing the polarity.
    if (cluster == 0 || cluster == 1)
        nucleusColour = clusterColours[cluster];
    const bool highlighted = i == selectedMagnet || (i < kMaxMagnets && groupSelection[i]);
    const juce::Colour fill = highlighted ? base.brighter(0.4f) : base;
    // The muted colour wins over the highlight, so a selected muted magnet still reads as muted.
    const juce::Colour outline = m.muted ? juce::Colour(0xFFFF5252u) : fill;
    const bool outlineOnly = flag(outlineFlag);

    for (int c = 0; c < copies.count; ++c)
    {
        const auto& copy = copies.copies[c];
        // Restores the clip after each copy. Without it, clip regions would pile up from copy to
        // copy and reach later drawing.
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(copies.clip);
        const auto& ellipse = copy.ellipse;
        if (outlineOnly)
        {
            // There is no body to brighten in this mode, so a wide translucent ring behind the
            // outline shows the selection.
            if (highlighted)
            {
                g.setColour(juce::Colours::white.withAlpha(0.3f));
                g.drawEllipse(ellipse, 3.0f);
            }
        }
        else
        {
            g.setColour(fill.withAlpha(highlighted ? 0.35f : 0.25f));
            g.fillEllipse(ellipse);
        }
        g.setColour(outline);
        g.drawEllipse(ellipse, 1.5f);

        const float n = copy.nucleusRadius;
        const float ncx = copy.nucleus.x, y = copy.nucleus.y;
        g.setColour(nucleusColour);
        g.fillEllipse(ncx - n, y - n, 2.0f * n, 2.0f * n);
        g.setColour(juce::Colours::white.withAlpha(0.95f));
        const float arm = 0.63f * n;
        g.drawLine(ncx - arm, y, ncx + arm, y, 1.5f);
        // The horizontal arm is always drawn, so this second one turns the minus into a plus for
        // polarities up to 0.5.
        if (polarity <= 0.5f)
            g.drawLine(ncx, y - arm, ncx, y + arm, 1.5f);
    }
}

// Gives the hit tests the centres of a magnet's repeats, under the same conditions for one or
// three per axis that magnetCopies uses. It fills 1, 3 or 9 entries, which is why the array must
// hold nine. None are dropped for being off screen.
int WaveformScreen::markerCopies(int i, const MagnetView& v, juce::Point<float> marker,
                                 juce::Point<float> (&copies)[9]) const noexcept
{
    const auto& m = magnets[i];
    const auto b = box();
    const float A = counts(v.zoomX) ? std::exp2(4.0f * v.zoomX) : 1.0f;
    const float B = counts(v.zoomY) ? std::pow(10.0f, v.zoomY) : 1.0f;
    const int horizontal = (m.openLR || v.zoomX <= kDeadZone) ? 3 : 1;
    const int vertical = m.openDU ? 3 : 1;
    const float xs[3] = { 0.0f, -b.innerW * A, b.innerW * A };
    const float ys[3] = { 0.0f, -b.innerH * B, b.innerH * B };
    int count = 0;
    for (int vy = 0; vy < vertical; ++vy)
        for (int hx = 0; hx < horizontal; ++hx)
            copies[count++] = { marker.x + xs[hx], marker.y + ys[vy] };
    return count;
}

// Among all magnets and repeats within reach of the point, the nearest centre wins, whatever the
// drawing order. On an exact tie the lower index is kept. Returns -1 when nothing is hit.
int WaveformScreen::hitTestMagnet(juce::Point<float> p) const noexcept
{
    if (magnets == nullptr || box().empty())
        return -1;
    const auto b = box();
    const auto v = magnetView();
    int best = -1;
    float bestDistance = 0.0f;
    for (int j = 0; j < magnetCount; ++j)
    {
        const auto& m = magnets[j];
        if (!m.exists)
            continue;
        const auto marker = magnetScreenPosition(j, v);
        const auto seen = seenShape(j, v);
        const float u = seen.u, r0 = seen.size;
        float rL = marker.x - bufferToScreenX(u - r0, v.centreX, v.zoomX, v.warpX);
        float rR = bufferToScreenX(u + r0, v.centreX, v.zoomX, v.warpX) - marker.x;
        if (rL < 0.0f || rR < 0.0f)
            rL = rR = b.innerW * r0;
        // Reach is a circle of the larger radius, at least 12 pixels, so small magnets can be
        // caught a little outside their drawn body.
        const float reach = std::max({ rL, rR, 12.0f });
        juce::Point<float> copies[9];
        const int count = markerCopies(j, v, marker, copies);
        for (int c = 0; c < count; ++c)
        {
            const float d = p.getDistanceFrom(copies[c]);
            if (d < reach && (best < 0 || d < bestDistance))
            {
                best = j;
                bestDistance = d;
            }
        }
    }
    return best;
}

// Looks for a press on the rim, from the topmost magnet down, and takes the first match rather
// than the nearest. mouseDown uses it to tell resizing from moving.
int WaveformScreen::hitTestMagnetEdge(juce::Point<float> p) const noexcept
{
    if (magnets == nullptr || box().empty())
        return -1;
    const auto b = box();
    const auto v = magnetView();
    const float A = counts(v.zoomX) ? std::exp2(4.0f * v.zoomX) : 1.0f;
    for (int n = magnetCount - 1; n >= 0; --n)
    {
        const auto& m = magnets[n];
        if (!m.exists)
            continue;
        const auto marker = magnetScreenPosition(n, v);
        const auto shown = shownShape(n);
        float u = shown.u;
        const float r0 = shown.size;
        if (counts(v.phase))
            u = wrapUnit(u - v.phase);
        float rL = marker.x - bufferToScreenX(u - r0, v.centreX, v.zoomX, v.warpX);
        float rR = bufferToScreenX(u + r0, v.centreX, v.zoomX, v.warpX) - marker.x;
        if (rL < 0.0f || rR < 0.0f)
            rL = rR = b.innerW * r0 * A;
        // Uses the same 9 pixel minimum as the drawn ellipse, so the rim is sought where it can be
        // seen.
        const float ring = std::max({ 9.0f, rL, rR });
        juce::Point<float> copies[9];
        const int count = markerCopies(n, v, marker, copies);
        for (int c = 0; c < count; ++c)
        {
            const float d = p.getDistanceFrom(copies[c]);
            // The second condition leaves the middle of small magnets free for moving. With a ring
            // of 9, the tolerance alone would accept distances from 1 pixel; now they start at
            // 4.5. At a ring of 40 it has no effect, and 32 to 48 counts.
            if (std::abs(d - ring) < 8.0f && d > ring / 2.0f)
                return n;
        }
    }
    return -1;
}

void WaveformScreen::logMagnetVisibility(int i, float mx, float nx, float u, float r0, const MagnetView& v)
{
    // What the cycle does under the nucleus: the largest dip within 20
    // columns and the largest peak within 40.
    const auto b = box();
    const auto w = ZoomWindow::forZoom(viewValue(zoomXSource, "zoomX"));
    // Reads the trace under a pixel column. When zoomed in, the column is first mapped through the
    // band, so columns beside it give the first or last sample. An empty trace reads as zero.
    auto sampleAtColumn = [&](int column) {
        const float c = (float) column / std::max(1.0f, b.innerW - 1.0f);
        float t = c;
        if (w.zoomedIn)
            t = (c - w.bandMin) / std::max(0.0001f, w.bandMax - w.bandMin);
        if (mainTrace.count <= 0)
            return 0.0f;
        // The fraction is cut off, not interpolated: with 101 samples, t = 0.505 reads sample 50.
        const float pos = (float) (mainTrace.count - 1) * std::clamp(t, 0.0f, 1.0f);
        return mainTrace.samples[(int) pos];
    };
    const int centre = (int) (nx - b.left);
    float dip = 0.0f, peak = 0.0f;
    int dipOffset = 0, peakOffset = 0;
    for (int d = -40; d <= 40; ++d)
    {
        // Near the sides of the box the scan repeats the outermost column instead of running past
        // it.
        const float s = sampleAtColumn(juce::jlimit(0, std::max(0, (int) b.innerW - 1), centre + d));
        // Both searches compare magnitudes and keep the sign of what they find; they differ in
        // width alone. On a tie the leftmost column stays.
        if (std::abs(d) <= 20 && std::abs(s) > std::abs(dip))
        {
            dip = s;
            dipOffset = d;
        }
        if (std::abs(s) > std::abs(peak))
        {
            peak = s;
            peakOffset = d;
        }
    }
    // These are the mapped radii before any minimum or fallback, so negative values can show up in
    // the log.
    const float lPx = mx - bufferToScreenX(u - r0, v.centreX, v.zoomX, v.warpX);
    const float rPx = bufferToScreenX(u + r0, v.centreX, v.zoomX, v.warpX) - mx;
    const float norm = (nx - b.left) / std::max(1.0f, b.innerW);
    DebugLog::getInstance().log(
        "magvis", "m=" + juce::String(i) + " mx=" + juce::String(mx, 2) + " magNorm=" + juce::String(u, 4)
                      + " dipNorm=" + juce::String(norm + (float) dipOffset / std::max(1.0f, b.innerW), 4)
                      + " dipOfs=" + juce::String(dipOffset) + " lPx=" + juce::String(lPx, 2) + " rPx="
                      + juce::String(rPx, 2) + " wfAtMag=" + juce::String(sampleAtColumn(centre), 4) + " peakNorm="
                      + juce::String(norm + (float) peakOffset / std::max(1.0f, b.innerW), 4) + " peakVal="
                      + juce::String(peak, 4) + " peakOfs=" + juce::String(peakOffset) + " pg=" + juce::String(v.phase, 4)
                      + " cx=" + juce::String(v.centreX, 4) + " wx=" + juce::String(v.warpX, 4) + " zx="
                      + juce::String(v.zoomX, 4));
}
