#pragma once

#include "engine/ChorusNode.h"
#include "engine/DelayNode.h"
#include "engine/ExtraFilterNode.h"
#include "engine/FreezeNode.h"
#include "engine/MainVolNode.h"
#include "engine/ReverbNode.h"
#include "engine/SignalNode.h"
#include "engine/TanhCompNode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

class ParamRegistry;

// The master effects: seven nodes owned by value, one enable flag each, run
// in an order of at most eight entries that the editor sets from its module
// codes. A node whose flag is off, or that is not in the order, leaves the
// block untouched.
//
// Threads. process runs on the audio thread; setOrder, the flags and resetAll
// come from the message thread (or the restoring thread) while it may run.
// The order travels as one packed atomic word that process unpacks at the top
// of its next block, so the audio thread never sees half an order; resetAll
// raises a request that process (or the next prepare) carries out, except for
// the freeze loop, whose buffer takes the reset on the calling thread itself.
class EffectsChain
{
public:
    static constexpr int numEffects = 7;
    static constexpr int maxOrder = 8;

    // Index of each effect's flag in enabled[].
    enum Effect
    {
        chorusEffect,
        delayEffect,
        reverbEffect,
        extraFilterEffect,
        freezeEffect,
        saturatorEffect,
        mainVolumeEffect
    };

    EffectsChain();
    EffectsChain(const EffectsChain&) = delete;
    EffectsChain& operator=(const EffectsChain&) = delete;

    // Not for the audio thread; never overlaps process.
    void prepare(double newSampleRate, int newMaxBlockSize);
    // Audio thread.
    void process(juce::AudioBuffer<float>& buffer);
    // Any thread but the audio thread.
    void resetAll();
    // Letters "C" chorus, "D" delay, "R" reverb, "F" extra filter, "Z" freeze,
    // "3" saturator, "G" main volume; other characters are skipped, at most
    // eight entries are taken. Any thread.
    void setOrder(const char* letters, int length) noexcept;

    // The order most recently set (what the next block will run). Any thread.
    int getOrderCount() const noexcept;
    SignalNode* getOrderEntry(int index) const noexcept;

    // The effect a letter names, -1 for none.
    static int effectForLetter(char letter) noexcept;
    SignalNode* nodeFor(int effect) const noexcept;

    //==========================================================================
    std::atomic<bool> enabled[numEffects];
    ParamRegistry* registry = nullptr;
    const int32_t* vowelSet = nullptr;
    const bool* vowelContrast = nullptr;
    ChorusNode chorus;
    DelayNode delay;
    ReverbNode reverb;
    ExtraFilterNode extraFilter;
    FreezeNode freeze;
    TanhCompNode saturator;
    MainVolNode mainVolume;
    // The order the audio thread runs, unpacked from the latest setOrder.
    SignalNode* order[maxOrder] = {};
    int32_t count = 0;
    double sampleRate = 44100.0;
    int32_t maxBlockSize = 512;

private:
    void handOnPointers() noexcept;
    void takeOrder() noexcept;
    void resetNodesExceptFreeze() noexcept;

    // Packed order: bits 0..3 the count, then four bits per entry (the effect).
    std::atomic<uint64_t> requestedOrder { 0 };
    uint64_t runningOrder = 0;
    std::atomic<bool> resetRequested { false };
};
