#pragma once

#include "widgets/CpuMeter.h"

// The "CPU Monitor" window's content: the sections, one voice's node
// timings, the editor timer's costs and the profiler switches, with the
// highest figures seen while it is open, and the report for the clipboard.
class CpuMeter::DetailPanel : public juce::Component, private juce::Timer
{
public:
    explicit DetailPanel(CpuMeterCore& meter);
    ~DetailPanel() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    // What each tick does before it repaints.
    void updatePeaks();

    CpuMeterCore& meter;
    juce::TextButton copyButton { "Copy Report" };
    juce::TextButton resetButton { "Reset Peaks" };
    juce::TextButton profilerButton { "Profiler: On" };
    juce::TextButton switchButtons[4];
    CpuPeaks peaks;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DetailPanel)
};
