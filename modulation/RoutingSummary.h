#pragma once

#include "modulation/ModRouter.h"

#include <cstdint>

// What the audio block needs to know about the routing table as a whole:
// which sources some slot reads, and which targets carry a macro slot. It is
// derived again only when the table's revision has moved, so an unchanged
// table costs one load per block instead of a walk over every slot.
class RoutingSummary
{
public:
    static constexpr int kTargetWords = (ModRouter::numTargets + 63) / 64;
    static_assert(ModRouter::numSources <= 64, "one bit per source");

    // Derives the summary again when the table changed since the last call
    // (or on the first call); true when it did.
    bool refresh(const ModRouter& router) noexcept;
    // Forgets what was derived: the next refresh walks the table.
    void invalidate() noexcept { valid = false; }

    bool readsSource(int source) const noexcept
    {
        return static_cast<unsigned>(source) < static_cast<unsigned>(ModRouter::numSources)
               && ((sources >> source) & 1u) != 0;
    }
    bool hasMacroSlot(int target) const noexcept
    {
        return static_cast<unsigned>(target) < static_cast<unsigned>(ModRouter::numTargets)
               && ((macroTargets[target / 64] >> (target % 64)) & 1u) != 0;
    }

    // Bit s: a used slot reads source s.
    uint64_t sources = 0;
    // Bit t % 64 of word t / 64: target t has a used slot of the macro knob.
    uint64_t macroTargets[kTargetWords] {};

private:
    bool valid = false;
    uint32_t seen = 0;
};
