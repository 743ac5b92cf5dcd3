#include "widgets/FlatButtonLnF.h"

#include "widgets/FlatLook.h"

void FlatButtonLnF::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const float corner = 0.08f * juce::jmin(bounds.getWidth(), bounds.getHeight());
    g.setColour(flatlook::stateFill(backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle(bounds, corner);

    if (button.getClickingTogglesState() && button.getToggleState())
    {
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRoundedRectangle(bounds, corner);
    }
}
