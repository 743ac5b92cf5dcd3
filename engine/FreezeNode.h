#pragma once

#include "engine/FreezeBuffer.h"
#include "engine/SignalNode.h"

#include <atomic>

// The freeze module's place in the master chain. It processes nothing: the
// processor drives its FreezeBuffer directly around the voices and effects.
class FreezeNode : public SignalNode
{
public:
    void process(float* buffer, int numSamples) override { processStereo(buffer, buffer, numSamples); }
    void processStereo(float*, float*, int) override {}
    void prepare(double sampleRate, int) override { freezeBuffer.prepare(sampleRate); }
    // Not for the audio thread: clearing the loop touches 94 MB.
    void reset() override { freezeBuffer.reset(); }
    juce::String getName() const override { return "Freeze"; }

    const std::atomic<bool>* enabled = nullptr;
    FreezeBuffer freezeBuffer;
};
