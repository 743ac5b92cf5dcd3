#pragma once

// Placeholder until the extra oscillators land: the settings the processor
// copies in and the voice reads, no sound.

#include "engine/SignalNode.h"

#include <cstdint>

class ExtraOscNode : public SignalNode
{
public:
    void process(float*, int) override {}
    void processStereo(float*, float*, int) override {}
    void prepare(double, int) override {}
    void reset() override {}
    juce::String getName() const override { return "Extra Osc"; }

    int32_t shape = 0;
    float level = 0.0f;
    float detune = 0.0f;
    float pan = 0.0f;
    float fm = 0.0f;
    float mainVolume = 0.0f;
    int32_t octave = 0;
    const float* waveBuffer = nullptr;
    const int32_t* waveLength = nullptr;
    const float* modulator = nullptr;
};
