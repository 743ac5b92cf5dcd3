/*
 * Plays one voice of the synthesiser, from note start through rendering to the moment the voice is
 * handed back. A note start copies the role in the owning Synth's layer request, works out the
 * pitch and starts a node chain; each rendered block then updates the frequency and runs in
 * sub-blocks through envelopes, oscillators, pre-filter, filter and amplitude envelope before it
 * is added to the output. Voices share state through the Synth: a main voice leaves its signal
 * there, and layer voices can multiply theirs by it. The modulation router is shared too, so a
 * voice lends it its envelope rows for the length of its own render. The display voice takes no
 * notes and renders along a separate path.
 */
#include "engine/SynthVoice.h"

#include "engine/BufferOscNode.h"
#include "engine/EnvCompute.h"
#include "engine/EnvelopeNode.h"
#include "engine/ExtraOscNode.h"
#include "engine/FilterNode.h"
#include "engine/MagnetEngine.h"
#include "engine/PreFilter.h"
#include "engine/SubOscNode.h"
#include "engine/VoiceOutputMix.h"
#include "engine/Synth.h"
#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using Clock = std::chrono::steady_clock;

float microsBetween(Clock::time_point a, Clock::time_point b) noexcept
{
    return std::chrono::duration<float, std::micro>(b - a).count();
}

float finiteOr(float v, float fallback) noexcept { return std::isfinite(v) ? v : fallback; }

// Router sources of the eight envelopes, in the order of the router's envBuffers.
constexpr int kEnvSources[8] = { 0, 1, 14, 15, 16, 17, 18, 19 };
constexpr float kHalfPi = 1.5707964f;

// Indices into stageTimes. The entries overlap: stageOscillator spans t0 to t3 and so already
// contains stageOscOnly and stageMagnet, which means the entries can't be summed to a voice total.
enum StageTime
{
    stageOscillator = 0,
    stageOscOnly,
    stageMagnet,
    stageSubSource,
    stagePreFilter,
    stageFilter,
    stageEnvelope,
    stageOutputCopy
};

// Moves a tenth of the way to each new measurement, so a single slow block barely shows: from 0,
// two readings of 100 give 10 and then 19.
void smoothInto(float& field, float measured) noexcept { field = 0.9f * field + 0.1f * measured; }


// Gain of the main signal from one extra oscillator's main volume m.
float mainVolumeFactor(float m) noexcept
{
    // A dead zone around zero leaves the main signal untouched.
    if (std::abs(m) <= 0.001f)
        return 1.0f;
    if (m <= -1.0f)
        return 0.0f;
    // Negative values fade linearly, so m = -0.25 gives 0.75, and -1 or less was already caught
    // above as silence.
    if (m <= 0.0f)
        return 1.0f + m;
    // Positive values boost on a decibel scale of 6 dB per unit, so m = 1 gives about 1.995.
    return std::pow(10.0f, 6.0f * m / 20.0f);
}
} // namespace

// The order of the addNode calls matters: rendering fetches nodes from the chain by position
// constants, so a node inserted or moved here shifts what those positions refer to.
SynthVoice::SynthVoice(int index, Synth* owner, bool displayVoice)
    : voiceIndex(index), synth(owner), isDisplayVoice(displayVoice)
{
    if (owner != nullptr)
    {
        unisonDetune = &owner->unisonDetune;
        unisonSpread = &owner->unisonSpread;
    }

    // The raw pointer is taken before the move because the unique_ptr is empty afterwards; the
    // chain owns the node and the voice only borrows it. The other nodes below follow the same
    // pattern.
    auto env = std::make_unique<EnvCompute>();
    envCompute = env.get();
    chain.addNode(std::move(env));

    auto osc = std::make_unique<BufferOscNode>();
    bufferOsc = osc.get();
    chain.addNode(std::move(osc));

    // Has to exist before the sub and extra oscillators are set up, since they are given pointers
    // to it or into its wave and cycle length.
    auto engine = std::make_unique<MagnetEngine>();
    magnetEngine = engine.get();
    chain.addNode(std::move(engine));

    auto sub = std::make_unique<SubOscNode>();
    subOsc = sub.get();
    sub->engine = magnetEngine;
    chain.addNode(std::move(sub));

    for (int k = 0; k < kNumExtraOscs; ++k)
    {
        auto extra = std::make_unique<ExtraOscNode>();
        extra->waveBuffer = magnetEngine->wave;
        extra->waveLength = &magnetEngine->cycleLength;
        extraOscs[k] = extra.get();
        chain.addNode(std::move(extra));
    }

    // Bound only now because this oscillator comes before the engine in the chain, and the
    // engine's wave did not exist when the oscillator was created.
    bufferOsc->osc.waveBuffer = magnetEngine->wave;
    bufferOsc->osc.waveLength = &magnetEngine->cycleLength;
    bufferOsc->phaseRecord = phaseRecord;

    chain.addNode(std::make_unique<PreFilter>());

    auto filter = std::make_unique<FilterNode>();
    filterNode = filter.get();
    chain.addNode(std::move(filter));

    auto envelope = std::make_unique<EnvelopeNode>();
    envelopeNode = envelope.get();
    chain.addNode(std::move(envelope));

    // Everything a render may need exists from here on: the cluster split's
    // pre-filters in every voice, the cluster pictures' engines and filters in
    // the display voice.
    for (auto& pf : extraPreFilters)
    {
        pf = std::make_unique<PreFilter>();
        pf->prepare(chain.getSampleRate(), chain.getMaxBlockSize());
    }
    if (isDisplayVoice)
    {
        for (auto& e : clusterEngines)
        {
            e = std::make_unique<MagnetEngine>();
            e->prepare(chain.getSampleRate(), chain.getMaxBlockSize());
        }
        for (auto& pf : clusterPreFilters)
        {
            pf = std::make_unique<PreFilter>();
            pf->prepare(chain.getSampleRate(), chain.getMaxBlockSize());
        }
    }
}

SynthVoice::~SynthVoice()
{
    for (auto& pf : extraPreFilters)
        pf.reset();
    for (auto& pf : clusterPreFilters)
        pf.reset();
    for (auto& e : clusterEngines)
        e.reset();
}

bool SynthVoice::canPlaySound(juce::SynthesiserSound* sound)
{
    // The synthesiser asks this when it looks for a voice, so refusing here keeps the display
    // voice out of note allocation.
    return !isDisplayVoice && dynamic_cast<SynthSound*>(sound) != nullptr;
}

PreFilter* SynthVoice::getPreFilter() const noexcept
{
    // The cast is worked out again only when the node at the position changed.
    SignalNode* const node = chain.getNode(preFilterPosition);
    // A node of another type caches a null cast, so callers must test the result.
    if (node != preFilterNode)
    {
        preFilterNode = node;
        preFilterCast = dynamic_cast<PreFilter*>(node);
    }
    return preFilterCast;
}

ParamRegistry* SynthVoice::engineRegistry() const noexcept
{
    return magnetEngine != nullptr ? magnetEngine->registry : nullptr;
}

float SynthVoice::currentAmplitudeLevel() const noexcept
{
    // Reads the last element of the first envelope's level row, without its sign.
    return std::abs(env1Level[kEnvBufferLength - 1]);
}

float SynthVoice::unisonPosition(int index, int count) noexcept
{
    // A single voice sits in the centre, and the early return also avoids dividing by zero below.
    if (count < 2)
        return 0.0f;
    // Spreads the indices evenly from -1 to +1: with count 3, indices 0, 1 and 2 give -1, 0 and 1.
    return 2.0f * (float) index / (float) (count - 1) - 1.0f;
}

float SynthVoice::glideCoefficient(float time) noexcept
{
    // expm1 keeps the small coefficient accurate where 1 - exp would cancel.
    const float c = -std::expm1(-1.0f / (time * 88000.0f + 200.0f));
    // The time constant is time * 88000 + 200 samples, so time 0.5 closes about 1/44200 of the
    // remaining distance per step. A NaN becomes 1, which jumps straight to the target.
    return std::isnan(c) ? 1.0f : c;
}

void SynthVoice::prepare(double sampleRate, int maxBlockSize)
{
    currentSampleRate = sampleRate;
    chain.prepare(sampleRate, maxBlockSize);
    for (auto& pf : extraPreFilters)
        if (pf != nullptr)
            pf->prepare(sampleRate, maxBlockSize);
    // Cluster filters and engines are created for the display voice only, so these entries stay
    // null in the other voices.
    for (auto& pf : clusterPreFilters)
        if (pf != nullptr)
            pf->prepare(sampleRate, maxBlockSize);
    for (auto& e : clusterEngines)
        if (e != nullptr)
            e->prepare(sampleRate, maxBlockSize);
}

void SynthVoice::addToActiveList() noexcept
{
    if (host.activeVoices == nullptr)
        return;
    // Removing first keeps a restarted voice from being listed twice and moves it to the end of
    // the list. It also clamps the counter before it is used as an index below.
    removeFromActiveList();
    auto& count = *host.activeVoiceCount;
    // When the list is full the voice is left out of it, but its note still starts.
    if (count < host.maxActiveVoices)
        host.activeVoices[count++] = this;
}

void SynthVoice::removeFromActiveList() noexcept
{
    if (host.activeVoices == nullptr)
        return;
    auto* list = host.activeVoices;
    auto& count = *host.activeVoiceCount;
    count = std::clamp(count, 0, host.maxActiveVoices);
    for (int i = 0; i < count; ++i)
    {
        if (list[i] == this)
        {
            // Closes the gap while keeping the order: removing B from A B C D leaves A C D with
            // the last slot null and a count of 3.
            std::move(list + i + 1, list + count, list + i);
            list[--count] = nullptr;
            return;
        }
    }
}

void SynthVoice::startNote(int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int)
{
    if (isDisplayVoice)
        return;

    addToActiveList();

    if (synth != nullptr)
    {
        // The role is copied before anything below uses it, because the engine flags and the
        // unison detune depend on it. The Synth's fields hold just one request, which is rewritten
        // for the next voice.
        layerIndex = synth->layerIndex;
        layerCount = synth->layerCount;
        panKey = synth->layerKey.pan;
        splitKey = synth->layerKey.split;
        oct2Key = synth->layerKey.oct2;
        subKey = synth->layerKey.sub;
    }

    if (magnetEngine != nullptr)
    {
        magnetEngine->octaveLayer = splitKey != 0 || oct2Key != 0;
        magnetEngine->layerVoice = splitKey != 0 || oct2Key != 0 || panKey != 0;
        magnetEngine->primaryVoice = panKey == 0 && splitKey == 0 && oct2Key == 0 && subKey == 0;
        // Cluster choice for the engine: -1 while the octave mode is off; with it on, 0 for a
        // split voice, 1 for an oct2 voice and -2 for the rest. Split wins if both keys are set.
        int cluster = -1;
        if (host.octaveMode12 != nullptr && *host.octaveMode12)
            cluster = splitKey != 0 ? 0 : (oct2Key != 0 ? 1 : -2);
        magnetEngine->clusterFilter = cluster;
        // Only layer voices get the main voice's signal; a main or sub voice gets null.
        magnetEngine->synthBlock = (synth != nullptr && magnetEngine->layerVoice) ? synth->primaryLeft : nullptr;
    }

    velocity = newVelocity;

    // Saved before noteHz is overwritten, because a glide starts from the pitch this voice played
    // last. That is the plain note pitch, without octave shift, pitch parameter or unison detune.
    const float oldHz = noteHz;
    noteHz = (float) juce::MidiMessage::getMidiNoteInHertz(midiNoteNumber, 440.0);

    // Everything is summed in semitones, so an octave shift of 1 adds 12. Layer intervals and
    // layer detunes are not in this sum; updateFrequency brings them in.
    float semitones = 12.0f * (octaveShift != nullptr ? *octaveShift : 0.0f);
    if (paramRegistry != nullptr)
        semitones += paramRegistry->pitch.getBlockValue();
    // With three unison voices and a detune of 0.1 the offsets are -0.2, 0 and +0.2 semitones.
    if (unisonDetune != nullptr)
        semitones += unisonPosition(layerIndex, layerCount) * 2.0f * unisonDetune->load(std::memory_order_relaxed);

    targetHz = std::pow(2.0f, semitones / 12.0f) * noteHz;
    if (!std::isfinite(targetHz))
        targetHz = 440.0f;

    // Gliding needs a previous pitch; without one the voice starts directly on its target.
    currentHz = (glideTime > 0.0f && glideOn && oldHz > 0.0f) ? oldHz : targetHz;
    chain.setFrequency(currentHz);

    if (envCompute != nullptr)
    {
        const float start = synth != nullptr ? synth->startLevel : 0.0f;
        // Set ahead of chain.noteOn, so the start level is in place when the note begins. Levels
        // up to 0.001 count as 0.
        envCompute->holdLevel = start > 0.001f ? start : 0.0f;
    }

    chain.noteOn(velocity);
    // These filters live outside the chain, so chain.noteOn does not reach them and they would
    // carry the last note's state into this one.
    for (auto& pf : extraPreFilters)
        if (pf != nullptr)
            pf->reset();
    for (auto& lfo : voiceLfos)
        lfo.resetPhase();

    samplesSinceStart = 0;

    if (DebugLog::wants("note"))
    {
        char text[96];
        std::snprintf(text, sizeof(text), "voice %d note %d %.2f Hz keys %d %d %d %d", voiceIndex, midiNoteNumber,
                      (double) currentHz, panKey, splitKey, oct2Key, subKey);
        DebugLog::getInstance().log("note", text);
    }
}

void SynthVoice::stopNote(float, bool allowTailOff)
{
    if (isDisplayVoice)
        return;

    chain.noteOff();

    // With a tail allowed, the voice keeps its note while the envelope still sounds, and
    // renderNextBlock calls endNote once it falls silent. Otherwise the note ends at once.
    if (allowTailOff && envelopeNode != nullptr && envelopeNode->isSounding())
        return;

    endNote();
}

void SynthVoice::endNote()
{
    resetEnvelopes();
    removeFromActiveList();
    // Comes last because it marks the voice as free for the synthesiser to hand out again.
    clearCurrentNote();
}

void SynthVoice::resetEnvelopes()
{
    EnvCompute* const env = envCompute;
    if (env != nullptr)
    {
        env->resetToSilence();
        if (auto* router = env->router)
        {
            auto& deferred = router->deferredEnvRows;
            for (int s : kEnvSources)
            {
                router->setSourceValue(s, 0.0f);
                // While the router defers its envelope rows they are not filled here; the deferral
                // record below is marked as cleared instead.
                if (!deferred.deferring)
                    std::fill(router->sourceBuffers[s], router->sourceBuffers[s] + ModRouter::bufferSize, 0.0f);
            }
            if (deferred.deferring)
            {
                deferred.cleared = true; // over everything written before
                deferred.writer = nullptr;
            }
        }
    }

    // The rows the envelope computer keeps read 0 from here on already.
    const auto clear = [](float* row, const float* kept) {
        if (row != kept)
            std::fill(row, row + kEnvBufferLength, 0.0f);
    };
    clear(env1Level, env != nullptr ? env->env1Level : nullptr);
    clear(env2Level, env != nullptr ? env->env2Level : nullptr);
    clear(env1Out, env != nullptr ? env->env1Out : nullptr);
    clear(env2Out, env != nullptr ? env->env2Out : nullptr);
    for (int k = 0; k < kNumExtraEnvelopes; ++k)
    {
        clear(extraLevel[k], env != nullptr ? env->extraLevel[k] : nullptr);
        clear(extraOut[k], env != nullptr ? env->extraOut[k] : nullptr);
    }
}

//==============================================================================
void SynthVoice::updateFrequency(int numSamples)
{
    // Dereferenced without a test, so the caller has to make sure a registry is bound, as
    // renderNextBlock does.
    auto& reg = *paramRegistry;
    reg.pitch.markDirty();
    const float pitch = reg.pitch.getBlockValue();
    const float octave = 12.0f * (octaveShift != nullptr ? *octaveShift : 0.0f);
    const float unison = unisonDetune != nullptr
                             ? unisonPosition(layerIndex, layerCount) * 2.0f
                                   * unisonDetune->load(std::memory_order_relaxed)
                             : 0.0f;

    float detune = 0.0f, interval = 0.0f;
    if (auto* er = engineRegistry())
    {
        // The pair is detuned in opposite directions: a setting of 0.4 moves key -1 up by 0.1
        // semitone and key +1 down by 0.1.
        if (panKey != 0)
            detune -= 0.25f * er->pan12Detune.getBlockValue() * (float) panKey;
        if (splitKey != 0)
        {
            // The interval is assigned, not added, so a later key overrides an earlier one. Key 2
            // marks the undetuned voice of the layer, which takes the octave but skips the detune.
            interval = 12.0f;
            if (splitKey != 2)
                detune -= 0.25f * er->splitDetune.getBlockValue() * (float) splitKey;
        }
        if (oct2Key != 0)
        {
            interval = 24.0f;
            if (oct2Key != 2)
                detune -= 0.25f * er->oct2Detune.getBlockValue() * (float) oct2Key;
        }
        if (subKey != 0)
            interval = -12.0f;
    }

    targetHz = std::pow(2.0f, (octave + pitch + unison + detune + interval) / 12.0f) * noteHz;
    if (!std::isfinite(targetHz))
        targetHz = 440.0f;

    // Within 0.01 Hz of the target the glide stops and the frequency snaps to it, since the
    // exponential approach would otherwise creep on.
    if (glideOn && glideTime > 0.001f && std::abs(currentHz - targetHz) > 0.01f)
    {
        const float c = glideCoefficient(glideTime);
        // Steps once per sample so that the glide speed does not depend on the block length,
        // though the chain receives only the value reached at the end of the block.
        for (int i = 0; i < numSamples; ++i)
            currentHz += (targetHz - currentHz) * c;
    }
    else
    {
        currentHz = targetHz;
    }

    chain.setFrequency(currentHz);
}

bool SynthVoice::computeRingFlag() const noexcept
{
    auto* er = engineRegistry();
    if (er == nullptr)
        return false;
    // A negative layer amount selects ring modulation, and its magnitude still sets the layer's
    // gain in renderSubBlock. Split and pan voices follow panSplit, oct2 voices follow oct2Up, and
    // main and sub voices are never ring modulated.
    if (splitKey != 0 || panKey != 0)
        return er->panSplit.getBlockValue() < 0.0f;
    if (oct2Key != 0)
        return er->oct2Up.getBlockValue() < 0.0f;
    return false;
}

void SynthVoice::renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (isDisplayVoice)
    {
        renderDisplayVoice(outputBuffer, startSample, numSamples);
        return;
    }

    // Returns before the router is touched, so a silent voice leaves no envelope pointers behind.
    if (envelopeNode != nullptr && !envelopeNode->isSounding())
        return;

    if (modRouter != nullptr)
    {
        // Bound before updateFrequency and the nodes read parameter values, so that the router has
        // this voice's envelopes and not another's.
        modRouter->envBuffers[0] = env1Out;
        modRouter->envBuffers[1] = env2Out;
        for (int k = 0; k < kNumExtraEnvelopes; ++k)
            modRouter->envBuffers[2 + k] = extraOut[k];
    }

    if (paramRegistry != nullptr)
        updateFrequency(numSamples);

    const bool ringFlag = computeRingFlag();
    const bool profiling = profilingSwitch != nullptr && *profilingSwitch;

    // Block positions stop at the end of the router's and envelopes' rows.
    int offset = std::max(0, startSample);
    int remaining = std::min(numSamples, kEnvBufferLength - offset);
    while (remaining > 0)
    {
        // Offset counts along the whole block, while the voice's own buffers start again at index
        // 0 in every sub-block.
        const int n = std::min(remaining, kMaxSubBlock);
        renderSubBlock(outputBuffer, offset, n, ringFlag, profiling);
        samplesSinceStart += n;
        offset += n;
        remaining -= n;
    }

    // Without this the shared router would keep pointing at this voice's rows after its render.
    if (modRouter != nullptr)
        std::fill(modRouter->envBuffers, modRouter->envBuffers + ModRouter::numEnvBuffers, nullptr);

    // The release may have run out during this block; this is where a note that was stopped with a
    // tail finally ends.
    if (envelopeNode != nullptr && !envelopeNode->isSounding())
        endNote();
}

void SynthVoice::renderSubBlock(juce::AudioBuffer<float>& output, int offset, int n, bool ringFlag, bool profiling)
{
    Clock::time_point t0, t1, t2, t3, t4, t5, t6, t7;

    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);

    // Per-voice LFOs overwrite the shared rows for this voice's nodes. The
    // LFO renders its samples from the start of the row; they are moved to the
    // sub-block's block positions, where the nodes read them (the row's tail
    // already repeats the last sample).
    for (int k = 0; k < kNumLfos; ++k)
    {
        if (lfoPerVoice[k] == nullptr || lfoPerVoice[k]->load(std::memory_order_relaxed) <= 0.5f)
            continue;
        auto& lfo = voiceLfos[k];
        lfo.process(n);
        // The two ranges overlap whenever offset is smaller than n, which memmove handles and
        // memcpy would not.
        if (offset > 0 && lfo.output != nullptr)
            std::memmove(lfo.output + offset, lfo.output, sizeof(float) * (size_t) n);
    }

    if (bufferOsc != nullptr)
        bufferOsc->blockOffset = offset;
    if (magnetEngine != nullptr)
        magnetEngine->blockOffset = offset;
    if (envCompute != nullptr)
        envCompute->sampleOffset = offset;
    if (envelopeNode != nullptr)
        envelopeNode->sampleOffset = offset;
    if (filterNode != nullptr)
        filterNode->sampleOffset = offset;
    if (auto* pf = getPreFilter())
        pf->sampleOffset = offset;
    for (auto& pf : extraPreFilters)
        if (pf != nullptr)
            pf->sampleOffset = offset;

    // Runs before the first time point, so its cost appears in no stage time.
    if (envCompute != nullptr)
        envCompute->processStereo(left, right, n);
    if (profiling)
        t0 = Clock::now();
    if (auto* node = chain.getNode(bufferOscPosition))
        node->processStereo(left, right, n);
    if (profiling)
        t1 = Clock::now();
    if (auto* node = chain.getNode(magnetEnginePosition))
        node->processStereo(left, right, n);
    if (profiling)
        t2 = Clock::now();
    if (auto* node = chain.getNode(subOscPosition))
        node->processStereo(left, right, n);

    // Taken before the main volume and the extra oscillators are applied, so every extra
    // oscillator is modulated by the same signal, even when the main signal is faded out. Only the
    // left channel is used.
    std::copy(left, left + n, mainCopy);

    float g = 1.0f;
    // The factors multiply: two extra oscillators at -0.5 each leave the main signal at 0.25.
    for (auto* eo : extraOscs)
        if (eo != nullptr)
            g *= mainVolumeFactor(eo->mainVolume);
    if (std::abs(g - 1.0f) > 0.001f)
    {
        juce::FloatVectorOperations::multiply(left, g, n);
        juce::FloatVectorOperations::multiply(right, g, n);
    }

    for (auto* eo : extraOscs)
    {
        if (eo == nullptr)
            continue;
        eo->modulator = mainCopy;
        eo->processStereo(left, right, n);
        // The pointer is valid for this one call only, so it is dropped again.
        eo->modulator = nullptr;
    }
    if (profiling)
        t3 = Clock::now();

    runPreFilterStage(n);
    if (profiling)
        t4 = Clock::now();

    if (auto* node = chain.getNode(filterPosition))
        node->processStereo(left, right, n);
    if (profiling)
        t5 = Clock::now();
    if (auto* node = chain.getNode(envelopePosition))
        node->processStereo(left, right, n);
    if (profiling)
        t6 = Clock::now();

    const bool isMain = panKey == 0 && splitKey == 0 && oct2Key == 0 && subKey == 0;
    if (isMain && synth != nullptr)
    {
        // Stored after the amplitude envelope but before velocity and panning, and cut to the
        // length of the Synth's buffers.
        const int m = std::min(n, Synth::kPrimaryLength);
        std::copy(left, left + m, synth->primaryLeft);
        std::copy(right, right + m, synth->primaryRight);
        synth->primaryCount = m;
    }

    if (ringFlag && synth != nullptr && synth->primaryCount > 0
        && (magnetEngine == nullptr || magnetEngine->octNegFM == nullptr || !*magnetEngine->octNegFM))
    {
        // Only samples the main voice has provided are multiplied; any beyond them keep their
        // plain value. With 0.5 here and 0.4 in the main voice the result is 0.5 * 3 * 0.4 = 0.6.
        const int m = std::min(synth->primaryCount, n);
        for (int i = 0; i < m; ++i)
        {
            left[i] *= 3.0f * synth->primaryLeft[i];
            right[i] *= 3.0f * synth->primaryRight[i];
        }
    }

    auto* er = engineRegistry();
    // Output gain by role, with the sub key checked first. Layer amounts lose their sign, as it
    // only selects ring modulation: -0.5 at velocity 0.8 gives 0.4. Each voice of the pan pair
    // gets half the velocity.
    float g2;
    if (subKey != 0)
        g2 = er != nullptr ? er->subMix.getBlockValue() * velocity : 0.0f;
    else if (splitKey != 0 || oct2Key != 0)
    {
        float amount = 0.0f;
        if (er != nullptr)
            amount = splitKey != 0 ? er->panSplit.getBlockValue() : er->oct2Up.getBlockValue();
        g2 = std::abs(amount) * velocity;
    }
    else
        g2 = panKey != 0 ? velocity * 0.5f : velocity;

    // The first key that is set decides the panning: -1 is hard left and +1 hard right. A 2, from
    // an undetuned layer voice or the sub voice, keeps both weights at 1, and 0 is a main voice,
    // which unison may spread.
    const int kind = panKey != 0 ? panKey : (splitKey != 0 ? splitKey : (oct2Key != 0 ? oct2Key : (subKey != 0 ? 2 : 0)));

    const int channels = output.getNumChannels();
    if (channels >= 2)
    {
        float pl = 1.0f, pr = 1.0f;
        if (kind == -1)
        {
            pl = 1.0f;
            pr = 0.0f;
        }
        else if (kind == 1)
        {
            pl = std::cos(kHalfPi);
            pr = std::sin(kHalfPi);
        }
        else if (kind == 0 && layerCount > 1 && unisonSpread != nullptr)
        {
            // Maps the unison position to 0..1 for an equal-power pan: at spread 1 the lowest
            // voice lands fully left, and a centre voice gets about 0.707 on each side.
            const float p = unisonPosition(layerIndex, layerCount) * unisonSpread->load(std::memory_order_relaxed) * 0.5f
                            + 0.5f;
            pl = std::cos(p * kHalfPi);
            pr = std::sin(p * kHalfPi);
        }
        pl = finiteOr(pl, 1.0f);
        pr = finiteOr(pr, 1.0f);

        const float w = (er != nullptr && magnetEngine != nullptr && !magnetEngine->hasClusters)
                            ? er->pan12.getBlockValue()
                            : 0.0f;
        // Negative settings count double: 0.3 gives a depth of 0.3, and -0.3 gives 0.6.
        const float autoPan = std::abs(w) > 0.001f ? (w > 0.0f ? std::abs(w) : 2.0f * std::abs(w)) : 0.0f;

        auto* pf = getPreFilter();
        const float spread = pf != nullptr ? pf->spread.load(std::memory_order_relaxed) : 0.0f;

        float* out0 = output.getWritePointer(0);
        float* out1 = output.getWritePointer(1);
        int i = 0;
        // The fast path has no auto-pan, so it is skipped when that is on. It returns how many
        // samples it mixed, and the loop below picks up from there or does the whole sub-block.
        if (!(autoPan > 0.0f))
            i = voice_mix::mixFourAtATime(out0 + offset, out1 + offset, left, right, std::min(n, PreFilter::maxMarks), g2, pl, pr,
                               spread, pf != nullptr ? pf->marks : nullptr);
        for (; i < n; ++i)
        {
            // A NaN added to the shared output would spoil the sum of all voices, so a bad sample
            // becomes silence.
            float l = finiteOr(g2 * left[i], 0.0f);
            float r = finiteOr(g2 * right[i], 0.0f);
            if (autoPan > 0.0f)
            {
                // The oscillator records its phase at the sub-block index.
                const float ph = phaseRecord[i];
                // Triangle over one oscillator cycle: phases 0, 0.25, 0.5 and 0.75 give 0.5, 1,
                // 0.5 and 0. At 0.25 the left side is therefore at full level and the right is
                // reduced by the whole depth.
                const float a = ph < 0.25f ? 0.5f + 2.0f * ph : (ph < 0.75f ? 1.5f - 2.0f * ph : 2.0f * ph - 1.5f);
                const float b = 1.0f - a;
                l *= 1.0f - autoPan * b;
                r *= 1.0f - autoPan * a;
            }
            const float m = pf != nullptr ? spread * pf->marks[i] : 0.0f;
            // Adds to the buffer instead of overwriting it, because the voices of a synthesiser
            // share one output.
            out0[offset + i] += l * voice_mix::leftWeight(pl, pr, m);
            out1[offset + i] += r * voice_mix::rightWeight(pl, pr, m);
        }
    }
    else if (channels == 1)
    {
        float* out0 = output.getWritePointer(0);
        // A mono output gets the average of both sides, with no panning, auto-pan or spread.
        for (int i = 0; i < n; ++i)
            out0[offset + i] += finiteOr((left[i] + right[i]) * 0.5f * g2, 0.0f);
    }

    if (profiling)
    {
        t7 = Clock::now();
        smoothInto(stageTimes[stageOscillator], microsBetween(t0, t3));
        smoothInto(stageTimes[stageOscOnly], microsBetween(t0, t1));
        smoothInto(stageTimes[stageMagnet], microsBetween(t1, t2));
        stageTimes[stageSubSource] = microsBetween(t2, t4);
        smoothInto(stageTimes[stagePreFilter], microsBetween(t3, t4));
        smoothInto(stageTimes[stageFilter], microsBetween(t4, t5));
        smoothInto(stageTimes[stageEnvelope], microsBetween(t5, t6));
        smoothInto(stageTimes[stageOutputCopy], microsBetween(t6, t7));
    }
}

void SynthVoice::runPreFilterStage(int n)
{
    auto* main = getPreFilter();
    if (main == nullptr)
        return;

    // Without clusters, or without the extra filters, the whole signal goes through the chain's
    // own pre-filter.
    if (magnetEngine == nullptr || !magnetEngine->hasClusters || extraPreFilters[0] == nullptr
        || extraPreFilters[1] == nullptr)
    {
        main->processStereo(left, right, n);
        return;
    }

    // The main filter's settings are read once and handed to the extra filters as defaults. Their
    // registry is set to null so that they work from these numbers.
    float settings[5] = { main->defaultCycleSkip, main->defaultCurvature, main->defaultCutoff,
                          main->defaultResonance, main->defaultDryWet };
    if (main->registry != nullptr)
    {
        auto& reg = *main->registry;
        settings[0] = reg.pfCycleSkip.getBlockValue();
        settings[1] = reg.pfCurvature.getBlockValue();
        settings[2] = reg.pfCutoff.getBlockValue();
        settings[3] = reg.pfReso.getBlockValue();
        settings[4] = reg.pfDryWet.getBlockValue();
    }
    for (auto& pf : extraPreFilters)
    {
        pf->defaultCycleSkip = settings[0];
        pf->defaultCurvature = settings[1];
        pf->defaultCutoff = settings[2];
        pf->defaultResonance = settings[3];
        pf->defaultDryWet = settings[4];
        pf->registry = nullptr;
        pf->cycleVariation = main->cycleVariation;
        // The extra filters are outside the chain, so chain.setFrequency does not update them.
        pf->setFrequency(main->frequency);
    }

    // Cluster 0's part rides the left channel and cluster 1's the right one,
    // each through its own filter state; the rest goes through the chain's.
    // The engine fills its cluster buffers afresh on every call, at the
    // sub-block index.
    const float* a = magnetEngine->clusterBuffers[0];
    const float* b = magnetEngine->clusterBuffers[1];
    for (int i = 0; i < n; ++i)
    {
        clusterX[i] = a[i];
        clusterY[i] = b[i];
        residualLeft[i] = left[i] - clusterX[i];
        residualRight[i] = right[i] - clusterY[i];
    }

    // Each cluster part is a single channel, but the filter takes two, so a copy serves as the
    // second channel and its result is discarded. The copy is made anew for the second cluster
    // because the first call was handed the same scratch buffer.
    std::copy(clusterX, clusterX + n, scratch);
    extraPreFilters[0]->processStereo(clusterX, scratch, n);
    std::copy(clusterY, clusterY + n, scratch);
    extraPreFilters[1]->processStereo(clusterY, scratch, n);
    main->processStereo(residualLeft, residualRight, n);

    // Puts the separately filtered parts back together; a left sample of 0.5 with a cluster part
    // of 0.2 was filtered as 0.3 and 0.2.
    for (int i = 0; i < n; ++i)
    {
        left[i] = residualLeft[i] + clusterX[i];
        right[i] = residualRight[i] + clusterY[i];
    }
}
