/*
 * Draws one cycle of an LFO curve with a dot at the running phase, and turns a 30 Hz tick into as
 * little repainting as the change needs. On each tick advance() moves the preview phase, takes a
 * Picture of what paint would show and compares it with the last one asked for. Both paint and
 * Picture get the dot from dotCentre, so the comparison and the drawing agree. The knob values are
 * read through borrowed pointers that may be null, each with its own default; what they point at
 * must outlive the display's ticks and paints.
 */
#include "widgets/LfoDisplay.h"

#include "modulation/Waveforms.h"
#include "style/UiColours.h"
#include "widgets/ColourChoice.h"
#include "widgets/InfoButton.h"
#include "widgets/PopupMenus.h"

#include <cmath>

namespace
{
// The menu draws its texts as they are: one ampersand shows one.
const char* const kShapeTexts[] = { "Sine", "Triangle", "Saw", "Square", "S&H" };
}

LfoDisplay::LfoDisplay()
{
    // The rate is also the divisor in advance(): change one and the preview speed is off unless
    // the other follows.
    startTimerHz(30);
}

LfoDisplay::~LfoDisplay()
{
    stopTimer();
}

// Restarting the counter makes the blink begin lit. Paint counts up before testing, so counts 1 to
// 5 are tinted, 6 to 11 plain, 12 to 17 tinted: a cycle of twelve paints, 0.4 seconds at the tick
// rate.
void LfoDisplay::setBlinking(bool shouldBlink)
{
    blinking = shouldBlink;
    blinkCounter = 0;
    repaint();
}

void LfoDisplay::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    g.setColour(buttonFillColour);
    g.fillRoundedRectangle(bounds, 4.0f);

    // Four pixels of margin on each side; dotCentre repeats this geometry and must change with it.
    const float cw = juce::jmax(w - 8.0f, 0.0f);
    const float ch = juce::jmax(h - 8.0f, 0.0f);
    // A box with no plot area has nothing to draw a cycle into.
    if (cw <= 0.0f || ch <= 0.0f)
        return;

    const float o = phaseValue != nullptr ? (float) *phaseValue : 0.0f;
    const float e = expValue != nullptr ? (float) *expValue : 0.0f;
    const float left = x + 4.0f;
    const float cy = y + 4.0f + ch / 2.0f;
    // A shape value of 1 or -1 ends a tenth of the plot height short of the plot's edge, which
    // leaves room for the stroke and the dot.
    const float amp = ch * 0.4f;
    const int s = static_cast<int>(shape);

    // One point per pixel, both ends included: a plot 92 wide gives 93 points, the last at exactly
    // one full cycle.
    juce::Path curve;
    for (int i = 0; i <= (int) cw; ++i)
    {
        const juce::Point<float> p(left + (float) i, cy - amp * lfoShape((float) i / cw + o, s, e));
        if (i == 0)
            curve.startNewSubPath(p);
        else
            curve.lineTo(p);
    }
    g.setColour(colour);
    g.strokePath(curve, juce::PathStrokeType(1.5f));

    juce::Point<float> dot;
    if (dotCentre(dot))
    {
        g.setColour(juce::Colours::white);
        g.fillEllipse(dot.x - 3.0f, dot.y - 3.0f, 6.0f, 6.0f);
    }

    // The menu strip is the right-hand fifth; mouseUp tests for the same place with 0.8 of the
    // width. For a width of 100 it starts at 80.
    const float u = juce::jmin(w, 0.2f * w);
    g.setColour(juce::Colour(0x30FFFFFF));
    g.fillRoundedRectangle(x + w - u, y, u, h, 4.0f);
    const float mx = x + w - u / 2.0f;
    const float t = 0.3f * juce::jmin(h, u);
    juce::Path triangle;
    triangle.addTriangle(mx - t, y + h / 2.0f - t / 2.0f, mx + t, y + h / 2.0f - t / 2.0f, mx, y + h / 2.0f + t / 2.0f);
    g.setColour(juce::Colour(0xDDDDDDDD));
    g.fillPath(triangle);

    if (blinking)
    {
        ++blinkCounter;
        if ((blinkCounter / 6) % 2 == 0)
        {
            g.setColour(colour.withAlpha(0.25f));
            g.fillRoundedRectangle(bounds, 4.0f);
        }
    }
}

// Leaves `centre` untouched when it returns false, so callers must test the result first.
bool LfoDisplay::dotCentre(juce::Point<float>& centre) const
{
    const auto bounds = getLocalBounds().toFloat();
    const float cw = juce::jmax(bounds.getWidth() - 8.0f, 0.0f);
    const float ch = juce::jmax(bounds.getHeight() - 8.0f, 0.0f);
    // A missing depth counts as full depth. The negated comparison also turns away a NaN depth.
    const double d = depthValue != nullptr ? *depthValue : 1.0;
    if (cw <= 0.0f || ch <= 0.0f || !(std::abs(d) > 0.001))
        return false;
    const float o = phaseValue != nullptr ? (float) *phaseValue : 0.0f;
    const float e = expValue != nullptr ? (float) *expValue : 0.0f;
    // An external phase wins over the preview's own. Negative depth runs the dot backwards: 0.25
    // becomes 0.75.
    double q = externalPhase != nullptr ? (double) *externalPhase : phase;
    if (d < 0.0)
        q = 1.0 - q;
    // Subtracting the floor folds any finite phase into one cycle: 1.25 gives 0.25, and -0.25
    // gives 0.75.
    const float f = (float) (q - std::floor(q));
    // An external value is divided by the size of the depth to put it on the curve's scale: 0.3 at
    // depth 0.5 is drawn at 0.6.
    const float value = externalValue != nullptr ? *externalValue / (float) juce::jmax(std::abs(d), 0.001)
                                                 : lfoShape(f + o, static_cast<int>(shape), e);
    if (!std::isfinite(f) || !std::isfinite(value))
        return false;
    centre = { bounds.getX() + 4.0f + cw * f, bounds.getY() + 4.0f + ch / 2.0f - value * (ch * 0.4f) };
    return true;
}

// A tolerance of zero asks for equal floats, yet counts two NaNs as equal; plain == would find a
// NaN changed on each tick and repaint without end.
bool LfoDisplay::Picture::sameCurve(const Picture& other) const noexcept
{
    return shape == other.shape && colour == other.colour && width == other.width && height == other.height
        && lastdrawn::near(phaseOffset, other.phaseOffset, 0.0f) && lastdrawn::near(exponent, other.exponent, 0.0f);
}

bool LfoDisplay::Picture::operator==(const Picture& other) const noexcept
{
    // A hidden dot's position means nothing and is left out of the comparison.
    return sameCurve(other) && hasDot == other.hasDot
        && (!hasDot
            || (lastdrawn::near(dot.x, other.dot.x, lastdrawn::kPixelTolerance)
                && lastdrawn::near(dot.y, other.dot.y, lastdrawn::kPixelTolerance)));
}

LfoDisplay::Picture LfoDisplay::picture() const
{
    Picture p;
    p.shape = static_cast<int>(shape);
    p.colour = colour.getARGB();
    p.width = getWidth();
    p.height = getHeight();
    p.phaseOffset = phaseValue != nullptr ? (float) *phaseValue : 0.0f;
    p.exponent = expValue != nullptr ? (float) *expValue : 0.0f;
    p.hasDot = dotCentre(p.dot);
    return p;
}

void LfoDisplay::advance()
{
    if (externalPhase == nullptr && speedValue != nullptr)
    {
        // Speed 0 to 1 maps to 0.05 to 10 cycles a second: 0.3 gives 3.035, about 0.101 of a cycle
        // per tick. The largest step is a third of a cycle, so one subtraction is enough to wrap.
        phase += (*speedValue * 9.95 + 0.05) / 30.0;
        if (phase >= 1.0)
            phase -= 1.0;
    }
    // Each paint takes the blink a step on: while it blinks the display
    // repaints at the tick rate.
    if (blinking)
    {
        // With the record forgotten, the first tick after blinking finds no earlier picture and
        // repaints the whole display.
        drawn.forget();
        repaint();
        return;
    }
    const auto now = picture();
    const auto* before = drawn.get();
    const bool onlyTheDotMoved = before != nullptr && before->sameCurve(now);
    // Copied before differs() runs, because `before` points into the record that differs()
    // overwrites.
    const auto previous = onlyTheDotMoved ? *before : Picture();
    if (!drawn.differs(now))
        return;
    if (!onlyTheDotMoved)
    {
        repaint();
        return;
    }
    // The dot's rows: the dot, the smoothing around it and on to the right edge.
    const auto around = [](juce::Point<float> c) {
        // The dot is 6 pixels wide; the box of 8 adds one on each side.
        return juce::Rectangle<float>(c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f).getSmallestIntegerContainer();
    };
    // The old place needs repainting too, or the dot would leave a trail.
    if (previous.hasDot)
        repaint(lastdrawn::toRightEdge(around(previous.dot), *this));
    if (now.hasDot)
        repaint(lastdrawn::toRightEdge(around(now.dot), *this));
}

void LfoDisplay::timerCallback()
{
    advance();
}

void LfoDisplay::mouseDown(const juce::MouseEvent& e)
{
    if (info.offerPress(*this, "LFO Assign", helpText))
        return;
    if (!e.mods.isRightButtonDown())
        return;
    // The group entry is offered only with both a group name and a callback. Choosing for the
    // group leaves this display's own colour to whoever handles onGroupColour.
    colourchoice::open(
        *this, colour, colourGroup.isNotEmpty() && onGroupColour,
        [](juce::Component& c, juce::Colour chosen) {
            auto& self = static_cast<LfoDisplay&>(c);
            if (self.onGroupColour)
                self.onGroupColour(chosen);
        },
        [](juce::Component& c, juce::Colour chosen) {
            auto& self = static_cast<LfoDisplay&>(c);
            self.colour = chosen;
            self.repaint();
            if (self.onColourChanged)
                self.onColourChanged(chosen);
        });
}

void LfoDisplay::mouseUp(const juce::MouseEvent& e)
{
    const auto links = info.resolve(*this);
    // A right release belongs to the colour choice, and while the linked info button is on a click
    // neither opens the menu nor reports onClick.
    if (e.mods.isRightButtonDown() || (links.button != nullptr && links.button->isOn))
        return;
    if (e.position.x >= 0.8f * (float) getWidth())
        showShapeMenu();
    else if (onClick)
        onClick();
}

void LfoDisplay::showShapeMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < 5; ++i)
        menu.addItem(i + 1, kShapeTexts[i], true, static_cast<int>(shape) == i);
    // The answer comes later, when the display may already be deleted; the safe pointer is null by
    // then.
    juce::Component::SafePointer<LfoDisplay> safe(this);
    PopupMenus::show(menu, juce::PopupMenu::Options().withTargetComponent(this), [safe](int result) {
        if (safe != nullptr)
            safe->handleShapeMenuResult(result);
    });
}

void LfoDisplay::handleShapeMenuResult(int result)
{
    if (result < 1 || result > 5)
        return;
    // Item ids run from 1 because 0 means dismissed, so answer 3 is stored as shape 2, Saw. The
    // shape is set before the callback so that a listener reads the new one.
    shape = static_cast<LfoWaveform>(result - 1);
    repaint();
    if (onWaveformChanged)
        onWaveformChanged(shape);
}
