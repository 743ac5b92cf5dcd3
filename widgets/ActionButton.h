#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The magnet-action switch: a flat button with a clapperboard icon.
class ActionButton : public juce::TextButton
{
public:
    ActionButton();

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    // The icon in its own 351.719-unit square, y downwards.
    static const juce::Path& clapperboardPath();
    static constexpr float kIconUnits = 351.719f;

    juce::String helpText;
};
