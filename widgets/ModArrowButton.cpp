/*
 * Sorts presses on the arrow into three kinds: help in info mode, colour pickers on a right-click,
 * and an ordinary button press that is passed on to the base class. The first two mark the press
 * as swallowed until its release. Blinking runs apart from this on a timer that swaps the fill
 * colour.
 */
#include "widgets/ModArrowButton.h"

#include "style/UiColours.h"
#include "widgets/ColourChoice.h"
#include "widgets/InfoButton.h"

ModArrowButton::ModArrowButton(juce::Colour colour)
    : juce::TextButton(juce::String(juce::CharPointer_UTF8("\xe2\x9e\x9c"))), arrowColour(colour)
{
    setColour(juce::TextButton::textColourOffId, arrowColour);
    setColour(juce::TextButton::textColourOnId, arrowColour);
    setColour(juce::TextButton::buttonColourId, buttonFillColour);
    setColour(juce::TextButton::buttonOnColourId, buttonFillColour);
}

ModArrowButton::~ModArrowButton()
{
    // Ends the ticks while the whole object still exists.
    stopTimer();
}

std::unique_ptr<ModArrowButton> makeGreenModArrowButton()
{
    return std::make_unique<ModArrowButton>(juce::Colour(0xFF88FF88));
}

void ModArrowButton::setArrowColour(juce::Colour colour)
{
    arrowColour = colour;
    setColour(juce::TextButton::textColourOffId, colour);
    setColour(juce::TextButton::textColourOnId, colour);
}

void ModArrowButton::startBlinking()
{
    // The counter is not reset here, so a second call during a blink keeps its phase.
    blinking = true;
    startTimerHz(20);
}

void ModArrowButton::stopBlinking()
{
    stopTimer();
    blinking = false;
    blinkCounter = 0;
    setColour(juce::TextButton::buttonColourId, buttonFillColour);
}

void ModArrowButton::timerCallback()
{
    ++blinkCounter;
    // Ticks 1 to 5 show the tint, 6 to 11 the plain fill, 12 to 17 the tint again: 300 ms a phase
    // at 20 ticks a second.
    const bool dark = (blinkCounter / 6) % 2 == 1;
    // The blink changes the picture only when its phase turns, every sixth
    // tick; a colour that changes repaints the button.
    setColour(juce::TextButton::buttonColourId, dark ? buttonFillColour : arrowColour.withAlpha(0.25f));
}

void ModArrowButton::applyIndividualColour(juce::Colour colour)
{
    setArrowColour(colour);
    if (onColourChange)
        onColourChange(colour);
    repaint();
}

void ModArrowButton::mouseDown(const juce::MouseEvent& e)
{
    // Set first so that both early returns below leave the press swallowed; an ordinary press
    // clears it before the base class sees it.
    pressSwallowed = true;
    // In info mode the arrow never acts, even without a panel or help text.
    if (const auto* infoButton = info.resolve(*this).button; infoButton != nullptr && infoButton->isOn)
    {
        info.offerPress(*this, "Mod Assign", helpText);
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        // The group choice needs both a group name and a handler.
        colourchoice::open(
            *this, arrowColour, colourGroup.isNotEmpty() && onGroupColour,
            [](juce::Component& widget, juce::Colour c) {
                auto& arrow = static_cast<ModArrowButton&>(widget);
                if (arrow.onGroupColour)
                    arrow.onGroupColour(c);
            },
            [](juce::Component& widget, juce::Colour c) {
                static_cast<ModArrowButton&>(widget).applyIndividualColour(c);
            });
        return;
    }

    pressSwallowed = false;
    juce::TextButton::mouseDown(e);
}

void ModArrowButton::mouseDrag(const juce::MouseEvent& e)
{
    if (! pressSwallowed)
        juce::TextButton::mouseDrag(e);
}

void ModArrowButton::mouseUp(const juce::MouseEvent& e)
{
    // The base class would fire the click on release, so this one ends here and the flag is
    // cleared for the next press.
    if (pressSwallowed)
    {
        pressSwallowed = false;
        return;
    }
    juce::TextButton::mouseUp(e);
}
