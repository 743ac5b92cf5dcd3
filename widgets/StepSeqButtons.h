#pragma once

#include "widgets/SlotButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The four small buttons beside a step sequencer's bars: retrigger, per
// note, note value and step count. The editor adds them, gives them their
// roles and wires them; the panel lays them out and recolours their text on
// a right-click between them.
class StepSeqButtons : public juce::Component
{
public:
    StepSeqButtons();
    ~StepSeqButtons() override;

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;

    void setButtonColour(juce::Colour c);

    SlotButton retrigButton { "R" };
    SlotButton perNoteButton { "PN" };
    SlotButton noteValueButton { "" };
    SlotButton stepCountButton { "*" };
    juce::String colourGroup;
    std::function<void(juce::Colour)> onGroupColour;
    std::function<void()> onColourChanged;

    SlotButton* buttons[4] { &retrigButton, &perNoteButton, &noteValueButton, &stepCountButton };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepSeqButtons)
};
