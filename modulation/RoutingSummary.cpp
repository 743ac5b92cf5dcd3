#include "modulation/RoutingSummary.h"

bool RoutingSummary::refresh(const ModRouter& router) noexcept
{
    // Taken before the walk: a change published during the walk moves the
    // number past this one, and the next block walks again.
    const uint32_t revision = router.revision.load(std::memory_order_acquire);
    if (valid && revision == seen)
        return false;

    uint64_t readers = 0;
    uint64_t macros[kTargetWords] {};
    for (int t = 0; t < ModRouter::numTargets; ++t)
    {
        const ModMapping* slots = router.getMappings(t);
        for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
        {
            if (!slots[s].isUsed())
                continue;
            // A slot being freed may show -1: it reads nothing.
            const int source = slots[s].getSource();
            if (static_cast<unsigned>(source) >= static_cast<unsigned>(ModRouter::numSources))
                continue;
            readers |= uint64_t { 1 } << source;
            if (source == ModRouter::macro)
                macros[t / 64] |= uint64_t { 1 } << (t % 64);
        }
    }
    sources = readers;
    for (int w = 0; w < kTargetWords; ++w)
        macroTargets[w] = macros[w];
    seen = revision;
    valid = true;
    return true;
}
