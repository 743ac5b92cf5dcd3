#pragma once

#include "engine/MorphFilterStage.h"
#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>

class ModRouter;
class ParamRegistry;

// The voice's main filter (chain position 10): a morphing low/band/high-pass
// per channel whose cutoff envelope 2 sweeps, plus a vowel mode of three
// formant band-passes per channel, summed, saturated and mixed in. The result
// is mixed with the dry input.
class FilterNode : public SignalNode
{
public:
    static constexpr int bufferSize = 2048;

    ParamRegistry* registry = nullptr;
    const float* env2Level = nullptr; // the voice's envelope-2 levels; null reads 0
    ModRouter* router = nullptr;
    // Settings without a registry, in the stage's own units (resonance as
    // handed to configure, slope in dB per octave). The cutoff then follows
    // cutoffKnob, the last knob value read.
    float defaultResonance = 0.0f;
    float defaultDrive = 0.0f;
    float defaultMorph = 0.0f;
    float defaultSlope = 12.0f;
    const int32_t* vowelSet = nullptr;  // 0 .. 6
    const bool* vowelContrast = nullptr;
    // CPU-meter figures, written by process() and read by the message thread.
    std::atomic<float> setupMicros { 0.0f };
    std::atomic<float> loopMicros { 0.0f };
    std::atomic<int32_t> coefficientUpdates { 0 };
    MorphFilterStage mainLeft, mainRight;
    float cutoffKnob = -1.0f;
    MorphFilterStage formantLeft[3], formantRight[3];
    // Block position of this call's first sample: env2Level and the router
    // are read at sampleOffset + i, where EnvCompute wrote. The voice sets it
    // before every sub-block.
    int32_t sampleOffset = 0;

    void process(float* buffer, int numSamples) override;
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double sampleRate, int maxBlockSize) override;
    void reset() override;
    juce::String getName() const override { return "Filter"; }
    void noteOn(float velocity) override;

private:
    template <bool stereo>
    void run(float* left, float* right, int numSamples, bool timed) noexcept;
    // run's sample loop when nothing is read per sample and the vowel is off:
    // the main stages alone, their cutoff following envelope 2. Stereo runs
    // both channels in the two lanes of one register.
    template <bool stereo>
    void runSteady(float* left, float* right, int n, int start, float depth2, float knob, float gainDb, float morph,
                   float wet) noexcept;
};
