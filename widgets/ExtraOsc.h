#pragma once

#include "widgets/DisplayButton.h"
#include "widgets/KnobController.h"
#include "widgets/WaveformSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel of one extra oscillator: its waveform selector, five bipolar
// knobs and the octave box. The panel lays nothing out; the editor places
// every child and binds them to that oscillator's parameters.
class ExtraOsc : public juce::Component
{
public:
    // One knob of the panel: its member, caption and range.
    struct KnobEntry
    {
        KnobController ExtraOsc::*knob;
        const char* caption;
        double minimum, maximum, defaultValue;
    };
    static const KnobEntry knobEntries[5];

    ExtraOsc();
    ~ExtraOsc() override;

    void resized() override {}

    void setLabelHeight(int height);

    WaveformSelector waveformSelector;
    KnobController oscVolKnob { "Osc Vol" };
    KnobController detuneKnob { "Detune" };
    KnobController panKnob { "Pan" };
    KnobController fmKnob { "FM" };
    KnobController mainVolKnob { "Main Vol" };
    DisplayButton octaveButton { "Octave" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExtraOsc)
};
