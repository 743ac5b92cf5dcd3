/*
 * Paints a rotary knob from plain values that its owner writes into it. A changed value or new
 * label text asks for a repaint; the other public fields are just read at the next paint, so
 * whoever changes one must call repaint. Painting goes from the outer modulation arcs through the
 * track and value arcs to the moving parts, the caption and the highlight. The arcs and the
 * caption come from two cached images, redrawn when their key differs from the stored one, so
 * anything new that affects either picture must join its key.
 */
#include "widgets/MiniKnob.h"

#include "modulation/DebugLog.h"
#include "style/UiColours.h"
#include "widgets/KnobTrack.h"
#include "widgets/TextFit.h"

#include <algorithm>
#include <cmath>

namespace
{
using knobtrack::angleFor;

constexpr float twoPi = 2.0f * knobtrack::pi;
constexpr float trackWidth = 3.0f;
const juce::Colour liveDotColour(0xFF00E676), thumbColour(0xFFDDDDDD), capOutlineColour(0xFF2A2A44),
    pointerColour(0xFF888888), dimColour(0xB3000000);

// Angles run clockwise from 12 o'clock in radians, as in juce::Path arcs, hence sin for x and
// minus cos for y. With centre (30, 33) and radius 20, pi/2 gives (50, 33), the 3 o'clock point.
juce::Point<float> onCircle(float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin(angle), cy - radius * std::cos(angle) };
}

void strokeArc(juce::Graphics& g, float cx, float cy, float radius, float from, float to, float width,
               juce::PathStrokeType::EndCapStyle ends = juce::PathStrokeType::rounded)
{
    juce::Path p;
    p.addCentredArc(cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath(p, juce::PathStrokeType(width, juce::PathStrokeType::curved, ends));
}

void fillDot(juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

// One modulation arc record, when it is active and spans something.
void paintModArc(juce::Graphics& g, const MiniKnob::ModArc& arc, float valueAngle, float cx, float cy, float radius)
{
    if (!arc.active || std::isnan(arc.hi) || std::isnan(arc.lo))
        return;
    const float a = angleFor(arc.hi);
    // A negative lo ties this end to the knob's value. hi may lie on either side of it, so the two
    // angles are sorted before stroking.
    const float b = arc.lo < 0.0f ? valueAngle : angleFor(arc.lo);
    const float from = std::min(a, b), to = std::max(a, b);
    if (to - from <= 0.005f)
        return;
    g.setColour(arc.colour.withAlpha(0.85f));
    strokeArc(g, cx, cy, radius, from, to, 1.0f);
}
} // namespace

MiniKnob::MiniKnob(const juce::String& captionText) : caption(captionText)
{
    setName(captionText);
}

void MiniKnob::setDisplayValue(float normalised)
{
    // Clamping before the comparison means that 1.2 followed by 1.5 is 1.0 both times, and the
    // second call repaints nothing.
    const float v = juce::jlimit(0.0f, 1.0f, normalised);
    if (v == value)
        return;
    if (logDisplayChanges && DebugLog::wants("macrodbg"))
        DebugLog::getInstance().log("macrodbg", ("setDisplayValue(" + caption + ") " + juce::String(value, 4) + " -> "
                                                 + juce::String(v, 4))
                                                    .toRawUTF8());
    value = v;
    repaint();
}

void MiniKnob::setLabelText(const juce::String& text)
{
    caption = text;
    repaint();
}

// The value arcs: from 12 o'clock when bipolar, else from the track start.
void MiniKnob::paintValueArcs(juce::Graphics& g, float cx, float cy, float r, float valueAngle) const
{
    float from = 0.0f, to = 0.0f;
    bool drawValue = false;
    // On the track's running angle 12 o'clock is two pi, not zero: values left of it give smaller
    // angles and values right of it larger ones, so min and max keep from below to. Within 0.01
    // radians of the top nothing is drawn, as the rounded ends would leave a blob there.
    if (bipolar)
    {
        if (std::abs(valueAngle - twoPi) > 0.01f)
        {
            from = std::min(twoPi, valueAngle);
            to = std::max(twoPi, valueAngle);
            drawValue = true;
        }
    }
    else if (valueAngle > knobtrack::startAngle + 0.01f)
    {
        from = knobtrack::startAngle;
        to = valueAngle;
        drawValue = true;
    }
    if (drawValue)
    {
        g.setColour(captionColour.brighter(0.4f).withAlpha(0.35f));
        strokeArc(g, cx, cy, r, from, to, 5.0f);
        g.setColour(captionColour.brighter(0.3f * value));
        strokeArc(g, cx, cy, r, from, to, trackWidth);
    }
}

void MiniKnob::paintArcLayer(juce::Graphics& g, float cx, float cy, float r, float valueAngle, float k, float dotRadius, bool withFace)
{
    const float scale = juce::jmax(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    ArcLayerKey key { cx, cy, r, value, scale, k, dotRadius, backgroundColour.getARGB(), captionColour.getARGB(), bipolar, withFace };
    // Source colours join the key just when the face is in the picture; without it, a changed
    // colour would force a redraw that alters nothing.
    if (withFace)
    {
        key.sources = juce::jlimit(0, maxSourceColours, sourceColourCount);
        std::copy(sourceColours, sourceColours + key.sources, key.sourceColours);
    }
    // Room for the widest stroke and the thumb with their smoothing; the
    // image sits on whole pixels and the face keeps its fractional place
    // inside it.
    const float pad = std::max(4.0f, dotRadius + 2.0f);
    const float left = std::floor(cx - r - pad), top = std::floor(cy - r - pad);
    // Rounding left and top down can shift the corner by up to a pixel, which the extra 2 makes
    // room for. With cx 30, r 20 and dotRadius 2, pad is 4, left is 6 and the side is 50 pixels,
    // or 100 at scale 2.
    const int side = (int) std::ceil((2.0f * (r + pad) + 2.0f) * scale);
    if (!(key == arcLayerKey) || !arcLayer.isValid())
    {
        // An image of the right size is reused but must be cleared first, because the glow and the
        // smoothed edges are partly transparent and would pile up on the old picture.
        if (arcLayer.getWidth() != side)
            arcLayer = juce::Image(juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        else
            arcLayer.clear(arcLayer.getBounds());
        juce::Graphics layer(arcLayer);
        layer.addTransform(juce::AffineTransform::scale(scale));
        layer.setColour(backgroundColour);
        strokeArc(layer, cx - left, cy - top, r, knobtrack::startAngle, knobtrack::endAngle, trackWidth);
        paintValueArcs(layer, cx - left, cy - top, r, valueAngle);
        if (withFace)
            paintFace(layer, cx - left, cy - top, r, k, valueAngle, dotRadius);
        arcLayerKey = key;
    }
    g.setOpacity(1.0f); // an image is drawn at the current colour's opacity
    // At scale 1 the image is copied pixel for pixel; otherwise it is shrunk by 1/scale, which
    // undoes the enlargement it was drawn with and keeps the detail of a high-density screen.
    if (scale == 1.0f)
        g.drawImageAt(arcLayer, (int) left, (int) top);
    else
        g.drawImageTransformed(arcLayer, juce::AffineTransform::scale(1.0f / scale).translated(left, top));
}

// Thumb, cap, the ring of the mapped sources' colours (it turns with the
// value), the cap's outline and the pointer.
void MiniKnob::paintFace(juce::Graphics& g, float cx, float cy, float r, float k, float valueAngle, float dotRadius) const
{
    g.setColour(thumbColour);
    fillDot(g, onCircle(cx, cy, r, valueAngle), dotRadius);

    g.setColour(backgroundColour);
    fillDot(g, { cx, cy }, k);

    const int n = sourceColourCount;
    if (n > 0)
    {
        // Both strokes are 2 wide: around a cap of radius 10 the strong one covers 10 to 12 and
        // the faint one 11 to 13, which softens the outer edge.
        const float inner = k + 1.0f, outer = k + 2.0f;
        // A single source gets full circles, which have no seam. Several share the turn equally,
        // so 4 sources get a quarter each, the first starting at the pointer's angle; butt ends
        // keep them from running into each other.
        if (n == 1)
        {
            const juce::Colour c(sourceColours[0]);
            g.setColour(c.withAlpha(0.85f));
            g.drawEllipse(cx - inner, cy - inner, 2.0f * inner, 2.0f * inner, 2.0f);
            g.setColour(c.withAlpha(0.3f));
            g.drawEllipse(cx - outer, cy - outer, 2.0f * outer, 2.0f * outer, 2.0f);
        }
        else
        {
            const float step = twoPi / (float) n;
            for (int m = 0; m < n; ++m)
            {
                const juce::Colour c(sourceColours[m]);
                const float a = valueAngle + (float) m * step, b = a + step;
                g.setColour(c.withAlpha(0.85f));
                strokeArc(g, cx, cy, inner, a, b, 2.0f, juce::PathStrokeType::butt);
                g.setColour(c.withAlpha(0.3f));
                strokeArc(g, cx, cy, outer, a, b, 2.0f, juce::PathStrokeType::butt);
            }
        }
        // The cap is filled again to cover the ring's smoothed inner edge.
        g.setColour(backgroundColour);
        fillDot(g, { cx, cy }, k);
    }

    g.setColour(capOutlineColour);
    g.drawEllipse(cx - k, cy - k, 2.0f * k, 2.0f * k, 1.5f);

    g.setColour(pointerColour);
    g.drawLine(juce::Line<float>(onCircle(cx, cy, 0.3f * k, valueAngle), onCircle(cx, cy, 0.9f * k, valueAngle)), 1.5f);
}

void MiniKnob::paintCaptionLayer(juce::Graphics& g, juce::Rectangle<int> strip)
{
    if (strip.isEmpty())
        return;
    const float scale = juce::jmax(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The default look-and-feel is compared by address because it can supply the typeface: another
    // one means laying out the same words again.
    CaptionLayerKey key { caption, strip.getWidth(), strip.getHeight(), scale, captionColour.getARGB(), stripTextColour.getARGB(),
                          dim, &juce::LookAndFeel::getDefaultLookAndFeel() };
    if (!(key == captionLayerKey) || !captionLayer.isValid())
    {
        const int w = (int) std::ceil((float) strip.getWidth() * scale), h = (int) std::ceil((float) strip.getHeight() * scale);
        if (captionLayer.getWidth() != w || captionLayer.getHeight() != h)
            captionLayer = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        else
            captionLayer.clear(captionLayer.getBounds());
        juce::Graphics layer(captionLayer);
        layer.addTransform(juce::AffineTransform::scale(scale));
        const auto area = strip.withZeroOrigin();
        layer.setColour(captionColour);
        layer.fillRect(area);
        if (dim)
        {
            layer.setColour(dimColour);
            layer.fillRect(area);
        }
        layer.setColour(stripTextColour);
        layer.setFont(textfit::fitted(juce::Font(0.9f * (float) captionHeight), caption, (float) area.getWidth()));
        layer.drawText(caption, area, juce::Justification::centred, true);
        captionLayerKey = std::move(key);
    }
    g.setOpacity(1.0f);
    if (scale == 1.0f)
        g.drawImageAt(captionLayer, strip.getX(), strip.getY());
    else
        g.drawImageTransformed(captionLayer, juce::AffineTransform::scale(1.0f / scale).translated((float) strip.getX(), (float) strip.getY()));
}

void MiniKnob::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), w = bounds.getWidth(), h = bounds.getHeight();
    const float availableHeight = h - (float) captionHeight;
    const float size = std::min(availableHeight, w);
    const float r = knobtrack::trackRadius(size);
    // The caption takes its height off the bottom and the face sits 3 pixels below the middle of
    // the rest. A 60 by 74 knob with a caption of 14 has size 60 and centre (30, 33).
    // ModAssignGesture::mouseDown works out the same centre and cap radius to read a press, so the
    // two must change together.
    const float cx = x + w / 2.0f, cy = availableHeight / 2.0f + 3.0f;
    const float k = knobtrack::capRadius(size);
    const float valueAngle = angleFor(value);
    const float dotRadius = std::max(0.04f * size, 2.0f);

    if (r > 0.0f)
    {
        for (int i = 0; i < 2; ++i)
            paintModArc(g, arcs[i], valueAngle, cx, cy, r + 3.5f + 2.0f * (float) i);

        const bool liveShown = liveValue > -0.99f && !std::isnan(liveValue) && !std::isnan(value);
        const bool innerArcs = arcs[2].active || arcs[3].active;
        // The face may join the cached image when nothing has to be drawn between it and the arcs.
        // A live range or preview painted over a cached face would cover its thumb.
        const bool stillFace = !innerArcs && !liveShown && !preview.active;

        // The inner modulation arcs lie between the track and the value arcs;
        // with one showing, all three are drawn in their order.
        if (innerArcs)
        {
            g.setColour(backgroundColour);
            strokeArc(g, cx, cy, r, knobtrack::startAngle, knobtrack::endAngle, trackWidth);
            for (int j = 0; j < 2; ++j)
            {
                const float radius = r - 3.5f - 2.0f * (float) j;
                // The source ring surrounds the cap, so an inner arc needs a radius of at least k
                // + 2. The second arc is smaller still, so the loop can stop at the first that
                // does not fit.
                if (k + 2.0f > radius)
                    break;
                paintModArc(g, arcs[2 + j], valueAngle, cx, cy, radius);
            }
            paintValueArcs(g, cx, cy, r, valueAngle);
        }
        else
        {
            paintArcLayer(g, cx, cy, r, valueAngle, k, dotRadius, stillFace);
        }

        // Live (modulated) value: its range from the value, and a dot.
        if (liveShown)
        {
            struct Piece
            {
                float a, b;
            } pieces[2];
            int count = 0;
            float dot = liveValue;
            // Without wrap the live value stops at the ends of the track. With wrap it comes back
            // in at the other end and its range splits: value 0.2 and live -0.1 give 0 to 0.2 and
            // 0.9 to 1, with the dot at 0.9; value 0.9 and live 1.2 give 0.9 to 1 and 0 to 0.2,
            // with the dot at 0.2.
            if (!wrap)
            {
                dot = juce::jlimit(0.0f, 1.0f, liveValue);
                pieces[count++] = { value, dot };
            }
            else if (liveValue < 0.0f)
            {
                pieces[count++] = { 0.0f, value };
                pieces[count++] = { liveValue + 1.0f, 1.0f };
                dot = liveValue + 1.0f;
            }
            else if (liveValue > 1.0f)
            {
                pieces[count++] = { value, 1.0f };
                pieces[count++] = { 0.0f, liveValue - 1.0f };
                dot = liveValue - 1.0f;
            }
            else
            {
                pieces[count++] = { value, liveValue };
            }
            g.setColour(juce::Colours::white);
            for (int i = 0; i < count; ++i)
            {
                const float a = angleFor(std::min(pieces[i].a, pieces[i].b));
                const float b = angleFor(std::max(pieces[i].a, pieces[i].b));
                if (b - a > 0.005f)
                    strokeArc(g, cx, cy, r, a, b, trackWidth);
            }
            g.setColour(liveDotColour);
            fillDot(g, onCircle(cx, cy, r, angleFor(dot)), dotRadius);
        }

        // Painted after the live range and the preview so that thumb, cap and pointer stay on top;
        // a face already in the image must not be painted twice.
        if (!stillFace)
        {
            preview.paint(g, cx, cy, r, trackWidth, knobtrack::startAngle, knobtrack::angleRange);
            paintFace(g, cx, cy, r, k, valueAngle, dotRadius);
        }
    }

    if (captionHeight > 0 && caption.isNotEmpty())
        paintCaptionLayer(g, { 3, (int) availableHeight, getWidth() - 6, captionHeight });

    if (highlight && r > 0.0f)
    {
        g.setColour(juce::Colours::white);
        g.drawEllipse(cx - k, cy - k, 2.0f * k, 2.0f * k, 1.0f);
        g.drawEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);
    }
}
