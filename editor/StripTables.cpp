/*
 * Turns strip controls, sources and sequencers into parameter IDs, router targets, colours and
 * note lengths. The macros expand into one flat array that targetRow searches from the start; the
 * other functions compute from an index or search the division table. Both tables are constant, so
 * row pointers handed out stay valid while the program runs.
 */
#include "editor/StripTables.h"

#include "modulation/ModRouter.h"

#include <cmath>

namespace strips
{
// One strip per line: LFO n drives targets 4n + 23 .. 4n + 26; envelopes 1
// and 2 have their own numbers, envelopes 3..8 run in steps of eight from
// 116; extra oscillator n drives 85 + 5(n - 1) onwards.
#define VESK_LFO_ROWS(n, t)                                                                  \
    { StripKind::lfo, n - 1, 0, "lfo" #n "Speed", t }, { StripKind::lfo, n - 1, 1, "lfo" #n "Depth", t + 1 }, \
    { StripKind::lfo, n - 1, 2, "lfo" #n "Phase", t + 2 }, { StripKind::lfo, n - 1, 3, "lfo" #n "Exp", t + 3 },
// The suffix is its own argument because the index arrives as an expression: stringising it here
// would name envelope 3 "3 - 1".
#define VESK_ENV_ROWS(index, s, a, d, su, r, de, ac, dc, rc)                                              \
    { StripKind::envelope, index, 0, "attack" s, a }, { StripKind::envelope, index, 1, "decay" s, d },     \
    { StripKind::envelope, index, 2, "sustain" s, su }, { StripKind::envelope, index, 3, "release" s, r }, \
    { StripKind::envelope, index, 4, "envDepth" s, de }, { StripKind::envelope, index, 5, "attackCurve" s, ac }, \
    { StripKind::envelope, index, 6, "decayCurve" s, dc }, { StripKind::envelope, index, 7, "releaseCurve" s, rc },
#define VESK_ENVN_ROWS(n, t) VESK_ENV_ROWS(n - 1, #n, t, t + 1, t + 2, t + 3, t + 4, t + 5, t + 6, t + 7)
// Panels start five targets apart but fill four: panel 1 takes 85 to 88 and panel 2 starts at 90,
// leaving 89 without a row.
#define VESK_EO_ROWS(n, t)                                                                                \
    { StripKind::extraOsc, n - 1, 0, "extraOsc" #n "Blend", t },                                          \
    { StripKind::extraOsc, n - 1, 1, "extraOsc" #n "Detune", t + 1 },                                     \
    { StripKind::extraOsc, n - 1, 2, "extraOsc" #n "Pan", t + 2 },                                        \
    { StripKind::extraOsc, n - 1, 3, "extraOsc" #n "MainVoice", t + 3 },

const TargetRow targetRows[] = {
    VESK_LFO_ROWS(1, 27) VESK_LFO_ROWS(2, 31) VESK_LFO_ROWS(3, 35) VESK_LFO_ROWS(4, 39)
    VESK_LFO_ROWS(5, 43) VESK_LFO_ROWS(6, 47) VESK_LFO_ROWS(7, 51) VESK_LFO_ROWS(8, 55)
    VESK_ENV_ROWS(0, "", 2, 3, 4, 5, 6, 79, 80, 81)
    VESK_ENV_ROWS(1, "2", 22, 23, 24, 25, 26, 82, 83, 84)
    VESK_ENVN_ROWS(3, 116) VESK_ENVN_ROWS(4, 124) VESK_ENVN_ROWS(5, 132)
    VESK_ENVN_ROWS(6, 140) VESK_ENVN_ROWS(7, 148) VESK_ENVN_ROWS(8, 156)
    VESK_EO_ROWS(1, 85) VESK_EO_ROWS(2, 90) VESK_EO_ROWS(3, 95) VESK_EO_ROWS(4, 100) VESK_EO_ROWS(5, 105)
};
const int numTargetRows = static_cast<int>(sizeof(targetRows) / sizeof(targetRows[0]));

#undef VESK_LFO_ROWS
#undef VESK_ENV_ROWS
#undef VESK_ENVN_ROWS
#undef VESK_EO_ROWS

const TargetRow* targetRow(StripKind kind, int strip, int control) noexcept
{
    // A combination outside the table, such as an LFO with control 4, falls through to null, so
    // callers must test the result.
    for (int i = 0; i < numTargetRows; ++i)
    {
        const auto& row = targetRows[i];
        if (row.kind == kind && row.strip == strip && row.control == control)
            return &row;
    }
    return nullptr;
}

int lfoSource(int index) noexcept
{
    return ModRouter::lfoSource(index);
}

juce::Colour lfoStartColour(int index) noexcept
{
    // The hue turns by 0.08 of a full circle per index: index 0 keeps the base blue, index 5 lies
    // 0.4 of a turn away.
    return juce::Colour(0xFF42A5F5).withRotatedHue(0.08f * static_cast<float>(index));
}

int envelopeSource(int index) noexcept
{
    // Sources are not contiguous: indices 0 and 1 map to themselves, 2 to 7 map to 14 to 19. The
    // index is not range-checked.
    return index < 2 ? index : index + 12;
}

int followerSource(int index) noexcept
{
    return 28 + index;
}

juce::Colour followerStartColour(int index) noexcept
{
    return juce::Colour(0xFF88FF88).withRotatedHue(0.06f * static_cast<float>(index));
}

// Dotted lengths are 1.5 times the plain one and triplets two thirds: 1/8 is 0.5, 1/8d 0.75, 1/8t
// 0.33333. An id is its row index plus one.
const SyncDivision syncDivisionTable[numSyncDivisions] = {
    { 1, "Off", 0.0 },      { 2, "1/32d", 0.1875 }, { 3, "1/32", 0.125 },   { 4, "1/32t", 0.08333 },
    { 5, "1/16d", 0.375 },  { 6, "1/16", 0.25 },    { 7, "1/16t", 0.16667 }, { 8, "1/8d", 0.75 },
    { 9, "1/8", 0.5 },      { 10, "1/8t", 0.33333 }, { 11, "1/4d", 1.5 },    { 12, "1/4", 1.0 },
    { 13, "1/4t", 0.66667 }, { 14, "1/2d", 3.0 },   { 15, "1/2", 2.0 },     { 16, "1/2t", 1.33333 },
    { 17, "1/1d", 6.0 },    { 18, "1/1", 4.0 },     { 19, "1/1t", 2.66667 },
};

const SyncDivision* divisionForQuarterNotes(float quarterNotes) noexcept
{
    // Starting at 1 skips "Off", so a stored 0 yields null. The closest lengths, 0.16667 and
    // 0.1875, lie more than two tolerances apart, so at most one row can match.
    for (int i = 1; i < numSyncDivisions; ++i)
        if (std::abs(static_cast<float>(syncDivisionTable[i].quarterNotes) - quarterNotes) < 0.01f)
            return &syncDivisionTable[i];
    return nullptr;
}

juce::String stepSeqId(int k, StepRole role)
{
    const char* name = "";
    switch (role)
    {
        case StepRole::retrig: name = "Retrig"; break;
        case StepRole::perNote: name = "PerNote"; break;
        case StepRole::noteSyncBeat: name = "NoteSyncBeat"; break;
        case StepRole::stepCount: name = "StepCount"; break;
    }
    // Sequencer 0 gives "stepSeqRetrig", sequencer 3 "stepSeq3Retrig".
    return "stepSeq" + (k == 0 ? juce::String() : juce::String(k)) + name;
}

juce::String stepValueId(int k, int step)
{
    return "stepVal" + juce::String(k) + "_" + juce::String(step);
}
} // namespace strips
