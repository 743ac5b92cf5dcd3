#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

using namespace params;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

bool isOptionalModule(char module) noexcept
{
    return module != controls::kShown && module != controls::kNeverShown;
}
} // namespace

void VeskEditor::despawnAllModules()
{
    while (spawnedExtraOscCount > 0)
        despawnExtraOsc(spawnedExtraOscs[spawnedExtraOscCount - 1]);
    while (spawnedLfoCount > 0)
        despawnLfo(spawnedLfos[spawnedLfoCount - 1]);
    while (spawnedEnvCount > 0)
        despawnEnv(spawnedEnvs[spawnedEnvCount - 1]);

    if (chorusShown != 0) despawnChorus();
    if (saturatorShown != 0) despawnSaturator();
    if (delayShown != 0) despawnDelay();
    if (reverbShown != 0) despawnReverb();
    if (monoShown != 0) despawnMono();
    if (extraFilterShown != 0) despawnExtraFilter();
    if (mainVolShown != 0) despawnMainVol();

    while (spawnedWaveFollowerCount > 0)
        despawnWaveFollower(spawnedWaveFollowers[spawnedWaveFollowerCount - 1]);

    if (macroShown != 0) despawnMacro();
    if (magAbsoluteShown != 0) despawnMagAbsolute();
    if (macroMacroShown != 0) despawnMacroMacro();

    for (int guard = 0; guard < 4; ++guard)
    {
        int highest = -1;
        for (int d = 0; d < 4; ++d)
            if (sourceDevices[d].isVisible())
                highest = d;
        if (highest < 0)
            break;
        despawnSource(highest);
    }

    while (spawnedStepSeqCount > 0)
        despawnStepSeq(spawnedStepSeqs[spawnedStepSeqCount - 1]);
    for (int guard = 0; motionLaneCount > 0 && guard < 8; ++guard)
        despawnMotionLane();

    if (magZoomShown != 0) despawnMagZoom();
    if (settingsShown != 0) despawnSettingsButton();
    if (saveLoadShown != 0) despawnSaveLoadPanel();
    if (cpuMeterShown != 0) despawnCpuMeter();
    if (unisonShown != 0) despawnUnison();
    if (scopeShown != 0) despawnOscilloscope();
    if (recorderShown != 0) despawnRecorder();
    if (actionShown != 0) despawnActionFormula();
    if (freezeShown != 0) despawnFreeze();
    if (hardWallShown != 0) despawnHardWall();
    if (normShown != 0) despawnNormalize();
}

void VeskEditor::replaySpawnOrder(const juce::String& order, const juce::String& extraIdx)
{
    if (order.isEmpty())
        return;
    const auto codes = juce::StringArray::fromTokens(order, ",", "");
    const auto indices = juce::StringArray::fromTokens(extraIdx, ",", "");
    for (int i = 0; i < codes.size(); ++i)
    {
        const juce::juce_wchar code = codes[i].isEmpty() ? 0 : codes[i][0];
        const int n = i < indices.size() ? indices[i].getIntValue() : -1;
        switch (code)
        {
            case '2': spawnMagZoom(); break;
            case '3': spawnSaturator(); break;
            case '4': spawnMacroMacro(); break;
            case '5': spawnNormalize(); break;
            case 'S': case '6': case '7': case '8': spawnSource(); break;
            case 'A': spawnActionFormula(); break;
            case 'B': spawnRecorder(); break;
            case 'C': spawnChorus(); break;
            case 'D': spawnDelay(); break;
            case 'E': spawnExtraOsc(n); break;
            case 'F': spawnExtraFilter(); break;
            case 'G': spawnMainVol(); break;
            case 'H': spawnWaveFollower(n); break;
            case 'J': spawnMagAbsolute(); break;
            case 'K': spawnMacro(); break;
            case 'L': spawnLfo(n); break;
            case 'M': spawnMono(); break;
            case 'N': spawnEnv(n); break;
            case 'O': spawnOscilloscope(); break;
            case 'P': spawnSaveLoadPanel(); break;
            case 'Q': spawnStepSeq(n); break;
            case 'R': spawnReverb(); break;
            case 'T': spawnSettingsButton(); break;
            case 'U': spawnCpuMeter(); break;
            case 'W': spawnUnison(); break;
            case 'X': spawnHardWall(); break;
            case 'Y': spawnMotionLane(); break;
            case 'Z': spawnFreeze(); break;
            default: break;
        }
    }
}

void VeskEditor::removeModulesQuietly()
{
    // Only what the editor shows and remembers changes: the processor has
    // just applied the restored parameters, mappings and step values, and
    // the respawn that follows must find them as they were saved.
    // The kinds whose removal writes nothing into the state go the usual way,
    // so their engine switches (profiling, the oscilloscope feed, a lane's
    // recording) stop with them, but without the layout pass each of them
    // ends with: that would persist the shrinking order over the saved one.
    const bool wasSuspended = layoutSuspended;
    layoutSuspended = true;
    if (cpuMeterShown != 0) despawnCpuMeter();
    if (scopeShown != 0) despawnOscilloscope();
    if (unisonShown != 0) despawnUnison();
    if (settingsShown != 0) despawnSettingsButton();
    if (saveLoadShown != 0) despawnSaveLoadPanel();
    if (magAbsoluteShown != 0) despawnMagAbsolute();
    if (macroMacroShown != 0) despawnMacroMacro();
    for (int guard = 0; motionLaneCount > 0 && guard < 8; ++guard)
        despawnMotionLane();

    for (int i = 0; i < controls::numKnobRows; ++i)
        if (isOptionalModule(controls::knobRows[i].module))
            if (auto* knob = knobFor(controls::knobRows[i].group, controls::knobRows[i].index))
                knob->setVisible(false);
    for (int i = 0; i < controls::numFixedRows; ++i)
        if (isOptionalModule(controls::fixedRows[i].module))
            if (auto* c = componentFor(controls::fixedRows[i].control, controls::fixedRows[i].index))
                c->setVisible(false);
    loopStrip.setStripVisible(false);
    for (auto& strip : lfoStrips)
    {
        strip.display.setBlinking(false);
        for (juce::Component* part : { static_cast<juce::Component*>(&strip.display), static_cast<juce::Component*>(&strip.speedKnob),
                                       static_cast<juce::Component*>(&strip.depthKnob), static_cast<juce::Component*>(&strip.phaseKnob),
                                       static_cast<juce::Component*>(&strip.expKnob), static_cast<juce::Component*>(&strip.buttonSlot) })
            part->setVisible(false);
    }
    for (auto& strip : envStrips)
        if (strip != nullptr)
        {
            strip->arrowButton.stopBlinking();
            for (juce::Component* part : { static_cast<juce::Component*>(&strip->attackKnob), static_cast<juce::Component*>(&strip->decayKnob),
                                           static_cast<juce::Component*>(&strip->sustainKnob), static_cast<juce::Component*>(&strip->releaseKnob),
                                           static_cast<juce::Component*>(&strip->depthKnob), static_cast<juce::Component*>(&strip->graph),
                                           static_cast<juce::Component*>(&strip->arrowButton) })
                part->setVisible(false);
        }
    for (auto& display : followerDisplays)
        if (display != nullptr)
        {
            display->blinking = false;
            display->setVisible(false);
        }
    for (auto& device : sourceDevices)
        device.setVisible(false);
    // What sits in the grid beside its panel or device: the extra
    // oscillators' controls and the devices' arrows.
    for (int n = 0; n < 5; ++n)
        showModuleParts('E', n, false);
    for (int d = 0; d < 4; ++d)
        showModuleParts(modules::sourceCodes[d], d, false);

    chorusShown = saturatorShown = macroShown = macroMacroShown = mainVolShown = monoShown = 0;
    delayShown = reverbShown = actionShown = recorderShown = freezeShown = hardWallShown = normShown = 0;
    extraFilterShown = infoShown = magZoomShown = settingsShown = saveLoadShown = cpuMeterShown = scopeShown = 0;
    magAbsoluteShown = unisonShown = 0;
    spawnedLfoCount = spawnedEnvCount = spawnedExtraOscCount = spawnedWaveFollowerCount = spawnedStepSeqCount = 0;
    sourceCount = motionLaneCount = 0;
    spawnOrder.count = 0;
    layoutSuspended = wasSuspended;
}

void VeskEditor::rebuildModulesFromProcessor()
{
    auto& tree = processor.parameters;
    processor.restoring.store(false, relaxed);
    layoutSuspended = true;
    removeModulesQuietly();
    layoutSuspended = false;

    juce::String order = processor.procOrder, extraIdx = processor.procExtraIdx;
    if (order.isEmpty())
    {
        order = tree.state.getProperty("spawnOrder", juce::String()).toString();
        extraIdx = tree.state.getProperty("spawnExtraIdx", juce::String()).toString();
    }
    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", ("TIMER_RESTORE order=" + (order.isEmpty() ? juce::String("EMPTY") : order)
                                                 + " extraIdx=" + (extraIdx.isEmpty() ? juce::String("EMPTY") : extraIdx))
                                                    .toRawUTF8());
    replaySpawnOrder(order, extraIdx);

    freezeButton.setToggleState(rawValue(tree, "freezeActive") > 0.5f, juce::dontSendNotification);
    autoZoomButton.setToggleState(rawValue(tree, "autoZoomEnabled") > 0.5f, juce::dontSendNotification);
    autoDampButton.setToggleState(rawValue(tree, "autoDampEnabled") > 0.5f, juce::dontSendNotification);
    sameFormButton.setToggleState(rawValue(tree, "sameFormEnabled") > 0.5f, juce::dontSendNotification);
    pauseButton.setToggleState(rawValue(tree, "magnetsPaused") > 0.5f, juce::dontSendNotification);
    actionButton.setToggleState(rawValue(tree, "actionEnabled") > 0.5f, juce::dontSendNotification);

    syncAll();

    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 16; ++k)
            if (const auto* value = tree.getRawParameterValue("stepVal" + juce::String(j) + "_" + juce::String(k)))
                processor.stepSeqSources[j].steps[k] = value->load(relaxed);

    takeLoopPillFromParameters();

    resized();
}
