#pragma once

#include "processor/StepSequencerCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The step sequencer's component: draws and edits the processor's sequencer
// core it is given, and redraws while the clock runs.
class StepSequencer : public juce::Component, private juce::Timer
{
public:
    explicit StepSequencer(StepSequencerCore& sequencerCore);
    ~StepSequencer() override;

    // Recalls a stored slot into the grid and shows it; false when the slot
    // holds nothing.
    bool recallSlot(int slot);

    StepSequencerCore& core;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepSequencer)
};
