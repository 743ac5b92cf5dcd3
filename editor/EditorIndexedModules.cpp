/*
 * Adds and removes the editor's repeatable modules while it runs. A spawn picks a free instance,
 * shows its parts, loads knobs from the stored parameters where it has them and appends it to the
 * order; a despawn hides the parts, clears what the instance left in the engine and takes it out
 * again. Both finish with resized(), which lays out and saves the new order. Most kinds keep a
 * list of instance numbers that may have gaps, while sources go by visibility and motion lanes
 * behave as a stack. The menu at the end feeds its choice back into the spawn code.
 */
#include "editor/VeskEditor.h"

#include "editor/AssignArrows.h"

#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "engine/ExtraOscNode.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"
#include "widgets/PopupMenus.h"

namespace
{
juce::String str(int v)
{
    return juce::String(v);
}

bool listed(const int* list, int count, int n) noexcept
{
    for (int i = 0; i < count; ++i)
        if (list[i] == n)
            return true;
    return false;
}

// The instance a spawn takes: the lowest free one for -1, else n when it is
// in range and free; -1 when there is none.
int chooseInstance(const int* list, int count, int limit, int n) noexcept
{
    if (count >= limit)
        return -1;
    if (n < 0)
    {
        // With 0 and 2 in use and a limit of 6, a request for -1 gives 1, a request for 4 gives 4
        // and a request for 2 gives -1.
        for (int i = 0; i < limit; ++i)
            if (!listed(list, count, i))
                return i;
        return -1;
    }
    return n < limit && !listed(list, count, n) ? n : -1;
}

// Takes n out of a spawn list, the later entries moving down; false when
// it is not there.
bool unlist(int* list, int& count, int n) noexcept
{
    for (int i = 0; i < count; ++i)
        if (list[i] == n)
        {
            // The remaining entries keep their order: taking 3 out of 3, 0, 4 leaves 0, 4. The old
            // last slot keeps its value but lies beyond the count.
            for (int k = i; k + 1 < count; ++k)
                list[k] = list[k + 1];
            --count;
            return true;
        }
    return false;
}

// Instance 0 carries no number in its parameter names: 0 gives "stepSeq" and 1 gives "stepSeq1".
juce::String stepSeqPrefix(int n)
{
    return n == 0 ? juce::String("stepSeq") : "stepSeq" + str(n);
}

// Sets one bit for each listed instance, so 0 and 2 give binary 101, or 5. Instance numbers must
// stay below 32 for the shift.
uint32_t followerMask(const int* list, int count) noexcept
{
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i)
        mask |= 1u << list[i];
    return mask;
}
} // namespace

void VeskEditor::spawnLfo(int n)
{
    // From here on n is the instance actually taken, no longer the request.
    n = chooseInstance(spawnedLfos, spawnedLfoCount, 6, n);
    if (n < 0)
        return;
    spawnedLfos[spawnedLfoCount++] = n;
    auto& strip = lfoStrips[n];
    showModuleParts('L', n, true);
    // The two fixed LFOs hold numbers 1 and 2 on the panel, so spawned instance 0 uses the
    // parameters beginning with "lfo3".
    const auto k = "lfo" + str(n + 3);
    auto& tree = processor.parameters;
    setKnobFromParameter(strip.speedKnob, tree, k + "Speed");
    setKnobFromParameter(strip.depthKnob, tree, k + "Depth");
    setKnobFromParameter(strip.phaseKnob, tree, k + "Phase");
    setKnobFromParameter(strip.expKnob, tree, k + "Exp");
    KnobController* knobs[4] = { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob, &strip.expKnob };
    for (int i = 0; i < 4; ++i)
        knobs[i]->helpText = modules::spawnedLfoKnobHelp[i];
    strip.display.helpText = modules::spawnedLfoDisplayHelp;
    // The order has to be extended before resized(), which lays out and saves from it.
    appendModule('L', n);
    resized();
}

void VeskEditor::despawnLfo(int n)
{
    // Only a listed number gets past this, which also keeps n within lfoStrips and makes a second
    // despawn do nothing.
    if (!unlist(spawnedLfos, spawnedLfoCount, n))
        return;
    auto& strip = lfoStrips[n];
    strip.display.setBlinking(false);
    showModuleParts('L', n, false);
    const auto k = "lfo" + str(n + 3);
    // Speed goes back to 0.3, while the other settings go to zero.
    setParameterToPlainValue(k + "Speed", 0.3f);
    for (const char* suffix : { "Depth", "Phase", "Exp", "Retrig", "PerVoice" })
        setParameterToPlainValue(k + suffix, 0.0f);
    // This name counts one lower than the others: instance 0 resets "lfo3Depth" but
    // "lfoBeatMult2". The engine arrays below use the same n + 2.
    setParameterToPlainValue("lfoBeatMult" + str(n + 2), 0.0f);
    // The buttons are switched off without notification, so their listeners don't react to the
    // reset.
    for (auto* b : { static_cast<juce::Button*>(&strip.buttonSlot.retrigButton),
                     static_cast<juce::Button*>(&strip.buttonSlot.perVoiceButton),
                     static_cast<juce::Button*>(&strip.buttonSlot.syncButton) })
        b->setToggleState(false, juce::dontSendNotification);
    strip.syncPeriodMs = 0.0;
    strip.setSyncDivision(0.0);
    // A respawned LFO must run at its Speed knob again, not at the old lock.
    const int engine = n + 2;
    processor.lfos[engine].syncPeriodMs = 0.0;
    processor.lfos[engine].syncBeats = 0.0;
    // Each voice holds LFOs of its own beside the processor's, so the lock has to be cleared in
    // every voice too.
    for (int v = 0; v < Synth::kNumVoices; ++v)
        if (auto* voice = processor.synth.getSynthVoice(v))
        {
            voice->voiceLfos[engine].syncPeriodMs = 0.0;
            voice->voiceLfos[engine].syncBeats = 0.0;
        }
    // Instances 0 to 5 are modulation sources 6 to 11. The routes go before the arcs are
    // refreshed, so that the refresh no longer finds them.
    processor.modRouter.removeSource(n + 6);
    refreshAllModArcs();
    removeModule('L', n);
    resized();
}

void VeskEditor::spawnEnv(int n)
{
    n = chooseInstance(spawnedEnvs, spawnedEnvCount, 6, n);
    // Tested before the list changes, so a refused spawn leaves nothing half done.
    if (n < 0 || envStrips[n] == nullptr)
        return;
    spawnedEnvs[spawnedEnvCount++] = n;
    auto& strip = *envStrips[n];
    showModuleParts('N', n, true);
    KnobController* knobs[5] = { &strip.attackKnob, &strip.decayKnob, &strip.sustainKnob, &strip.releaseKnob, &strip.depthKnob };
    for (int i = 0; i < 5; ++i)
        knobs[i]->helpText = modules::spawnedEnvKnobHelp[i];
    strip.arrowButton.helpText = modules::spawnedEnvArrowHelp;
    // Here the number is a suffix: instance 0 reads "attack3", "decay3" and so on.
    const auto k = str(n + 3);
    const char* bases[5] = { "attack", "decay", "sustain", "release", "envDepth" };
    for (int i = 0; i < 5; ++i)
        setKnobFromParameter(*knobs[i], processor.parameters, bases[i] + k);
    appendModule('N', n);
    resized();
}

void VeskEditor::despawnEnv(int n)
{
    // The range and null tests come first and unlist() last, because it is the one that changes
    // the list and the others guard the array access.
    if (n < 0 || n >= 6 || envStrips[n] == nullptr || !unlist(spawnedEnvs, spawnedEnvCount, n))
        return;
    auto& strip = *envStrips[n];
    modassign::stopArrow(strip.arrowButton);
    showModuleParts('N', n, false);
    const auto k = str(n + 3);
    setParameterToPlainValue("attack" + k, 0.01f);
    setParameterToPlainValue("decay" + k, 0.3f);
    setParameterToPlainValue("sustain" + k, 1.0f);
    setParameterToPlainValue("release" + k, 0.3f);
    // Depth and the three curves rest at 1, like sustain, and not at zero.
    for (const char* base : { "envDepth", "attackCurve", "decayCurve", "releaseCurve" })
        setParameterToPlainValue(base + k, 1.0f);
    // Envelope instances 0 to 5 are sources 14 to 19, apart from the ids used for LFOs, step
    // sequencers and wave followers.
    processor.modRouter.removeSource(n + 14);
    refreshAllModArcs();
    removeModule('N', n);
    resized();
}

void VeskEditor::spawnWaveFollower(int n)
{
    n = chooseInstance(spawnedWaveFollowers, spawnedWaveFollowerCount, 3, n);
    if (n < 0 || followerDisplays[n] == nullptr)
        return;
    spawnedWaveFollowers[spawnedWaveFollowerCount++] = n;
    showModuleParts('H', n, true);
    // Follower names count from 1 with no fixed ones before them, so instance 0 uses "wf1Depth"
    // and "wf1Smooth".
    const auto k = "wf" + str(n + 1);
    setKnobFromParameter(followerDepthKnobs[n], processor.parameters, k + "Depth");
    setKnobFromParameter(followerSmoothKnobs[n], processor.parameters, k + "Smooth");
    // The record starts over before its bit lets the audio thread run it.
    processor.waveFollowers[n] = WaveFollower {};
    // The mask is rebuilt from the whole list, which already includes n. The count stored after it
    // could not tell which instances are in use once there are gaps.
    processor.waveFollowerMask.store(followerMask(spawnedWaveFollowers, spawnedWaveFollowerCount));
    processor.waveFollowerCount.store(spawnedWaveFollowerCount);
    appendModule('H', n);
    resized();
}

void VeskEditor::despawnWaveFollower(int n)
{
    if (n < 0 || n >= 3 || !unlist(spawnedWaveFollowers, spawnedWaveFollowerCount, n))
        return;
    showModuleParts('H', n, false);
    // The display is held by pointer and may be absent, so only this step depends on it.
    if (auto* display = followerDisplays[n].get())
        modassign::stopDisplay(*display);
    // Follower instances 0 to 2 are sources 28 to 30.
    processor.modRouter.removeSource(n + 28);
    refreshAllModArcs();
    // Its bit goes first, so the audio thread leaves the record alone.
    processor.waveFollowerMask.store(followerMask(spawnedWaveFollowers, spawnedWaveFollowerCount));
    processor.waveFollowers[n] = WaveFollower {};
    const auto k = "wf" + str(n + 1);
    if (processor.parameters.getParameter(k + "Depth") != nullptr)
        setParameterToPlainValue(k + "Depth", 0.0f);
    if (processor.parameters.getParameter(k + "Smooth") != nullptr)
        setParameterToPlainValue(k + "Smooth", 0.5f);
    processor.waveFollowerCount.store(spawnedWaveFollowerCount);
    removeModule('H', n);
    resized();
}

void VeskEditor::spawnExtraOsc(int n)
{
    if (spawnedExtraOscCount >= 5)
        return;
    processor.extraOscShown.store(true);
    n = chooseInstance(spawnedExtraOscs, spawnedExtraOscCount, 5, n);
    if (n < 0)
        return;
    spawnedExtraOscs[spawnedExtraOscCount++] = n;
    auto& panel = extraOscPanels[n];
    showModuleParts('E', n, true);

    // The panel shows what the parameters hold; spawning replays on every
    // opening and restore, so it must never write them.
    auto& tree = processor.parameters;
    if (const auto* shape = tree.getRawParameterValue("eoShape" + str(n)))
    {
        const int s = juce::roundToInt(shape->load());
        // Only shapes 1 to 8 are taken over. The 0 that a despawn stores leaves the selector at
        // the shape it had.
        if (s >= 1 && s <= 8)
            panel.waveformSelector.shape = s;
        panel.waveformSelector.repaint();
    }
    if (const auto* octave = tree.getRawParameterValue("eoOctave" + str(n)))
        panel.octaveButton.setValue(juce::roundToInt(octave->load()), false);
    // Hands the selector's shape to oscillator n of each voice, which undoes the 0 a despawn put
    // there.
    for (int v = 0; v < Synth::kNumVoices; ++v)
        if (auto* voice = processor.synth.getSynthVoice(v); voice != nullptr && voice->extraOscs[n] != nullptr)
            voice->extraOscs[n]->shape = panel.waveformSelector.shape;

    // Two naming schemes meet here: for instance 0 the shape is "eoShape0", counted from 0, while
    // its blend is "extraOsc1Blend", counted from 1.
    const auto k = "extraOsc" + str(n + 1);
    setKnobFromParameter(panel.oscVolKnob, tree, k + "Blend");
    setKnobFromParameter(panel.detuneKnob, tree, k + "Detune");
    setKnobFromParameter(panel.panKnob, tree, k + "Pan");
    setKnobFromParameter(panel.fmKnob, tree, k + "MainVoice");
    appendModule('E', n);
    resized();
}

void VeskEditor::despawnExtraOsc(int n)
{
    if (n < 0 || n >= 5 || !unlist(spawnedExtraOscs, spawnedExtraOscCount, n))
        return;
    showModuleParts('E', n, false);
    for (int v = 0; v < Synth::kNumVoices; ++v)
        if (auto* voice = processor.synth.getSynthVoice(v); voice != nullptr && voice->extraOscs[n] != nullptr)
            voice->extraOscs[n]->shape = 0;
    const auto k = "extraOsc" + str(n + 1);
    // Ids the parameter tree doesn't know are passed over, and the rest go to zero.
    for (const auto& id : { "eoShape" + str(n), "eoOctave" + str(n), k + "Blend", k + "Detune", k + "Pan",
                            k + "MainVoice", k + "MainVol" })
        if (processor.parameters.getParameter(id) != nullptr)
            setParameterToPlainValue(id, 0.0f);
    // The flag serves all five oscillators together, so it is cleared only when the last one goes.
    if (spawnedExtraOscCount == 0)
        processor.extraOscShown.store(false);
    removeModule('E', n);
    resized();
}

void VeskEditor::spawnStepSeq(int n)
{
    n = chooseInstance(spawnedStepSeqs, spawnedStepSeqCount, 8, n);
    if (n < 0)
        return;
    spawnedStepSeqs[spawnedStepSeqCount++] = n;
    auto& tree = processor.parameters;
    // The spawned state is a parameter of its own, written here and cleared by the despawn.
    // Instance 0 again has no number: "stepSeqSpawned", then "stepSeq1Spawned".
    params::writeSwitch(tree, n == 0 ? juce::String("stepSeqSpawned") : "stepSeq" + str(n) + "Spawned", true);
    showModuleParts('Q', n, true);
    const auto p = stepSeqPrefix(n);
    setKnobFromParameter(stepSeqSpeedKnobs[n], tree, p + "Speed");
    setKnobFromParameter(stepSeqDepthKnobs[n], tree, p + "Depth");
    setKnobFromParameter(stepSeqSwingKnobs[n], tree, p + "Swing");
    setKnobFromParameter(stepSeqSmoothKnobs[n], tree, p + "Smooth");
    appendModule('Q', n);
    resized();
}

void VeskEditor::despawnStepSeq(int n)
{
    if (n < 0 || n >= 8 || !unlist(spawnedStepSeqs, spawnedStepSeqCount, n))
        return;
    auto& tree = processor.parameters;
    params::writeSwitch(tree, n == 0 ? juce::String("stepSeqSpawned") : "stepSeq" + str(n) + "Spawned", false);
    showModuleParts('Q', n, false);
    const auto p = stepSeqPrefix(n);
    // Speed, depth and step count have rest values other than zero, so a sequencer spawned again
    // starts at 16 steps with full depth.
    const modules::PlainReset resets[] = { { "Speed", 0.5f }, { "Depth", 1.0f }, { "Swing", 0.0f }, { "Smooth", 0.0f },
                                           { "Retrig", 0.0f }, { "PerNote", 0.0f }, { "NoteSyncBeat", 0.0f },
                                           { "StepCount", 16.0f } };
    for (const auto& r : resets)
        if (tree.getParameter(p + r.id) != nullptr)
            setParameterToPlainValue(p + r.id, r.value);
    // Step ids hold the instance and then the step, as in "stepVal2_0". Each returns to the middle
    // value 0.5.
    for (int j = 0; j < 16; ++j)
    {
        const auto id = "stepVal" + str(n) + "_" + str(j);
        if (tree.getParameter(id) != nullptr)
            setParameterToPlainValue(id, 0.5f);
    }
    // The engine's own steps and the display's step count are set directly as well, so neither
    // keeps the old pattern.
    for (auto& step : processor.stepSeqSources[n].steps)
        step = 0.5f;
    stepSeqDisplays[n].stepCount = 16;
    stepSeqDisplays[n].repaint();
    // Instances 0 to 7 are sources 20 to 27.
    processor.modRouter.removeSource(n + 20);
    refreshAllModArcs();
    removeModule('Q', n);
    resized();
}

void VeskEditor::spawnSource()
{
    // Visibility is the record of which devices are in use: with 0 and 2 shown, the loop stops at
    // 1. With all four shown, device stays -1 and nothing is spawned.
    int device = -1;
    for (int i = 0; i < 4 && device < 0; ++i)
        if (!sourceDevices[i].isVisible())
            device = i;
    if (device < 0)
        return;
    params::writeSwitch(processor.parameters, modules::sourceSpawnedIds[device], true);
    showModuleParts(modules::sourceCodes[device], device, true);
    appendModule(modules::sourceCodes[device], device);
    // Counted both ways, so removals cannot drive it below the devices shown.
    ++sourceCount;
    resized();
}

void VeskEditor::despawnSource(int device)
{
    // The visibility test makes a repeated despawn harmless, so the count drops once for each
    // device removed.
    if (device < 0 || device >= 4 || !sourceDevices[device].isVisible())
        return;
    params::writeSwitch(processor.parameters, modules::sourceSpawnedIds[device], false);
    showModuleParts(modules::sourceCodes[device], device, false);
    removeModule(modules::sourceCodes[device], device);
    sourceCount = juce::jmax(0, sourceCount - 1);
    resized();
}

void VeskEditor::spawnMotionLane()
{
    if (motionLaneCount >= 8)
        return;
    // The count doubles as the next lane's index, so the lanes shown are 0 up to the count minus
    // one, without gaps.
    const int n = motionLaneCount;
    showModuleParts('Y', n, true);
    appendModule('Y', n);
    ++motionLaneCount;
    resized();
}

void VeskEditor::despawnMotionLane()
{
    if (motionLaneCount <= 0)
        return;
    // The highest lane goes first, which keeps the numbering free of gaps; a lane in the middle
    // can't be removed alone.
    const int n = --motionLaneCount;
    showModuleParts('Y', n, false);
    // Resets the recording target to -1 only if it is this lane. Removing lane 2 clears a target
    // of 2 but leaves a recording on lane 1 running.
    auto expected = static_cast<int64_t>(n);
    processor.motionRecordingMagnet.compare_exchange_strong(expected, -1);
    processor.motionLanes[n].recording.store(false);
    motionRecButtons[n].setToggleState(false, juce::dontSendNotification);
    motionRecButtons[n].setButtonText("Rec");
    removeModule('Y', n);
    resized();
}

juce::PopupMenu VeskEditor::buildModuleMenu()
{
    juce::PopupMenu menu;
    int section = -1;
    for (const auto& kind : kinds())
    {
        if (kind.menuText == nullptr)
            continue;
        // A separator goes in where the section number changes. The start value of -1 keeps one
        // from appearing above the first entry.
        if (section >= 0 && kind.menuSection != section)
            menu.addSeparator();
        section = kind.menuSection;
        // The array is only scratch space; the returned count decides. A kind already at its
        // maximum is left out of the menu, not greyed.
        int shown[maxInstances];
        if (spawnedInstances(kind, shown) < kind.maximum)
            menu.addItem(kind.menuId, kind.menuText, true, false);
    }
    return menu;
}

void VeskEditor::showModuleMenu()
{
    // The menu answers later, when the editor may already be closed. The safe pointer is then null
    // and the choice is dropped.
    juce::Component::SafePointer<VeskEditor> safe(this);
    PopupMenus::show(buildModuleMenu(), juce::PopupMenu::Options(), [safe](int id) {
        if (auto* editor = safe.getComponent())
            editor->handleModuleMenuResult(id);
    });
}

// An id that matches no kind does nothing. That includes the 0 JUCE reports when the menu is
// dismissed without a choice.
void VeskEditor::handleModuleMenuResult(int id)
{
    for (const auto& kind : kinds())
        if (kind.menuText != nullptr && kind.menuId == id)
        {
            // The -1 leaves the choice of instance to the spawn code.
            spawnKind(kind, -1);
            return;
        }
}
