#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The magnet pause switch: pause bars while the magnets move, a play
// triangle while they are paused (toggle on).
class PauseButton : public juce::TextButton
{
public:
    PauseButton();

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    juce::String helpText;
};
