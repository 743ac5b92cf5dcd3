#include "editor/MagnetTables.h"

namespace magnets
{
const MagnetKnobRow magnetKnobRows[numMagnetKnobs] = {
    { "Force", "magForce", "magMacroForce" },
    { "Speed", "magSpeed", "magMacroSpeed" },
    { "Down/Up", "magUpDown", "magMacroUpDown" },
    { "Left/Right", "magLeftRight", "magMacroLeftRight" },
    { "Size", "magSize", "magMacroSize" },
    { "Polarity", "magPolarity", "magMacroPolarity" },
    { "Shape", "magShape", "magMacroShape" },
    { "Resolution", "magResolution", "magMacroResolution" },
    { "Phase", "magPhase", "magMacroPhase" },
    { "Unfold", "magUnfold", "magMacroUnfold" },
    { "Bend", "magBend", "magMacroBend" },
    { "Delay", "magDelay", "magMacroDelay" },
    { "Feedback", "magFeedback", "magMacroFeedback" },
    { "FX", "magFx", "magMacroFx" },
};

const char* const modulatableBases[numModulatableBases] = {
    "magForce", "magSize", "magPolarity", "magShape", "magResolution", "magUpDown",  "magLeftRight", "magPhase",
    "magSpeed", "magSpeedY", "magFx",   "magUnfold", "magBend",      "magDelay",   "magFeedback",
};

const char* const fxTypeNames[numFxTypes] = {
    "Clip", "Wavefold", "Bitcrush", "Random", "FM", "Ring Mod", "Sync", "FM/Size", "RingM/Size", "Vowel", "Harm Filter",
    "Odd/Even",
};

const char* fxTypeName(int distortType) noexcept
{
    return fxTypeNames[distortType < 0 ? 0 : (distortType >= numFxTypes ? numFxTypes - 1 : distortType)];
}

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
