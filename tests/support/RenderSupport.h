/*
 * Plays timed notes through a processor block by block and gathers its stereo output for
 * measuring. Nothing here prepares or resets the processor, so the caller does that first and a
 * second render carries on from its current state.
 */
#pragma once

#include "processor/VeskProcessor.h"
#include "support/PitchTrack.h"

#include <cmath>
#include <vector>

namespace vesk::test
{
// Offline rendering of the real processor: blocks of a fixed size, notes at
// absolute sample positions, the output kept per channel.
struct Render
{
    std::vector<float> left, right;
};

struct NoteEvent
{
    int sample;
    int note;
    bool on;
    float velocity = 0.8f;
};

inline Render renderProcessor(VeskProcessor& p, int totalSamples, int blockSize, const std::vector<NoteEvent>& events)
{
    Render out;
    out.left.reserve((size_t) totalSamples);
    out.right.reserve((size_t) totalSamples);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int n = std::min(blockSize, totalSamples - start);
        // Refers to the buffer's memory without copying and is cut to what is still due: 1000
        // samples in blocks of 512 give 512, then 488.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, 0, n);
        midi.clear();
        // Offsets count from the block's start: with blocks of 512, sample 600 lands in the second
        // block at 88.
        for (auto e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent(e.on ? juce::MidiMessage::noteOn(1, e.note, e.velocity) : juce::MidiMessage::noteOff(1, e.note),
                              e.sample - start);
        p.processBlock(block, midi);
        out.left.insert(out.left.end(), block.getReadPointer(0), block.getReadPointer(0) + n);
        out.right.insert(out.right.end(), block.getReadPointer(1), block.getReadPointer(1) + n);
    }
    return out;
}

// The end is clamped to the vector; an empty stretch gives 0.
inline float peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        m = std::max(m, std::abs(x[i]));
    return m;
}

inline bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace vesk::test
