#pragma once

#include "engine/SignalNode.h"

#include <juce_core/juce_core.h>

#include <memory>

// A voice's owning, ordered list of nodes. It remembers the last sample rate
// and block size so that a node added later is prepared at once, and it
// forwards note events and resets to every node in list order. Code outside
// the voice finds nodes only by their fixed position (see SynthVoice).
//
// No lock: the structural operations are used while a voice is built, never
// while the audio thread renders the chain.
class SignalChain
{
public:
    SignalChain() = default;
    ~SignalChain() = default;

    void prepare(double sampleRate, int maxBlockSize);
    void processAll(float* buffer, int numSamples);
    void processAllStereo(float* left, float* right, int numSamples);
    void resetAll();

    void addNode(std::unique_ptr<SignalNode> node);
    void insertNode(int index, std::unique_ptr<SignalNode> node);
    std::unique_ptr<SignalNode> removeNode(int index);
    std::unique_ptr<SignalNode> replaceNode(int index, std::unique_ptr<SignalNode> node);
    void moveNode(int from, int to);

    int size() const noexcept { return nodes.size(); }
    SignalNode* getNode(int index) const noexcept { return nodes[index]; }

    void setFrequency(float hz);
    void noteOn(float velocity);
    void noteOff();

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    // Removes the pointer without deleting the node and gives back spare
    // storage once fewer than half the slots stay used; null when out of range.
    SignalNode* detachNode(int index);

    juce::OwnedArray<SignalNode> nodes;
    double sampleRate = 44100.0;
    int maxBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE(SignalChain)
};
