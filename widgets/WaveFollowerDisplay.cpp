/*
 * Draws two level dots and, while blinking is on, a highlight whose rhythm is counted in paints. A
 * left click toggles blinking and reports the new state through onAssignToggle. A right click
 * opens the colour chooser instead, and a press taken by the info link does neither.
 */
#include "widgets/WaveFollowerDisplay.h"

#include "widgets/ColourChoice.h"

WaveFollowerDisplay::WaveFollowerDisplay() = default;
WaveFollowerDisplay::~WaveFollowerDisplay() = default;

void WaveFollowerDisplay::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll(juce::Colour(0xFF0A0A1E));

    const float cx = bounds.getX() + bounds.getWidth() / 2.0f;
    const float h = bounds.getHeight();
    g.setColour(colour.withAlpha(0.8f));
    // Level 1 puts the dot's centre on the top edge and level 0 on the bottom edge; the 3 is the
    // dot's radius.
    g.fillEllipse(cx - 3.0f, bounds.getY() + (1.0f - firstLevel) * h - 3.0f, 6.0f, 6.0f);
    g.setColour(colour.brighter(0.6f).withAlpha(0.9f));
    g.fillEllipse(cx - 3.0f, bounds.getY() + (1.0f - secondLevel) * h - 3.0f, 6.0f, 6.0f);

    if (blinking)
    {
        ++blinkCounter;
        // The highlight changes every six paints, not after a fixed time: counts 1 to 5 are lit, 6
        // to 11 dark, 12 to 17 lit.
        if ((blinkCounter / 6) % 2 == 0)
        {
            g.setColour(colour.withAlpha(0.25f));
            g.fillRoundedRectangle(bounds, 4.0f);
        }
    }
}

void WaveFollowerDisplay::mouseDown(const juce::MouseEvent& e)
{
    if (info.offerPress(*this, "Wave Follower", helpText))
        return;

    if (e.mods.isRightButtonDown())
    {
        const auto individual = [](juce::Component& c, juce::Colour chosen) {
            auto& self = static_cast<WaveFollowerDisplay&>(c);
            self.colour = chosen;
            self.repaint();
            if (self.onColourChanged)
                self.onColourChanged(chosen);
        };
        colourchoice::open(
            *this, colour, colourGroup.isNotEmpty() && onGroupColour,
            [](juce::Component& c, juce::Colour chosen) {
                auto& self = static_cast<WaveFollowerDisplay&>(c);
                if (self.onGroupColour)
                    self.onGroupColour(chosen);
                if (self.onColourChanged)
                    self.onColourChanged(chosen);
            },
            individual);
        return;
    }

    blinking = !blinking;
    // Restarting the count makes the highlight visible on the first paint after the click.
    blinkCounter = 0;
    if (onAssignToggle)
        onAssignToggle(blinking);
    repaint();
}
