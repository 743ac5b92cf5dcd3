#pragma once

#include <cstdint>

// The one table of modulatable parameters: every parameter that can carry a
// router mapping has a fixed target number here, and the registry, its
// name lookup, the magnet-macro bindings and the editor's knob binding all
// derive from this file. The numbers are stored in saved states, so they
// never change.
namespace vesk::modtargets
{
// Router targets: 0..375 belong to parameters, 376..399 to none.
constexpr int numRouterTargets = 400;
constexpr int numTargets = 376;

enum Flags : uint8_t
{
    none = 0,
    resetOnRestore = 1, // the registry's refresh counters are reset after a state restore
    findable = 2,       // ParamRegistry::findByName answers for this ID
    resetAndFind = resetOnRestore | findable
};

// Parameters that are single IDs (not members of a numbered family), in
// target-number order: X(identifier = parameter ID, target number, flags).
// Every such ID is a valid C++ identifier, so the registry names its records
// after them.
#define VESK_FIXED_MOD_TARGETS(X)           \
    X(pitch, 0, resetAndFind)               \
    X(gain, 1, resetAndFind)                \
    X(attack, 2, resetAndFind)              \
    X(decay, 3, resetAndFind)               \
    X(sustain, 4, resetAndFind)             \
    X(release, 5, resetAndFind)             \
    X(envDepth, 6, resetAndFind)            \
    X(filterCutoff, 7, resetAndFind)        \
    X(filterReso, 8, resetAndFind)          \
    X(filterDrive, 9, resetAndFind)         \
    X(filterMorph, 10, resetAndFind)        \
    X(filterSlope, 11, resetAndFind)        \
    X(filterDryWet, 12, resetAndFind)       \
    X(chorusAmt, 13, resetAndFind)          \
    X(chorusDetune, 14, resetAndFind)       \
    X(chorusRate, 15, resetAndFind)         \
    X(chorusFilter, 16, resetAndFind)       \
    X(pfCycleSkip, 17, resetAndFind)        \
    X(pfCurvature, 18, resetAndFind)        \
    X(pfCutoff, 19, resetAndFind)           \
    X(pfReso, 20, resetAndFind)             \
    X(pfDryWet, 21, resetAndFind)           \
    X(attack2, 22, resetAndFind)            \
    X(decay2, 23, resetAndFind)             \
    X(sustain2, 24, resetAndFind)           \
    X(release2, 25, resetAndFind)           \
    X(envDepth2, 26, resetAndFind)          \
    X(macro1, 59, resetAndFind)             \
    X(delayTime, 60, resetAndFind)          \
    X(delayFeedback, 61, resetAndFind)      \
    X(delayMix, 62, resetAndFind)           \
    X(delayMs, 63, resetAndFind)            \
    X(delayPingPong, 64, resetAndFind)      \
    X(delayWidth, 65, resetAndFind)         \
    X(delayFilter, 66, resetAndFind)        \
    X(reverbSize, 67, resetAndFind)         \
    X(reverbDamping, 68, resetAndFind)      \
    X(reverbMix, 69, resetAndFind)          \
    X(reverbPreDelay, 70, resetAndFind)     \
    X(octaveShift, 71, findable)            \
    X(lfoSpeedScale, 72, resetAndFind)      \
    X(lfoDepthScale, 73, resetAndFind)      \
    X(envSpeedScale, 74, resetAndFind)      \
    X(envDepthScale, 75, resetAndFind)      \
    X(allSpeed, 76, resetAndFind)           \
    X(allDepth, 77, resetAndFind)           \
    X(glideTime, 78, resetAndFind)          \
    X(attackCurve, 79, resetOnRestore)      \
    X(decayCurve, 80, resetOnRestore)       \
    X(releaseCurve, 81, resetOnRestore)     \
    X(attackCurve2, 82, resetOnRestore)     \
    X(decayCurve2, 83, resetOnRestore)      \
    X(releaseCurve2, 84, resetOnRestore)    \
    X(efCutoff, 110, resetAndFind)          \
    X(efReso, 111, resetAndFind)            \
    X(efDrive, 112, resetAndFind)           \
    X(efMorph, 113, resetAndFind)           \
    X(efSlope, 114, resetAndFind)           \
    X(efDryWet, 115, resetAndFind)          \
    X(magSp, 196, resetAndFind)             \
    X(wfEnd, 197, findable)                 \
    X(zoomX, 198, resetAndFind)             \
    X(zoomY, 199, resetAndFind)             \
    X(centerX, 200, resetAndFind)           \
    X(centerY, 201, resetAndFind)           \
    X(straighten, 202, resetAndFind)        \
    X(phaseGlobal, 203, resetAndFind)       \
    X(noiseLayer, 204, resetAndFind)        \
    X(filterVowel, 205, resetAndFind)       \
    X(filterFormantShift, 206, resetAndFind) \
    X(warpX, 207, resetAndFind)             \
    X(magMacroForce, 208, resetAndFind)     \
    X(magMacroSpeed, 209, resetAndFind)     \
    X(magMacroUpDown, 210, resetAndFind)    \
    X(magMacroLeftRight, 211, resetAndFind) \
    X(magMacroSize, 212, resetAndFind)      \
    X(magMacroPolarity, 213, resetAndFind)  \
    X(magMacroShape, 214, resetAndFind)     \
    X(magMacroResolution, 215, resetAndFind) \
    X(magMacroPhase, 216, resetAndFind)     \
    X(magMacroUnfold, 217, resetAndFind)    \
    X(magMacroBend, 218, resetAndFind)      \
    X(magMacroDelay, 219, resetAndFind)     \
    X(magMacroFeedback, 220, resetAndFind)  \
    X(magMacroFx, 221, resetAndFind)        \
    X(magAbsolute, 222, resetAndFind)       \
    X(macroMacro, 223, resetAndFind)        \
    X(magZoom, 224, resetAndFind)           \
    X(magCenter, 225, resetAndFind)         \
    X(looperScrub, 226, resetAndFind)       \
    X(pan12, 227, resetAndFind)             \
    X(pan12Detune, 228, resetAndFind)       \
    X(panSplit, 229, resetAndFind)          \
    X(splitDetune, 230, resetAndFind)       \
    X(oct2Up, 231, resetAndFind)            \
    X(oct2Detune, 232, resetAndFind)        \
    X(subMix, 233, resetAndFind)            \
    X(sub2Mix, 234, resetAndFind)           \
    X(subSource, 235, resetAndFind)         \
    X(allSpeedDepth, 236, resetAndFind)     \
    X(tanhDrive, 245, resetAndFind)         \
    X(tanhMix, 246, resetAndFind)           \
    X(mainVol, 247, resetAndFind)           \
    X(actionDepth, 248, findable)           \
    X(actionSmooth, 249, findable)          \
    X(sourceDepth, 250, findable)           \
    X(source2Depth, 251, findable)          \
    X(source3Depth, 252, findable)          \
    X(source4Depth, 253, findable)          \
    X(efVowel, 254, resetAndFind)           \
    X(efFormantShift, 255, resetAndFind)

// Target numbers of the single IDs by name, e.g. target::filterCutoff == 7.
namespace target
{
#define VESK_DECLARE_TARGET_NUMBER(id, number, flags) constexpr int id = number;
VESK_FIXED_MOD_TARGETS(VESK_DECLARE_TARGET_NUMBER)
#undef VESK_DECLARE_TARGET_NUMBER
} // namespace target

// One member of a numbered family: parameter ID of family index i is
// prefix + number + suffix with number = firstNumber + i, written without
// leading zeros; when firstUnnumbered is set, index 0 has no number at all
// ("stepSeqSpeed", then "stepSeq1Speed"). Target of index i is
// firstTarget + i * stride.
struct Family
{
    const char* prefix;
    const char* suffix;
    int firstNumber;
    int count;
    int firstTarget;
    int stride;
    uint8_t flags;
    bool firstUnnumbered;
};

// The magnet dynamics, one family per member, in target order; the magnet
// index m = 0..7 is the number ("magForce3"). This enum is the order of the
// router's targets (256 + 15 m + member).
enum MagnetParam
{
    magnetForce,
    magnetSize,
    magnetPolarity,
    magnetShape,
    magnetResolution,
    magnetUpDown,
    magnetLeftRight,
    magnetPhase,
    magnetSpeed,
    magnetSpeedY,
    magnetFx,
    magnetUnfold,
    magnetBend,
    magnetDelay,
    magnetFeedback,
    numMagnetParams
};

constexpr int numMagnets = 8;
constexpr int firstMagnetTarget = 256;
constexpr int numMagnetMacros = 14;

// Every family row, in order of its first target number. The registry's
// family arrays follow this order one to one.
enum FamilyRow
{
    lfoSpeedRow, lfoDepthRow, lfoPhaseRow, lfoExpRow,
    extraOscBlendRow, extraOscDetuneRow, extraOscPanRow, extraOscMainVoiceRow, extraOscMainVolRow,
    envAttackRow, envDecayRow, envSustainRow, envReleaseRow, envDepthRow,
    envAttackCurveRow, envDecayCurveRow, envReleaseCurveRow,
    stepSeqSpeedRow, stepSeqDepthRow, stepSeqSwingRow, stepSeqSmoothRow,
    wfDepthRow, wfSmoothRow,
    firstMagnetRow,
    numFamilyRows = firstMagnetRow + numMagnetParams
};

inline constexpr Family families[numFamilyRows] = {
    { "lfo", "Speed", 1, 8, 27, 4, none, false },
    { "lfo", "Depth", 1, 8, 28, 4, none, false },
    { "lfo", "Phase", 1, 8, 29, 4, none, false },
    { "lfo", "Exp", 1, 8, 30, 4, none, false },
    { "extraOsc", "Blend", 1, 5, 85, 5, resetAndFind, false },
    { "extraOsc", "Detune", 1, 5, 86, 5, resetAndFind, false },
    { "extraOsc", "Pan", 1, 5, 87, 5, resetAndFind, false },
    { "extraOsc", "MainVoice", 1, 5, 88, 5, resetAndFind, false },
    { "extraOsc", "MainVol", 1, 5, 89, 5, findable, false },
    { "attack", "", 3, 6, 116, 8, resetAndFind, false },
    { "decay", "", 3, 6, 117, 8, resetAndFind, false },
    { "sustain", "", 3, 6, 118, 8, resetAndFind, false },
    { "release", "", 3, 6, 119, 8, resetAndFind, false },
    { "envDepth", "", 3, 6, 120, 8, resetAndFind, false },
    { "attackCurve", "", 3, 6, 121, 8, resetAndFind, false },
    { "decayCurve", "", 3, 6, 122, 8, resetAndFind, false },
    { "releaseCurve", "", 3, 6, 123, 8, resetAndFind, false },
    { "stepSeq", "Speed", 0, 8, 164, 4, resetAndFind, true },
    { "stepSeq", "Depth", 0, 8, 165, 4, resetAndFind, true },
    { "stepSeq", "Swing", 0, 8, 166, 4, resetAndFind, true },
    { "stepSeq", "Smooth", 0, 8, 167, 4, resetAndFind, true },
    { "wf", "Depth", 1, 4, 237, 2, findable, false },
    { "wf", "Smooth", 1, 4, 238, 2, findable, false },
    { "magForce", "", 0, 8, 256, 15, resetAndFind, false },
    { "magSize", "", 0, 8, 257, 15, resetAndFind, false },
    { "magPolarity", "", 0, 8, 258, 15, resetAndFind, false },
    { "magShape", "", 0, 8, 259, 15, resetAndFind, false },
    { "magResolution", "", 0, 8, 260, 15, resetAndFind, false },
    { "magUpDown", "", 0, 8, 261, 15, resetAndFind, false },
    { "magLeftRight", "", 0, 8, 262, 15, resetAndFind, false },
    { "magPhase", "", 0, 8, 263, 15, resetAndFind, false },
    { "magSpeed", "", 0, 8, 264, 15, resetAndFind, false },
    { "magSpeedY", "", 0, 8, 265, 15, resetAndFind, false },
    { "magFx", "", 0, 8, 266, 15, resetAndFind, false },
    { "magUnfold", "", 0, 8, 267, 15, resetAndFind, false },
    { "magBend", "", 0, 8, 268, 15, resetAndFind, false },
    { "magDelay", "", 0, 8, 269, 15, resetAndFind, false },
    { "magFeedback", "", 0, 8, 270, 15, resetAndFind, false },
};

// The three orders in which the rest of the system walks the magnet
// dynamics, all as lists of MagnetParam:
// - layoutOrder: the host-visible parameter order and the order the magnet
//   operations (reset, copy, state) walk them: force, speed, speed Y, ...
// - macroOrder: the fourteen magnet macros in target order 208..221
//   ("magMacroForce" first); speed Y has no macro.
inline constexpr MagnetParam magnetLayoutOrder[numMagnetParams] = {
    magnetForce, magnetSpeed, magnetSpeedY, magnetUpDown, magnetLeftRight,
    magnetPhase, magnetSize, magnetPolarity, magnetShape, magnetResolution,
    magnetFx, magnetUnfold, magnetBend, magnetDelay, magnetFeedback
};

struct MagnetMacro
{
    const char* macroId;
    int macroTarget;
    MagnetParam param;
};

inline constexpr MagnetMacro magnetMacros[numMagnetMacros] = {
    { "magMacroForce", target::magMacroForce, magnetForce },
    { "magMacroSpeed", target::magMacroSpeed, magnetSpeed },
    { "magMacroUpDown", target::magMacroUpDown, magnetUpDown },
    { "magMacroLeftRight", target::magMacroLeftRight, magnetLeftRight },
    { "magMacroSize", target::magMacroSize, magnetSize },
    { "magMacroPolarity", target::magMacroPolarity, magnetPolarity },
    { "magMacroShape", target::magMacroShape, magnetShape },
    { "magMacroResolution", target::magMacroResolution, magnetResolution },
    { "magMacroPhase", target::magMacroPhase, magnetPhase },
    { "magMacroUnfold", target::magMacroUnfold, magnetUnfold },
    { "magMacroBend", target::magMacroBend, magnetBend },
    { "magMacroDelay", target::magMacroDelay, magnetDelay },
    { "magMacroFeedback", target::magMacroFeedback, magnetFeedback },
    { "magMacroFx", target::magMacroFx, magnetFx },
};

// ID base of a magnet dynamics member ("magForce").
constexpr const char* magnetBase(MagnetParam p) noexcept { return families[firstMagnetRow + p].prefix; }

// Target number of member p of magnet m; -1 when either is out of range.
constexpr int magnetTarget(int magnet, int param) noexcept
{
    return (static_cast<unsigned>(magnet) < static_cast<unsigned>(numMagnets)
            && static_cast<unsigned>(param) < static_cast<unsigned>(numMagnetParams))
               ? firstMagnetTarget + 15 * magnet + param
               : -1;
}

// Target number of index i of a family row; -1 when out of range.
constexpr int familyTarget(FamilyRow row, int index) noexcept
{
    return (static_cast<unsigned>(row) < static_cast<unsigned>(numFamilyRows)
            && static_cast<unsigned>(index) < static_cast<unsigned>(families[row].count))
               ? families[row].firstTarget + index * families[row].stride
               : -1;
}

// One row of the complete table, in target-number order.
struct TargetInfo
{
    const char* id;   // parameter ID, NUL-terminated, lives as long as the program
    int target;       // == the row's index in the table
    uint8_t flags;
    int familyRow;    // FamilyRow of a family member, -1 for a single ID
    int familyIndex;  // index within its family, 0 for a single ID
};

// The complete table: numTargets rows, row t has target number t. Built on
// first use (thread-safe static), never changes afterwards.
const TargetInfo* table() noexcept;

// Row of target t, or null when t is not 0..375.
const TargetInfo* info(int target) noexcept;

// Parameter ID of target t, or null for 376..399 and out-of-range numbers.
const char* idForTarget(int target) noexcept;

// Target number of a parameter ID (exact, case-sensitive), or -1. Answers for
// every modulatable ID, including those findByName refuses. Does not allocate.
int targetForId(const char* parameterId) noexcept;

// Builds the ID of index i of a family into out (at least 32 chars).
void formatFamilyId(const Family& f, int index, char* out, int outSize) noexcept;
} // namespace vesk::modtargets
