#pragma once

#include "engine/SignalNode.h"

#include <atomic>

class ParamRegistry;

// The saturator of the master chain: drives both channels into tanh with a
// half-sample look-ahead average and mixes the result with the dry signal.
class TanhCompNode : public SignalNode
{
public:
    void process(float* buffer, int numSamples) override { processStereo(buffer, buffer, numSamples); }
    // A shared buffer (mono, or right null) is saturated once.
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double, int) override {}
    void reset() override {}
    juce::String getName() const override { return "TanhComp"; }

    ParamRegistry* registry = nullptr;
    const std::atomic<bool>* enabled = nullptr;
};
