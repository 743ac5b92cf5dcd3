/*
 * Holds the magnet section's lists as constant data, so handlers can loop over rows instead of
 * naming knobs and parameters one at a time. The edit knob rows take their IDs from the modulation
 * target table; the other lists are written out here. Position carries meaning: index constants in
 * the header and stored FX types select entries by number, so reordering a list changes what they
 * select.
 */
#include "editor/MagnetTables.h"

#include "modulation/ModTargets.h"

namespace magnets
{
namespace
{
using vesk::modtargets::magnetBase;
using vesk::modtargets::magnetMacros;

// Edit knob k shows what magnet macro k moves.
constexpr MagnetKnobRow knobRow(int k, const char* caption) noexcept
{
    // Base and macro ID come from the same entry k, so an edit knob and its macro cannot name
    // different parameters.
    return { caption, magnetBase(magnetMacros[k].param), magnetMacros[k].macroId };
}
} // namespace

// Checks the count only; the captions below are paired with the macros by position.
static_assert(numMagnetKnobs == vesk::modtargets::numMagnetMacros, "one edit knob per magnet macro");

const MagnetKnobRow magnetKnobRows[numMagnetKnobs] = {
    knobRow(0, "Force"),  knobRow(1, "Speed"),      knobRow(2, "Down/Up"), knobRow(3, "Left/Right"),
    knobRow(4, "Size"),   knobRow(5, "Polarity"),   knobRow(6, "Shape"),   knobRow(7, "Resolution"),
    knobRow(8, "Phase"),  knobRow(9, "Unfold"),     knobRow(10, "Bend"),   knobRow(11, "Delay"),
    knobRow(12, "Feedback"), knobRow(13, "FX"),
};

const char* const modulatableBases[numModulatableBases] = {
    "magForce", "magSize", "magPolarity", "magShape", "magResolution", "magUpDown",  "magLeftRight", "magPhase",
    "magSpeed", "magSpeedY", "magFx",   "magUnfold", "magBend",      "magDelay",   "magFeedback",
};

const char* const fxTypeNames[numFxTypes] = {
    "Clip", "Wavefold", "Bitcrush", "Random", "FM", "Ring Mod", "Sync", "FM/Size", "RingM/Size", "Vowel", "Harm Filter",
    "Odd/Even",
};

// Clamps to 0..11: a stored -3 yields "Clip" and 12 yields "Odd/Even".
const char* fxTypeName(int distortType) noexcept
{
    return fxTypeNames[distortType < 0 ? 0 : (distortType >= numFxTypes ? numFxTypes - 1 : distortType)];
}

// Indexed by speedLRToggle (0) to openDUToggle (3).
const TravelRow travelRows[numTravelToggles] = {
    { "speedLR", "Speed L/R" },
    { "speedDU", "Speed D/U" },
    { "openLR", "Open L/R" },
    { "openDU", "Open D/U" },
};

const StateRow duplicatedStates[numDuplicatedStates] = {
    { StateField::speedLR, "speedLR" },   { StateField::speedDU, "speedDU" },   { StateField::openLR, "openLR" },
    { StateField::openDU, "openDU" },     { StateField::distortType, "distortType" },
    { StateField::anchored, "anchored" }, { StateField::reversed, "reversed" }, { StateField::muted, "muted" },
    { StateField::parked, "parked" },     { StateField::cluster, "cluster" },
};
} // namespace magnets
