#pragma once

#include "engine/MorphFilterStage.h"
#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The tempo-synced stereo feedback delay. Its settings are written by the
// processor every block (from the message thread's parameters, on the audio
// thread, just before the effects run), so each is an atomic read once per
// call; the feedback mode is read through its pointer every sample.
class DelayEngine
{
public:
    static constexpr int numDivisions = 19;
    // Length of each note division in quarter notes ("0", "1/32d", "1/32",
    // "1/32t", ... "1/1d", "1/1", "1/1t").
    static const float divisionQuarterNotes[numDivisions];

    DelayEngine();

    // Delay time in seconds for a division, a tempo and extra milliseconds.
    static double delaySeconds(int division, float tempo, float extraMilliseconds) noexcept;

    // In place; reads both inputs of a sample before writing either, so left
    // and right may be the same buffer (the right result then stands).
    void process(float* left, float* right, int n) noexcept;

    void prepare(double newSampleRate);
    void reset() noexcept;

    std::atomic<int32_t> syncIndex { 8 };
    std::atomic<float> feedback { 0.3f };
    std::atomic<float> mix { 0.0f };
    std::atomic<float> extraMs { 0.0f };
    std::atomic<float> pingPong { 0.0f };
    std::atomic<float> width { 0.0f };
    std::atomic<float> filter { 0.0f };
    std::atomic<float> bpm { 120.0f };
    std::atomic<const int32_t*> feedbackMode { nullptr };

    double sampleRate = 44100.0;
    int32_t length = 0;
    std::vector<float> lineLeft, lineRight;
    int32_t writePos = 0;
    float smoothedDelay = 0.0f;
    float pingPongPhase = 0.0f;
    float lastTapLeft = 0.0f, lastTapRight = 0.0f;
    float dcLeft = 0.0f, dcRight = 0.0f;
    FixedMorphFilter filterLeft, filterRight;

private:
    void clearPositions() noexcept;
    void updateFeedbackFilters(float setting) noexcept;
};

class DelayNode : public SignalNode
{
public:
    void process(float* buffer, int numSamples) override { processStereo(buffer, buffer, numSamples); }
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double sampleRate, int) override { engine.prepare(sampleRate); }
    void reset() override { engine.reset(); }
    juce::String getName() const override { return "Delay"; }

    // The processor's per-block hand-over of the delay settings.
    void storeSettings(int syncIndex, float feedback, float mix, float extraMs, float pingPong, float width,
                       float filter, float bpm, const int32_t* feedbackMode) noexcept;

    DelayEngine engine;
    const std::atomic<bool>* enabled = nullptr;
};
