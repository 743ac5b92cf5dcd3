/*
 * Computes a parameter's modulated value, raw value plus range span times summed modulation, and
 * decides when that work can be skipped. Binding puts a record in the idle state; a per-sample
 * read leaves it when the raw value has moved or a mapping or link is present, and returns to it
 * after a quiet hold period. A target's own mappings come from a small cache that is recounted
 * once stale, while a linked target's slots are walked live.
 */
#include "modulation/ModulatedParam.h"

#include <algorithm>
#include <cmath>

void ModulatedParam::bind(const std::atomic<float>* raw, double sampleRate, int target, ModRouter* newRouter,
                          float newMin, float newMax) noexcept
{
    router = newRouter;
    // Forces the next refresh to walk the slots: a revision remembered from an earlier router or
    // target proves nothing about this one.
    cacheCurrent = false;
    maxValue = newMax;
    minValue = newMin;
    rawValue = raw;
    targetIndex = target;
    span = maxValue - minValue;
    // A host's sample rate is outside input: a NaN or absurd rate must not
    // turn into an undefined conversion.
    const double hold = 2.0 * sampleRate;
    // Two seconds of samples, so 88200 at 44100 Hz. The cap of 1e9 keeps the cast within int32_t.
    holdSamples = hold >= 1.0 ? static_cast<int32_t>(std::min(hold, 1.0e9)) : 1;
    // Without a raw value the present base becomes the constant that later reads return.
    const float b = rawValue != nullptr ? readRaw() : base.get();
    base = b;
    value = b;
    lastRaw = b;
    counter.store(0, std::memory_order_relaxed);
    dirty.store(false, std::memory_order_relaxed);
}

void ModulatedParam::recountMappings() noexcept
{
    if (router == nullptr || targetIndex < 0)
    {
        mappingCount = 0;
        cacheCurrent = false;
        return;
    }
    // Taken before the walk, so a change published during it is seen next time.
    const uint32_t revision = router->revision.load(std::memory_order_acquire);
    const ModMapping* slots = router->getMappings(targetIndex);
    mappingCount = 0;
    // Stays false when the router has no slots to give, so the next refresh tries again instead of
    // relying on the revision.
    cacheCurrent = false;
    if (slots == nullptr)
        return;
    cachedRevision = revision;
    cacheCurrent = true;

    firstSource = -1;
    firstAmount = 0.0f;
    int count = 0;
    for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
    {
        const ModMapping& slot = slots[i];
        if (!slot.used.load(std::memory_order_acquire))
            continue;
        // Only the first used slot is cached, because ownSum reads these two fields just when it
        // is the sole one.
        if (count == 0)
        {
            firstSource = slot.source.load(std::memory_order_relaxed);
            firstAmount = slot.amount.load(std::memory_order_relaxed);
        }
        ++count;
    }
    mappingCount = count;
}

namespace
{
// Sum of amount x source sample over a target's used slots, in slot order.
float liveSum(const ModRouter& router, int target, int position) noexcept
{
    const ModMapping* slots = router.getMappings(target);
    if (slots == nullptr)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
    {
        const ModMapping& slot = slots[i];
        if (!slot.used.load(std::memory_order_acquire))
            continue;
        // getSourceSample gives 0 for a source outside 0..42, which a slot
        // being freed may show.
        sum += router.getSourceSample(slot.source.load(std::memory_order_relaxed), position)
               * slot.amount.load(std::memory_order_relaxed);
    }
    return sum;
}
} // namespace

// A single mapping uses the source and amount from the last recount; with two or more, the slots
// are read live.
float ModulatedParam::ownSum(int position) const noexcept
{
    if (mappingCount <= 0 || router == nullptr)
        return 0.0f;
    if (mappingCount == 1)
        return router->getSourceSample(firstSource, position) * firstAmount;
    return liveSum(*router, targetIndex, position);
}

// Dereferences link and router unchecked, so the caller must have tested both. A negative index
// marks a linked record that was never bound.
float ModulatedParam::linkSum(int position) const noexcept
{
    if (link->targetIndex < 0)
        return 0.0f;
    return liveSum(*router, link->targetIndex, position);
}

float ModulatedParam::getSampleValue() noexcept
{
    if (!dirty.load(std::memory_order_relaxed))
    {
        int c = counter.load(std::memory_order_relaxed) + 1;
        if (c >= idleRefreshPeriod)
        {
            refreshMappingCache();
            c = 0;
        }
        counter.store(c, std::memory_order_relaxed);

        // The link and raw value are tested on each idle read, so either takes effect at once; a
        // new mapping may wait for the periodic refresh above.
        if (mappingCount <= 0 && link == nullptr && (rawValue == nullptr || readRaw() == lastRaw))
            return value;

        counter.store(0, std::memory_order_relaxed);
        dirty.store(true, std::memory_order_relaxed);
    }

    if (rawValue == nullptr)
        return value;

    const int position = router != nullptr ? router->sampleIndex : 0;
    const float b = readRaw();
    base = b;
    float sum = ownSum(position);

    if (link != nullptr && router != nullptr)
    {
        const float d = linkSum(position) * linkScale;
        const float headroom = d >= 0.0f ? maxValue - b : b - minValue;
        // Scales the link's push by the room left, then the smaller of the two is used. With range
        // 0..1, b = 0.9 and d = 0.5, headroom is 0.1 and e is 0.1, so the link alone reaches 1.0
        // and not 1.4. The floor on span avoids a division by zero.
        const float e = 2.0f * d * headroom / std::max(span, 0.001f);
        sum += std::abs(d) > std::abs(e) ? e : d;
    }

    const int c = counter.load(std::memory_order_relaxed) + 1;
    const float v = sum * span + b;
    value = v;

    if (c % dirtyRefreshPeriod == 0)
        refreshMappingCache();

    // A moved value is first accepted into lastRaw and held for another period; idling resumes
    // only after a period that ends with the raw value unchanged and no mapping or link.
    if (c >= holdSamples)
    {
        const bool changed = b != lastRaw;
        if (changed)
            lastRaw = b;
        if (mappingCount <= 0 && link == nullptr && !changed)
            dirty.store(false, std::memory_order_relaxed);
        counter.store(0, std::memory_order_relaxed);
    }
    else
    {
        counter.store(c, std::memory_order_relaxed);
    }
    return v;
}

float ModulatedParam::getBlockValue() noexcept
{
    if (rawValue == nullptr)
        return value;

    refreshMappingCache();
    const float b = readRaw();
    base = b;
    // Without mappings the sum is zero: the common, unmodulated record skips it.
    const float v = (mappingCount > 0 ? ownSum(0) : 0.0f) * span + b;
    value = v;

    // Makes following per-sample reads compute at once. The link itself adds nothing to the block
    // value.
    if (mappingCount > 0 || link != nullptr)
    {
        counter.store(0, std::memory_order_relaxed);
        dirty.store(true, std::memory_order_relaxed);
    }
    lastRaw = b;
    return v;
}
