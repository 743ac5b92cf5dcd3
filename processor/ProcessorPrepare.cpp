// Binding the whole engine to the processor's values: every pointer from a
// source, voice, node or the effects chain into processor-owned memory is set
// here, so that the audio thread never looks anything up by name.
#include "processor/VeskProcessor.h"

#include "processor/DebugLog.h"

namespace
{
juce::String stepSeqPrefix(int k)
{
    return k == 0 ? juce::String("stepSeq") : "stepSeq" + juce::String(k);
}
} // namespace

void VeskProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;

    if (DebugLog::wants("note"))
        DebugLog::getInstance().log("note", "PREPARE: sr=" + juce::String(sampleRate) + " block=" + juce::String(samplesPerBlock));

    // Magnet macros: the macro parameter and the eight per-magnet parameters it moves.
    for (auto& b : magMacroBindings)
    {
        b.macroParam = parameters.getParameter(b.macroId);
        for (int m = 0; m < kNumMagnets; ++m)
        {
            const auto id = juce::String(b.targetBase) + juce::String(m);
            b.links[m].raw = parameters.getRawParameterValue(id);
            b.links[m].range = parameters.getParameterRange(id);
        }
        b.bound = true;
    }

    paramRegistry.prepare(parameters, sampleRate, &modRouter);

    stepSequencer.setSampleRate(sampleRate);
    stepSequencer.allSpeedParam = &paramRegistry.allSpeed;
    stepSequencer.allSpeedDepthParam = &paramRegistry.allSpeedDepth;

    for (int k = 0; k < kNumLfos; ++k)
    {
        const int n = k + 1;
        const juce::String base = "lfo" + juce::String(n);
        auto& lfo = lfos[k];
        lfo.setSampleRate(sampleRate);
        lfo.setWaveformSource(parameters.getRawParameterValue(base + "Waveform"));
        lfo.speedParam = &paramRegistry.lfoSpeed[k];
        lfo.depthParam = &paramRegistry.lfoDepth[k];
        lfo.phaseParam = &paramRegistry.lfoPhase[k];
        lfo.expParam = &paramRegistry.lfoExp[k];
        lfo.sourceIndex = k == 0 ? 2 : k + 4;
        lfo.output = modRouter.sourceBuffers[lfo.sourceIndex];
        lfo.router = &modRouter;
        lfo.speedScaleParam = &paramRegistry.lfoSpeedScale;
        lfo.depthScaleParam = &paramRegistry.lfoDepthScale;
        lfo.allSpeedParam = &paramRegistry.allSpeed;
        lfo.allDepthParam = &paramRegistry.allDepth;
        lfo.allSpeedDepthParam = &paramRegistry.allSpeedDepth;
        lfo.hostBpm = &hostBpm;
        lfo.retrigSwitch = parameters.getRawParameterValue(base + "Retrig");
    }

    for (int k = 0; k < kNumStepSeqSources; ++k)
    {
        const auto base = stepSeqPrefix(k);
        auto& s = stepSeqSources[k];
        s.prepare(sampleRate);
        s.speedParam = &paramRegistry.stepSeqSpeed[k];
        s.depthParam = &paramRegistry.stepSeqDepth[k];
        s.swingParam = &paramRegistry.stepSeqSwing[k];
        s.smoothParam = &paramRegistry.stepSeqSmooth[k];
        s.allSpeedParam = &paramRegistry.allSpeed;
        s.allSpeedDepthParam = &paramRegistry.allSpeedDepth;
        s.sourceIndex = 20 + k;
        s.output = modRouter.sourceBuffers[20 + k];
        s.router = &modRouter;
        s.hostBpm = &hostBpm;
        s.retrigSwitch = parameters.getRawParameterValue(base + "Retrig");
        s.perNoteSwitch = parameters.getRawParameterValue(base + "PerNote");
        s.noteSyncValue = parameters.getRawParameterValue(base + "NoteSyncBeat");
        s.stepCountValue = parameters.getRawParameterValue(base + "StepCount");
    }

    for (int i = 0; i < kNumOptions; ++i)
        optionRaw[i] = parameters.getRawParameterValue(kOptionIds[i]);

    for (int m = 0; m < kNumMagnets; ++m)
    {
        const auto base = "mag" + juce::String(m) + "_";
        for (int f = 0; f < kNumMagnetFlags; ++f)
            magnetRaw[m][f] = parameters.getRawParameterValue(base + kMagnetFlagSuffixes[f]);
        clusterRaw[m] = parameters.getRawParameterValue(base + "cluster");
    }
}
