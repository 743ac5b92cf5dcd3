/*
 * Draws a rounded "INFO" label and flips its state on a press of either mouse button, storing the
 * new state before onToggle receives it.
 */
#include "widgets/InfoButton.h"

InfoButton::InfoButton() = default;

void InfoButton::paint(juce::Graphics& g)
{
    const auto inner = getLocalBounds().toFloat().reduced(2.0f);
    g.setColour(juce::Colour(isOn ? 0xFF3A3A3A : 0xFF0A0A1E));
    g.fillRoundedRectangle(inner, 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(std::max((inner.getHeight() - 2.0f) * 0.85f, 6.0f)));
    g.drawText("INFO", inner, juce::Justification::centred, true);
}

void InfoButton::mouseDown(const juce::MouseEvent&)
{
    isOn = !isOn;
    repaint();
    if (onToggle)
        onToggle(isOn);
}
