/*
 * Draws a row of value bars and turns mouse positions back into step values. paint() and stepAt()
 * both take their widths from barWidth(), so the bar under the pointer is the bar that gets
 * edited, swing included. A left press or drag goes through setValueFromMouse(), which writes into
 * the array behind `values` and then calls onStepChanged. Without that array only the background
 * is drawn and edits are ignored.
 */
#include "widgets/StepSeqDisplay.h"

#include "style/UiColours.h"
#include "widgets/ColourChoice.h"

StepSeqDisplay::StepSeqDisplay() = default;
StepSeqDisplay::~StepSeqDisplay() = default;

int StepSeqDisplay::visibleSteps() const noexcept
{
    return juce::jlimit(1, 16, stepCount);
}

// Swing widens even bars and narrows odd ones by the same amount, so a pair keeps its total width.
// With 160 pixels, 16 steps and a swing of 0.5, the plain width is 10 and the bars alternate
// between 12.5 and 7.5.
float StepSeqDisplay::barWidth(int i) const noexcept
{
    const float plain = (float) getWidth() / (float) visibleSteps();
    return (i % 2 == 0) ? plain * (1.0f + swing / 2.0f) : plain * (1.0f - swing / 2.0f);
}

int StepSeqDisplay::stepAt(float x) const noexcept
{
    const int n = visibleSteps();
    float right = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Uneven widths rule out a plain division, so the right edges are summed until one passes
        // x. With bars of 12.5 and 7.5, x = 12 is bar 0 and x = 12.5 is already bar 1.
        right += barWidth(i);
        if (right > x)
            return i;
    }
    return n - 1;
}

void StepSeqDisplay::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(bounds, 3.0f);

    // Less than a pixel per bar leaves no room to draw bars in (and nothing
    // sensible to click on): only the background.
    const int n = visibleSteps();
    if (values == nullptr || bounds.getWidth() < (float) n || bounds.getHeight() < 1.0f)
        return;

    const float h = bounds.getHeight();
    float x = bounds.getX();
    for (int i = 0; i < n; ++i)
    {
        const float bw = barWidth(i);
        // Read once, so the bar's top and its height come from the same value.
        const float v = values[i];
        g.setColour(i == activeStep ? activeColour : barColour);
        g.fillRoundedRectangle(x + 1.0f, bounds.getY() + h - h * v, juce::jmax(1.0f, bw - 2.0f), h * v, 1.5f);
        x += bw;
    }
}

void StepSeqDisplay::mouseDown(const juce::MouseEvent& e)
{
    if (info.offerPress(*this, "Sequencer Bars", helpText))
        return;

    if (e.mods.isRightButtonDown())
    {
        colourchoice::open(
            *this, barColour, colourGroup.isNotEmpty() && onGroupColour,
            [](juce::Component& c, juce::Colour colour) {
                auto& self = static_cast<StepSeqDisplay&>(c);
                if (self.onGroupColour)
                    self.onGroupColour(colour);
                if (self.onColourChanged)
                    self.onColourChanged();
            },
            [](juce::Component& c, juce::Colour colour) { static_cast<StepSeqDisplay&>(c).applyColour(colour); });
        return;
    }

    setValueFromMouse(e);
}

void StepSeqDisplay::mouseDrag(const juce::MouseEvent& e)
{
    // The right button belongs to the colour chooser, so dragging with it must not change values.
    if (e.mods.isRightButtonDown())
        return;
    setValueFromMouse(e);
}

void StepSeqDisplay::applyColour(juce::Colour c)
{
    barColour = c;
    activeColour = c.brighter(0.5f);
    repaint();
    if (onColourChanged)
        onColourChanged();
}

void StepSeqDisplay::setValueFromMouse(const juce::MouseEvent& e)
{
    if (values == nullptr || getHeight() <= 0 || getWidth() <= 0)
        return;
    const int step = stepAt(e.position.x);
    // The y axis points down, hence the subtraction: in a height of 80, y = 20 gives 0.75. The
    // clamp holds drags above or below the display at 1 or 0.
    const float value = juce::jlimit(0.0f, 1.0f, 1.0f - e.position.y / (float) getHeight());
    values[step] = value;
    if (onStepChanged)
        onStepChanged(step, value);
    repaint();
}
