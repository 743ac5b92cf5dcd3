/*
 * Builds the table of modulatable parameters once and answers lookups in both directions. The
 * constructor fills rows by target number from the single-ID list and the families, then sorts row
 * indexes by ID so that targetForId can search by halves.
 */
#include "modulation/ModTargets.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

namespace vesk::modtargets
{
namespace
{
struct Table
{
    // Family rows point into familyIds of this same object, so a copied Table would still refer to
    // the original's strings.
    TargetInfo rows[numTargets] {};
    char familyIds[numTargets][32] {};
    // Row indexes sorted by ID, for targetForId.
    int sorted[numTargets] {};

    Table() noexcept
    {
#define VESK_FILL_FIXED_ROW(name, number, flagBits) rows[number] = { #name, number, flagBits, -1, 0 };
        VESK_FIXED_MOD_TARGETS(VESK_FILL_FIXED_ROW)
#undef VESK_FILL_FIXED_ROW

        for (int r = 0; r < numFamilyRows; ++r)
        {
            const Family& f = families[r];
            for (int i = 0; i < f.count; ++i)
            {
                // For "lfo3Speed", i = 2 gives 27 + 2 * 4 = target 35.
                const int t = f.firstTarget + i * f.stride;
                formatFamilyId(f, i, familyIds[t], static_cast<int>(sizeof(familyIds[t])));
                rows[t] = { familyIds[t], t, f.flags, r, i };
            }
        }

        // The two lists must together fill all 376 rows, because targetForId passes each ID to
        // strcmp without a null test.
        for (int t = 0; t < numTargets; ++t)
            sorted[t] = t;
        std::sort(std::begin(sorted), std::end(sorted), [this](int a, int b) {
            return std::strcmp(rows[a].id != nullptr ? rows[a].id : "", rows[b].id != nullptr ? rows[b].id : "") < 0;
        });
    }
};

const Table& theTable() noexcept
{
    // The first caller pays for the build and the sort; later calls only return the reference.
    static const Table t;
    return t;
}
} // namespace

void formatFamilyId(const Family& f, int index, char* out, int outSize) noexcept
{
    if (out == nullptr || outSize <= 0)
        return;
    // snprintf cuts an ID that does not fit and still terminates it.
    if (f.firstUnnumbered && index == 0)
        std::snprintf(out, static_cast<size_t>(outSize), "%s%s", f.prefix, f.suffix);
    else
        std::snprintf(out, static_cast<size_t>(outSize), "%s%d%s", f.prefix, f.firstNumber + index, f.suffix);
}

const TargetInfo* table() noexcept { return theTable().rows; }

const TargetInfo* info(int target) noexcept
{
    return static_cast<unsigned>(target) < static_cast<unsigned>(numTargets) ? &theTable().rows[target] : nullptr;
}

const char* idForTarget(int target) noexcept
{
    const TargetInfo* row = info(target);
    return row != nullptr ? row->id : nullptr;
}

int targetForId(const char* parameterId) noexcept
{
    if (parameterId == nullptr)
        return -1;
    const Table& t = theTable();
    const int* end = std::end(t.sorted);
    const int* it = std::lower_bound(std::begin(t.sorted), end, parameterId,
                                     [&t](int row, const char* id) { return std::strcmp(t.rows[row].id, id) < 0; });
    // For an unknown ID, lower_bound stops at the next larger one or at the end, so equality has
    // to be checked.
    return (it != end && std::strcmp(t.rows[*it].id, parameterId) == 0) ? *it : -1;
}
} // namespace vesk::modtargets
