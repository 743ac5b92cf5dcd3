#pragma once

#include "modulation/ModRouter.h"
#include "modulation/RelaxedAtomic.h"

#include <atomic>
#include <cstdint>

// The audio code's view of one modulatable parameter: raw value plus range
// span times the sum of amount x source signal over the target's used router
// slots. A record nobody modulates and nobody moves stays idle and costs one
// counter step and one comparison per per-sample read.
//
// Reads run on the audio thread. markDirty may also be called by the editor
// after it writes a parameter, so `dirty` and `counter` are atomics (relaxed).
// The result is never clamped to the parameter's range.
struct ModulatedParam
{
    // Periods of the mapping-cache refresh: idle reads, computed samples.
    static constexpr int idleRefreshPeriod = 4410;
    static constexpr int dirtyRefreshPeriod = 22050;

    ModulatedParam() noexcept = default;
    ModulatedParam(const ModulatedParam&) = delete;
    ModulatedParam& operator=(const ModulatedParam&) = delete;

    // Binds the record to a parameter's raw value (the atomic that
    // AudioProcessorValueTreeState::getRawParameterValue returns, or null),
    // its target number and range. Enters the idle state; the link and the
    // mapping cache are left as they are.
    void bind(const std::atomic<float>* rawValue, double sampleRate, int targetIndex, ModRouter* router,
              float minValue, float maxValue) noexcept;

    // Per-sample read at the router's current `sampleIndex`. Only for readers
    // that run inside a sample whose index an earlier stage of the same sample
    // has set (the voice's oscillator node, the magnet engine's sample loop);
    // every other per-sample reader uses getSampleValueAt.
    float getSampleValue() noexcept;

    // Sets the router's `sampleIndex` to `index`, then reads per sample: the
    // one call for a consumer computing sample `index` of the block. Without
    // a router it is a plain getSampleValue.
    float getSampleValueAt(int index) noexcept
    {
        if (router != nullptr)
            router->sampleIndex = index;
        return getSampleValue();
    }

    // Per-block read at block position 0; refreshes the mapping cache first.
    float getBlockValue() noexcept;

    // True when a per-sample read would return `value` at once: clean,
    // unmodulated and its parameter unmoved.
    bool readsIdle() const noexcept
    {
        return !dirty.load(std::memory_order_relaxed) && mappingCount <= 0 && link == nullptr
               && (rawValue == nullptr || rawValue->load(std::memory_order_relaxed) == lastRaw);
    }
    // The bookkeeping of `count` such reads taken at once: they count towards
    // the periodic refresh of the mapping cache.
    void countIdleReads(int count) noexcept
    {
        int c = counter.load(std::memory_order_relaxed) + count;
        if (c >= idleRefreshPeriod)
        {
            refreshMappingCache();
            c = 0;
        }
        counter.store(c, std::memory_order_relaxed);
    }

    // The next per-sample read computes (after a knob write).
    void markDirty() noexcept
    {
        counter.store(0, std::memory_order_relaxed);
        dirty.store(true, std::memory_order_relaxed);
    }

    // Recounts the target's used slots into the cache.
    void refreshMappingCache() noexcept
    {
        // An unchanged table since the last count: nothing to recount.
        if (cacheCurrent && router != nullptr && targetIndex >= 0
            && router->revision.load(std::memory_order_acquire) == cachedRevision)
            return;
        recountMappings();
    }

    // True while the record's own target carries mappings (as of the cache) or a
    // magnet-macro link adds some: such a parameter is read per sample.
    bool isModulated() const noexcept { return mappingCount > 0 || link != nullptr; }

    //==========================================================================
    // Written by the audio thread's reads; the editor's displays show them.
    RelaxedAtomic<float> base = 0.0f;
    RelaxedAtomic<float> value = 0.0f;
    const ModulatedParam* link = nullptr;
    float linkScale = 1.0f;
    const std::atomic<float>* rawValue = nullptr;
    ModRouter* router = nullptr;
    int32_t targetIndex = -1;
    float lastRaw = 0.0f;
    std::atomic<int32_t> counter { 0 };
    int32_t holdSamples = 441000;
    std::atomic<bool> dirty { true };
    float span = 1.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    int32_t mappingCount = 0;
    int32_t firstSource = -1;
    float firstAmount = 0.0f;
    // Router revision the cache was counted at, while `cacheCurrent`: an
    // unchanged table is not walked again.
    uint32_t cachedRevision = 0;
    bool cacheCurrent = false;

private:
    void recountMappings() noexcept;
    float readRaw() const noexcept { return rawValue->load(std::memory_order_relaxed); }
    float ownSum(int position) const noexcept;
    float linkSum(int position) const noexcept;
};
