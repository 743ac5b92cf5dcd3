/*
 * Draws an envelope with its voice dots and turns mouse drags into new curves, times and levels.
 * paint is also the layout step: it stores the dot positions and the sustain area that mouseDown
 * tests, so hits refer to the last picture painted. mouseDown selects a dot's assign gesture, a
 * curve drag (mode 1) or a whole-envelope drag (mode 2), and mouseDrag and mouseUp carry on from
 * that choice. The envelope fields are public and can change without a repaint, which is why
 * repaintIfChanged compares them with an earlier picture.
 */
#include "widgets/EnvGraph.h"

#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "widgets/ColourChoice.h"

#include <cmath>

namespace
{
// Sustain has no duration of its own, so it gets this fixed share of the time axis.
constexpr float kSustainSeconds = 0.3f;

// Tells whether the gesture has a used slot and passes its source out through firstSource. That
// variable is left untouched when no slot is used, so callers should initialise it.
bool hasUsedSlot(const ModAssignGesture& g, int* firstSource = nullptr)
{
    return g.anyUsedSlot([firstSource](int source)
    {
        if (firstSource != nullptr)
            *firstSource = source;
        return true;
    });
}

juce::String threeDecimals(float v)
{
    return juce::String(v, 3);
}
} // namespace

EnvGraph::EnvGraph() = default;
EnvGraph::~EnvGraph() = default;

// Returns a reference so that drags can write through it. Dots 0, 1 and 2 stand for attack, decay
// and release; any other index would also reach the release curve.
float& EnvGraph::curve(int dot)
{
    return dot == 0 ? attackCurve : (dot == 1 ? decayCurve : releaseCurve);
}

int EnvGraph::activeDot() const
{
    for (int i = 0; i < 3; ++i)
        if (dotGestures[i].active)
            return i;
    return -1;
}

// The first gesture's router answers for the whole graph; true also guarantees that this router is
// not null, which mouseUp relies on.
bool EnvGraph::isAssigning() const
{
    const auto* r = dotGestures[0].router;
    return r != nullptr && r->assignSource.load(std::memory_order_relaxed) >= 0;
}

juce::Rectangle<float> EnvGraph::drawingArea() const
{
    // Clamped at zero so that a component smaller than the margins gives an empty area, which
    // paint and mouseDrag test for.
    return { 4.0f, 4.0f, juce::jmax((float) getWidth() - 8.0f, 0.0f), juce::jmax((float) getHeight() - 8.0f, 0.0f) };
}

bool EnvGraph::Picture::operator==(const Picture& other) const noexcept
{
    if (voiceCount != other.voiceCount || !lastdrawn::near(depth, other.depth, 0.0f))
        return false;
    for (int i = 0; i < 8; ++i)
        if (!lastdrawn::near(values[i], other.values[i], 0.0f))
            return false;
    // A level moves its dot by at most the graph's height times the change.
    for (int k = 0; k < juce::jlimit(0, maxVoiceDots, voiceCount); ++k)
        if (voiceStages[k] != other.voiceStages[k] || !lastdrawn::near(voiceLevels[k], other.voiceLevels[k], 1.0e-4f))
            return false;
    return true;
}

// Copies just the values written from outside. The colour is not part of it, so a colour change
// needs its own repaint, as in openColourChoice.
EnvGraph::Picture EnvGraph::picture() const
{
    Picture p { { attack, decay, sustain, release, attackCurve, decayCurve, releaseCurve, adrMode ? 1.0f : 0.0f }, depth, voiceCount };
    for (int k = 0; k < juce::jlimit(0, maxVoiceDots, voiceCount); ++k)
    {
        p.voiceStages[k] = voiceStages[k];
        p.voiceLevels[k] = voiceLevels[k];
    }
    return p;
}

void EnvGraph::repaintIfChanged()
{
    if (drawn.differs(picture()))
        repaint();
}

void EnvGraph::paint(juce::Graphics& g)
{
    const auto area = drawingArea();
    const float x0 = area.getX(), top = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float bottom = top + h;
    if (w <= 0.0f || h <= 0.0f)
        return;

    g.setColour(juce::Colour(0xFF0A0A1A));
    g.fillRoundedRectangle(area, 4.0f);

    // All four segments share the full width in proportion to their seconds. With 0.01, 0.1, 0.3
    // and 0.3 s the total is 0.71, so 142 pixels split into 2, 20, 60 and 60. The floor avoids a
    // division by zero.
    const float total = juce::jmax(0.01f, attack + decay + kSustainSeconds + release);
    const float attackW = attack / total * w, decayW = decay / total * w;
    const float sustainW = kSustainSeconds / total * w, releaseW = release / total * w;
    const float xA = x0, xD = xA + attackW, xS = xD + decayW, xR = xS + sustainW;
    sustainArea = { xS, top, sustainW, h };

    // Depth scales the height, and a negative depth turns the shape over: at -0.5, level 0 lies
    // halfway up and level 1 at the bottom.
    const float a = std::abs(depth);
    const auto yOf = [&](float level) {
        return juce::jlimit(top, bottom, bottom - a * (depth >= 0.0f ? level : 1.0f - level) * h);
    };

    juce::Path path;
    path.startNewSubPath(xA, yOf(0.0f));
    // Each bend is a power of the segment's progress t, drawn as 32 short lines. A curve of 1 is
    // straight; in the attack, 2 reaches only 0.25 at half time, while 0.5 reaches about 0.71.
    for (int i = 1; i <= 32; ++i)
    {
        const float t = (float) i / 32.0f;
        path.lineTo(xA + t * attackW, yOf(std::pow(t, attackCurve)));
    }
    for (int i = 1; i <= 32; ++i)
    {
        const float t = (float) i / 32.0f;
        path.lineTo(xD + t * decayW, yOf(1.0f - std::pow(t, decayCurve) * (1.0f - sustain)));
    }
    path.lineTo(xR, yOf(sustain));
    for (int i = 1; i <= 32; ++i)
    {
        const float t = (float) i / 32.0f;
        path.lineTo(xR + t * releaseW, yOf((1.0f - std::pow(t, releaseCurve)) * sustain));
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(2.0f));

    // The fill closes along level 0, which lies above the bottom edge when depth is negative.
    auto fill = path;
    fill.lineTo(x0 + w, yOf(0.0f));
    fill.lineTo(x0, yOf(0.0f));
    fill.closeSubPath();
    g.setColour(colour.withAlpha(0.12f));
    g.fillPath(fill);

    const juce::Colour adrRed(0xFFFF4444);
    if (adrMode)
    {
        g.setColour(adrRed);
        g.drawLine(xS, yOf(sustain), xR, yOf(sustain), 2.0f);
    }
    g.setColour((adrMode ? adrRed : juce::Colours::white).withAlpha(0.04f));
    g.fillRect(sustainArea);

    g.setColour(juce::Colour(0xFF808080));
    g.setFont(10.0f);
    const int labelTop = (int) (bottom + 2.0f);
    const auto label = [&](const juce::String& text, float start, float width) {
        g.drawText(text, juce::Rectangle<int>((int) start, labelTop, (int) width, 12), juce::Justification::centred, true);
    };
    label(juce::String(attack, 2) + "s", xA, attackW);
    label(juce::String(decay, 2) + "s", xD, decayW);
    label(juce::String((int) (sustain * 100.0f)) + "%", xS, sustainW);
    label(juce::String(release, 2) + "s", xR, releaseW);

    // Each dot sits at its segment's half time, using the same formula as the path at t = 0.5, so
    // it stays on the line. mouseDown reads these positions.
    dotPositions[0] = { xA + attackW / 2.0f, yOf(std::pow(0.5f, attackCurve)) };
    dotPositions[1] = { xD + decayW / 2.0f, yOf(1.0f - std::pow(0.5f, decayCurve) * (1.0f - sustain)) };
    dotPositions[2] = { xR + releaseW / 2.0f, yOf((1.0f - std::pow(0.5f, releaseCurve)) * sustain) };
    for (int i = 0; i < 3; ++i)
    {
        // A dot with modulation takes the colour of the source found in its slots; the others stay
        // white.
        int source = -1;
        if (hasUsedSlot(dotGestures[i], &source))
            g.setColour(juce::Colour(dotGestures[i].router->getSourceColour(source)).withAlpha(1.0f));
        else
            g.setColour(juce::Colours::white.withAlpha(0.7f));
        g.fillEllipse(dotPositions[i].x - 4.0f, dotPositions[i].y - 4.0f, 8.0f, 8.0f);
    }

    g.setColour(juce::Colours::white.withAlpha(0.8f));
    for (int k = 0; k < juce::jlimit(0, maxVoiceDots, voiceCount); ++k)
    {
        const int stage = voiceStages[k];
        if (stage <= 0)
            continue;
        const float level = voiceLevels[k];
        float x = x0;
        // No elapsed time is stored per voice, so the place within a segment is estimated from the
        // level. With sustain 0.8, a decay level of 0.9 gives 0.1 / 0.2, halfway; a release level
        // of 0.2 gives 1 - 0.25, three quarters along.
        switch (stage)
        {
            case 1: x = xA + level * attackW; break;
            case 2:
                // Sustain near 1 leaves no fall to measure and would divide by almost zero, so the
                // dot goes to the segment's end. Release does the same for sustain near 0.
                x = (1.0f - sustain) <= 0.001f ? xS
                                               : xD + juce::jlimit(0.0f, 1.0f, (1.0f - level) / (1.0f - sustain)) * decayW;
                break;
            case 3: x = xS + sustainW / 2.0f; break;
            case 4:
                // A voice released above the sustain level would give a negative share; the limit
                // holds it at the start of the release.
                x = sustain <= 0.001f ? xR + releaseW : xR + juce::jlimit(0.0f, 1.0f, 1.0f - level / sustain) * releaseW;
                break;
            default: break;
        }
        const float y = yOf(level);
        g.fillEllipse(x - 3.5f, y - 3.5f, 7.0f, 7.0f);
    }
}

void EnvGraph::mouseDown(const juce::MouseEvent& e)
{
    const float x = e.position.x, y = e.position.y;
    dragMode = 0;
    dragDot = -1;

    for (int i = 0; i < 3; ++i)
    {
        const float dx = x - dotPositions[i].x, dy = y - dotPositions[i].y;
        // Compares squared distances, so a press counts within 5 pixels of the centre, slightly
        // more than the drawn radius of 4. Where dots overlap, the lowest index is tried first.
        if (dx * dx + dy * dy >= 25.0f)
            continue;
        // Maps the curve range 0.1..4 to the 0..1 the gesture works in; a curve of 1 becomes about
        // 0.23.
        const float v = (curve(i) - 0.1f) / 3.9f;
        auto& gesture = dotGestures[i];
        // The gesture has first claim on the press; an ordinary curve drag starts only if it
        // declines.
        if (!gesture.mouseDown(e, v, 5.0f, nullptr, 14, 0.0f))
        {
            dragMode = 1;
            dragDot = i;
            dragStartY = y;
            dragStartCurve = curve(i);
            return;
        }
        gesture.centreZone = true;
        if (DebugLog::wants("macrodbg"))
            DebugLog::getInstance().log(juce::String("macrodbg"),
                                        "CURVE DOT mouseDown intercepted i=" + juce::String(i) + " knobNorm="
                                            + threeDecimals(v) + " assignDragging=" + (gesture.active ? "Y" : "N"));
        repaint();
        return;
    }

    const bool inSustain = sustainArea.contains(x, y);
    if (e.mods.isRightButtonDown())
    {
        if (inSustain)
        {
            adrMode = !adrMode;
            if (onAdrChanged)
                onAdrChanged(adrMode);
            repaint();
        }
        else
        {
            openColourChoice();
        }
        return;
    }

    if (inSustain)
    {
        // Keeps the values from before the drag, so that mouseUp can hand over both ends of the
        // movement for the source being assigned.
        if (isAssigning())
        {
            assignSnapshot[0] = attack;
            assignSnapshot[1] = decay;
            assignSnapshot[2] = sustain;
            assignSnapshot[3] = release;
            assignSnapshotTaken = true;
        }
        dragMode = 2;
        dragStartPos = { x, y };
        dragStartValues[0] = attack;
        dragStartValues[1] = decay;
        dragStartValues[2] = sustain;
        dragStartValues[3] = release;
    }
}

void EnvGraph::mouseDrag(const juce::MouseEvent& e)
{
    if (const int dot = activeDot(); dot >= 0)
    {
        dotGestures[dot].mouseDrag(e, nullptr);
        repaint();
        return;
    }

    if (dragMode == 1)
    {
        if (dragDot < 0)
            return;
        // The attack sign is reversed because a larger exponent lowers the attack's midpoint but
        // raises the other two. With positive depth, dragging up thus moves any dot up; 100 pixels
        // change the curve by 1.
        const float s = dragDot == 0 ? -1.0f : 1.0f;
        const float v = juce::jlimit(0.1f, 4.0f, s * (dragStartY - e.position.y) * 0.01f + dragStartCurve);
        curve(dragDot) = v;
        if (onCurveChanged)
            onCurveChanged(dragDot, v);
        repaint();
        return;
    }

    if (dragMode == 2)
    {
        const auto area = drawingArea();
        const float w = area.getWidth(), h = area.getHeight();
        // No drawing area: there is no scale to turn pixels into time or level.
        if (w <= 0.0f || h <= 0.0f)
            return;
        // Everything is worked out from the values at the press, so dragging back restores them
        // and clamping does not accumulate.
        const float A0 = dragStartValues[0], D0 = dragStartValues[1], S0 = dragStartValues[2], R0 = dragStartValues[3];
        sustain = juce::jlimit(0.0f, 1.0f, S0 + (dragStartPos.y - e.position.y) / h);
        const float AD = A0 + D0, T = AD + R0;
        const float ratio = T > 0.001f ? AD / T : 0.5f;
        // Sideways movement shifts the border between attack plus decay and release, keeping their
        // sum T and the attack to decay ratio until a limit applies. From 0.1, 0.3 and 0.4 s, a
        // move right of 0.2 widths raises p from 0.5 to 0.6, giving 0.12, 0.36 and 0.32.
        const float p = juce::jlimit(0.05f, 0.95f, ratio + 0.5f * (e.position.x - dragStartPos.x) / w);
        const float share = AD > 0.001f ? A0 / AD : 0.5f;
        attack = juce::jlimit(0.001f, 5.0f, share * p * T);
        decay = juce::jlimit(0.001f, 5.0f, (1.0f - share) * p * T);
        release = juce::jlimit(0.001f, 10.0f, (1.0f - p) * T);
        if (onEnvelopeChanged)
            onEnvelopeChanged(attack, decay, sustain, release);
        repaint();
    }
}

void EnvGraph::mouseUp(const juce::MouseEvent& e)
{
    // Handled before the dots, since a snapshot means that this press began in the sustain area.
    if (assignSnapshotTaken)
    {
        assignSnapshotTaken = false;
        // Assignment may have ended during the drag, in which case nothing is assigned, though the
        // dragged values stay. The arrays are passed as pointers and now is local, so a receiver
        // has to copy what it keeps.
        if (onAdsrAssign && isAssigning())
        {
            const float now[4] = { attack, decay, sustain, release };
            onAdsrAssign(dotGestures[0].router->assignSource.load(std::memory_order_relaxed), assignSnapshot, now);
        }
        dragMode = 0;
        return;
    }

    if (const int dot = activeDot(); dot >= 0)
    {
        auto& gesture = dotGestures[dot];
        // Taken before the gesture's mouseUp, which needs the curve's current position as a 0..1
        // value.
        const float v = (curve(dot) - 0.1f) / 3.9f;
        if (DebugLog::wants("macrodbg"))
            DebugLog::getInstance().log(juce::String("macrodbg"),
                                        "CURVE DOT mouseUp i=" + juce::String(dot) + " knobNorm=" + threeDecimals(v)
                                            + " source="
                                            + juce::String(gesture.router != nullptr
                                                               ? gesture.router->assignSource.load()
                                                               : -1));
        gesture.mouseUp(e, v, nullptr);
        if (DebugLog::wants("macrodbg"))
            DebugLog::getInstance().log(juce::String("macrodbg"),
                                        "CURVE DOT after handleMouseUp mappings="
                                            + juce::String(gesture.router != nullptr && gesture.target >= 0
                                                               ? gesture.router->getNumMappings(gesture.target)
                                                               : 0));
        repaint();
        return;
    }

    dragMode = 0;
    dragDot = -1;
}

void EnvGraph::openColourChoice()
{
    // The first callback leaves the colour to onGroupColour; the second sets and repaints this
    // graph alone. Both casts hold because the component passed in is this graph.
    colourchoice::open(
        *this, colour, colourGroup.isNotEmpty() && onGroupColour,
        [](juce::Component& c, juce::Colour chosen) {
            auto& self = static_cast<EnvGraph&>(c);
            if (self.onGroupColour)
                self.onGroupColour(chosen);
            if (self.onColourChanged)
                self.onColourChanged();
        },
        [](juce::Component& c, juce::Colour chosen) {
            auto& self = static_cast<EnvGraph&>(c);
            self.colour = chosen;
            self.repaint();
            if (self.onColourChanged)
                self.onColourChanged();
        });
}
