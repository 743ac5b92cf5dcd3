/*
 * Connects an LFO strip to its parameters, its engine LFO and the modulation router. wireLfoStrip
 * first sets the widgets from the parameters, then installs callbacks that carry changes the other
 * way. Those callbacks hold pointers to the strip's widgets, so the strip must stay at its
 * address. toggleLfoAssign arms or disarms the LFO as a modulation source, and setLfoSync passes a
 * tempo sync on to engine, parameter and speed knob.
 */
#include "editor/VeskEditor.h"

#include "editor/ParameterAccess.h"
#include "editor/StripTables.h"
#include "engine/SynthVoice.h"
#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

using namespace params;

namespace
{
// The index is not checked: control must lie within 0 and numLfoControls - 1.
KnobController& lfoKnob(LfoStrip& strip, int control)
{
    KnobController* knobs[strips::numLfoControls] = { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob,
                                                      &strip.expKnob };
    return *knobs[control];
}

// Takes the normalised 0 to 1 value, not the plain one, and does nothing for an unknown id.
void writeParameter(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float normalised)
{
    if (auto* p = tree.getParameter(id))
        p->setValueNotifyingHost(normalised);
}

void logAssign(const juce::String& line)
{
    if (DebugLog::wants("modassign"))
        DebugLog::getInstance().log("modassign", line.toRawUTF8());
}
} // namespace

void VeskEditor::wireLfoStrip(int index)
{
    auto& strip = lfoStrip(index);
    auto& tree = processor.parameters;
    auto& router = processor.modRouter;
    auto& engine = processor.lfos[index];
    const juce::String prefix = "lfo" + juce::String(index + 1);
    const auto finish = index == 0 ? modassign::Finish::lfo1Knobs : modassign::Finish::lfoKnobs;

    for (int c = 0; c < strips::numLfoControls; ++c)
    {
        const auto* row = strips::targetRow(strips::StripKind::lfo, index, c);
        auto& knob = lfoKnob(strip, c);
        const juce::String id = row->parameterId;
        auto* kp = &knob;

        // The knob shows the parameter over its own range.
        const auto range = tree.getParameterRange(id);
        const double span = static_cast<double>(range.end - range.start);
        const double v = rawValue(tree, id, range.start);
        // Maps the value linearly from the parameter's range to the knob's: 5 in a range of 0 to
        // 20 puts a 0 to 100 knob at 25. An empty range would divide by zero, so it parks the knob
        // at its minimum.
        knob.setValue(span != 0.0 ? knob.minimum + (v - range.start) / span * (knob.maximum - knob.minimum) : knob.minimum,
                      false);

        knob.gesture.router = &router;
        knob.gesture.target = row->target;
        // Writes the knob's position as a fraction of its travel: a knob from 10 to 50 standing at
        // 20 sends 0.25.
        knob.onValueChange = [this, kp, id] {
            writeParameter(processor.parameters, id,
                           static_cast<float>((kp->getValue() - kp->minimum) / (kp->maximum - kp->minimum)));
        };
        // Start and end bracket the drag so that the host sees one continuous gesture; each begin
        // needs its matching end.
        knob.onDragStart = [this, id] {
            if (auto* p = processor.parameters.getParameter(id))
                p->beginChangeGesture();
        };
        knob.onDragEnd = [this, id] {
            if (auto* p = processor.parameters.getParameter(id))
                p->endChangeGesture();
        };
        // The gesture delivers x already normalised, so the knob needs scaling but the parameter
        // does not: with a knob from 10 to 50, x = 0.25 shows 20 and writes 0.25.
        knob.gesture.onBaseValue = [this, kp, id](float x) {
            kp->setValue(kp->minimum + (kp->maximum - kp->minimum) * static_cast<double>(x), false);
            writeParameter(processor.parameters, id, x);
        };
        knob.gesture.onMappingChanged = [this, kp, finish](int, int, bool) {
            finishAssignment(finish);
            kp->refresh();
            kp->face.repaint();
        };
    }
    auto* ep = &engine;
    strip.depthKnob.onReset = [ep] { ep->clearOutput(); };

    strip.display.shape = static_cast<LfoWaveform>(
        juce::jlimit(0, 4, static_cast<int>(rawValue(tree, prefix + "Waveform", 0.0f))));
    strip.display.repaint();
    // The display gets addresses inside the engine's LFO, not copies, so processor.lfos must
    // outlive the strip and must not move.
    strip.display.externalPhase = &engine.displayPhase;
    strip.display.externalValue = &engine.displayValue;

    auto& slot = strip.buttonSlot;
    slot.retrigButton.setToggleState(rawValue(tree, prefix + "Retrig", 0.0f) > 0.5f, juce::dontSendNotification);
    slot.perVoiceButton.setClickingTogglesState(true);
    slot.perVoiceButton.setToggleState(rawValue(tree, prefix + "PerVoice", 0.0f) > 0.5f, juce::dontSendNotification);
    slot.updateVisibility();

    // Goes to the router alone. The state tree gets a colour property only through
    // storeSourceColour, when the user picks a colour.
    router.setSourceColour(strips::lfoSource(index), strips::lfoStartColour(index).getARGB());

    strip.display.onWaveformChanged = [this, prefix](LfoWaveform shape) {
        writePlain(processor.parameters, prefix + "Waveform", static_cast<float>(static_cast<int>(shape)));
    };
    strip.display.onClick = [this, index] { toggleLfoAssign(index); };
    strip.display.onColourChanged = [this, index](juce::Colour c) {
        storeSourceColour(strips::lfoSource(index), c);
        saveColoursToDisk();
    };
    auto* sp = &strip;
    // The button's state is read inside the callback, after the click has been handled, so the
    // parameter gets the new state. The slot's visibility is then worked out again.
    slot.retrigButton.onClick = [this, sp, prefix] {
        writeParameter(processor.parameters, prefix + "Retrig", sp->buttonSlot.retrigButton.getToggleState() ? 1.0f : 0.0f);
        sp->buttonSlot.updateVisibility();
    };
    slot.perVoiceButton.onClick = [this, sp, prefix] {
        writeParameter(processor.parameters, prefix + "PerVoice",
                       sp->buttonSlot.perVoiceButton.getToggleState() ? 1.0f : 0.0f);
    };
    strip.onSyncChanged = [this, index](double periodMs, double beats) { setLfoSync(index, periodMs, beats); };
}

// A click on the armed LFO disarms it; a click on any other LFO moves the assignment there. The
// old mode is left and the other indicators are stopped before the new source is entered, and this
// display starts blinking last. While the info button is on, clicks do nothing here.
void VeskEditor::toggleLfoAssign(int index)
{
    if (infoButton.isOn)
        return;
    auto& router = processor.modRouter;
    auto& display = lfoStrip(index).display;
    const int source = strips::lfoSource(index);
    const int current = router.assignSource.load();
    // The first LFO writes no log lines.
    const bool logged = index > 0;
    if (logged)
        logAssign("LFO onAssignToggled srcIdx=" + juce::String(source) + " current=" + juce::String(current));
    if (current == source)
    {
        if (logged)
            logAssign("  -> exiting assign mode");
        router.exitAssignMode();
        display.setBlinking(false);
        return;
    }
    if (logged)
        logAssign("  -> entering assign mode srcIdx=" + juce::String(source));
    router.exitAssignMode();
    stopAssignIndicators(modassign::stopsFor(modassign::Arming::lfo));
    router.enterAssignMode(source);
    display.setBlinking(true);
}

// A period above zero means synced, and zero or less means free-running.
void VeskEditor::setLfoSync(int index, double syncPeriodMs, double beats)
{
    auto& engine = processor.lfos[index];
    engine.syncPeriodMs = syncPeriodMs;
    engine.syncBeats = beats;
    // This id counts from zero, unlike the "lfo1" style prefixes: the first LFO stores its beats
    // in "lfoBeatMult0".
    writePlain(processor.parameters, "lfoBeatMult" + juce::String(index), static_cast<float>(beats));
    // Only LFO1 also runs inside every voice.
    if (index == 0)
        for (int v = 0; v < processor.synth.getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<SynthVoice*>(processor.synth.getVoice(v)))
            {
                voice->voiceLfos[0].syncPeriodMs = syncPeriodMs;
                voice->voiceLfos[0].syncBeats = beats;
            }
    auto& speed = lfoStrip(index).speedKnob;
    // While synced, the speed knob is locked and dimmed to 0.4, since the period then comes from
    // the tempo.
    speed.setEnabled(syncPeriodMs <= 0.0);
    speed.setAlpha(syncPeriodMs > 0.0 ? 0.4f : 1.0f);
}
