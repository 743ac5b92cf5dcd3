#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The freeze loop: a two-channel ring that records the instrument's final
// output while not frozen and, while frozen, plays the captured loop back in
// step with the host's song position. The loop is a whole number of bars at
// the host's tempo.
//
// Threads. The audio thread runs updateTransport, pushSample/pushBlock and
// renderFrozen. prepare, reset and loadState run on other threads and take
// the buffer over for their duration: they raise `ownedElsewhere`, wait until
// the audio thread is not inside one of its calls, do their work and hand the
// buffer back. The audio thread never waits: while the buffer is taken over it
// behaves as if it had no channels. So the big decode of a restored loop runs
// on the restoring thread, straight into the preallocated channels.
// saveState reads the scalars (atomics) and, only while frozen, the channel
// data, which the audio thread then only reads.
class FreezeBuffer
{
public:
    static constexpr int32_t capacity = 12288000; // samples per channel: 128 s at 96 kHz

    FreezeBuffer() = default;
    FreezeBuffer(const FreezeBuffer&) = delete;
    FreezeBuffer& operator=(const FreezeBuffer&) = delete;

    // Not for the audio thread.
    void prepare(double newSampleRate);
    void reset();
    void loadState(const juce::ValueTree& tree);
    void saveState(juce::ValueTree& tree) const;

    // Audio thread. Returns true when frozen playback runs this block.
    bool updateTransport(juce::AudioPlayHead* playHead);
    void pushSample(float l, float r);
    // The same for a whole block; right may be null (mono: left on both sides).
    void pushBlock(const float* l, const float* r, int numSamples);
    void renderFrozen(juce::AudioBuffer<float>& buffer);

    void updateLoopLength();

    // True once both channels hold their capacity (after the first prepare or
    // loadState); never false again.
    bool hasChannels() const noexcept { return allocated.load(std::memory_order_acquire); }

    //==========================================================================
    std::atomic<bool> frozen { false };     // the user's freeze switch
    std::atomic<float> playPosition { 0.0f }; // 0..1, for the editor's display
    std::vector<float> left, right;
    std::atomic<int32_t> writePos { 0 };
    std::atomic<int32_t> loopLength { 0 };
    int32_t playPos = 0;
    std::atomic<int32_t> loopStartBufPos { 0 };
    bool playing = false;
    bool captured = false;
    bool lengthPending = false;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<float> bpm { 120.0f };
    std::atomic<int32_t> timeSigNumerator { 4 };
    std::atomic<int32_t> bars { 4 };
    double loopStartPpq = 0.0, loopEndPpq = 0.0;
    double hostPpq = 0.0;
    bool hostPlaying = false, hostLooping = false;
    std::atomic<double> freezePpq { 0.0 };

private:
    // Non-audio side of the hand-over.
    void takeOver() noexcept;
    void handBack() noexcept;
    bool ensureChannels();

    // Audio side: true when the audio thread may use the buffer; every true
    // is paired with leave().
    bool enter() noexcept;
    void leave() noexcept;

    void pushOne(float l, float r) noexcept;

    std::atomic<bool> ownedElsewhere { false };
    std::atomic<bool> audioInside { false };
    std::atomic<bool> allocated { false };
};

// Decodes text in the framework's memory-block form (MemoryBlock::toBase64Encoding:
// the byte count, a dot, then six bits per character) as little-endian 32-bit
// floats straight into dest, at most maxSamples. Bytes the text announces but
// does not carry decode as 0, as the framework's own decoder does. Returns the
// number of whole samples written (0 for text without the dot).
int64_t decodeFloatsFromBase64(const juce::String& text, float* dest, int64_t maxSamples) noexcept;
