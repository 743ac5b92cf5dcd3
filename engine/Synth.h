#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

class ParamRegistry;
class SynthVoice;

// The role of a voice within its note. All zero marks a main voice; the pan
// pair is pan -1/+1, the split voice split 2 with its detuned pair split -1/+1,
// the two-octaves-up voice oct2 2 with its pair oct2 -1/+1, the sub voice sub 1.
struct LayerKey
{
    int pan = 0;
    int split = 0;
    int oct2 = 0;
    int sub = 0;

    bool isMain() const noexcept { return pan == 0 && split == 0 && oct2 == 0 && sub == 0; }
    bool operator==(const LayerKey& o) const noexcept
    {
        return pan == o.pan && split == o.split && oct2 == o.oct2 && sub == o.sub;
    }
};

// The one sound: every note, every channel.
class SynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};

// The instrument's synthesiser: 64 voices (voice 0 the display voice, which
// never takes a note) and one sound. A note takes a main voice plus its layer
// and unison voices; each voice learns its role from the layer request that is
// written immediately before it is started.
class Synth : public juce::Synthesiser
{
public:
    static constexpr int kNumVoices = 64;
    static constexpr int kMaxLayers = 10;
    static constexpr int kMaxUnisonVoices = 8;
    static constexpr int kLayerStopBlocks = 94;
    static constexpr int kPrimaryLength = 512;

    Synth();
    ~Synth() override;

    // The framework's own lock around rendering and note handling; only the
    // audio thread takes it while audio runs.
    const juce::CriticalSection& renderLock() const noexcept { return lock; }

    void prepare(double sampleRate, int maxBlockSize);
    void noteOn(int midiChannel, int midiNoteNumber, float velocity) override;

    // Audio thread, once per block before rendering: starts the layer voices of
    // held notes when a layer amount is switched on, stops them a fixed number
    // of blocks after it is switched off.
    void updateLayerVoices();
    void stopLayerVoices(int pan, int split, int oct2);
    bool hasLayerVoice(int note, int pan, int split, int oct2) const;
    void startLayerVoice(SynthVoice* primary, int note, float level, int pan, int split, int oct2);

    // Message-thread calls that change which voices play: each stores a request
    // that the audio thread carries out in handlePendingRequests at the top of
    // its next block, so no voice list changes under a running render.
    void stopVoicesBeyondLimit() noexcept;
    void requestAllNotesOff() noexcept;     // every voice stopped without tail-off
    void requestVoiceReset() noexcept;      // every voice's chain reset, envelopes cleared
    void handlePendingRequests();
    bool hasPendingRequests() const noexcept { return pendingRequests.load(std::memory_order_acquire) != 0; }

    // Mono mode, audio thread: while it is on, a note-on restarts the voices
    // that played the note before it (matched by layer role) instead of taking
    // free ones, so a retriggered note or a new phrase starts from the pitch
    // and level of the note before and never sounds beside its release.
    // Switching it off forgets those voices.
    void setMonoMode(bool on) noexcept;
    int getMonoVoiceCount() const noexcept { return monoVoiceCount; }

    // Layer list of a note-on under the current layer amounts (main first).
    int buildLayerList(LayerKey* list) const noexcept;
    int getVoiceLimit() const noexcept;
    SynthVoice* getSynthVoice(int index) const noexcept;

    //==========================================================================
    const std::atomic<int32_t>* voiceLimit = nullptr;
    std::atomic<int32_t> unisonVoiceCount { 1 };
    std::atomic<float> unisonDetune { 0.0f };
    std::atomic<float> unisonSpread { 0.0f };

    // Layer request, copied by SynthVoice::startNote.
    int layerIndex = 0;
    int layerCount = 1;
    float startLevel = 0.0f;
    LayerKey layerKey;

    // Bound by the processor's prepare; null reads as 0 / off.
    const bool* subFullQuality = nullptr;
    const std::atomic<float>* subMix = nullptr;
    ParamRegistry* paramRegistry = nullptr;
    const std::atomic<float>* pan12Detune = nullptr;
    const std::atomic<float>* splitDetune = nullptr;
    const std::atomic<float>* oct2Detune = nullptr;
    const std::atomic<float>* panSplit = nullptr;
    const std::atomic<float>* oct2Up = nullptr;
    const bool* octaveMode12 = nullptr;

    // Latest sub-block of the main voice that rendered last (ring modulation).
    float primaryLeft[kPrimaryLength] = {};
    float primaryRight[kPrimaryLength] = {};
    int primaryCount = 0;

    // updateLayerVoices: previous block values and off-counters, in the order
    // panSplit, oct2Up, splitDetune, oct2Detune, pan12Detune.
    float previousLayerAmounts[5] = {};
    int layerOffCounters[5] = {};

protected:
    void renderVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

private:
    enum Request : uint32_t
    {
        requestStopBeyondLimit = 1u << 0,
        requestAllOff = 1u << 1,
        requestReset = 1u << 2
    };

    void startVoiceWithin(juce::SynthesiserSound* sound, int midiChannel, int midiNoteNumber, float velocity,
                          int limit);
    SynthVoice* takePreviousMonoVoice(const LayerKey& key, int index) noexcept;
    void rememberMonoVoice(SynthVoice* voice) noexcept;

    std::atomic<uint32_t> pendingRequests { 0 };

    // The voices of the latest mono note (and of layers added to it), and
    // while a mono note-on starts, those of the note before it.
    bool monoMode = false;
    SynthVoice* monoVoices[kMaxLayers] = {};
    int monoVoiceCount = 0;
    SynthVoice* previousMonoVoices[kMaxLayers] = {};
    int previousMonoVoiceCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Synth)
};
