// Binding the whole engine to the processor's values: every pointer from a
// source, voice, node or the effects chain into processor-owned memory is set
// here, so that the audio thread never looks anything up by name.
#include "processor/VeskProcessor.h"

#include "engine/BufferOscNode.h"
#include "engine/EnvCompute.h"
#include "engine/EnvelopeNode.h"
#include "engine/FilterNode.h"
#include "engine/MagnetEngine.h"
#include "engine/PreFilter.h"
#include "engine/SubOscNode.h"
#include "modulation/DebugLog.h"

namespace
{
// Preparation runs from shared parts to dependent ones: macro bindings, synth and effects first,
// then the parameter registry, then the LFOs, step sequencers and source devices that point at its
// records, and last the voices. bindLfo serves both the processor's LFOs and those inside each
// voice, so both kinds aim at the same records and router rows. bindVoice finds a voice's nodes by
// their position in its chain. The closing steps of prepareToPlay need bound voices or prepared
// effects, so they stay at the end.
juce::String stepSeqPrefix(int k)
{
    // The first sequencer carries no digit: k = 0 gives "stepSeqRetrig" once the suffix is added,
    // k = 2 gives "stepSeq2Retrig".
    return k == 0 ? juce::String("stepSeq") : "stepSeq" + juce::String(k);
}
} // namespace

// A host may call this again with another rate or block size, so each step assigns afresh and must
// not rely on running once.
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
        b.record = paramRegistry.findByName(b.macroId);
        for (int m = 0; m < kNumMagnets; ++m)
        {
            // The magnet number is appended to the base, so a base "magForce" with m = 3 names
            // "magForce3".
            const auto id = juce::String(b.targetBase) + juce::String(m);
            b.links[m].raw = parameters.getRawParameterValue(id);
            b.links[m].range = parameters.getParameterRange(id);
        }
        b.bound = true;
    }

    // Synthesiser wiring, then its voices.
    synth.paramRegistry = &paramRegistry;
    // These point at the parameter tree's own atomics, so later changes are seen without binding
    // again. An id the tree doesn't know gives null.
    synth.pan12Detune = parameters.getRawParameterValue("pan12Detune");
    synth.splitDetune = parameters.getRawParameterValue("splitDetune");
    synth.oct2Detune = parameters.getRawParameterValue("oct2Detune");
    synth.panSplit = parameters.getRawParameterValue("panSplit");
    synth.oct2Up = parameters.getRawParameterValue("oct2Up");
    synth.octaveMode12 = &octaveMode12;
    synth.subFullQuality = &subFullQuality;
    synth.subMix = parameters.getRawParameterValue("subMix");
    synth.voiceLimit = &voiceLimit;
    synth.prepare(sampleRate, samplesPerBlock);

    // The voices array has a fixed size: entries past the real voice count are null, and so is an
    // entry whose voice is not a SynthVoice.
    numVoices = std::min(synth.getNumVoices(), kMaxVoices);
    for (int i = 0; i < kMaxVoices; ++i)
        voices[i] = i < numVoices ? dynamic_cast<SynthVoice*>(synth.getVoice(i)) : nullptr;

    effectsChain.prepare(sampleRate, samplesPerBlock);
    magnetInteraction.setSampleRate(sampleRate);
    magnetInteraction.autoDampEnabled = &autoDampEnabled;

    // The parameters the macro knob can drive, by router target.
    {
        // The order here is free, because each id is turned into its target number by targetForId.
        // The per-magnet ids are built further down.
        static constexpr const char* macroIds[] = {
            "pitch", "gain", "attack", "decay", "sustain", "release", "envDepth", "filterCutoff",
            "filterReso", "filterDrive", "filterMorph", "filterSlope", "filterDryWet", "chorusAmt",
            "chorusDetune", "chorusRate", "chorusFilter", "pfCycleSkip", "pfCurvature", "pfCutoff",
            "pfReso", "pfDryWet", "attack2", "decay2", "sustain2", "release2", "envDepth2",
            "lfo1Speed", "lfo1Depth", "lfo1Phase", "lfo1Exp", "macro1", "delayTime", "delayFeedback",
            "delayMix", "delayMs", "delayPingPong", "delayWidth", "delayFilter", "reverbSize",
            "reverbDamping", "reverbMix", "octaveShift", "lfoSpeedScale", "lfoDepthScale",
            "envSpeedScale", "envDepthScale", "allSpeed", "allDepth", "glideTime", "attackCurve",
            "decayCurve", "releaseCurve", "attackCurve2", "decayCurve2", "releaseCurve2",
        };
        auto bindMacroTarget = [this](const char* id)
        {
            const int t = vesk::modtargets::targetForId(id);
            // The unsigned cast rejects negative results and those past the end in one test: -1
            // becomes 4294967295, which is above numTargets.
            if (static_cast<unsigned>(t) >= static_cast<unsigned>(ModRouter::numTargets))
                return;
            macroParamLinks[t].param = parameters.getParameter(id);
            macroParamLinks[t].raw = parameters.getRawParameterValue(id);
        };
        // Links are reset first, so a target that isn't bound below keeps no pointer from an
        // earlier prepare.
        for (auto& link : macroParamLinks)
            link = {};
        for (const char* id : macroIds)
            bindMacroTarget(id);
        // One buffer serves all the magnet ids. Each id is used up by bindMacroTarget before the
        // next overwrites it, and the links keep parameter pointers, not this text.
        char id[32];
        for (int p = 0; p < vesk::modtargets::numMagnetParams; ++p)
            for (int m = 0; m < kNumMagnets; ++m)
            {
                vesk::modtargets::formatFamilyId(vesk::modtargets::families[vesk::modtargets::firstMagnetRow + p], m, id, (int) sizeof(id));
                bindMacroTarget(id);
            }
        // "macro1" is also in the list above, so the knob is itself a target; macroKnobTarget
        // remembers which one. processSourceDevices reads this pointer to fill the macro row.
        macroKnobParam = parameters.getParameter("macro1");
        macroMacroParam = parameters.getParameter("macroMacro");
        macroKnobTarget = vesk::modtargets::targetForId("macro1");
    }

    paramRegistry.prepare(parameters, sampleRate, &modRouter);

    effectsChain.registry = &paramRegistry;
    effectsChain.vowelSet = &vowelSet;
    effectsChain.vowelContrast = &vowelContrast;
    effectsChain.reverb.engine.brokenMode = &reverbBroken;

    stepSequencer.setSampleRate(sampleRate);
    stepSequencer.allSpeedParam = &paramRegistry.allSpeed;
    stepSequencer.allSpeedDepthParam = &paramRegistry.allSpeedDepth;

    for (int k = 0; k < kNumLfos; ++k)
    {
        auto& lfo = lfos[k];
        // bindLfo covers what voice LFOs need too. The scale, all-speed, all-depth and retrigger
        // pointers that follow are set on the processor's LFOs alone.
        bindLfo(lfo, k, sampleRate);
        lfo.speedScaleParam = &paramRegistry.lfoSpeedScale;
        lfo.depthScaleParam = &paramRegistry.lfoDepthScale;
        lfo.allSpeedParam = &paramRegistry.allSpeed;
        lfo.allDepthParam = &paramRegistry.allDepth;
        lfo.allSpeedDepthParam = &paramRegistry.allSpeedDepth;
        // Parameter ids count from 1 while the arrays count from 0, so k = 0 reads "lfo1Retrig".
        lfo.retrigSwitch = parameters.getRawParameterValue("lfo" + juce::String(k + 1) + "Retrig");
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
        // sourceIndex and output must name the same router row. Sequencers start at row 20 and the
        // wave followers at row 28, so k may not go beyond 7 without the two overlapping.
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

    for (int k = 0; k < kNumSourceDevices; ++k)
        sourceTypeRaw[k] = parameters.getRawParameterValue("sourceType" + juce::String(k + 1));
    // Comes after paramRegistry.prepare because it looks up depth records there. It also drops the
    // held-row flags, so the next block writes each device row again.
    bindSourceDevices();
    freezeEnabledRaw = parameters.getRawParameterValue("freezeEnabled");
    magSpRaw = parameters.getRawParameterValue("magSp");
    actionEnabledRaw = parameters.getRawParameterValue("actionEnabled");
    attractionRaw = parameters.getRawParameterValue("attraction");
    repulsionRaw = parameters.getRawParameterValue("actionRepulsion");
    frictionRaw = parameters.getRawParameterValue("actionFriction");
    // Reserving the bytes here lets the audio thread add events without allocating until a buffer
    // outgrows 8192 bytes.
    chunkMidi.ensureSize(8192);
    monoMidi.ensureSize(8192);
    monoSegmentMidi.ensureSize(8192);
    restoreMidi.ensureSize(8192);
    for (int i = 0; i < 3; ++i)
        monoSwitchRaw[i] = parameters.getRawParameterValue(kMonoSwitchIds[i]);

    for (int m = 0; m < kNumMagnets; ++m)
    {
        const auto base = "mag" + juce::String(m) + "_";
        // Suffixes follow the magnet's prefix, so magnet 3 reads names beginning "mag3_". The
        // second index of magnetRaw matches the order of kMagnetFlagSuffixes.
        for (int f = 0; f < kNumMagnetFlags; ++f)
            magnetRaw[m][f] = parameters.getRawParameterValue(base + kMagnetFlagSuffixes[f]);
        clusterRaw[m] = parameters.getRawParameterValue(base + "cluster");
    }

    // Runs over the synth's own count rather than numVoices, so voices beyond kMaxVoices are bound
    // as well.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* v = dynamic_cast<SynthVoice*>(synth.getVoice(i)))
            bindVoice(*v, sampleRate);

    // A restore that arrived before the loop had storage, and the switches a
    // restored state implies even when no editor ever opens.
    applyPendingFreezeState();
    // With a module order present, its codes decide which effects are on; with none, the enable
    // parameters do. It takes moduleOrderLock itself.
    deriveModuleSwitchesFromState();
    // The main waveform and the sub oscillator's link to it, as the editor
    // sets them when it opens, so a render without an editor plays the patch.
    if (auto* shape = parameters.getRawParameterValue("oscShape"))
        wireVoiceOscillators((int) shape->load());

    // Every voice follows the magnet motion computed once per block by the
    // display voice's engine.
    MagnetEngine* displayEngine = nullptr;
    // The search ends at the first display voice that has a MagnetEngine at node 2. If there is
    // none, no trajectory is set.
    for (int i = 0; i < synth.getNumVoices() && displayEngine == nullptr; ++i)
        if (auto* v = dynamic_cast<SynthVoice*>(synth.getVoice(i)); v != nullptr && v->isDisplayVoice)
            displayEngine = dynamic_cast<MagnetEngine*>(v->chain.getNode(2));
    if (displayEngine != nullptr)
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (auto* v = dynamic_cast<SynthVoice*>(synth.getVoice(i)); v != nullptr && !v->isDisplayVoice)
                if (auto* me = dynamic_cast<MagnetEngine*>(v->chain.getNode(2)))
                {
                    // The tables stay owned by the display engine, which has to outlive these
                    // pointers. Passing the first element lets the two-dimensional table be read
                    // as one flat run.
                    me->trajectoryX = &displayEngine->positionsX[0][0];
                    me->trajectoryY = &displayEngine->positionsY[0][0];
                }
}

// What a processor LFO and a voice's LFO k share: rate, waveform, the four
// records of LFO k + 1, its router row and the tempo.
void VeskProcessor::bindLfo(LfoEngine& lfo, int k, double sampleRate)
{
    lfo.setSampleRate(sampleRate);
    lfo.setWaveformSource(parameters.getRawParameterValue("lfo" + juce::String(k + 1) + "Waveform"));
    lfo.speedParam = &paramRegistry.lfoSpeed[k];
    lfo.depthParam = &paramRegistry.lfoDepth[k];
    lfo.phaseParam = &paramRegistry.lfoPhase[k];
    lfo.expParam = &paramRegistry.lfoExp[k];
    // LFO 0 uses row 2 and the rest continue from row 5: k = 1 gives 5, k = 2 gives 6. Rows 3 and
    // 4 are skipped, so k + 2 would be wrong.
    lfo.sourceIndex = k == 0 ? 2 : k + 4;
    // Voice LFO k and processor LFO k receive the same row, so whatever either writes there lands
    // in shared memory.
    lfo.output = modRouter.sourceBuffers[lfo.sourceIndex];
    lfo.router = &modRouter;
    lfo.hostBpm = &hostBpm;
}

// Each node is fetched by a fixed chain position and checked by dynamic_cast. If the chain is
// reordered, the cast gives null and that node is silently left unbound, so these numbers must
// change with the chain. isDisplayVoice must already be set.
void VeskProcessor::bindVoice(SynthVoice& v, double sampleRate)
{
    v.modRouter = &modRouter;
    v.host = voiceHostView();
    v.paramRegistry = &paramRegistry;
    v.octaveShift = &octaveShiftValue;
    v.profilingSwitch = &voiceProfilingMirror;

    if (v.isDisplayVoice)
    {
        for (int k = 0; k < 4; ++k)
            v.displayBuffers[k] = &displayBuffers[k];
        v.clusterModeSwitch = &clusterViewEnabled;
        v.displaySampleRate = sampleRate;
        v.captureRequest = &captureRequested;
        v.fullVoiceSwitch = &fullVoiceDisplay;
        v.waveFollowers = waveFollowerPtrs;
        v.waveFollowerMask = &waveFollowerMask;
        v.cycleVariationOut = &displayCycleVariation;
    }

    for (int k = 0; k < kNumLfos; ++k)
    {
        bindLfo(v.voiceLfos[k], k, sampleRate);
        v.lfoPerVoice[k] = parameters.getRawParameterValue("lfo" + juce::String(k + 1) + "PerVoice");
    }
    // Zero is also what restoreFullState stores for an LFO without a beat length. Only voice LFO 0
    // is reset here; the others keep their period.
    v.voiceLfos[0].syncPeriodMs = 0.0;

    // Kept outside its own block because the EnvelopeNode further down needs addresses inside this
    // node.
    auto* env = dynamic_cast<EnvCompute*>(v.chain.getNode(0));
    if (env != nullptr)
    {
        env->registry = &paramRegistry;
        // The display voice gets no router here, which keeps its envelopes apart from those of the
        // other voices.
        env->router = v.isDisplayVoice ? nullptr : &modRouter;
        // The level arrays belong to the voice and are shared between nodes: the EnvelopeNode is
        // handed env1Level and the FilterNode env2Level.
        env->env1Level = v.env1Level;
        env->env2Level = v.env2Level;
        env->env1Out = v.env1Out;
        env->env2Out = v.env2Out;
        for (int k = 0; k < SynthVoice::kNumExtraEnvelopes; ++k)
        {
            env->extraLevel[k] = v.extraLevel[k];
            env->extraOut[k] = v.extraOut[k];
        }
        env->env1Adr = parameters.getRawParameterValue("env1Adr");
        env->env2Adr = parameters.getRawParameterValue("env2Adr");
    }

    if (auto* envelope = dynamic_cast<EnvelopeNode*>(v.chain.getNode(11)))
    {
        envelope->registry = &paramRegistry;
        envelope->levelBuffer = v.env1Level;
        if (env != nullptr)
        {
            // Points into the EnvCompute node, which must therefore live as long as this one.
            envelope->envelope = &env->env1;
            envelope->idleFrom = &env->env1IdleFrom;
        }
    }

    if (auto* filter = dynamic_cast<FilterNode*>(v.chain.getNode(10)))
    {
        filter->registry = &paramRegistry;
        filter->env2Level = v.env2Level;
        filter->router = &modRouter;
        filter->vowelSet = &vowelSet;
        filter->vowelContrast = &vowelContrast;
    }

    if (auto* pre = dynamic_cast<PreFilter*>(v.chain.getNode(9)))
    {
        pre->registry = &paramRegistry;
        pre->router = &modRouter;
        // The display voice's cycleVariationOut has this same address, so the pre-filters of all
        // voices share one value.
        pre->cycleVariation = &displayCycleVariation;
    }

    auto* me = dynamic_cast<MagnetEngine*>(v.chain.getNode(2));
    // Without a MagnetEngine the oscillator and sub bindings below are skipped too. Wiring that
    // doesn't depend on magnets belongs above this return.
    if (me == nullptr)
        return;

    auto* osc = dynamic_cast<BufferOscNode*>(v.chain.getNode(1));
    if (osc != nullptr)
    {
        me->oscillator = &osc->osc;
        // The magnet engine receives this same counter as routerSampleIndex, so both refer to one
        // position within the block.
        osc->sampleIndexOut = &modRouter.sampleIndex;
    }

    if (auto* sub = dynamic_cast<SubOscNode*>(v.chain.getNode(3)))
    {
        sub->registry = &paramRegistry;
        if (osc != nullptr)
            sub->mainPhase = &osc->osc.phase;
    }

    me->magnets = magnets;
    // Flattened table: slot k of magnet j lies at j times the slots per magnet, plus k.
    me->posModSlots = &posModSlots[0][0];
    me->octaveMode12 = &octaveMode12;
    me->octNegFM = &octNegFM;
    me->phaseDelayFull = &phaseDelayFull;
    me->router = &modRouter;
    me->routerSampleIndex = &modRouter.sampleIndex;
    me->registry = &paramRegistry;
    me->isDisplayEngine = v.isDisplayVoice;
    me->autoZoomFactorOut = &autoZoomFactor;
    me->autoZoomOffsetOut = &autoZoomOffset;
    me->autoZoomEnabled = &autoZoomEnabled;
    me->delayFeedbackLoop = &delayFeedbackLoop;
    me->hardWallEnabled = &hardWallEnabled;
    me->sameFormEnabled = &sameFormEnabled;
    me->zoomOutRepeat = &zoomOutRepeat;
    me->profilerEnabled = &magnetProfilingMirror;
}
