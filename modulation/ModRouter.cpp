/*
 * Keeps the routing table that ties modulation sources to targets, along with each source's
 * current value and colour. The editing methods search a target's eight slots, change one through
 * atomics and then bump the revision, so a reader on another thread can walk the table without a
 * lock and tell when data derived from it is stale. Removals all go through freeSlot, which fixes
 * the order of withdrawal. Separately, flushEnvRows settles the envelope rows that voices left
 * pending.
 */
#include "modulation/ModRouter.h"

#include "modulation/DebugLog.h"

#include <algorithm>
#include <iterator>

namespace
{
// A negative value wraps to a huge unsigned one (-1 becomes 4294967295), so a single comparison
// rejects both ends.
bool inRange(int value, int count) noexcept { return static_cast<unsigned>(value) < static_cast<unsigned>(count); }
} // namespace

ModRouter::ModRouter() noexcept
{
    for (auto& row : sourceBuffers)
        std::fill(std::begin(row), std::end(row), 0.0f);
    for (auto& v : sourceValues)
        v.store(0.0f);
    std::fill(std::begin(sourceColours), std::end(sourceColours), defaultColour);
}

void ModRouter::flushEnvRows() noexcept
{
    DeferredEnvRows& d = deferredEnvRows;
    // Entry k must name the source that envBufferIndex maps to k (14 gives 2, 19 gives 7), because
    // d.rows uses the same order.
    constexpr int sources[numEnvBuffers] = { env1, env2, 14, 15, 16, 17, 18, 19 };
    // Clearing comes before copying: with cleared set and from = 512, samples 0..511 end as 0 and
    // 512..2047 hold the writer's values. The other order would wipe the copy.
    if (d.cleared)
        for (int s : sources)
            std::fill(sourceBuffers[s], sourceBuffers[s] + bufferSize, 0.0f);
    // Whoever sets writer must also set all eight row pointers, and they must still be valid here,
    // since they are read without a null test.
    if (d.writer != nullptr && d.from >= 0 && d.from < bufferSize)
        for (int k = 0; k < numEnvBuffers; ++k)
            std::copy(d.rows[k] + d.from, d.rows[k] + bufferSize, sourceBuffers[sources[k]] + d.from);
    // Back to the defaults, so deferring is off and a second flush changes nothing.
    d = DeferredEnvRows {};
}

void ModRouter::freeSlot(ModMapping& slot) noexcept
{
    // Withdraw the slot first, so a reader that still sees it used reads
    // the old, valid fields; the stale -1 source is caught by the readers.
    slot.used.store(false, std::memory_order_release);
    slot.source.store(-1, std::memory_order_relaxed);
    slot.target.store(-1, std::memory_order_relaxed);
    slot.amount.store(0.0f, std::memory_order_relaxed);
    revision.fetch_add(1, std::memory_order_release);
}

// Takes the lowest free slot and returns false when all eight are used. An existing pair is not
// looked for, so adding the same source twice takes two slots and both count.
bool ModRouter::addMapping(int source, int target, float amount) noexcept
{
    if (!inRange(source, numSources) || !inRange(target, numTargets))
        return false;

    for (int i = 0; i < slotsPerTarget; ++i)
    {
        auto& slot = mappings[target][i];
        // Testing a slot and claiming it are separate steps, so this relies on one thread editing
        // the table at a time.
        if (slot.used.load(std::memory_order_acquire))
            continue;
        slot.source.store(source, std::memory_order_relaxed);
        slot.target.store(target, std::memory_order_relaxed);
        slot.amount.store(amount, std::memory_order_relaxed);
        slot.used.store(true, std::memory_order_release);
        revision.fetch_add(1, std::memory_order_release);
        if (DebugLog::wants("macrodbg"))
            DebugLog::getInstance().log("macrodbg", ("addMapping src=" + juce::String(source) + " tgt=" + juce::String(target)
                                                     + " amt=" + juce::String(amount) + " slot=" + juce::String(i))
                                                        .toRawUTF8());
        return true;
    }
    return false;
}

// Frees only the first match; a pair that was added twice needs a second call. Later slots do not
// move up, so readers must test all eight rather than stop at the first free one.
bool ModRouter::removeMapping(int source, int target) noexcept
{
    if (!inRange(target, numTargets))
        return false;

    for (int i = 0; i < slotsPerTarget; ++i)
    {
        auto& slot = mappings[target][i];
        if (slot.used.load(std::memory_order_acquire) && slot.source.load(std::memory_order_relaxed) == source)
        {
            freeSlot(slot);
            if (DebugLog::wants("macrodbg"))
                DebugLog::getInstance().log("macrodbg", ("removeMapping src=" + juce::String(source) + " tgt="
                                                         + juce::String(target) + " slot=" + juce::String(i))
                                                            .toRawUTF8());
            return true;
        }
    }
    return false;
}

void ModRouter::clearTarget(int target) noexcept
{
    if (!inRange(target, numTargets))
        return;
    // Free slots go through freeSlot too, so the revision moves by eight even for an empty target.
    // Compare it for change, not as a count of edits.
    for (auto& slot : mappings[target])
        freeSlot(slot);
}

bool ModRouter::setMappingAmount(int target, int slot, float amount) noexcept
{
    if (!inRange(target, numTargets) || !inRange(slot, slotsPerTarget))
        return false;
    auto& s = mappings[target][slot];
    if (!s.used.load(std::memory_order_acquire))
        return false;
    s.amount.store(amount, std::memory_order_relaxed);
    revision.fetch_add(1, std::memory_order_release);
    return true;
}

// The source may sit under any target, so this scans all 400 x 8 slots and, unlike removeMapping,
// frees every match.
void ModRouter::removeSource(int source) noexcept
{
    for (auto& target : mappings)
        for (auto& slot : target)
            if (slot.used.load(std::memory_order_acquire) && slot.source.load(std::memory_order_relaxed) == source)
                freeSlot(slot);
}

void ModRouter::clearAll() noexcept
{
    for (auto& target : mappings)
        for (auto& slot : target)
            freeSlot(slot);
}

int ModRouter::getNumMappings(int target) const noexcept
{
    if (!inRange(target, numTargets))
        return 0;
    int n = 0;
    // Slots are read one by one, so the count may mix old and new states while another thread
    // edits.
    for (const auto& slot : mappings[target])
        n += slot.used.load(std::memory_order_acquire) ? 1 : 0;
    return n;
}

void ModRouter::setSourceValue(int source, float value) noexcept
{
    if (inRange(source, numSources))
        sourceValues[source].store(value, std::memory_order_relaxed);
}

float ModRouter::getSourceValue(int source) const noexcept
{
    return inRange(source, numSources) ? sourceValues[source].load(std::memory_order_relaxed) : 0.0f;
}

void ModRouter::enterAssignMode(int source) noexcept
{
    assignSource.store(source, std::memory_order_relaxed);
    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", ("enterAssignMode src=" + juce::String(source)).toRawUTF8());
}

void ModRouter::exitAssignMode() noexcept
{
    // Reading and resetting in one exchange means a source set by another thread in between cannot
    // be lost unseen. A repeated call gets -1 and logs nothing.
    const int previous = assignSource.exchange(-1, std::memory_order_relaxed);
    if (previous >= 0 && DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", ("exitAssignMode src=" + juce::String(previous)).toRawUTF8());
}

juce::String ModRouter::getSourceName(int source)
{
    if (source == 0 || source == 1)
        return "ENV" + juce::String(source + 1);
    if (source == lfo1)
        return "LFO1";
    // Each offset turns a source number into a 1-based label: 5 - 3 gives LFO2, 14 - 11 gives
    // ENV3, 40 - 38 gives Source2. Numbers in no group, such as 3 or -1, fall through to "Src".
    if (source >= 5 && source <= 11)
        return "LFO" + juce::String(source - 3);
    if (source == macro)
        return "Macro";
    if (source == source1)
        return "Source1";
    if (source >= 14 && source <= 19)
        return "ENV" + juce::String(source - 11);
    if (source >= 20 && source <= 27)
        return "StepSeq" + juce::String(source - 19);
    if (source >= 28 && source <= 31)
        return "WF" + juce::String(source - 27);
    if (source >= 32 && source <= 39)
        return "Action" + juce::String(source - 31);
    if (source >= 40 && source <= 42)
        return "Source" + juce::String(source - 38);
    return "Src" + juce::String(source);
}

void ModRouter::setSourceColour(int source, uint32_t argb) noexcept
{
    if (inRange(source, numSources))
        sourceColours[source] = argb;
}

uint32_t ModRouter::getSourceColour(int source) const noexcept
{
    return inRange(source, numSources) ? sourceColours[source] : defaultColour;
}
