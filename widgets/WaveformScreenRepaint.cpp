// What the waveform screen repaints after each pull: the paint's inputs are
// compared with those it last asked to draw, so a still screen costs nothing
// and a moving one repaints only the columns and magnets that moved.
#include "widgets/WaveformScreen.h"

#include "widgets/LastDrawn.h"

#include <algorithm>
#include <cmath>

using namespace waveview;
using lastdrawn::kPixelTolerance;
using lastdrawn::near;

namespace
{
enum TraceSlot
{
    mainSlot,
    magnetSlot,
    clusterSlot0,
    clusterSlot1
};

// The stroke's half width and the mitre a sharp turn of a trace can reach,
// beyond the column the turn is drawn at.
constexpr int kStrokeReach = 8;
} // namespace

bool WaveformScreen::ViewPicture::operator==(const ViewPicture& o) const noexcept
{
    if (width != o.width || height != o.height || !std::equal(std::begin(colours), std::end(colours), std::begin(o.colours))
        || !std::equal(std::begin(flags), std::end(flags), std::begin(o.flags))
        || !std::equal(std::begin(traceCounts), std::end(traceCounts), std::begin(o.traceCounts)))
        return false;
    for (int i = 0; i < (int) std::size(view); ++i)
        if (!near(view[i], o.view[i], 0.0f))
            return false;
    return true;
}

bool WaveformScreen::MagnetPicture::operator==(const MagnetPicture& o) const noexcept
{
    if (exists != o.exists)
        return false;
    if (!exists)
        return true;
    // Marker, nucleus, the ellipse's extents and its place and size in the
    // cycle are pixels; the polarity picks the colours and the cross.
    for (int i = 0; i < 7; ++i)
        if (!near(shape[i], o.shape[i], kPixelTolerance))
            return false;
    return near(shape[7], o.shape[7], 0.0f) && std::equal(std::begin(colours), std::end(colours), std::begin(o.colours))
        && cluster == o.cluster && std::equal(std::begin(flags), std::end(flags), std::begin(o.flags));
}

WaveformScreen::ViewPicture WaveformScreen::viewPicture() const
{
    ViewPicture p;
    p.width = getWidth();
    p.height = getHeight();
    const bool isPaused = paused();
    const auto v = magnetView();
    const float ph = isPaused ? 0.0f : viewValue(phaseSource, "phaseGlobal");
    const float cxMarker = centreXSource != nullptr ? centreXSource->load(std::memory_order_relaxed) : v.centreX;
    const float drawn[] = { viewValue(centreXSource, "centerX"),
                            viewValue(zoomXSource, "zoomX"),
                            viewValue(warpXSource, "warpX"),
                            ph,
                            zoomYSource != nullptr ? zoomYSource->load(std::memory_order_relaxed) : 0.0f,
                            centreYSource != nullptr ? centreYSource->load(std::memory_order_relaxed) : 0.0f,
                            v.phase,
                            v.centreX,
                            v.zoomX,
                            v.warpX,
                            v.centreY,
                            v.zoomY,
                            v.magCentre,
                            v.magZoom,
                            cxMarker };
    static_assert(std::size(drawn) <= std::size(ViewPicture {}.view));
    std::copy(std::begin(drawn), std::end(drawn), p.view);

    // The phase marker shows while a magnet pushes across a shifted phase.
    bool any = false, pushing = false, open = false;
    if (counts(ph) && magnets != nullptr)
        for (int i = 0; i < magnetCount; ++i)
        {
            if (!magnets[i].exists)
                continue;
            any = true;
            pushing = pushing || std::abs((float) magnets[i].velocityX) > 0.0001f || std::abs((float) magnets[i].velocityY) > 0.0001f;
            open = open || magnets[i].openLR;
        }
    const bool flagsDrawn[] = { isPaused, frozen, flag(outlineFlag), flag(looperPlayingFlag), flag(clusterDisplayFlag),
                                any && pushing && !open };
    static_assert(std::size(flagsDrawn) <= std::size(ViewPicture {}.flags));
    std::copy(std::begin(flagsDrawn), std::end(flagsDrawn), p.flags);

    p.colours[0] = traceColour.getARGB();
    p.colours[1] = clusterColours[0].getARGB();
    p.colours[2] = clusterColours[1].getARGB();
    const Trace* traces[] = { &mainTrace, &magnetTrace, &clusterTraces[0], &clusterTraces[1] };
    for (int k = 0; k < 4; ++k)
        p.traceCounts[k] = traces[k]->count;
    return p;
}

WaveformScreen::MagnetPicture WaveformScreen::magnetPicture(int i, const MagnetView& v, float traceZoomX) const
{
    MagnetPicture p;
    if (magnets == nullptr || i < 0 || i >= magnetCount || !magnets[i].exists || box().empty())
        return p;
    const auto& m = magnets[i];
    p.exists = true;
    const auto marker = magnetScreenPosition(i, v);
    const auto seen = seenShape(i, v);
    const float nx = traceZoomX > kDeadZone ? bufferToScreenX(seen.u, v.centreX, traceZoomX, v.warpX) : marker.x;
    const float left = bufferToScreenX(seen.u - seen.size, v.centreX, v.zoomX, v.warpX);
    const float right = bufferToScreenX(seen.u + seen.size, v.centreX, v.zoomX, v.warpX);
    const float w = box().innerW;
    const float shape[] = { marker.x, marker.y, nx, left, right, seen.u * w, seen.size * w, seen.polarity };
    static_assert(std::size(shape) == std::size(MagnetPicture {}.shape));
    std::copy(std::begin(shape), std::end(shape), p.shape);
    p.colours[0] = m.customColours ? (juce::uint32) m.colour : 0u;
    p.colours[1] = m.customColours ? (juce::uint32) m.colour2 : 0u;
    p.cluster = m.cluster;
    const bool flags[] = { i == selectedMagnet || (i < kMaxMagnets && groupSelection[i]), (bool) m.muted, (bool) m.openDU,
                           (bool) m.openLR };
    std::copy(std::begin(flags), std::end(flags), p.flags);
    return p;
}

WaveformScreen::MagnetArea WaveformScreen::magnetArea(int i, const MagnetView& v, float traceZoomX) const
{
    MagnetArea area;
    if (magnets == nullptr || i < 0 || i >= magnetCount || !magnets[i].exists || box().empty())
        return area;
    MagnetCopies copies;
    magnetCopies(i, v, traceZoomX, copies);
    for (int c = 0; c < copies.count; ++c)
    {
        const auto& copy = copies.copies[c];
        const float n = copy.nucleusRadius;
        const auto nucleus = juce::Rectangle<float>(copy.nucleus.x - n, copy.nucleus.y - n, 2.0f * n, 2.0f * n);
        // The widest outline is 3 pixels, and the edges are smoothed.
        const auto drawn = copy.ellipse.getUnion(nucleus).expanded(3.0f).getSmallestIntegerContainer();
        area.rects[area.count++] = drawn.getIntersection(copies.clip.expanded(1));
    }
    return area;
}

bool WaveformScreen::traceColumnsMoved(const Trace& now, Trace& drawn, float tolerance, int& firstColumn, int& lastColumn) const
{
    const int n = std::min(now.count, kTraceCapacity);
    int first = -1, last = -1;
    for (int j = 0; j < n; ++j)
        if (!near(now.samples[j], drawn.samples[j], tolerance))
        {
            if (first < 0)
                first = j;
            last = j;
        }
    if (first < 0)
        return false;
    std::copy(now.samples + first, now.samples + last + 1, drawn.samples + first);
    // Column i of the paint reads the samples either side of (n - 1) i / (w - 1).
    const auto b = box();
    const float perSample = n > 1 ? (b.innerW - 1.0f) / (float) (n - 1) : b.innerW;
    firstColumn = (int) std::floor(b.left + (float) (first - 1) * perSample) - kStrokeReach;
    lastColumn = (int) std::ceil(b.left + (float) (last + 1) * perSample) + kStrokeReach;
    return true;
}

void WaveformScreen::repaintWhatChanged()
{
    const auto view = viewPicture();
    const auto v = magnetView();
    const float zx = viewValue(zoomXSource, "zoomX");
    const int shownMagnets = magnets != nullptr ? std::clamp(magnetCount, 0, (int) kMaxMagnets) : 0;
    Trace* traces[] = { &mainTrace, &magnetTrace, &clusterTraces[0], &clusterTraces[1] };

    const auto repaintWhole = [&] {
        drawnView = view;
        drawnViewKnown = true;
        for (int k = 0; k < 4; ++k)
        {
            drawnTraces[k].count = traces[k]->count;
            std::copy_n(traces[k]->samples, std::min(traces[k]->count, kTraceCapacity), drawnTraces[k].samples);
        }
        for (int i = 0; i < kMaxMagnets; ++i)
        {
            drawnMagnets[i] = magnetPicture(i, v, zx);
            drawnMagnetAreas[i] = magnetArea(i, v, zx);
        }
        repaint();
    };

    // The traces are drawn only once there are two samples, inside a box
    // with room for them.
    if (!drawnViewKnown || !(view == drawnView) || box().empty())
    {
        repaintWhole();
        return;
    }

    // A sample moves its point of the trace by up to the vertical zoom's
    // steepest scale.
    const auto b = box();
    const float zy = view.view[4];
    const float tolerance = kPixelTolerance / (b.halfH * std::max(1.0f, std::pow(10.0f, zy)));
    const bool zoomedIn = ZoomWindow::forZoom(zx).zoomedIn;
    const bool clustersDrawn = flag(clusterDisplayFlag);
    for (int k = 0; k < 4; ++k)
    {
        // The magnet trace fills the sides of a zoomed-in view only; the
        // cluster cycles show only while their display is on.
        const bool drawnHere = k == mainSlot || (k == magnetSlot && zoomedIn) || (k >= clusterSlot0 && clustersDrawn);
        if (!drawnHere || traces[k]->count < 2)
            continue;
        int x0 = 0, x1 = 0;
        if (!traceColumnsMoved(*traces[k], drawnTraces[k], tolerance, x0, x1))
            continue;
        // Zoomed in, the columns read the traces through the zoom window.
        if (zoomedIn)
        {
            repaintWhole();
            return;
        }
        repaint(lastdrawn::toRightEdge({ x0, 0, x1 - x0, getHeight() }, *this));
    }

    for (int i = 0; i < kMaxMagnets; ++i)
    {
        const auto now = i < shownMagnets ? magnetPicture(i, v, zx) : MagnetPicture {};
        if (now == drawnMagnets[i])
            continue;
        for (int r = 0; r < drawnMagnetAreas[i].count; ++r)
            repaint(lastdrawn::toRightEdge(drawnMagnetAreas[i].rects[r], *this));
        drawnMagnets[i] = now;
        drawnMagnetAreas[i] = i < shownMagnets ? magnetArea(i, v, zx) : MagnetArea {};
        for (int r = 0; r < drawnMagnetAreas[i].count; ++r)
            repaint(lastdrawn::toRightEdge(drawnMagnetAreas[i].rects[r], *this));
    }
}
