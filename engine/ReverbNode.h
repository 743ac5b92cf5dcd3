#pragma once

#include "engine/MorphFilterStage.h"
#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ParamRegistry;

// A smoothed stereo pre-delay into a feedback network of four lines mixed by
// a 4 x 4 Hadamard matrix. Room size sets the loop gain; the bipolar damping
// brightens the tail (high-passes in the loop) or darkens it (low-passes on
// the output). The broken mode moves the damping filters into the loop both
// ways and drops the loop's limiter and DC blockers.
class ReverbEngine
{
public:
    static constexpr int numLines = 4;

    ReverbEngine();

    void processSample(float& left, float& right) noexcept;
    void prepare(double newSampleRate);
    void reset() noexcept;

    const bool* brokenMode = nullptr;
    double sampleRate = 0.0; // set by the constructor's prepare
    float size = 0.5f;
    float damping = 0.0f;
    float mix = 0.3f;
    float preDelayMs = 10.0f;
    float inputGain = 0.5f;
    bool ready = false;
    std::vector<float> line[numLines];
    int32_t lineLength[numLines] = {};
    int32_t lineWrite[numLines] = {};
    int32_t capacity = 0;
    float dcIn[numLines] = {}, dcOut[numLines] = {};
    float dcCoefficient = 0.9993f;
    FixedMorphFilter lineFilter[numLines];
    FixedMorphFilter outputFilterLeft, outputFilterRight;
    std::vector<float> preDelayLeft, preDelayRight;
    int32_t preDelayLength = 0;
    int32_t preDelayWrite = 0;
    float smoothedPreDelay = 0.0f;
    float preDelaySmoothing = 0.0f;

private:
    void tune(FixedMorphFilter& f, double hz, double morph) const noexcept;
};

class ReverbNode : public SignalNode
{
public:
    void process(float* buffer, int numSamples) override { processStereo(buffer, buffer, numSamples); }
    // Per sample, both inputs read before either output is written, so left
    // and right may be the same buffer (the right result then stands).
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double sampleRate, int) override { engine.prepare(sampleRate); }
    void reset() override { engine.reset(); }
    juce::String getName() const override { return "Reverb"; }

    ReverbEngine engine;
    ParamRegistry* registry = nullptr;
    const std::atomic<bool>* enabled = nullptr;
};
