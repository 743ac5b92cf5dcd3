#pragma once

#include "engine/SignalNode.h"

#include <atomic>

class ParamRegistry;

// The main volume of the master chain: both channels times 2 x "mainVol", so
// the knob's middle is unity gain.
class MainVolNode : public SignalNode
{
public:
    void process(float* buffer, int numSamples) override { processStereo(buffer, buffer, numSamples); }
    // A shared buffer (mono, or right null) is scaled once.
    void processStereo(float* left, float* right, int numSamples) override;
    void prepare(double, int) override {}
    void reset() override {}
    juce::String getName() const override { return "Main Vol"; }

    ParamRegistry* registry = nullptr;
    const std::atomic<bool>* enabled = nullptr;
};
