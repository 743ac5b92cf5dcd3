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
    // Whether the trace has moved, anywhere, by more than the tolerance of
    // a drawn position since the trace last drawn by this call, which then
    // remembers it (what every tick asks after a capture).
    bool traceMovedSinceDrawn();

    void paint(juce::Graphics& g) override;

    VeskProcessor& processor;
    juce::Array<float> trace;

private:
    void timerCallback() override;

    float ordered[kRingLength] = {};
    float drawnTrace[kTraceLength] = {};
    int drawnCount = -1, drawnHeight = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OscilloscopeDisplay)
};
