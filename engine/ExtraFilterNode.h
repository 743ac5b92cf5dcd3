#pragma once

#include "engine/MorphFilterStage.h"
#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>

class ParamRegistry;

// The master chain's filter: the voices' morphing filter and vowel mode
// applied once to the whole stereo mix, with its own "ef" parameters and no
// envelope. The filters keep running at dry/wet 0.
class ExtraFilterNode : public SignalNode
{
public:
    void process(float* buffer, int numSamples) override { processStereo(buffer, buffer, numSamples); }
    // Left uses the left stages, right the right ones; both inputs of a sample
    // are read before either is written, so the channels may share a buffer.
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double sampleRate, int maxBlockSize) override;
    void reset() override;
    juce::String getName() const override { return "ExtraFilter"; }

    MorphFilterStage mainLeft, mainRight;
    ParamRegistry* registry = nullptr;
    const std::atomic<bool>* enabled = nullptr;
    const int32_t* vowelSet = nullptr;
    const bool* vowelContrast = nullptr;
    MorphFilterStage formantLeft[3], formantRight[3];

private:
    void configureFormants(float slopeDb) noexcept;
};
