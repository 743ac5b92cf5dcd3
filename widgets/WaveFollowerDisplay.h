#pragma once

#include "widgets/InfoLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small display of one wave follower: two level dots, a click that
// toggles its blinking (the creator starts and ends assigning the follower
// with it), help in info mode and a colour choice. It repaints only when the
// creator writes new levels or the user clicks.
class WaveFollowerDisplay : public juce::Component
{
public:
    WaveFollowerDisplay();
    ~WaveFollowerDisplay() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    float firstLevel = 0.5f;
    float secondLevel = 0.5f;
    juce::Colour colour { 0xFF40FF40 };
    bool blinking = false;
    int blinkCounter = 0;
    juce::String helpText;
    juce::String colourGroup;
    std::function<void(bool)> onAssignToggle;
    std::function<void(juce::Colour)> onColourChanged;
    std::function<void(juce::Colour)> onGroupColour;
    InfoLink info;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveFollowerDisplay)
};
