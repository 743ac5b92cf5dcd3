#pragma once

#include <juce_core/juce_core.h>

// One piece of audio processing: a per-voice node of a voice's chain or a
// master effect. The order of the virtual operations is part of the design
// (nodes are found by chain position and down-cast, never by name).
class SignalNode
{
public:
    virtual ~SignalNode() = default;

    virtual void process(float* buffer, int numSamples) = 0;

    // Nodes without a stereo path of their own process the left channel and
    // mirror it; a shared buffer is processed once and nothing is copied.
    virtual void processStereo(float* left, float* right, int numSamples)
    {
        process(left, numSamples);
        if (right != nullptr && right != left)
            std::copy(left, left + numSamples, right);
    }

    virtual void prepare(double sampleRate, int maxBlockSize) = 0;
    virtual void reset() = 0;
    virtual juce::String getName() const = 0;
    virtual bool isGenerator() const { return false; }
    virtual void setFrequency(float /*hz*/) {}
    virtual void noteOn(float /*velocity*/) {}
    virtual void noteOff() {}
};
