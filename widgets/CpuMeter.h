#pragma once

#include "processor/CpuMeterCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The block profiler's component: shows the processor's meter core it is
// given, redrawing while profiling is on and it is on screen.
class CpuMeter : public juce::Component, private juce::Timer
{
public:
    explicit CpuMeter(CpuMeterCore& meterCore);
    ~CpuMeter() override;

    CpuMeterCore& core;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CpuMeter)
};
