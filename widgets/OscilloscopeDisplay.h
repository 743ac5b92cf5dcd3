#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VeskProcessor;

// The instrument's output waveform: 30 times a second a copy of the
// processor's scope ring, started at a rising edge through a tenth of the
// peak so that successive captures of a steady tone line up.
class OscilloscopeDisplay : public juce::Component, private juce::Timer
{
public:
    static constexpr int kRingLength = 2048;
    static constexpr int kTraceLength = 1024;

    explicit OscilloscopeDisplay(VeskProcessor& processor);
    ~OscilloscopeDisplay() override;

    // One capture of the ring into `trace` (what every tick does before it
    // repaints). A silent ring leaves the trace as it was and returns false,
    // so a quiet instrument costs no repaints.
    bool capture();

    void paint(juce::Graphics& g) override;

    VeskProcessor& processor;
    juce::Array<float> trace;

private:
    void timerCallback() override;

    float ordered[kRingLength] = {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OscilloscopeDisplay)
};
