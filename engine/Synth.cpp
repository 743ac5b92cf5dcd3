/*
 * Starts, restarts, stops and renders the synthesiser's voices, where one note may sound through
 * several layers. noteOn builds a list of layer keys from the raw settings, releases older voices
 * of the same note, then starts a voice per layer; updateLayerVoices adds or stops layers on held
 * notes as their amounts change. layerKey, layerIndex, layerCount and startLevel describe the
 * voice about to start, so they must be set before the start. Mono mode keeps lists of the current
 * and the previous note's voices to reuse them by role. Stop and reset requests are stored as bits
 * until handlePendingRequests carries them out.
 */
#include "engine/Synth.h"

#include "engine/EnvCompute.h"
#include "engine/SynthVoice.h"
#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kOnThreshold = 0.001f;

float readRaw(const std::atomic<float>* raw) noexcept
{
    return raw != nullptr ? raw->load(std::memory_order_relaxed) : 0.0f;
}

bool isOn(float v) noexcept { return std::abs(v) > kOnThreshold; }

int channelOf(const juce::SynthesiserVoice& voice) noexcept
{
    for (int ch = 1; ch <= 16; ++ch)
        if (voice.isPlayingChannel(ch))
            return ch;
    return 1;
}
} // namespace

Synth::Synth()
{
    for (int i = 0; i < kNumVoices; ++i)
        addVoice(new SynthVoice(i, this, i == 0));
    addSound(new SynthSound());
    setNoteStealingEnabled(true);
}

Synth::~Synth() = default;

SynthVoice* Synth::getSynthVoice(int index) const noexcept
{
    return dynamic_cast<SynthVoice*>(voices[index]);
}

void Synth::renderVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // The envelope sources' shared rows are written once, from the last voice.
    ModRouter* router = nullptr;
    for (int i = 0; i < voices.size() && router == nullptr; ++i)
        if (auto* v = getSynthVoice(i); v != nullptr && v->envCompute != nullptr)
            router = v->envCompute->router;
    if (router != nullptr)
    {
        // These marks must stand before the voices render. The framework may call this several
        // times per block, once for each stretch between MIDI events, so the serial differs from
        // stretch to stretch.
        router->deferredEnvRows.deferring = true;
        ++router->stretchSerial;
        router->inStretch = true;
    }
    juce::Synthesiser::renderVoices(buffer, startSample, numSamples);
    if (router != nullptr)
    {
        router->inStretch = false;
        // The shared rows take the last writer's rows to their end.
        if (const void* writer = router->deferredEnvRows.writer)
            for (int i = 0; i < voices.size(); ++i)
                if (auto* v = getSynthVoice(i); v != nullptr && v->envCompute == writer)
                {
                    // Done before the flush, so the rows are flushed with their held ends. If no
                    // voice owns the writer any more, the flush runs alone.
                    v->envCompute->holdRowsTo(EnvCompute::bufferSize);
                    break;
                }
        router->flushEnvRows();
    }
}

void Synth::prepare(double sampleRate, int maxBlockSize)
{
    setCurrentPlaybackSampleRate(sampleRate);
    for (auto* v : voices)
        if (auto* voice = dynamic_cast<SynthVoice*>(v))
            voice->prepare(sampleRate, maxBlockSize);
}

int Synth::getVoiceLimit() const noexcept
{
    return voiceLimit != nullptr ? voiceLimit->load(std::memory_order_relaxed) : kNumVoices;
}

// Fills the list with the layers a new note needs and returns their number. The plain layer is
// always first; a detune pair counts only while its parent layer is on. With everything on there
// are ten entries, the room the caller's array must have. Pan on, and split on without its detune,
// give four: plain, two pan layers and one split layer.
int Synth::buildLayerList(LayerKey* list) const noexcept
{
    int count = 0;
    list[count++] = {};

    const bool pan = isOn(readRaw(pan12Detune));
    const bool split = isOn(readRaw(panSplit));
    const bool splitPair = split && isOn(readRaw(splitDetune));
    const bool oct2 = isOn(readRaw(oct2Up));
    const bool oct2Pair = oct2 && isOn(readRaw(oct2Detune));
    const bool sub = subFullQuality != nullptr && *subFullQuality && isOn(readRaw(subMix));

    if (pan)
    {
        list[count++] = { -1, 0, 0, 0 };
        list[count++] = { 1, 0, 0, 0 };
    }
    if (split)
        list[count++] = { 0, 2, 0, 0 };
    if (splitPair)
    {
        list[count++] = { 0, -1, 0, 0 };
        list[count++] = { 0, 1, 0, 0 };
    }
    if (oct2)
        list[count++] = { 0, 0, 2, 0 };
    if (oct2Pair)
    {
        list[count++] = { 0, 0, -1, 0 };
        list[count++] = { 0, 0, 1, 0 };
    }
    if (sub)
        list[count++] = { 0, 0, 0, 1 };
    return count;
}

void Synth::setMonoMode(bool on) noexcept
{
    // Turning it off only forgets the voices; those still sounding play on.
    monoMode = on;
    if (!on)
        monoVoiceCount = 0;
}

// Role and position must both match, so a voice is reused only if the layer list has kept its
// shape up to that point. Turning the pan pair on moves the split layer from index 1 to 3, where a
// voice remembered with index 1 no longer matches. The slot is cleared so that one voice is not
// given to two layers.
SynthVoice* Synth::takePreviousMonoVoice(const LayerKey& key, int index) noexcept
{
    for (int k = 0; k < previousMonoVoiceCount; ++k)
    {
        auto*& v = previousMonoVoices[k];
        if (v != nullptr && v->layerIndex == index
            && key == LayerKey { v->panKey, v->splitKey, v->oct2Key, v->subKey })
        {
            auto* taken = v;
            v = nullptr;
            return taken;
        }
    }
    return nullptr;
}

void Synth::rememberMonoVoice(SynthVoice* voice) noexcept
{
    // A voice the free search took is no longer the previous note's to give.
    for (int k = 0; k < previousMonoVoiceCount; ++k)
        if (previousMonoVoices[k] == voice)
            previousMonoVoices[k] = nullptr;
    for (int k = 0; k < monoVoiceCount; ++k)
        if (monoVoices[k] == voice)
            return;
    if (monoVoiceCount < kMaxLayers)
        monoVoices[monoVoiceCount++] = voice;
}

void Synth::startVoiceWithin(juce::SynthesiserSound* sound, int midiChannel, int midiNoteNumber, float velocity,
                             int limit)
{
    // A reused mono voice restarts in its old role; one at or above the limit is passed over for
    // the free search.
    SynthVoice* voice = monoMode ? takePreviousMonoVoice(layerKey, layerIndex) : nullptr;
    if (voice != nullptr && voice->voiceIndex >= limit)
        voice = nullptr;
    if (voice == nullptr)
    {
        // Note -1: the framework's preference for stealing a voice that already
        // plays the note never applies; a voice at or above the limit drops it.
        voice = dynamic_cast<SynthVoice*>(findFreeVoice(sound, midiChannel, -1, isNoteStealingEnabled()));
        if (voice == nullptr || voice->voiceIndex >= limit)
            return;
    }

    if (DebugLog::wants("note"))
    {
        char text[96];
        std::snprintf(text, sizeof(text), "start voice %d note %d vel %.3f layer %d/%d", voice->voiceIndex,
                      midiNoteNumber, (double) velocity, layerIndex, layerCount);
        DebugLog::getInstance().log("note", text);
    }
    startVoice(voice, sound, midiChannel, midiNoteNumber, velocity);
    if (monoMode)
        rememberMonoVoice(voice);
}

void Synth::noteOn(int midiChannel, int midiNoteNumber, float velocity)
{
    primaryCount = 0;

    LayerKey layers[kMaxLayers];
    const int entries = buildLayerList(layers);
    const int unison = std::clamp((int) unisonVoiceCount.load(std::memory_order_relaxed), 1, kMaxUnisonVoices);
    // Unison and layers share voices rather than multiply: unison 4 with three entries starts 4
    // voices, unison 1 with three entries starts 3.
    layerCount = std::max(unison, entries);

    // A repeated note releases its old voices; the new ones start their
    // envelopes from where the old ones stand.
    float level = 0.0f;
    for (auto* v : voices)
    {
        if (v->getCurrentlyPlayingNote() == midiNoteNumber && v->isPlayingChannel(midiChannel))
        {
            // Read before the stop; the loudest of the released voices counts.
            if (auto* voice = dynamic_cast<SynthVoice*>(v))
                level = std::max(level, voice->currentAmplitudeLevel());
            stopVoice(v, 0.0f, true);
        }
    }
    if (monoMode)
    {
        // The previous mono note's voices are restarted below: the new note
        // starts from their level as well, and they are handed out by role.
        for (int k = 0; k < monoVoiceCount; ++k)
            if (monoVoices[k]->isVoiceActive())
                level = std::max(level, monoVoices[k]->currentAmplitudeLevel());
        // The lists change places before the new voices start, because startVoiceWithin takes from
        // the previous list while it fills the current one.
        std::copy(monoVoices, monoVoices + monoVoiceCount, previousMonoVoices);
        previousMonoVoiceCount = monoVoiceCount;
        monoVoiceCount = 0;
    }
    startLevel = level;

    const int limit = getVoiceLimit();

    if (layerCount == 1)
    {
        layerIndex = 0;
        layerKey = {};
        if (sounds.size() == 0)
            return;
        // A single layer takes the first sound without asking whether it applies to the note,
        // unlike the search below.
        startVoiceWithin(sounds.getObjectPointerUnchecked(0), midiChannel, midiNoteNumber, velocity, limit);
        return;
    }

    juce::SynthesiserSound* sound = nullptr;
    for (auto* s : sounds)
    {
        if (s->appliesToNote(midiNoteNumber) && s->appliesToChannel(midiChannel))
        {
            sound = s;
            break;
        }
    }
    if (sound == nullptr)
        return;

    for (int k = 0; k < layerCount; ++k)
    {
        layerIndex = k;
        // Unison voices past the list's end get the plain layer's key.
        layerKey = k < entries ? layers[k] : LayerKey {};
        startVoiceWithin(sound, midiChannel, midiNoteNumber, velocity, limit);
    }
}

// Starts work on edges: an amount that rises past the threshold starts its layers on held notes,
// while one that falls stops them after a run of calls spent off. Without a registry nothing
// changes.
void Synth::updateLayerVoices()
{
    if (paramRegistry == nullptr)
        return;

    auto& reg = *paramRegistry;
    // The order must match the enum below, as previousLayerAmounts and the counters use the same
    // indices.
    const float now[5] = { reg.panSplit.getBlockValue(), reg.oct2Up.getBlockValue(), reg.splitDetune.getBlockValue(),
                           reg.oct2Detune.getBlockValue(), reg.pan12Detune.getBlockValue() };
    enum { iPanSplit = 0, iOct2Up, iSplitDetune, iOct2Detune, iPan12Detune };

    const bool mode12 = octaveMode12 != nullptr && *octaveMode12;
    bool onNow[5], onBefore[5];
    for (int i = 0; i < 5; ++i)
    {
        onNow[i] = isOn(now[i]);
        onBefore[i] = isOn(previousLayerAmounts[i]);
    }
    // In 12-octave mode the split and two-octave layers are never started
    // here, and count as off for their detune pairs.
    const bool splitCounted = onNow[iPanSplit] && !mode12;
    const bool oct2Counted = onNow[iOct2Up] && !mode12;

    const bool splitOn = !mode12 && onNow[iPanSplit] && !onBefore[iPanSplit];
    const bool oct2On = !mode12 && onNow[iOct2Up] && !onBefore[iOct2Up];
    const bool splitDetuneOn = !mode12 && splitCounted && onNow[iSplitDetune] && !onBefore[iSplitDetune];
    const bool oct2DetuneOn = !mode12 && oct2Counted && onNow[iOct2Detune] && !onBefore[iOct2Detune];
    const bool panOn = onNow[iPan12Detune] && !onBefore[iPan12Detune];

    // Stored in 12-octave mode too, so leaving that mode with a layer already on does not count as
    // switching it on.
    std::copy(now, now + 5, previousLayerAmounts);

    const bool offNow[5] = { !onNow[iPanSplit], !onNow[iOct2Up], !onNow[iSplitDetune] || !splitCounted,
                             !onNow[iOct2Detune] || !oct2Counted, !onNow[iPan12Detune] };
    // Counts calls in a row; a single one with the amount on starts again from 0. The test for
    // equality below makes the stop fire once per run, and a layer switched back on before then
    // keeps its voice, since hasLayerVoice finds it still active.
    for (int i = 0; i < 5; ++i)
        layerOffCounters[i] = offNow[i] ? layerOffCounters[i] + 1 : 0;

    if (layerOffCounters[iPanSplit] == kLayerStopBlocks)
    {
        stopLayerVoices(0, 2, 0);
        stopLayerVoices(0, -1, 0);
        stopLayerVoices(0, 1, 0);
    }
    if (layerOffCounters[iOct2Up] == kLayerStopBlocks)
    {
        stopLayerVoices(0, 0, 2);
        stopLayerVoices(0, 0, -1);
        stopLayerVoices(0, 0, 1);
    }
    if (layerOffCounters[iSplitDetune] == kLayerStopBlocks)
    {
        stopLayerVoices(0, -1, 0);
        stopLayerVoices(0, 1, 0);
    }
    if (layerOffCounters[iOct2Detune] == kLayerStopBlocks)
    {
        stopLayerVoices(0, 0, -1);
        stopLayerVoices(0, 0, 1);
    }
    if (layerOffCounters[iPan12Detune] == kLayerStopBlocks)
    {
        stopLayerVoices(-1, 0, 0);
        stopLayerVoices(1, 0, 0);
    }

    if (!(splitOn || oct2On || splitDetuneOn || oct2DetuneOn || panOn) || sounds.size() == 0)
        return;

    // Main voices of held notes as they stand now; layer voices started below
    // carry non-zero keys and are not picked up again.
    for (int i = 0; i < voices.size(); ++i)
    {
        auto* voice = dynamic_cast<SynthVoice*>(voices.getUnchecked(i));
        // With unison, several voices of one note can pass this test; hasLayerVoice then lets just
        // the first of them start the layer.
        if (voice == nullptr || voice->isDisplayVoice || !voice->isVoiceActive() || voice->panKey != 0
            || voice->splitKey != 0 || voice->oct2Key != 0)
            continue;

        const int note = voice->getCurrentlyPlayingNote();
        const float level = voice->currentAmplitudeLevel();
        if (splitOn)
        {
            startLayerVoice(voice, note, level, 0, 2, 0);
            // The detune may have been on before, with no edge of its own. If both rise in one
            // call, the later branch asks for the same pair again, and hasLayerVoice turns down
            // what has already started.
            if (isOn(now[iSplitDetune]))
            {
                startLayerVoice(voice, note, level, 0, -1, 0);
                startLayerVoice(voice, note, level, 0, 1, 0);
            }
        }
        if (oct2On)
        {
            startLayerVoice(voice, note, level, 0, 0, 2);
            if (isOn(now[iOct2Detune]))
            {
                startLayerVoice(voice, note, level, 0, 0, -1);
                startLayerVoice(voice, note, level, 0, 0, 1);
            }
        }
        if (splitDetuneOn)
        {
            startLayerVoice(voice, note, level, 0, -1, 0);
            startLayerVoice(voice, note, level, 0, 1, 0);
        }
        if (oct2DetuneOn)
        {
            startLayerVoice(voice, note, level, 0, 0, -1);
            startLayerVoice(voice, note, level, 0, 0, 1);
        }
        if (panOn)
        {
            startLayerVoice(voice, note, level, -1, 0, 0);
            startLayerVoice(voice, note, level, 1, 0, 0);
        }
    }
}

// Stops voices with these keys on whatever note they play, letting the release tail ring.
void Synth::stopLayerVoices(int pan, int split, int oct2)
{
    for (auto* v : voices)
    {
        auto* voice = dynamic_cast<SynthVoice*>(v);
        if (voice != nullptr && voice->isVoiceActive() && !voice->isDisplayVoice && voice->panKey == pan
            && voice->splitKey == split && voice->oct2Key == oct2)
            stopVoice(voice, 0.0f, true);
    }
}

bool Synth::hasLayerVoice(int note, int pan, int split, int oct2) const
{
    for (auto* v : voices)
    {
        auto* voice = dynamic_cast<SynthVoice*>(v);
        // A voice in its release still counts as active, and the channel is not compared.
        if (voice != nullptr && voice->isVoiceActive() && voice->getCurrentlyPlayingNote() == note
            && voice->panKey == pan && voice->splitKey == split && voice->oct2Key == oct2)
            return true;
    }
    return false;
}

void Synth::startLayerVoice(SynthVoice* primary, int note, float level, int pan, int split, int oct2)
{
    if (primary == nullptr || sounds.size() == 0 || hasLayerVoice(note, pan, split, oct2))
        return;

    // These overwrite what noteOn left, so that the new voice counts as a single layer standing at
    // the primary voice's level; noteOn sets them afresh for its own starts.
    layerIndex = 0;
    layerCount = 1;
    startLevel = level;
    layerKey = { pan, split, oct2, 0 };

    auto* sound = sounds.getObjectPointerUnchecked(0);
    const int channel = channelOf(*primary);
    if (auto* voice = findFreeVoice(sound, channel, note, true))
    {
        startVoice(voice, sound, channel, note, 1.0f);
        if (monoMode)
            if (auto* layer = dynamic_cast<SynthVoice*>(voice))
                rememberMonoVoice(layer);
    }
}

void Synth::stopVoicesBeyondLimit() noexcept
{
    // The bits are only added, so requests of several kinds wait together and a repeat changes
    // nothing. Release order makes a limit stored before this call visible to the handler.
    pendingRequests.fetch_or(requestStopBeyondLimit, std::memory_order_release);
}

void Synth::requestAllNotesOff() noexcept
{
    pendingRequests.fetch_or(requestAllOff, std::memory_order_release);
}

void Synth::requestVoiceReset() noexcept
{
    pendingRequests.fetch_or(requestReset, std::memory_order_release);
}

void Synth::handlePendingRequests()
{
    // Takes and clears the bits in one step, so a request that arrives during the work waits for
    // the next call.
    const uint32_t requests = pendingRequests.exchange(0, std::memory_order_acq_rel);
    if (requests == 0)
        return;

    // Stopping all voices includes those beyond the limit, hence the either-or. No tail is allowed
    // here, unlike the release in noteOn.
    if ((requests & (requestAllOff | requestReset)) != 0)
    {
        for (auto* v : voices)
            if (v->isVoiceActive())
                stopVoice(v, 0.0f, false);
    }
    else if ((requests & requestStopBeyondLimit) != 0)
    {
        const int limit = getVoiceLimit();
        // A limit of 8 stops voices 8 and up; a negative one counts as 0.
        for (int i = std::max(0, limit); i < voices.size(); ++i)
            if (auto* v = voices.getUnchecked(i); v->isVoiceActive())
                stopVoice(v, 0.0f, false);
    }

    if ((requests & requestReset) != 0)
    {
        // Runs after the stops above and covers idle voices too, whose nodes would otherwise keep
        // state from their last note.
        for (auto* v : voices)
        {
            if (auto* voice = dynamic_cast<SynthVoice*>(v))
            {
                voice->chain.resetAll();
                voice->resetEnvelopes();
            }
        }
    }
}
