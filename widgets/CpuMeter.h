#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The block profiler: a component owned by the processor. Profiling starts
// switched off.
class CpuMeter : public juce::Component, private juce::Timer
{
public:
    CpuMeter();
    ~CpuMeter() override;

    bool profilingEnabled = false;
    bool profLfo = false;
    bool profLfoInt = false;
    bool profVoice = false;
    bool profMagnet = false;

private:
    void timerCallback() override {}
};
