#pragma once

// Placeholder until the sub oscillator lands.

#include "engine/SignalNode.h"

class MagnetEngine;

class SubOscNode : public SignalNode
{
public:
    void process(float*, int) override {}
    void processStereo(float*, float*, int) override {}
    void prepare(double, int) override {}
    void reset() override {}
    juce::String getName() const override { return "Sub Osc"; }

    MagnetEngine* engine = nullptr;
};
