/*
 * Runs a stereo block in place through the effect nodes named by the current order. A new order is
 * stored as one 64-bit word, and takeOrder turns it into the node pointers that process walks, so
 * only prepare, process and the constructor touch that array. Registry and vowel pointers are set
 * on the chain and copied into the nodes by handOnPointers. Resets wait in a flag until prepare or
 * process clears them, except for the freeze node, which is reset at once.
 */
#include "engine/EffectsChain.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The default "FCDRZ3G" has effects 3, 0, 1, 2, 4, 5, 6 and a count of 7, which gives 0x65421037:
// the lowest digit is the count and the first entry sits just above it. Eight entries use 36 bits.
// An effect above 15 would spill into its neighbour.
uint64_t packOrder(const int* effects, int count) noexcept
{
    uint64_t word = static_cast<uint64_t>(count);
    for (int i = 0; i < count; ++i)
        word |= static_cast<uint64_t>(effects[i]) << (4 + 4 * i);
    return word;
}

int packedCount(uint64_t word) noexcept { return static_cast<int>(word & 0xf); }
int packedEffect(uint64_t word, int i) noexcept { return static_cast<int>((word >> (4 + 4 * i)) & 0xf); }
} // namespace

EffectsChain::EffectsChain()
{
    for (auto& flag : enabled)
        flag.store(false, relaxed);
    // Each node keeps the address of its flag inside this object, so the chain must stay where it
    // was built.
    chorus.enabled = &enabled[chorusEffect];
    delay.enabled = &enabled[delayEffect];
    reverb.enabled = &enabled[reverbEffect];
    extraFilter.enabled = &enabled[extraFilterEffect];
    freeze.enabled = &enabled[freezeEffect];
    saturator.enabled = &enabled[saturatorEffect];
    mainVolume.enabled = &enabled[mainVolumeEffect];

    setOrder("FCDRZ3G", 7);
    // Unpacks the default at once, so the node array is filled before the first prepare or
    // process.
    takeOrder();
}

int EffectsChain::effectForLetter(char letter) noexcept
{
    switch (letter)
    {
        case 'C': return chorusEffect;
        case 'D': return delayEffect;
        case 'R': return reverbEffect;
        case 'F': return extraFilterEffect;
        case 'Z': return freezeEffect;
        case '3': return saturatorEffect;
        case 'G': return mainVolumeEffect;
        default: return -1;
    }
}

SignalNode* EffectsChain::nodeFor(int effect) const noexcept
{
    auto* self = const_cast<EffectsChain*>(this);
    switch (effect)
    {
        case chorusEffect: return &self->chorus;
        case delayEffect: return &self->delay;
        case reverbEffect: return &self->reverb;
        case extraFilterEffect: return &self->extraFilter;
        case freezeEffect: return &self->freeze;
        case saturatorEffect: return &self->saturator;
        case mainVolumeEffect: return &self->mainVolume;
        default: return nullptr;
    }
}

void EffectsChain::setOrder(const char* letters, int length) noexcept
{
    int effects[maxOrder] = {};
    int n = 0;
    for (int i = 0; letters != nullptr && i < length && n < maxOrder; ++i)
    {
        // Unknown letters use up no slot, and a repeated letter is kept, so its node runs twice in
        // a block. A null pointer or a string without known letters stores an empty order.
        const int effect = effectForLetter(letters[i]);
        if (effect >= 0)
            effects[n++] = effect;
    }
    requestedOrder.store(packOrder(effects, n), std::memory_order_release);
}

int EffectsChain::getOrderCount() const noexcept
{
    return packedCount(requestedOrder.load(std::memory_order_acquire));
}

SignalNode* EffectsChain::getOrderEntry(int index) const noexcept
{
    // One load serves both the range check and the entry, so the two agree. A caller that loops up
    // to getOrderCount may still see a newer order midway and get null.
    const uint64_t word = requestedOrder.load(std::memory_order_acquire);
    if (index < 0 || index >= packedCount(word))
        return nullptr;
    return nodeFor(packedEffect(word, index));
}

void EffectsChain::takeOrder() noexcept
{
    // The acquire pairs with the release in setOrder. Only effects 0 to 6 are ever packed, so the
    // entries below count are non-null and process can call them without a check.
    const uint64_t word = requestedOrder.load(std::memory_order_acquire);
    if (word == runningOrder && count == packedCount(word))
        return;
    runningOrder = word;
    const int n = packedCount(word);
    for (int i = 0; i < n; ++i)
        order[i] = nodeFor(packedEffect(word, i));
    for (int i = n; i < maxOrder; ++i)
        order[i] = nullptr;
    count = n;
}

void EffectsChain::handOnPointers() noexcept
{
    extraFilter.vowelSet = vowelSet;
    extraFilter.vowelContrast = vowelContrast;
    chorus.registry = registry;
    reverb.registry = registry;
    extraFilter.registry = registry;
    saturator.registry = registry;
    mainVolume.registry = registry;
}

void EffectsChain::resetNodesExceptFreeze() noexcept
{
    chorus.reset();
    delay.reset();
    reverb.reset();
    extraFilter.reset();
    saturator.reset();
    mainVolume.reset();
}

void EffectsChain::prepare(double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;
    handOnPointers();
    chorus.prepare(sampleRate, maxBlockSize);
    delay.prepare(sampleRate, maxBlockSize);
    reverb.prepare(sampleRate, maxBlockSize);
    extraFilter.prepare(sampleRate, maxBlockSize);
    freeze.prepare(sampleRate, maxBlockSize);
    saturator.prepare(sampleRate, maxBlockSize);
    mainVolume.prepare(sampleRate, maxBlockSize);
    // Comes after the nodes are prepared, and the exchange clears the request as it reads it, so
    // the next process does not repeat the reset.
    if (resetRequested.exchange(false, std::memory_order_acquire))
        resetNodesExceptFreeze();
    takeOrder();
}

void EffectsChain::resetAll()
{
    resetRequested.store(true, std::memory_order_release);
    freeze.reset();
}

void EffectsChain::process(juce::AudioBuffer<float>& buffer)
{
    // handOnPointers gives the registry to all its nodes together, so the copy in extraFilter
    // stands for the others.
    if (registry != extraFilter.registry || vowelSet != extraFilter.vowelSet
        || vowelContrast != extraFilter.vowelContrast)
        handOnPointers();
    if (resetRequested.exchange(false, std::memory_order_acquire))
        resetNodesExceptFreeze();
    // Resets and order changes are taken before the empty-buffer test, so a block without samples
    // still carries them out.
    takeOrder();

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;
    // getWritePointer marks the buffer as not clear.
    float* left = buffer.getWritePointer(0);
    // With a mono buffer both pointers name the same channel, so a node may find its left and
    // right samples aliased.
    float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer(1) : left;

    for (int i = 0; i < count; ++i)
        order[i]->processStereo(left, right, numSamples);
}
