#pragma once

#include "engine/SignalNode.h"
#include "engine/TableOscillator.h"

#include <cstdint>

// Chain position 1 of every voice: overwrites the voice's buffer with the
// main oscillator and, before each sample, tells the router which sample of
// the block is being computed, so every later per-sample parameter read takes
// that sample's modulation.
class BufferOscNode : public SignalNode
{
public:
    // Length of the voice's phase record; sub-blocks never exceed it.
    static constexpr int phaseRecordLength = 512;

    ~BufferOscNode() override = default;

    // Writes buffer[0 .. n-1]. Sample i is sample blockOffset + i of the audio
    // block for the router, and its phase (before the advance) goes to
    // phaseRecord[i]: the record is indexed by the sub-block, like the buffer.
    void process(float* buffer, int numSamples) override;
    void prepare(double sampleRate, int maxBlockSize) override;
    void reset() override;
    juce::String getName() const override { return "Buffer Osc"; }
    bool isGenerator() const override { return true; }
    void setFrequency(float hz) override;
    void noteOn(float velocity) override; // every note starts at phase 0
    void noteOff() override {}

    //==========================================================================
    int32_t* sampleIndexOut = nullptr; // the router's sampleIndex; may be null
    int32_t blockOffset = 0; // position of the current sub-block in the audio block
    float* phaseRecord = nullptr; // the voice's phaseRecordLength floats; may be null
    TableOscillator osc;
};
