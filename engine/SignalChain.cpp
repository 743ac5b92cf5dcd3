/*
 * Runs an ordered list of owned nodes over one buffer, each working in place on what the node
 * before it left there. Sound, note events and resets pass through the list from front to back. A
 * node is prepared with the stored rate and block size before it joins the list, and calls that
 * take one out go through detachNode, which hands over the pointer without deleting the node.
 */
#include "engine/SignalChain.h"

void SignalChain::prepare(double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;
    for (auto* node : nodes)
        node->prepare(sampleRate, maxBlockSize);
}

void SignalChain::processAll(float* buffer, int numSamples)
{
    for (auto* node : nodes)
        node->process(buffer, numSamples);
}

void SignalChain::processAllStereo(float* left, float* right, int numSamples)
{
    for (auto* node : nodes)
        node->processStereo(left, right, numSamples);
}

void SignalChain::resetAll()
{
    for (auto* node : nodes)
        node->reset();
}

void SignalChain::addNode(std::unique_ptr<SignalNode> node)
{
    if (node == nullptr)
        return;
    node->prepare(sampleRate, maxBlockSize);
    nodes.add(node.release());
}

void SignalChain::insertNode(int index, std::unique_ptr<SignalNode> node)
{
    if (node == nullptr)
        return;
    node->prepare(sampleRate, maxBlockSize);
    // An index out of range appends: with three nodes, -1 and 5 both become 3.
    if (index < 0 || index > nodes.size())
        index = nodes.size();
    nodes.insert(index, node.release());
}

std::unique_ptr<SignalNode> SignalChain::removeNode(int index)
{
    return std::unique_ptr<SignalNode>(detachNode(index));
}

std::unique_ptr<SignalNode> SignalChain::replaceNode(int index, std::unique_ptr<SignalNode> node)
{
    // On a bad index the caller gets its own node back, unplaced; a null node changes nothing and
    // returns null.
    if (index < 0 || index >= nodes.size() || node == nullptr)
        return node;

    node->prepare(sampleRate, maxBlockSize);
    std::unique_ptr<SignalNode> old(detachNode(index));
    nodes.insert(index, node.release());
    return old;
}

void SignalChain::moveNode(int from, int to)
{
    const int count = nodes.size();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    auto* node = detachNode(from);
    // The target is a place in the list after the removal: moving 0 to 2 in A B C D gives B C A D.
    nodes.insert(to, node);
}

void SignalChain::setFrequency(float hz)
{
    for (auto* node : nodes)
        node->setFrequency(hz);
}

void SignalChain::noteOn(float velocity)
{
    for (auto* node : nodes)
        node->noteOn(velocity);
}

void SignalChain::noteOff()
{
    for (auto* node : nodes)
        node->noteOff();
}

SignalNode* SignalChain::detachNode(int index)
{
    if (index < 0 || index >= nodes.size())
        return nullptr;
    // removeAndReturn shrinks the storage when it falls below half full.
    return nodes.removeAndReturn(index);
}
