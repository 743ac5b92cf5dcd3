/*
 * Maps target numbers and parameter names to the registry's ModulatedParam records. The
 * constructor builds both lookups once; prepare then binds each record whose parameter exists to
 * its raw value, range and router. After that, bindMagnetMacros links magnet parameters to macro
 * records that carry mappings, and must be called again for a changed router table or invert array
 * to take effect. It remembers its last inputs, so repeated calls with the same state return
 * early.
 */
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <type_traits>

using namespace vesk::modtargets;

namespace
{
// Compares an array's length with the count in the target table, so a mismatch stops the build
// instead of letting the constructor point past the array's end.
template <size_t N>
constexpr bool sized(FamilyRow row) { return families[row].count == static_cast<int>(N); }
} // namespace

ParamRegistry::ParamRegistry() noexcept
{
#define VESK_MAP_FIXED_RECORD(id, number, flags) byTarget[number] = &id;
    // Together with the family loop below, this must fill every target: prepare and
    // resetRefreshCounters dereference byTarget without a null test.
    VESK_FIXED_MOD_TARGETS(VESK_MAP_FIXED_RECORD)
#undef VESK_MAP_FIXED_RECORD

    // The family arrays, one to one with the family rows of the target table.
    ModulatedParam* const familyArrays[numFamilyRows] = {
        lfoSpeed, lfoDepth, lfoPhase, lfoExp,
        extraOscBlend, extraOscDetune, extraOscPan, extraOscMainVoice, extraOscMainVol,
        attackN, decayN, sustainN, releaseN, envDepthN, attackCurveN, decayCurveN, releaseCurveN,
        stepSeqSpeed, stepSeqDepth, stepSeqSwing, stepSeqSmooth,
        wfDepth, wfSmooth,
        magForce, magSize, magPolarity, magShape, magResolution, magUpDown, magLeftRight, magPhase,
        magSpeed, magSpeedY, magFx, magUnfold, magBend, magDelay, magFeedback,
    };
    // One array per group is checked, standing for its neighbours. The order of familyArrays isn't
    // checked: two swapped entries would still compile and give targets the wrong records.
    static_assert(sized<std::extent_v<decltype(lfoSpeed)>>(lfoExpRow));
    static_assert(sized<std::extent_v<decltype(extraOscBlend)>>(extraOscMainVolRow));
    static_assert(sized<std::extent_v<decltype(attackN)>>(envReleaseCurveRow));
    static_assert(sized<std::extent_v<decltype(stepSeqSpeed)>>(stepSeqSmoothRow));
    static_assert(sized<std::extent_v<decltype(wfDepth)>>(wfSmoothRow));
    static_assert(sized<std::extent_v<decltype(magForce)>>(FamilyRow(firstMagnetRow + magnetFeedback)));

    // Entry i of a family is the record i places into its array, at whatever target number
    // familyTarget gives.
    for (int r = 0; r < numFamilyRows; ++r)
        for (int i = 0; i < families[r].count; ++i)
            byTarget[familyTarget(FamilyRow(r), i)] = familyArrays[r] + i;

    const TargetInfo* rows = table();
    for (int t = 0; t < numTargets; ++t)
        if ((rows[t].flags & findable) != 0)
            byName[numNames++] = { rows[t].id, byTarget[t] };
    // findByName does a binary search, so this order and its comparison must both stay strcmp.
    std::sort(byName, byName + numNames,
              [](const NameEntry& a, const NameEntry& b) { return std::strcmp(a.id, b.id) < 0; });
}

void ParamRegistry::prepare(juce::AudioProcessorValueTreeState& parameters, double sampleRate, ModRouter* router)
{
    // Forgets the last macro binding, so the next bindMagnetMacros does a full pass; records bound
    // below may only now have a valid targetIndex.
    macroBinding = MacroBinding {};
    const TargetInfo* rows = table();
    for (int t = 0; t < numTargets; ++t)
    {
        const juce::String id(rows[t].id);
        const std::atomic<float>* raw = parameters.getRawParameterValue(id);
        if (raw == nullptr)
            continue; // not in this layout: leave the record unbound
        const auto range = parameters.getParameterRange(id);
        // The table row doubles as the router's target number, so the two numberings must stay the
        // same.
        byTarget[t]->bind(raw, sampleRate, t, router, range.start, range.end);
    }
}

void ParamRegistry::resetRefreshCounters() noexcept
{
    const TargetInfo* rows = table();
    for (int t = 0; t < numTargets; ++t)
    {
        if ((rows[t].flags & resetOnRestore) == 0)
            continue;
        ModulatedParam& p = *byTarget[t];
        p.dirty.store(false, std::memory_order_relaxed);
        // Puts the counter past the idle refresh period: with holdSamples at 88200, the next
        // per-sample read counts 88201, exceeds 4410, and refreshes the mapping cache at once.
        p.counter.store(p.holdSamples, std::memory_order_relaxed);
    }
}

const ModulatedParam* ParamRegistry::findByName(const char* parameterId) const noexcept
{
    if (parameterId == nullptr)
        return nullptr;
    const NameEntry* end = byName + numNames;
    const NameEntry* it = std::lower_bound(byName, end, parameterId, [](const NameEntry& e, const char* id) {
        return std::strcmp(e.id, id) < 0;
    });
    // lower_bound yields the first name not less than the one sought, which may be a different
    // name or the end, hence both tests.
    return (it != end && std::strcmp(it->id, parameterId) == 0) ? it->record : nullptr;
}

ModulatedParam* ParamRegistry::findByName(const char* parameterId) noexcept
{
    // Casting const away is valid because this overload runs only on a non-const registry.
    return const_cast<ModulatedParam*>(static_cast<const ParamRegistry*>(this)->findByName(parameterId));
}

ModulatedParam* ParamRegistry::forTarget(int target) noexcept
{
    // The unsigned cast covers both bounds in one comparison: -1 becomes 4294967295 and yields
    // null.
    return static_cast<unsigned>(target) < static_cast<unsigned>(numTargets) ? byTarget[target] : nullptr;
}

const ModulatedParam* ParamRegistry::forTarget(int target) const noexcept
{
    return static_cast<unsigned>(target) < static_cast<unsigned>(numTargets) ? byTarget[target] : nullptr;
}

void ParamRegistry::bindMagnetMacros(ModRouter* router, const uint8_t* invert) noexcept
{
    // Taken before the walk, so a change published during it is seen next time.
    const uint32_t revision = router != nullptr ? router->revision.load(std::memory_order_acquire) : 0;
    MacroBinding& b = macroBinding;
    // Compares the invert contents against a stored copy, not the pointer, so flags edited in
    // place by the caller are still noticed.
    if (b.valid && b.router == router && b.revision == revision && b.inverted == (invert != nullptr)
        && (invert == nullptr || std::equal(invert, invert + numMagnets, b.invert)))
        return;
    b.valid = true;
    b.router = router;
    b.revision = revision;
    b.inverted = invert != nullptr;
    if (invert != nullptr)
        std::copy(invert, invert + numMagnets, b.invert);

    for (const MagnetMacro& macro : magnetMacros)
    {
        const ModulatedParam* macroRecord = byTarget[macro.macroTarget];
        // Asks the router directly instead of using the macro record's mappingCount, which may lag
        // until its next refresh.
        const bool active = router != nullptr && macroRecord->targetIndex >= 0
                            && router->getNumMappings(macroRecord->targetIndex) >= 1;
        for (int m = 0; m < numMagnets; ++m)
        {
            // Each magnet owns 15 consecutive targets: magnet 2 with param 3 gives
            // firstMagnetTarget + 33.
            ModulatedParam& p = *byTarget[firstMagnetTarget + 15 * m + macro.param];
            if (active)
            {
                p.link = macroRecord;
                // An inverted magnet follows the macro in the opposite direction. A null invert
                // array means no magnet is inverted.
                p.linkScale = (invert != nullptr && invert[m] != 0) ? -1.0f : 1.0f;
            }
            else
            {
                // linkScale can keep its old value, since reads use it only while link is set.
                p.link = nullptr;
            }
        }
    }
}
