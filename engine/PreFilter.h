#pragma once

#include "engine/MorphFilterStage.h"
#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>

class ModRouter;
class ParamRegistry;

// The voice's pre-filter (chain position 9). Works on the waveform's cycles:
// cycle skip silences whole cycles or parts of every other cycle, curvature
// limits how sharply the waveform bends from sample to sample, and one
// bipolar cutoff knob is a low-pass below its centre and a high-pass above.
// A dry/wet mix and a hard clip to -1 .. 1 follow.
class PreFilter : public SignalNode
{
public:
    static constexpr int maxMarks = 512;

    ParamRegistry* registry = nullptr; // null: the default settings below
    ModRouter* router = nullptr;
    const float* cycleVariation = nullptr; // the display voice's measured cycle variation; null reads 0
    float defaultCycleSkip = 0.0f;
    float defaultCurvature = 0.0f;
    float defaultCutoff = 0.0f;
    float defaultResonance = 0.0f;
    float defaultDryWet = 1.0f;
    // Written by the editor, read by the voice's output stage.
    std::atomic<float> spread { 0.0f };
    float marks[maxMarks] {};
    MorphFilterStage lowPassLeft, highPassLeft, lowPassRight, highPassRight;
    double sampleRate = 44100.0;
    float curveMemory[4] {}; // per channel the last two outputs, older first: left, then right
    double cyclePhase = 0.0;
    int32_t cycleCounter = 0;
    float frequency = 440.0f;
    // Block position of this call's first sample; the router's sample index
    // follows sampleOffset + i, the position every other node uses.
    int32_t sampleOffset = 0;

    void process(float* buffer, int numSamples) override;
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double sampleRate, int maxBlockSize) override;
    void reset() override;
    juce::String getName() const override { return "PreFilter"; }
    void setFrequency(float hz) override { frequency = hz; }
    void noteOn(float velocity) override;

private:
    template <int channels>
    void run(float* left, float* right, int numSamples) noexcept;
    // The loop of run() when only the cutoff filter acts, at block values.
    template <bool twoBuffers>
    static void runCutoffOnly(float* left, float* right, int n, MorphFilterStage& stageLeft,
                              MorphFilterStage& stageRight, const MorphSettings& filter, bool lowPass,
                              float lowPassGain, float amount, float wet) noexcept;
};
