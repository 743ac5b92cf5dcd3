#pragma once

#include "engine/MorphFilterStage.h"
#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>

class ParamRegistry;

// The chorus settings of one call (or one sample while modulated).
struct ChorusSettings
{
    float amount = 0.0f;
    float detune = 0.3f;
    float rate = 0.3f;
    float filter = 0.0f; // below 0 low-pass, above 0 high-pass on what enters the lines
};

// A stereo chorus: one short delay line per channel, swept by one triangle
// LFO in opposite directions for left and right.
class ChorusEngine
{
public:
    static constexpr int lineSize = 4096; // a power of two: positions wrap by mask

    // In place; reads both inputs of a sample before writing either, so left
    // and right may be the same buffer (the right result then stands).
    void process(float* left, float* right, int n, const ChorusSettings& settings) noexcept;
    void reset() noexcept;

    double sampleRate = 44100.0;
    float lineLeft[lineSize] = {};
    float lineRight[lineSize] = {};
    int32_t writePos = 0;
    double lfoPhase = 0.0;
    MorphFilterStage filterLeft, filterRight;
    float lastFilterSetting = 0.0f;
    float filterHz = 20000.0f;
};

class ChorusNode : public SignalNode
{
public:
    void process(float* buffer, int numSamples) override { processStereo(buffer, buffer, numSamples); }
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double sampleRate, int maxBlockSize) override;
    void reset() override { engine.reset(); }
    juce::String getName() const override { return "Chorus"; }

    ChorusEngine engine;
    ParamRegistry* registry = nullptr;
    const std::atomic<bool>* enabled = nullptr;
};
