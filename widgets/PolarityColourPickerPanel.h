#pragma once

#include "widgets/DismissableColourSelector.h"

#include <functional>

// Colour selector for the two polarity colours of magnets: two scope buttons
// choose who receives the pair, "+" and "−" choose which of the two colours
// the selector edits. Every change reports the pair (plus first) to the
// chosen scope. Starts in the first scope, editing the plus colour.
class PolarityColourPickerPanel : public juce::Component, public juce::ChangeListener
{
public:
    using PairCallback = std::function<void(juce::Colour, juce::Colour)>;

    static constexpr int panelWidth = 300;
    static constexpr int panelHeight = 470;
    static constexpr int rowHeight = 28;

    PolarityColourPickerPanel(juce::Colour initial, juce::Colour plusColour, juce::Colour minusColour,
                              const juce::String& firstScopeText, const juce::String& secondScopeText,
                              PairCallback onFirstScope, PairCallback onSecondScope);
    ~PolarityColourPickerPanel() override;

    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // What the clicks on the four buttons do.
    void chooseScope(int newScope);
    void chooseEditing(int newEditing);

    DismissableColourSelector selector;
    juce::TextButton firstScopeButton, secondScopeButton, plusButton, minusButton;
    PairCallback onFirstScope, onSecondScope;
    juce::Colour plusColour, minusColour;
    int scope = 0;
    int editing = 0;

private:
    void recolourButtons();
    void report();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PolarityColourPickerPanel)
};
