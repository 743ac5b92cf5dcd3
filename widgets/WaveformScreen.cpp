/*
 * Draws one cycle of sound as a curve seen through pan, zoom and warp, with magnets, guides and
 * overlays on top. A 30 Hz timer pulls new samples from the snapshot buffers into the traces, then
 * asks for a repaint. Painting walks the pixel columns, turns each into a cycle position, reads
 * the trace there and fills the resulting outline several times under different clips. Positions
 * are mapped the other way, from cycle to screen, for the magnets. Both sides meet in the pause
 * snapshot: the first paused paint fills it, magnetView and magnetScreenPosition read it, and the
 * first unpaused paint drops it.
 */
#include "widgets/WaveformScreen.h"

#include "engine/ViewCentre.h"
#include "modulation/DebugLog.h"
#include "modulation/DisplaySnapshotBuffer.h"

#include <chrono>
#include <cmath>

using namespace waveview;

namespace
{
const juce::Colour kBackground(0xFF0A0A1Eu);
const juce::Colour kEmptyLine(0xFF1A1A3Eu);
const juce::Colour kCentreBlue(0xFF4A9EFFu);
const juce::Colour kOutOfBand(0xFFFF5252u);
const juce::Colour kOutOfWindow(0xFFFF9800u);
const juce::Colour kBeyondBand(0xFFFF0000u);
const juce::Colour kBorder(0xFF3A3A5Eu);
const juce::Colour kWhite(0xFFFFFFFFu);

// Clip rectangles are whole pixels: left and top truncated, the size rounded up.
juce::Rectangle<int> pixelRect(float x0, float y0, float x1, float y1)
{
    // Edges given in reverse order yield size zero, so the clip is empty and that zone draws
    // nothing. With x0 = 10.6 and x1 = 20.2 the left is 10 and the width ceil(9.6) = 10.
    return { (int) x0, (int) y0, (int) std::ceil(std::max(0.0f, x1 - x0)), (int) std::ceil(std::max(0.0f, y1 - y0)) };
}

// Reads the trace at a fraction of its length, blending the two nearest samples. With 5 samples
// and pos 0.3, u is 1.2, so the result lies 20% of the way from sample 1 to sample 2. An empty
// trace reads as silence, and positions outside 0 to 1 hold the end samples.
float readTrace(const WaveformScreen::Trace& t, float pos) noexcept
{
    if (t.count <= 0)
        return 0.0f;
    const float u = (float) (t.count - 1) * std::clamp(pos, 0.0f, 1.0f);
    const int j = (int) u;
    if (j < t.count - 1)
        return t.samples[j] + (u - (float) j) * (t.samples[j + 1] - t.samples[j]);
    // Reached at pos 1, where there is no following sample to blend with.
    return t.samples[t.count - 1];
}

// A trace is stroked in several colours, each clipped to its zone: its
// outline is made once and filled per zone (what strokePath does each time).
juce::Path outlineOf(const juce::Path& p)
{
    juce::Path outline;
    juce::PathStrokeType(1.5f).createStrokedPath(outline, p, {}, 1.0f);
    return outline;
}

void strokeClipped(juce::Graphics& g, const juce::Path& outline, juce::Colour c, juce::Rectangle<int> clip)
{
    // Clip regions can only shrink, so the state is restored on return; otherwise the next zone
    // would be cut down to its overlap with this one.
    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(clip);
    g.setColour(c);
    g.fillPath(outline);
}

// Diagnostic lines, off unless their category is switched on; each counter
// is shared by every screen of the process.
bool wantsLog(const char* category)
{
    return DebugLog::wants(category);
}

void logLine(const char* category, const juce::String& line)
{
    DebugLog::getInstance().log(category, line);
}

// True on the last call of each period: with a period of 30, on the 30th call, the 60th and so on.
// The callers test it before wantsLog, so the counters advance even while the category is off.
bool every(std::atomic<int>& counter, int period)
{
    return counter.fetch_add(1, std::memory_order_relaxed) % period == period - 1;
}

std::atomic<int> mtsCalls { 0 }, mtsZoomedCalls { 0 }, zoomPaints { 0 }, peakPaints { 0 }, displayPaints { 0 },
    display64Paints { 0 };

void stroke(juce::Graphics& g, const juce::Path& outline, juce::Colour c)
{
    g.setColour(c);
    g.fillPath(outline);
}
} // namespace

// Gives slots that takeSnapshot has not filled a defined place in the middle of the screen, since
// it copies only as many magnets as there are.
WaveformScreen::PauseSnapshot::PauseSnapshot()
{
    for (int i = 0; i < kMaxMagnets; ++i)
    {
        posX[i] = 0.5f;
        posY[i] = 0.5f;
        size[i] = 0.1f;
        polarity[i] = 0.5f;
    }
}

WaveformScreen::WaveformScreen(DisplaySnapshotBuffer* mainCycleBuffer, DisplaySnapshotBuffer* magnetCycleBuffer)
    : mainBuffer(mainCycleBuffer), magnetBuffer(magnetCycleBuffer)
{
    startTimerHz(30);
}

WaveformScreen::~WaveformScreen()
{
    // Stopped while the screen is still whole, so that no callback can reach members already
    // destroyed.
    stopTimer();
}

waveview::Box WaveformScreen::box() const noexcept
{
    // Worked out afresh on each call, so a resize needs no cached geometry to be updated.
    const auto b = getLocalBounds().toFloat();
    return Box::forBounds(b.getX(), b.getY(), b.getWidth(), b.getHeight());
}

float WaveformScreen::rawParameter(const char* id) const noexcept
{
    // Without a parameter tree, or with an id it does not know, the value reads as 0 rather than
    // failing.
    if (parameters == nullptr)
        return 0.0f;
    const auto* raw = parameters->getRawParameterValue(id);
    return raw != nullptr ? raw->load(std::memory_order_relaxed) : 0.0f;
}

float WaveformScreen::viewValue(const std::atomic<float>* source, const char* id) const noexcept
{
    // A source that is set wins even when it holds 0; only a null pointer falls back to the
    // parameter.
    if (source != nullptr)
        return source->load(std::memory_order_relaxed);
    return rawParameter(id);
}

WaveformScreen::MagnetView WaveformScreen::magnetView(bool live) const noexcept
{
    MagnetView v;
    // While paused the magnets keep the view they had when the snapshot was taken, even if the
    // controls move. Passing live skips this and reads the current values.
    if (!live && paused() && snapshot.valid)
    {
        v.phase = snapshot.phase;
        v.centreX = snapshot.centreX;
        v.zoomX = snapshot.zoomX;
        v.warpX = snapshot.warpX;
        v.centreY = snapshot.centreY;
        v.zoomY = snapshot.zoomY;
        v.magCentre = snapshot.magCentre;
        v.magZoom = snapshot.magZoom;
        return v;
    }
    v.phase = viewValue(phaseSource, "phaseGlobal");
    v.centreX = viewValue(centreXSource, "centerX");
    v.zoomX = viewValue(zoomXSource, "zoomX");
    v.warpX = viewValue(warpXSource, "warpX");
    // These two come straight from the parameters, and takeSnapshot captures them in the same way,
    // so the vertical view does not change at the moment of pausing.
    v.centreY = rawParameter("centerY");
    v.zoomY = rawParameter("zoomY");
    v.magCentre = viewValue(magCentreSource, "magCenter");
    v.magZoom = viewValue(magZoomSource, "magZoom");
    return v;
}

// --- the 30 Hz pull -----------------------------------------------------------

void WaveformScreen::pullTrace(DisplaySnapshotBuffer* buffer, Trace& trace, int& pulled)
{
    // Cleared before the early return, so the caller can tell a tick without a picture from one
    // that brought samples.
    pulled = 0;
    if (buffer == nullptr)
        return;
    // Pulled into a scratch copy: a trace keeps its last picture until a new one arrives.
    float scratch[kTraceCapacity];
    const int n = buffer->pull(scratch, kTraceCapacity);
    if (n > 0)
    {
        // The count is set together with the samples, because readTrace scales positions by it and
        // older samples may remain past it.
        std::copy_n(scratch, n, trace.samples);
        trace.count = n;
        pulled = n;
    }
}

void WaveformScreen::timerCallback()
{
    int mainPulled = 0, magnetPulled = 0;
    // The main trace is pulled first because its result decides whether a missing cluster picture
    // counts as a miss below.
    pullTrace(mainBuffer, mainTrace, mainPulled);
    pullTrace(magnetBuffer, magnetTrace, magnetPulled);
    for (int k = 0; k < 2; ++k)
    {
        if (clusterCycleBuffers[k] == nullptr)
            continue;
        int pulled = 0;
        pullTrace(clusterCycleBuffers[k], clusterTraces[k], pulled);
        if (pulled > 0)
            clusterMisses[k] = 0;
        else if (mainPulled > 0)
            ++clusterMisses[k];
        // A cluster trace is dropped on the fourth miss in a row; three misses still show the last
        // picture. A tick on which the main buffer is also silent leaves the count alone, so a
        // general standstill does not erase the clusters.
        if (clusterMisses[k] > 3)
        {
            clusterTraces[k].count = 0;
            clusterMisses[k] = 0;
        }
    }
    // Comes after every pull, so that one comparison covers all the traces of this tick.
    repaintWhatChanged();
    if (frameRequest != nullptr)
        frameRequest->store(true, std::memory_order_relaxed);
}

// --- mappings -------------------------------------------------------------------

float WaveformScreen::bufferToScreenX(float x, float cx, float zx, float wx) const noexcept
{
    const auto b = box();
    const auto w = ZoomWindow::forZoom(zx);
    float fraction;
    // When zoomed in, only positions within the window are warped and shifted, and they land in
    // the band between bandMin and bandMax. Positions outside it take the last branch, which
    // applies neither warp nor centre.
    if (w.zoomedIn && x >= w.lo && x <= w.hi)
    {
        const float xw = counts(wx) ? warpInWindow(x, wx, w.lo, w.hi) : x;
        // Stretches around the middle of the cycle: with a factor of 4, 0.5625 becomes 0.0625 * 4
        // + 0.5 = 0.75. A band from 0.2 to 0.8 then puts it at 0.6 * 0.75 + 0.2 = 0.65 of the
        // width.
        float m = (xw - 0.5f) * w.factor + 0.5f;
        if (counts(cx))
            m = applyCentreShift(m, 0.98f * cx);
        fraction = (w.bandMax - w.bandMin) * m + w.bandMin;
    }
    else if (!w.zoomedIn)
    {
        // The warp is applied only from 0 to 1; a position beyond the cycle skips it but is still
        // shifted by the centre.
        if (counts(wx) && x >= 0.0f && x <= 1.0f)
            x = warpCurve(x, wx);
        if (counts(cx))
            x = applyCentreShift(x, cx);
        fraction = viewFraction(x, w);
    }
    else
    {
        fraction = viewFraction(x, w);
    }
    return b.left + b.innerW * fraction;
}

float WaveformScreen::bufferToScreenX(float cyclePosition) const noexcept
{
    // Uses the magnets' view, so while paused the answer follows the snapshot and not the live
    // controls.
    const auto v = magnetView();
    return bufferToScreenX(cyclePosition, v.centreX, v.zoomX, v.warpX);
}

juce::Point<float> WaveformScreen::magnetScreenPosition(int magnet) const noexcept
{
    return magnetScreenPosition(magnet, magnetView());
}

juce::Point<float> WaveformScreen::magnetScreenPosition(int i, const MagnetView& v) const noexcept
{
    // An invalid index gives the point (0, 0), which a caller cannot tell from a real position, so
    // indices should be checked first.
    if (magnets == nullptr || i < 0 || i >= magnetCount)
        return {};
    const auto b = box();
    const bool useSnapshot = paused() && snapshot.valid && i < kMaxMagnets;
    const float posX = useSnapshot ? snapshot.posX[i] : (float) magnets[i].posX;
    const float posY = useSnapshot ? snapshot.posY[i] : (float) magnets[i].posY;

    // The order matters: magnet centre, then magnet zoom around 0.5, then phase, and only after
    // that the view shared with the trace. Swapping zoom and phase would scale the phase offset
    // too.
    float u = applyMagCentre(posX, v.magCentre);
    if (counts(v.magZoom))
        u = (u - 0.5f) * magZoomFactor(v.magZoom) + 0.5f;
    // Wrapping happens only along with a phase. Without one, a magnet at 0.9 under a zoom factor
    // of 2 stays at 1.3, beyond the end of the cycle.
    if (counts(v.phase))
        u = wrapUnit(u - v.phase);

    const auto w = ZoomWindow::forZoom(v.zoomX);
    float fraction;
    if (w.zoomedIn)
    {
        // Zoomed in, a magnet goes through viewFraction alone, without the warp and centre steps
        // of the other branch.
        fraction = viewFraction(u, w);
        if (every(mtsZoomedCalls, 30) && wantsLog("drag"))
            logLine("drag", "MTS-DIR mdx=" + juce::String(u, 4) + " rawX=" + juce::String(posX, 4)
                                + " cxV=" + juce::String(v.centreX, 4));
    }
    else
    {
        if (counts(v.warpX))
            u = warpCurve(u, v.warpX);
        if (counts(v.centreX))
            u = applyCentreShift(u, v.centreX);
        fraction = viewFraction(u, w);
    }
    const float x = b.left + b.innerW * fraction;
    // Counts calls and not paints, so which magnet gets logged depends on the order in which
    // callers ask.
    if (every(mtsCalls, 30) && wantsLog("drag"))
        logLine("drag", "MTS m=" + juce::String(i) + " rawX=" + juce::String(posX, 4) + " mdx=" + juce::String(u, 4)
                            + " cxV=" + juce::String(v.centreX, 4) + " zxV=" + juce::String(v.zoomX, 4));

    // Stored Y runs from 0 at the top to 1 at the bottom, while samples run from +1 to -1. The
    // centre is undone in sample terms and the result turned back: a Y of 0.25 stands for the
    // value 0.5.
    float l = posY;
    if (counts(v.centreY))
        l = (1.0f - unmapAroundCentre(1.0f - 2.0f * l, v.centreY)) / 2.0f;
    // Zoomed in, magnets share the trace's mapping. Zoomed out, they shrink towards the middle:
    // with zoomY = -1 a value of 1 sits at (1 - 0.1) * 0.5, or 45% of the height. The last branch
    // is the same formula at zoom zero, where (1 - e) / 2 is simply l.
    const float e = 1.0f - 2.0f * l;
    float y;
    if (v.zoomY > kDeadZone)
        y = waveview::valueToScreenY(e, v.zoomY, b);
    else if (v.zoomY < -kDeadZone)
        y = b.top + (1.0f - std::pow(10.0f, v.zoomY) * e) * 0.5f * b.innerH;
    else
        y = b.top + b.innerH * l;
    return { x, y };
}

// --- drawing --------------------------------------------------------------------

void WaveformScreen::takeSnapshot(float cx, float zx, float wx)
{
    // Slots at or above magnetCount keep their earlier contents. Slots below it are copied whether
    // or not their magnet exists.
    for (int i = 0; i < kMaxMagnets; ++i)
    {
        if (magnets != nullptr && i < magnetCount)
        {
            snapshot.posX[i] = magnets[i].posX;
            snapshot.posY[i] = magnets[i].posY;
            snapshot.size[i] = magnets[i].size;
            snapshot.polarity[i] = magnets[i].polarity;
        }
    }
    // Matches paint, which also takes the phase as 0 while paused. The other horizontal values are
    // handed in by paint, so the magnets freeze on exactly the view that paint read.
    snapshot.phase = 0.0f;
    snapshot.centreX = cx;
    snapshot.zoomX = zx;
    snapshot.warpX = wx;
    snapshot.centreY = rawParameter("centerY");
    snapshot.zoomY = rawParameter("zoomY");
    snapshot.magCentre = magCentreSource != nullptr ? magCentreSource->load(std::memory_order_relaxed) : 0.0f;
    snapshot.magZoom = magZoomSource != nullptr ? magZoomSource->load(std::memory_order_relaxed) : 0.0f;
    snapshot.valid = true;
}

juce::String WaveformScreen::overlayText() const
{
    if (frozen)
        return "Frozen";
    return paused() ? "Paused" : "";
}

void WaveformScreen::paint(juce::Graphics& g)
{
    const auto started = std::chrono::steady_clock::now();
    const auto bounds = getLocalBounds().toFloat();
    const auto b = box();
    const float cx = viewValue(centreXSource, "centerX");
    const float zx = viewValue(zoomXSource, "zoomX");
    const float wx = viewValue(warpXSource, "warpX");
    float ph = viewValue(phaseSource, "phaseGlobal");
    const float zy = zoomYSource != nullptr ? zoomYSource->load(std::memory_order_relaxed) : 0.0f;
    const float cy = centreYSource != nullptr ? centreYSource->load(std::memory_order_relaxed) : 0.0f;

    const bool isPaused = paused();
    if (isPaused)
    {
        ph = 0.0f;
        // Only the first paused paint captures; later ones must not, or the frozen magnets would
        // follow the live ones. Clearing valid in the other branch lets the next pause capture
        // again.
        if (!snapshot.valid)
            takeSnapshot(cx, zx, wx);
    }
    else
    {
        snapshot.valid = false;
    }

    g.setColour(kBackground);
    g.fillRoundedRectangle(bounds, 6.0f);

    const auto overlay = overlayText();
    auto drawPauseOverlay = [&] {
        // Sizes follow the box: an inner height of 400 gives a band of 100 and text of 45. The
        // empty picture and the full one both use it.
        const float bh = b.innerH * 0.25f;
        const juce::Rectangle<float> band(b.left, b.midY - bh / 2.0f, b.innerW, bh);
        g.setColour(kWhite.withAlpha(0.15f));
        g.fillRect(band);
        g.setFont(juce::Font(bh * 0.45f, juce::Font::bold));
        g.setColour(kWhite.withAlpha(0.8f));
        g.drawText(overlay, band, juce::Justification::centred, false);
    };

    // A screen too small to map onto, or no picture yet: the empty picture.
    if (mainTrace.count < 2 || b.empty())
    {
        g.setColour(kEmptyLine);
        g.drawLine(bounds.getX(), bounds.getY() + bounds.getHeight() / 2.0f, bounds.getRight(),
                   bounds.getY() + bounds.getHeight() / 2.0f, 1.0f);
        if (overlay.isNotEmpty() && !b.empty())
            drawPauseOverlay();
        // Returning here leaves waveformPaintMicros at the time of the last full paint.
        return;
    }

    const auto w = ZoomWindow::forZoom(zx);
    const bool zoomIn = w.zoomedIn;
    const bool zoomYIn = zy > kDeadZone;
    // Zoom is a power of ten: zy = 1 magnifies ten times and zy = -1 shrinks to a tenth.
    const float z = std::pow(10.0f, zy);
    const float boxRight = b.left + b.innerW, boxBottom = b.top + b.innerH;

    // 5. Centre line.
    if (counts(cy))
    {
        g.setColour(kCentreBlue.withAlpha(0.35f));
        // The line sits where a sample equal to cy would fall: with cy = 0.5, no zoom and a half
        // height of 100, it is 50 pixels above the middle.
        const float y = b.midY - z * cy * b.halfH;
        g.drawLine(b.left, y, boxRight, y, 1.0f);
    }

    // 6. Zoom-out guides.
    g.setColour(kWhite);
    if (zy < -kDeadZone)
    {
        // The two lines mark the values +1 and -1, which lie inside the box once the picture is
        // shrunk.
        g.drawLine(b.left, b.midY - z * b.halfH, boxRight, b.midY - z * b.halfH, 1.0f);
        g.drawLine(b.left, b.midY + z * b.halfH, boxRight, b.midY + z * b.halfH, 1.0f);
    }
    if (w.zoomedOut)
    {
        for (float sign : { -1.0f, 1.0f })
        {
            // Marks the two ends of the shrunken cycle: a factor of 0.5 places them at 25% and 75%
            // of the width.
            const float x = b.left + (0.5f + sign * w.factor / 2.0f) * b.innerW;
            g.drawLine(x, b.top, x, boxBottom, 1.0f);
        }
    }

    // 7-8. Main path and its band path.
    const int columns = (int) b.innerW;
    const float bandWidth = w.bandMax - w.bandMin;
    // Turns a column's fraction of the width into a cycle position. Zoomed in, the band is spread
    // over the whole trace, so with a band from 0.2 to 0.8 the column at 0.35 reads position 0.25.
    // A band without width reads the middle instead of dividing by zero.
    auto bandPosition = [&](float c, bool& inside) {
        inside = !zoomIn || (c >= w.bandMin && c <= w.bandMax);
        if (!zoomIn)
            return c;
        return bandWidth > 0.0f ? (c - w.bandMin) / bandWidth : 0.5f;
    };
    // The largest sample magnitude that the vertical zoom still leaves in range: at z = 10 it is
    // 0.1.
    const float bandLimit = 1.0f / z;
    juce::Path mainPath, bandPath;
    // Room for three floats a point, as a juce::Path stores a marker and two coordinates for each;
    // this avoids regrowing the path while it is built.
    mainPath.preallocateSpace(3 * columns + 3);
    if (zoomYIn)
        bandPath.preallocateSpace(3 * columns + 3);
    for (int i = 0; i < columns; ++i)
    {
        const float x = b.left + (float) i;
        // Dividing by the width less one makes the last column reach exactly 1: with a width of
        // 101, column 100 gives 100 / 100.
        const float c = (float) i / (b.innerW - 1.0f);
        bool inside = true;
        const float t = bandPosition(c, inside);
        float s;
        if (inside)
        {
            s = readTrace(mainTrace, t);
        }
        else if (magnetTrace.count < 2)
        {
            s = 0.0f;
        }
        else
        {
            // The margins beside the band show the rest of the cycle from the magnet trace: 0 to
            // w.lo on the left, w.hi to 1 on the right. With bandMin 0.2 and lo 0.4, column 0.1
            // reads 0.2; with bandMax 0.8 and hi 0.6, column 0.9 reads 0.8. A margin with almost
            // no width takes the nearest fixed position, which avoids dividing by nearly zero.
            float p;
            if (c < w.bandMin)
                p = w.bandMin <= 0.0001f ? 0.0f : c / w.bandMin * w.lo;
            else
                p = 1.0f - w.bandMax <= 0.0001f ? w.hi : (c - w.bandMax) / (1.0f - w.bandMax) * (1.0f - w.hi) + w.hi;
            s = readTrace(magnetTrace, p);
        }
        const float y = valueToScreenY(s, zy);
        if (i == 0)
            mainPath.startNewSubPath(x, y);
        else
            mainPath.lineTo(x, y);
        if (zoomYIn)
        {
            // The same curve held within the limit, so loud parts run flat along it instead of
            // leaving the picture.
            const float yb = valueToScreenY(std::clamp(s, -bandLimit, bandLimit), zy);
            if (i == 0)
                bandPath.startNewSubPath(x, yb);
            else
                bandPath.lineTo(x, yb);
        }
    }

    const auto mainOutline = outlineOf(mainPath);
    const auto bandOutline = zoomYIn ? outlineOf(bandPath) : juce::Path();

    const float x0 = zoomIn ? b.left + w.bandMin * b.innerW : b.left;
    const float x1 = zoomIn ? b.left + w.bandMax * b.innerW : boxRight;
    // Half the band's height as a share of the box. It shrinks as the zoom grows but stops at 0.3:
    // z = 1.25 gives 0.4, while z = 2 would give 0.25 and is kept at 0.3.
    const float bandHalf = std::max(0.3f, 0.5f / z) * b.innerH;
    // Without vertical zoom the band is the full box, so windowBand covers the whole window height
    // and windowAbove and windowBelow are empty.
    const float y0 = zoomYIn ? b.midY - bandHalf : b.top;
    const float y1 = zoomYIn ? b.midY + bandHalf : boxBottom;
    const auto window = pixelRect(x0, bounds.getY(), x1, bounds.getBottom());
    const auto windowBand = pixelRect(x0, y0, x1, y1);
    const auto windowAbove = pixelRect(x0, b.top, x1, y0);
    const auto windowBelow = pixelRect(x0, y1, x1, boxBottom);
    auto bandEdges = [&] {
        g.setColour(kWhite);
        g.drawLine(b.left, y0, boxRight, y0, 1.0f);
        g.drawLine(b.left, y1, boxRight, y1, 1.0f);
    };

    // 9. The main path, coloured by zone.
    if (!zoomIn && !zoomYIn)
    {
        stroke(g, mainOutline, traceColour);
    }
    else
    {
        // Later fills cover earlier ones, so the order sets the colours: the whole curve in the
        // out-of-band colour first, then the window, then the band inside it. Moving the first
        // fill down would hide the others.
        stroke(g, mainOutline, kOutOfBand);
        if (zoomYIn)
            strokeClipped(g, mainOutline, kOutOfWindow, window);
        strokeClipped(g, mainOutline, traceColour, windowBand);
        if (zoomYIn && !bandPath.isEmpty())
        {
            bandEdges();
            strokeClipped(g, mainOutline, kBeyondBand, pixelRect(b.left, b.top, boxRight, y0));
            strokeClipped(g, mainOutline, kBeyondBand, pixelRect(b.left, y1, boxRight, boxBottom));
            // Laid over everything else, so the held curve remains visible in the trace's colour
            // where the real one goes past the band.
            strokeClipped(g, bandOutline, traceColour, window);
        }
    }

    // 10. Cluster cycles.
    if (flag(clusterDisplayFlag) && (clusterTraces[0].count > 0 || clusterTraces[1].count > 0))
    {
        juce::Path clusterPaths[2], clusterBands[2];
        for (int k = 0; k < 2; ++k)
        {
            // A cluster without samples keeps an empty path, which the outline step and zoned both
            // skip.
            if (clusterTraces[k].count <= 0)
                continue;
            clusterPaths[k].preallocateSpace(3 * columns + 3);
            for (int i = 0; i < columns; ++i)
            {
                const float x = b.left + (float) i;
                const float c = (float) i / (b.innerW - 1.0f);
                bool inside = true;
                const float t = bandPosition(c, inside);
                // Outside the band a cluster is drawn flat at zero; unlike the main curve, it has
                // no second trace to fill the margins.
                const float s = inside ? readTrace(clusterTraces[k], t) : 0.0f;
                const float y = valueToScreenY(s, zy);
                const float yb = valueToScreenY(std::clamp(s, -bandLimit, bandLimit), zy);
                if (i == 0)
                {
                    clusterPaths[k].startNewSubPath(x, y);
                    clusterBands[k].startNewSubPath(x, yb);
                }
                else
                {
                    clusterPaths[k].lineTo(x, y);
                    clusterBands[k].lineTo(x, yb);
                }
            }
        }
        juce::Path clusterOutlines[2], clusterBandOutlines[2];
        for (int k = 0; k < 2; ++k)
            if (!clusterPaths[k].isEmpty())
            {
                clusterOutlines[k] = outlineOf(clusterPaths[k]);
                if (zoomYIn)
                    clusterBandOutlines[k] = outlineOf(clusterBands[k]);
            }
        // Colours one outline by zone with the same layering as the main curve: the base fill
        // first, the clipped zones over it.
        auto zoned = [&](const juce::Path& p, juce::Colour colour) {
            if (p.isEmpty())
                return;
            if (zoomIn)
                stroke(g, p, kOutOfBand);
            if (zoomYIn)
            {
                strokeClipped(g, p, kBeyondBand, windowAbove);
                strokeClipped(g, p, kBeyondBand, windowBelow);
                strokeClipped(g, p, colour, windowBand);
            }
            else if (zoomIn)
            {
                strokeClipped(g, p, colour, window);
            }
            else
            {
                stroke(g, p, colour);
            }
        };
        zoned(clusterOutlines[0], clusterColours[0]);
        zoned(clusterOutlines[1], clusterColours[1]);
        // The main curve is filled again because the clusters have just been painted over it and
        // it has to stay on top.
        zoned(mainOutline, traceColour);
        if (zoomYIn)
        {
            // The edges are redrawn for the same reason, and the held curves follow, with the main
            // one last.
            bandEdges();
            auto bandStroke = [&](const juce::Path& p, juce::Colour colour) {
                if (zoomIn)
                    strokeClipped(g, p, colour, window);
                else
                    stroke(g, p, colour);
            };
            for (int k = 0; k < 2; ++k)
                if (clusterTraces[k].count > 0)
                    bandStroke(clusterBandOutlines[k], clusterColours[k]);
            bandStroke(bandOutline, traceColour);
        }
    }

    // 11. Zoom-in guides.
    if (zoomIn)
    {
        g.setColour(kWhite);
        g.drawLine(x0, b.top, x0, boxBottom, 1.0f);
        g.drawLine(x1, b.top, x1, boxBottom, 1.0f);
    }

    logPaintDiagnostics(zy);

    // 12. The magnets.
    const auto view = magnetView();
    // The view may be the snapshot's, while zx is the live zoom that the trace was just drawn
    // with.
    drawMagnets(g, view, zx);

    // 13. Centre marker.
    const float cxMarker = centreXSource != nullptr ? centreXSource->load(std::memory_order_relaxed) : view.centreX;
    if (counts(cxMarker))
    {
        // Maps a centre of 0 to the middle and 0.5 to 0.75 of the width. Zoomed in, the result is
        // squeezed into the band: 0.6 * 0.75 + 0.2 = 0.65 for a band from 0.2 to 0.8.
        float gpos = cxMarker * 0.5f + 0.5f;
        if (zoomIn)
            gpos = bandWidth * gpos + w.bandMin;
        g.setColour(kCentreBlue.withAlpha(0.35f));
        const float x = b.left + gpos * b.innerW;
        g.drawLine(x, b.top, x, boxBottom, 1.0f);
    }

    // 14. Phase marker, while the magnets push one another across a shifted phase.
    if (counts(ph) && magnets != nullptr)
    {
        // One moving magnet is enough to show the marker, and one with openLR set is enough to
        // hide it.
        bool any = false, pushing = false, open = false;
        for (int i = 0; i < magnetCount; ++i)
        {
            if (!magnets[i].exists)
                continue;
            any = true;
            if (std::abs((float) magnets[i].velocityX) > 0.0001f || std::abs((float) magnets[i].velocityY) > 0.0001f)
                pushing = true;
            if (magnets[i].openLR)
                open = true;
        }
        if (any && pushing && !open)
        {
            // The marker moves against the phase: 0.25 puts it at 75% of the width.
            const float x = b.left + b.innerW * wrapUnit(1.0f - ph);
            const float dashes[] = { 4.0f, 7.0f };
            g.setColour(kOutOfBand);
            g.drawDashedLine(juce::Line<float>(x, b.top, x, boxBottom), dashes, 2, 1.0f);
        }
    }

    // 15. Pause (or freeze) overlay; 16. recorder badge.
    if (overlay.isNotEmpty())
        drawPauseOverlay();
    if (flag(looperPlayingFlag))
    {
        const float bw = b.innerW * 0.06f, bb = b.innerH * 0.08f;
        const juce::Rectangle<float> badge(b.left + b.innerW - bw - 4.0f, b.top + 4.0f, bw, bb);
        g.setColour(kWhite.withAlpha(0.1f));
        g.fillRoundedRectangle(badge, 3.0f);
        g.setFont(juce::Font(bb * 0.6f));
        g.setColour(kWhite.withAlpha(0.5f));
        g.drawText("PLAY", badge, juce::Justification::centred, false);
    }

    // 17. Border.
    g.setColour(kBorder);
    // Inset by half a pixel so that the one-pixel line falls wholly inside the bounds; the size is
    // held at zero for a screen smaller than that.
    g.drawRoundedRectangle(bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max(bounds.getWidth() - 1.0f, 0.0f),
                           std::max(bounds.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);

    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Nanoseconds are divided as a float to keep fractions: 1,234,500 ns is stored as 1234.5.
    waveformPaintMicros.store((float) std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000.0f,
                              std::memory_order_relaxed);
}

void WaveformScreen::logPaintDiagnostics(float zy)
{
    // The zoom test comes before the counter, so only zoomed paints count towards the thirty.
    if (zy > kDeadZone && every(zoomPaints, 30) && wantsLog("zoomx"))
    {
        const float z = std::pow(10.0f, zy), range = 1.0f / z;
        float maxRaw = 0.0f;
        int exceed = 0;
        for (int i = 0; i < mainTrace.count; ++i)
        {
            const float a = std::abs(mainTrace.samples[i]);
            maxRaw = std::max(maxRaw, a);
            // Counts the samples that the zoom pushes past the visible range, those above 0.1 in
            // magnitude at z = 10.
            exceed += a > range ? 1 : 0;
        }
        logLine("zoomx", "ZoomY debug: zyFactor=" + juce::String(z, 4) + " zoomRange=" + juce::String(range, 4)
                             + " maxRaw=" + juce::String(maxRaw, 4) + " exceed=" + juce::String(exceed) + "/"
                             + juce::String(mainTrace.count) + " pastThr=" + juce::String(maxRaw > range ? 1 : 0));
    }

    if (counts(rawParameter("centerX")) && mainTrace.count > 2 && every(peakPaints, 60) && wantsLog("drag"))
    {
        int peak = 0;
        // Finds the largest magnitude of either sign; on a tie the earliest sample wins.
        for (int i = 1; i < mainTrace.count; ++i)
            if (std::abs(mainTrace.samples[i]) > std::abs(mainTrace.samples[peak]))
                peak = i;
        logLine("drag", "WF PEAK at norm=" + juce::String((float) peak / (float) (mainTrace.count - 1), 4)
                            + " idx=" + juce::String(peak) + "/" + juce::String(mainTrace.count)
                            + " val=" + juce::String(mainTrace.samples[peak], 4));
    }

    if (every(displayPaints, 30) && magnets != nullptr && wantsLog("wf"))
        for (int i = 0; i < magnetCount; ++i)
        {
            if (!magnets[i].exists)
                continue;
            const float x = magnets[i].posX, y = magnets[i].posY;
            const float atMagnet = readTrace(mainTrace, x);
            const float magY = 1.0f - 2.0f * y;
            // Brings the magnet's height into the terms of the samples, so that the gap compares
            // like with like: above zero, the trace is higher than the magnet.
            const float magYAudio = remapAroundCentre(magY, rawParameter("centerY"));
            logLine("wf", "DISPLAY mag[" + juce::String(i) + "] wfAtMagnet=" + juce::String(atMagnet, 4)
                              + " magY=" + juce::String(magY, 4) + " magYAudio=" + juce::String(magYAudio, 4)
                              + " gap=" + juce::String(atMagnet - magYAudio, 4) + " magX=" + juce::String(x, 4)
                              + " magBufIdx=" + juce::String((int) (x * (float) (mainTrace.count - 1)))
                              + " drawLen=" + juce::String(mainTrace.count));
        }

    if (every(display64Paints, 60) && wantsLog("wf"))
    {
        juce::String line = "DISPLAY64 [";
        // Dividing by 63 spreads the 64 readings over the whole trace, the first and last samples
        // included. Paint returns before calling this when the trace has fewer than two samples.
        for (int k = 0; k < 64; ++k)
            line << (k > 0 ? "," : "") << juce::String(readTrace(mainTrace, (float) k / 63.0f), 3);
        logLine("wf", line + "]");
    }
}
