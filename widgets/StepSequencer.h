#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The note step sequencer: a component owned by the processor, running with
// or without an editor.
class StepSequencer : public juce::Component, private juce::Timer
{
public:
    StepSequencer();
    ~StepSequencer() override;

private:
    void timerCallback() override {}
};
