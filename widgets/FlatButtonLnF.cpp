/*
 * Paints text buttons flat and decides for each caption whether the framework can show it whole.
 * The background takes its colour from the mouse state. The text method first works out the room
 * the framework would leave, hands over captions that fit, and draws the others itself in a fitted
 * font.
 */
#include "widgets/FlatButtonLnF.h"

#include "widgets/FlatLook.h"
#include "widgets/TextFit.h"

void FlatButtonLnF::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // The corner follows the shorter side: 2 pixels on a 60 x 25 button.
    const float corner = 0.08f * juce::jmin(bounds.getWidth(), bounds.getHeight());
    g.setColour(flatlook::stateFill(backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle(bounds, corner);

    if (button.getClickingTogglesState() && button.getToggleState())
    {
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRoundedRectangle(bounds, corner);
    }
}

void FlatButtonLnF::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown)
{
    // The framework's text area; it squeezes a line down to its default
    // scale, and cuts (or breaks into pieces) one that needs more.
    const auto font = getTextButtonFont(button, button.getHeight());
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    // A side joined to another button gets a smaller indent. With a corner size of 10 it is 2 + 10
    // / 4 = 4 instead of 7, unless the font height limits it further.
    const int leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    const auto text = button.getButtonText().trim();
    // Text with line breaks goes to the framework. So does a line that fits when squeezed: at a
    // factor of 0.7 and 40 pixels of room, 50 pixels shrink to 35 and pass, while 60 shrink to 42
    // and do not.
    if (text.containsAnyOf("\r\n")
        || textfit::lineWidth(font, text) * juce::Font::getDefaultMinimumHorizontalScaleFactor() < (float) textWidth)
    {
        juce::LookAndFeel_V4::drawButtonText(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    constexpr int margin = 2;
    const int width = button.getWidth() - 2 * margin;
    // No room is left between the margins, so nothing is drawn.
    if (width <= 0)
        return;
    g.setFont(textfit::fitted(font, text, (float) width));
    g.setColour(button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    // The font is already fitted, so one line at scale 1.0 asks for no further squeezing.
    g.drawFittedText(text, margin, yIndent, width, button.getHeight() - 2 * yIndent, juce::Justification::centred, 1, 1.0f);
}
