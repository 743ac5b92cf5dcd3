/*
 * Paints an icon centred in the shared flat button box and scaled from the box's shorter side,
 * with the toggle state choosing between triangle and bars.
 */
#include "widgets/PauseButton.h"

#include "widgets/BoxSize.h"
#include "widgets/FlatLook.h"

PauseButton::PauseButton() : juce::TextButton(juce::String()) {}

void PauseButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (flatlook::paintedTooSmall(g, getWidth(), getHeight(), flatlook::defaultFill))
        return;

    const auto box = flatlook::insetBox(getWidth(), getHeight());
    const float side = juce::jmin(box.getWidth(), box.getHeight());
    flatlook::paintButtonBox(g, box, 0.08f * side, flatlook::defaultFill, isMouseOver, isButtonDown, getToggleState());

    const float m = 0.35f * side;
    const auto c = box.getCentre();
    g.setColour(juce::Colours::white);
    if (getToggleState())
    {
        juce::Path play;
        play.addTriangle(c.x - 0.4f * m, c.y - 0.5f * m, c.x + 0.6f * m, c.y, c.x - 0.4f * m, c.y + 0.5f * m);
        g.fillPath(play);
    }
    else
    {
        // Two bars symmetric about the centre: a side of 40 gives m = 14, so each bar is 3.5 wide
        // and 14 tall, with a gap of 4.2.
        g.fillRect(c.x - 0.4f * m, c.y - 0.5f * m, 0.25f * m, m);
        g.fillRect(c.x + 0.15f * m, c.y - 0.5f * m, 0.25f * m, m);
    }
}
