// "Load Init": the whole instrument back to the state a fresh instance
// starts in, modules and all; the preset name and the colours stay.

#include "editor/VeskEditor.h"

#include "editor/MagnetTables.h"
#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "engine/ExtraOscNode.h"
#include "processor/VeskProcessor.h"

#include <cmath>

using namespace params;

void VeskEditor::loadInitState()
{
    auto& tree = processor.parameters;

    // 1. Every module, through its own despawn.
    removeKinds(modules::loadInitOrder);

    // 2. The magnets.
    for (int i = 0; i < 8; ++i)
    {
        const juce::String prefix = "mag" + juce::String(i) + "_";
        writeNormalised(tree, prefix + "exists", 0.0f);
        writeNormalised(tree, prefix + "muted", 0.0f);
        writeNormalised(tree, prefix + "parked", 0.0f);
        writePlain(tree, prefix + "cluster", -1.0f);
        writeNormalised(tree, prefix + "anchored", 0.0f);
        writeNormalised(tree, prefix + "reversed", 0.0f);

        auto& m = processor.magnets[i];
        m.velocityX = 0.0f;
        m.velocityY = 0.0f;
        m.motionX = 0.0f;
        m.motionY = 0.0f;
        m.dirX = 1.0f;
        m.dirY = 1.0f;

        auto& slot = magnetSlots[i];
        bool changed = slot.occupied || slot.muted || slot.parked || slot.cluster != -1 || slot.anchored || slot.reversed;
        slot.occupied = slot.muted = slot.parked = slot.anchored = slot.reversed = false;
        slot.cluster = -1;
        slot.modArcs = {};
        slot.modArcs.count = 1;
        if (changed)
            slot.repaint();
    }

    // 3. The engine.
    resetEngineForInit();

    // 4, 5. Every parameter at its default.
    writeNormalised(tree, "vowelSet", 0.0f);
    writeNormalised(tree, "vowelContrast", 1.0f);
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            ranged->setValueNotifyingHost(ranged->getDefaultValue());

    // 6. The LFO curves follow their shapes.
    for (int n = 1; n <= 8; ++n)
    {
        auto* raw = tree.getRawParameterValue("lfo" + juce::String(n) + "Waveform");
        if (raw == nullptr)
            continue;
        auto& strip = n == 1 ? lfo1 : (n == 2 ? lfo2 : lfoStrips[n - 3]);
        const float v = raw->load();
        strip.display.shape = static_cast<LfoWaveform>(juce::jlimit(0, 4, std::isfinite(v) ? static_cast<int>(v) : 0));
        strip.display.repaint();
    }

    // 7.
    syncAll();

    // 8. The FX type of the first magnet there is.
    int fxType = 0;
    for (const auto& m : processor.magnets)
        if (m.exists)
        {
            fxType = m.distortType;
            break;
        }
    magnetFxButton.setButtonText(magnets::fxTypeName(fxType));
    allMagnetFxButton.setButtonText(magnets::fxTypeName(fxType));

    // 9. After the re-sync read it from "actionEnabled".
    actionButton.setToggleState(false, juce::dontSendNotification);

    // The processor saves its own copy of the module order; it must say what
    // the editor now shows even while the layout does not write it (during a
    // restore pass).
    processor.setModuleOrder({}, {});
    processor.parameters.state.setProperty("spawnOrder", juce::String(), nullptr);
    processor.parameters.state.setProperty("spawnExtraIdx", juce::String(), nullptr);

    // 10.
    selectMagnet(0);
    updateMagnetControlsVisibility();
    waveformScreen.repaint();
    resized();
    repaint();
}

void VeskEditor::resetEngineForInit()
{
    auto& p = processor;
    // The road of a host restore: silent blocks from here, the voices
    // stopped and reset by the audio thread at the top of its next block,
    // and no block running while the effects, LFOs and tables are cleared.
    p.restoreMuteBlocks.store(VeskProcessor::kRestoreMuteBlocks);
    const bool wasSuspended = p.isSuspended();
    p.suspendProcessing(true);

    p.synth.requestAllNotesOff();
    p.synth.requestVoiceReset();
    p.effectsChain.resetAll();
    for (auto& lfo : p.lfos)
        lfo.resetPhase();
    p.modRouter.clearAll();
    p.paramRegistry.resetRefreshCounters();
    for (auto& row : p.posModSlots)
        for (auto& slot : row)
            slot = PosModSlot {};

    // Removing the freeze module clears its parameters and its button, not
    // the buffer's own switch, which would go on discarding every note.
    p.effectsChain.freeze.freezeBuffer.frozen.store(false);

    // The output's DC blocker would otherwise replay the old signal's offset
    // as a fading thump once the silent blocks are over.
    for (int ch = 0; ch < 2; ++ch)
        p.dcPrevInput[ch] = p.dcPrevOutput[ch] = 0.0f;

    // What the module despawns leave behind that a fresh instance does not
    // have and the next save would carry: a captured recorder loop and its
    // view, recorded motion lanes, extra-oscillator shapes in the voices.
    p.looperRecording.store(false);
    p.looperCaptured.store(false);
    p.looperPlayingFlag.store(false);
    p.looperSamplesRecorded.store(0);
    p.looperWriteHead.store(0);
    p.looperFrozenWriteHead.store(0);
    for (int m = 0; m < kNumMagnets; ++m)
    {
        p.looperMagRec[m].store(false);
        p.looperRecSpeed[m].store(0.0f);
        p.magnets[m].looperPlayback = false;
    }
    p.looperStripZoom = 1.0f;
    p.looperStripZoomCenter = 0.5f;
    for (auto& lane : p.motionLanes)
    {
        lane.setHasPath(false);
        lane.recording.store(false);
        lane.pathX.clear();
        lane.pathY.clear();
        lane.mag = -1;
        lane.speed = lane.depth = lane.baseX = lane.baseY = 0.0f;
        lane.playPos = 0.0;
    }
    p.motionRecordingMagnet.store(-1);
    for (int v = 0; v < Synth::kNumVoices; ++v)
        if (auto* voice = p.synth.getSynthVoice(v))
            for (auto* node : voice->extraOscs)
                if (node != nullptr)
                {
                    node->shape = 0;
                    node->octave = 0;
                }

    p.suspendProcessing(wasSuspended);
}
