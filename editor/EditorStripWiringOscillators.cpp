/*
 * Connects the extra oscillator panels and the wave followers to the router, the parameters and
 * the voices. Panel knobs write straight to their parameters, while shape and octave go through
 * applyExtraOsc, which sets them in the voices and stores them. A follower can be armed from its
 * display or from its arrow, and both routes switch the router's assign mode and the arrow
 * together. Colour changes are likewise passed between display and arrow and then saved.
 */
#include "editor/VeskEditor.h"

#include "editor/AssignArrows.h"

#include "editor/ParameterAccess.h"
#include "editor/StripTables.h"
#include "engine/ExtraOscNode.h"
#include "engine/SynthVoice.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

using namespace params;

namespace
{
// As the index is not checked, control must stay below numExtraOscControls.
KnobController& oscKnob(ExtraOsc& panel, int control)
{
    KnobController* knobs[strips::numExtraOscControls] = { &panel.oscVolKnob, &panel.detuneKnob, &panel.panKnob,
                                                           &panel.fmKnob };
    return *knobs[control];
}
} // namespace

void VeskEditor::wireExtraOsc(int panelIndex)
{
    auto& panel = extraOscPanels[panelIndex];
    auto& tree = processor.parameters;
    for (int c = 0; c < strips::numExtraOscControls; ++c)
    {
        const auto* row = strips::targetRow(strips::StripKind::extraOsc, panelIndex, c);
        auto& knob = oscKnob(panel, c);
        auto* kp = &knob;
        // Looked up once and captured by the knob's callback; a missing parameter leaves a null
        // pointer, which the callback tests on each change.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter(row->parameterId));
        knob.gesture.router = &processor.modRouter;
        knob.gesture.target = row->target;
        knob.onValueChange = [kp, parameter] {
            // The knob holds the value in the parameter's own units, so it is converted through
            // the parameter's range, unlike the LFO knobs, which send a fraction of their travel.
            if (parameter != nullptr)
                parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(kp->getValue())));
        };
        knob.gesture.onMappingChanged = [this, kp](int, int, bool) {
            finishAssignment();
            kp->refresh();
            kp->face.repaint();
        };
    }

    // The four wired knobs and the octave box share the panel's colour.
    auto* pp = &panel;
    // Holds a pointer to the panel and looks the knobs up on each call, so the panel must not move
    // once wired.
    const auto recolour = [pp](juce::Colour c) {
        for (int k = 0; k < strips::numExtraOscControls; ++k)
        {
            auto& knob = oscKnob(*pp, k);
            knob.face.captionColour = c;
            knob.face.repaint();
        }
        pp->octaveButton.captionColour = c;
        pp->octaveButton.repaint();
    };
    const juce::String group = "Extra Osc " + juce::String(panelIndex + 1);
    for (int c = 0; c < strips::numExtraOscControls; ++c)
    {
        oscKnob(panel, c).colourGroup = group;
        oscKnob(panel, c).onGroupColour = recolour;
    }
    panel.octaveButton.colourGroup = group;
    panel.octaveButton.onGroupColour = recolour;

    // The shape passed in is ignored: applyExtraOsc reads both widgets again, so the selector must
    // already hold its new shape when it calls.
    panel.waveformSelector.onShapeChanged = [this, panelIndex](WaveformSelector::Shape) { applyExtraOsc(panelIndex); };
    panel.octaveButton.onValueChange = [this, panelIndex] { applyExtraOsc(panelIndex); };
}

// Writes shape and octave together, whichever of them changed. Each voice that has a node for this
// panel gets them, sounding or not, so the notes that follow agree with the ones held.
void VeskEditor::applyExtraOsc(int panelIndex)
{
    if (panelIndex < 0 || panelIndex >= SynthVoice::kNumExtraOscs)
        return;
    auto& panel = extraOscPanels[panelIndex];
    const int shape = panel.waveformSelector.shape;
    const int octave = panel.octaveButton.getValue();
    for (int v = 0; v < Synth::kNumVoices; ++v)
        if (auto* voice = dynamic_cast<SynthVoice*>(processor.synth.getVoice(v)))
            if (auto* node = voice->extraOscs[panelIndex])
            {
                node->shape = shape;
                node->octave = octave;
            }
    // The panel index goes into the ids as it is, so the first panel uses "eoShape0" and
    // "eoOctave0", although its colour group reads "Extra Osc 1".
    writePlain(processor.parameters, "eoShape" + juce::String(panelIndex), static_cast<float>(shape));
    writePlain(processor.parameters, "eoOctave" + juce::String(panelIndex), static_cast<float>(octave));
}

void VeskEditor::wireFollower(int index)
{
    auto& arrow = followerArrows[index];
    auto* ap = &arrow;
    const int source = strips::followerSource(index);
    auto& router = processor.modRouter;
    auto* rp = &router;

    if (auto* display = followerDisplays[index].get())
    {
        // The display reports the state it wants, so this only obeys; the arrow's click below has
        // to ask the router which way to switch.
        display->onAssignToggle = [rp, ap, source](bool on) {
            if (on)
            {
                rp->enterAssignMode(source);
                modassign::startArrow(*ap);
            }
            else
            {
                rp->exitAssignMode();
                modassign::stopArrow(*ap);
            }
        };
        display->onColourChanged = [this, ap, source](juce::Colour c) {
            storeSourceColour(source, c);
            ap->setArrowColour(c);
            saveColoursToDisk();
        };
    }

    arrow.onClick = [this, ap, rp, source] {
        // With the info button on, a click shows the help and arms nothing. An arrow without help
        // text carries on as a normal click.
        if (infoButton.isOn && ap->helpText.isNotEmpty())
        {
            infoPanel.toggleForComponent("Wave Follower Assign", ap->helpText, ap, nullptr);
            return;
        }
        const int current = rp->assignSource.load();
        // True when nothing is armed and also when another source is, so a click then arms this
        // follower; only a click on the armed follower leaves the mode.
        if (current < 0 || current != source)
        {
            rp->enterAssignMode(source);
            modassign::startArrow(*ap);
        }
        else
        {
            rp->exitAssignMode();
            modassign::stopArrow(*ap);
        }
    };
    arrow.onColourChange = [this, index, source](juce::Colour c) {
        storeSourceColour(source, c);
        // Counterpart of the display's colour callback: the arrow already has its new colour, so
        // only the display, if there is one, has to follow.
        if (auto* display = followerDisplays[index].get())
            display->colour = c;
        saveColoursToDisk();
    };
}
