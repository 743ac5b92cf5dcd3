#pragma once

#include "widgets/InfoLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The drag handle of a modulation source: an arrow in the source's colour.
// Its owner drives assign mode from the press and drag and makes it blink
// while the source is being assigned; the button itself draws, blinks, shows
// help in info mode and recolours through the pickers on a right-click.
class ModArrowButton : public juce::TextButton, public juce::Timer
{
public:
    explicit ModArrowButton(juce::Colour arrowColour);
    ~ModArrowButton() override;

    void setArrowColour(juce::Colour colour);

    // What the owner does to start and stop the blink (20 ticks a second).
    void startBlinking();
    void stopBlinking();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void timerCallback() override;

    juce::Colour arrowColour;
    std::function<void(juce::Colour)> onColourChange;
    juce::String colourGroup;
    std::function<void(juce::Colour)> onGroupColour;
    juce::String helpText;
    bool blinking = false;
    int blinkCounter = 0;
    InfoLink info;

private:
    void applyIndividualColour(juce::Colour colour);

    // A press taken by info mode or the colour pickers: its drag and release
    // must not reach the button, or they would click it.
    bool pressSwallowed = false;
};

// The element constructor of the editor's arrays of arrows.
std::unique_ptr<ModArrowButton> makeGreenModArrowButton();
