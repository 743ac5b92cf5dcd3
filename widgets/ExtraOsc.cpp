/*
 * Builds the panel's controls and sets their ranges and caption heights. The constructor and
 * setLabelHeight both walk one static knob table, so a knob added there gets its range, its
 * bipolar face and its caption height together.
 */
#include "widgets/ExtraOsc.h"

// Shared by all panels: the entries hold pointers to members, not knobs.
const ExtraOsc::KnobEntry ExtraOsc::knobEntries[5] = {
    { &ExtraOsc::oscVolKnob, "Osc Vol", -1.0, 1.0, 0.0 },
    { &ExtraOsc::detuneKnob, "Detune", -0.5, 0.5, 0.0 },
    { &ExtraOsc::panKnob, "Pan", -1.0, 1.0, 0.0 },
    { &ExtraOsc::fmKnob, "FM", -1.0, 1.0, 0.0 },
    { &ExtraOsc::mainVolKnob, "Main Vol", -1.0, 1.0, 0.0 },
};

ExtraOsc::ExtraOsc()
{
    waveformSelector.shape = WaveformSelector::buffer;
    addAndMakeVisible(waveformSelector);

    for (const auto& entry : knobEntries)
    {
        // Resolves the table entry to this panel's own knob.
        auto& knob = this->*entry.knob;
        knob.setRange(entry.minimum, entry.maximum, entry.defaultValue);
        knob.face.bipolar = true;
        knob.face.repaint();
        addAndMakeVisible(knob);
    }

    octaveButton.setRange(-3, 3, 0);
    addAndMakeVisible(octaveButton);
}

ExtraOsc::~ExtraOsc() = default;

void ExtraOsc::setLabelHeight(int height)
{
    for (const auto& entry : knobEntries)
    {
        auto& face = (this->*entry.knob).face;
        face.captionHeight = height;
        face.repaint();
    }
    octaveButton.captionHeight = height;
    octaveButton.repaint();
}
