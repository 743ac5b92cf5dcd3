/*
 * Connects the main panel to the synth and its parameters: octave, unison, pan spread, auto zoom,
 * the mono switches and the selected magnet's knobs. wireMainControls installs the callbacks and
 * the methods after it do the work. Some values are stored straight in the synth or its voices,
 * some are written as parameters, and the unison voice count goes to both. syncUnisonFromState
 * runs the other way, bringing the display and the synth in line with the stored parameter.
 */
#include "editor/VeskEditor.h"

#include "editor/ParameterAccess.h"
#include "engine/PreFilter.h"
#include "engine/SynthVoice.h"
#include "processor/VeskProcessor.h"

#include <cmath>

using namespace params;

namespace
{
// Chain position of a voice's pre-filter.
constexpr int kPreFilterNode = 9;

// An integer parameter written as its range's normalised value.
void writeInteger(juce::AudioProcessorValueTreeState& tree, const char* id, int value)
{
    // The range does the scaling, so callers pass the plain integer. An unknown id gives a null
    // pointer, which the cast passes on, and nothing is written.
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter(id)))
        p->setValueNotifyingHost(p->convertTo0to1(static_cast<float>(value)));
}

void setDim(KnobController& knob, bool dim)
{
    knob.face.dim = dim;
    knob.face.repaint();
}
} // namespace

void VeskEditor::wireMainControls()
{
    octaveDisplay.onValueChange = [this] { octaveFromBox(); };
    octaveDisplay.formatText = [](int v) { return juce::String(v); };
    octaveDisplay.gesture.onBaseValue = [this](float x) { octaveFromNormalised(x); };
    // A finished mapping ends assign mode before the box is redrawn, whichever target and source
    // it was.
    octaveDisplay.gesture.onMappingChanged = [this](int, int, bool) {
        finishAssignment(modassign::Finish::octaveDisplay);
        octaveDisplay.repaint();
    };

    voicesDisplay.onValueChange = [this] { unisonVoicesChanged(voicesDisplay.getValue()); };
    unisonKnobs[0].onValueChange = [this] {
        processor.synth.unisonDetune.store(static_cast<float>(unisonKnobs[0].getValue()));
    };
    unisonKnobs[1].onValueChange = [this] {
        processor.synth.unisonSpread.store(static_cast<float>(unisonKnobs[1].getValue()));
    };
    flipPanKnob.onValueChange = [this] { flipPanChanged(static_cast<float>(flipPanKnob.getValue())); };
    autoZoomButton.onClick = [this] { autoZoomClicked(); };

    // These copies start from the buttons and are then updated in monoSwitchClicked, so the
    // buttons should already show the right state when this runs.
    monoOn = monoButton.getToggleState();
    monoLeftOn = monoLeftButton.getToggleState();
    monoRightOn = monoRightButton.getToggleState();
    // The position in this array is the number handed to monoSwitchClicked, which has the same
    // array; both must keep the same order.
    juce::TextButton* monoSwitches[3] = { &monoButton, &monoLeftButton, &monoRightButton };
    for (int i = 0; i < 3; ++i)
    {
        auto& b = *monoSwitches[i];
        b.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFCCCCCC));
        b.setColour(juce::TextButton::textColourOnId, juce::Colour(0xFFCCCCCC));
        b.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF3A5A3A));
        b.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF0A0A1E));
        b.onClick = [this, i] { monoSwitchClicked(i); };
    }

    // The selected magnet's Speed, Down/Up and Left/Right knobs (binding
    // rows "magSpeed0", "magUpDown0", "magLeftRight0").
    selectedMagnetKnobs[1].onReset = [this] { stopSelectedMagnet(); };
    selectedMagnetKnobs[2].onValueChange = [this] { magnetZeroFromKnob(true); };
    selectedMagnetKnobs[3].onValueChange = [this] { magnetZeroFromKnob(false); };
}

void VeskEditor::octaveFromBox()
{
    writeInteger(processor.parameters, "octaveShift", octaveDisplay.getValue());
}

// Spreads 0..1 over the seven octaves from -3 to 3: 0.5 gives 0, 0.6 gives 0.6 and rounds to 1,
// and 0.25 gives -1.5 and rounds to -2. The clamp catches input outside 0..1.
void VeskEditor::octaveFromNormalised(float x)
{
    // Halves away from zero, as std::round does.
    const int v = juce::jlimit(-3, 3, static_cast<int>(std::round(6.0f * x - 3.0f)));
    octaveDisplay.setValue(v, false);
    writeInteger(processor.parameters, "octaveShift", v);
}

void VeskEditor::unisonVoicesChanged(int voices)
{
    const int n = juce::jlimit(1, 8, voices);
    // The synth gets the clamped count directly and the parameter gets the same number, so both
    // agree even if the box hands over something outside 1..8.
    processor.synth.unisonVoiceCount.store(n);
    writeInteger(processor.parameters, "unisonVoices", n);
    // Detune and spread need at least two voices to act on, so their knobs are dimmed for one.
    for (auto& knob : unisonKnobs)
        setDim(knob, n < 2);
}

void VeskEditor::syncUnisonFromState()
{
    const auto* raw = processor.parameters.getRawParameterValue("unisonVoices");
    // The raw value is already in plain units and only needs rounding; a missing parameter counts
    // as one voice. Nothing is written back to the parameter, so loading a state does not look
    // like an edit to the host.
    const int n = juce::jlimit(1, 8, raw != nullptr ? juce::roundToInt(raw->load()) : 1);
    voicesDisplay.setValue(n, false);
    voicesDisplay.repaint();
    processor.synth.unisonVoiceCount.store(n);
    for (auto& knob : unisonKnobs)
        setDim(knob, n < 2);
}

void VeskEditor::flipPanChanged(float amount)
{
    // The amount is stored in each voice's pre-filter. Voices or nodes of another type are skipped
    // silently, so kPreFilterNode has to follow any change in the chain's order.
    for (int v = 0; v < Synth::kNumVoices; ++v)
        if (auto* voice = dynamic_cast<SynthVoice*>(processor.synth.getVoice(v)))
            if (auto* pre = dynamic_cast<PreFilter*>(voice->chain.getNode(kPreFilterNode)))
                pre->spread.store(amount);
}

void VeskEditor::autoZoomClicked()
{
    // In info mode the click must not change anything, so the flip the button has already made is
    // undone.
    if (infoButton.isOn)
    {
        autoZoomButton.setToggleState(!autoZoomButton.getToggleState(), juce::dontSendNotification);
        return;
    }
    const bool on = autoZoomButton.getToggleState();
    writeNormalised(processor.parameters, "autoZoomEnabled", on ? 1.0f : 0.0f);
    // Switching off also drops the factor reached so far, back to 1. Switching on leaves the
    // factor alone.
    if (!on)
        processor.autoZoomFactor = 1.0f;
}

void VeskEditor::monoSwitchClicked(int which)
{
    juce::TextButton* switches[3] = { &monoButton, &monoLeftButton, &monoRightButton };
    if (which < 0 || which > 2)
        return;
    auto& button = *switches[which];
    if (infoButton.isOn)
    {
        button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
        return;
    }
    const bool on = button.getToggleState();
    auto& tree = processor.parameters;
    switch (which)
    {
        case 0:
            monoOn = on;
            writeNormalised(tree, "monoEnabled", on ? 1.0f : 0.0f);
            break;
        case 1:
            // "L" shows glide mode 0.
            monoLeftOn = on;
            // The glide switch is inverted: on writes 0 and off writes 1, unlike the other two.
            writeNormalised(tree, "glideMode", on ? 0.0f : 1.0f);
            break;
        default:
            monoRightOn = on;
            writeNormalised(tree, "monoRetrigger", on ? 1.0f : 0.0f);
            break;
    }
}

void VeskEditor::stopSelectedMagnet()
{
    if (selectedMagnet < 0 || selectedMagnet > 7)
        return;
    // Both the velocity and the motion values are cleared, the same four that resetMagnetParamKnob
    // clears. The position is not touched, so the magnet stays where it is.
    auto& m = processor.magnets[selectedMagnet];
    m.velocityX = 0.0f;
    m.velocityY = 0.0f;
    m.motionX = 0.0f;
    m.motionY = 0.0f;
}

void VeskEditor::magnetZeroFromKnob(bool vertical)
{
    const char* id = vertical ? "magUpDown0" : "magLeftRight0";
    const auto& knob = selectedMagnetKnobs[vertical ? 2 : 3];
    const float v = static_cast<float>(knob.getValue());
    writeNormalised(processor.parameters, id, v);
    // The knob holds a normalised value and the range turns it into the plain one used for the
    // position. A plain 0.5 gives posY 0.25 or posX 0.75, since only the vertical axis is
    // reversed. The parameter is written even when the magnet does not exist.
    const float c = processor.parameters.getParameterRange(id).convertFrom0to1(v);
    auto& m = processor.magnets[0];
    if (!m.exists)
        return;
    if (vertical)
        m.posY = (1.0f - c) * 0.5f; // the top is 0
    else
        m.posX = (c + 1.0f) * 0.5f;
}
