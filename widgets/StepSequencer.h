#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct ModulatedParam;

// The note step sequencer: a component owned by the processor, running with
// or without an editor.
class StepSequencer : public juce::Component, private juce::Timer
{
public:
    StepSequencer();
    ~StepSequencer() override;

    void setSampleRate(double rate)
    {
        sampleRate = rate;
        stepSampleCounter = 0;
    }

    ModulatedParam* allSpeedParam = nullptr;
    ModulatedParam* allSpeedDepthParam = nullptr;
    double sampleRate = 44100.0;
    int64_t stepSampleCounter = 0;

private:
    void timerCallback() override {}
};
