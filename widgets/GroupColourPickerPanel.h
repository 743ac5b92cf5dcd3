#pragma once

#include "widgets/DismissableColourSelector.h"

#include <functional>

// Colour selector under two scope buttons: the changes go to one element
// ("Individual") or to every element of its group ("Group"). Starts in the
// individual scope.
class GroupColourPickerPanel : public juce::Component, public juce::ChangeListener
{
public:
    static constexpr int panelWidth = 300;
    static constexpr int panelHeight = 440;
    static constexpr int rowHeight = 28;

    GroupColourPickerPanel(juce::Colour initial, const juce::String& groupText, const juce::String& individualText,
                           std::function<void(juce::Colour)> onGroupColour,
                           std::function<void(juce::Colour)> onIndividualColour);
    ~GroupColourPickerPanel() override;

    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // What a click on either scope button does: select it and report the
    // current colour to it at once.
    void chooseGroup();
    void chooseIndividual();

    DismissableColourSelector selector;
    juce::TextButton groupButton, individualButton;
    std::function<void(juce::Colour)> onGroupColour, onIndividualColour;
    bool groupMode = false;

private:
    void recolourButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GroupColourPickerPanel)
};
