#pragma once

#include "engine/AdsrEnvelope.h"
#include "engine/SignalNode.h"

#include <cstdint>

class ParamRegistry;

// The voice's amplitude stage (chain position 11, the last one): multiplies
// the audio by envelope 1 scaled by "envDepth", and fades the voice out over
// at most 220 samples once envelope 1 has finished, so a voice never stops
// on a non-zero gain.
class EnvelopeNode : public SignalNode
{
public:
    static constexpr int bufferSize = 2048;
    static constexpr float fadeStep = 1.0f / 220.0f;

    ParamRegistry* registry = nullptr;
    const float* levelBuffer = nullptr;      // the voice's env1Level (2048 samples)
    const AdsrEnvelope* envelope = nullptr;  // envelope 1 of the voice's EnvCompute
    // Block position from which envelope 1 is idle in this sub-block, written
    // by the EnvCompute that stepped it; null: the stage holds for every sample.
    const int32_t* idleFrom = nullptr;
    float fadeGain = 0.0f;
    bool fading = false;
    // Block position of this call's first sample: levelBuffer is read at
    // sampleOffset + i, where EnvCompute wrote it. The voice sets it before
    // every sub-block, as it does for EnvCompute.
    int32_t sampleOffset = 0;

    void process(float* buffer, int numSamples) override;
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double, int) override {}
    void reset() override;
    juce::String getName() const override { return "Envelope"; }
    void noteOn(float velocity) override;

    bool isSounding() const noexcept;

private:
    template <bool stereo>
    void run(float* left, float* right, int numSamples) noexcept;
    // The gains of samples 0 .. n - 1 from the level row at start, for as
    // many samples as the four-wide loop takes; returns how many.
    template <bool stereo>
    int applyGains(float* left, float* right, int n, int start, float depth) const noexcept;
};
