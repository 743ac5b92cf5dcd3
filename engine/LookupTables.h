#pragma once

#include <cmath>

// Process-wide tables for the per-sample loops of the engine. They are plain
// zero-initialised arrays (so they exist before any constructor runs) that
// LookupTables.cpp fills during its own static initialisation and nothing
// writes again. Code that might run during another file's static
// initialisation calls initLookupTables() / buildMagnetCurveTables() first;
// both are idempotent and thread-safe.

constexpr int sineTableSize = 16384; // a power of two: readers mask the index
constexpr int tanhTableSize = 8193;  // -6 .. +6, both ends included

constexpr int curveTableRows = 513;     // parameter s = -1 .. +1 in steps of 1/256
constexpr int curveTableColumns = 2049; // position c = 0 .. 1 in steps of 1/2048
constexpr int curveTableEntries = curveTableRows * curveTableColumns;

extern float sineTable[sineTableSize];
extern float tanhTable[tanhTableSize];

// The magnet curve tables, row after row: entry (i, j) at i * curveTableColumns + j.
extern float warpCurveTable[curveTableEntries];
extern float unwarpCurveTable[curveTableEntries];
extern float removeCentreShiftTable[curveTableEntries];
extern float applyCentreShiftTable[curveTableEntries];

// Fill sineTable then tanhTable; runs its work once per process.
void initLookupTables();

// Fill the four curve tables; runs its work once per process.
void buildMagnetCurveTables();

// The fill itself, into caller-owned arrays of curveTableEntries floats each,
// so its cost can be measured without touching the shared tables.
void fillMagnetCurveTables(float* warp, float* unwarp, float* removeShift, float* applyShift);

// sin(x) from sineTable with linear interpolation. Non-finite input gives 0;
// any finite input, however large, reads inside the table.
inline float fastSin(float x)
{
    float t = x * 2607.5945f; // 16384 / 2 pi
    const float turns = t * (1.0f / 16384.0f);
    // Whole turns by integer conversion (std::floor is a library call on
    // baseline x86-64). From 2^23 turns on every float is a whole number of
    // turns, which reads entry 0; NaN and inf fail the test as well.
    if (!(std::fabs(turns) < 8388608.0f))
        return 0.0f;
    int whole = static_cast<int>(turns);
    if (static_cast<float>(whole) > turns)
        --whole; // floor for negative angles
    t -= static_cast<float>(whole) * 16384.0f;
    if (t < 0.0f)
        t += 16384.0f;
    // t now lies in [0, 16384]; exactly 16384 (a tiny negative angle) reads
    // entries 0 and 1 through the mask.
    const int i = static_cast<int>(t);
    const float a = sineTable[i & (sineTableSize - 1)];
    const float b = sineTable[(i + 1) & (sineTableSize - 1)];
    return a + (b - a) * (t - static_cast<float>(i));
}

// tanh(x) from tanhTable, saturating to -1 / +1 outside [-6, 6]; NaN gives 0.
inline float fastTanh(float x)
{
    if (x >= 6.0f)
        return 1.0f;
    if (x > -6.0f)
    {
        const float t = (x + 6.0f) * 682.6667f; // 8192 / 12
        const int i = static_cast<int>(t);
        if (i >= tanhTableSize - 1)
            return 1.0f;
        return tanhTable[i] + (tanhTable[i + 1] - tanhTable[i]) * (t - static_cast<float>(i));
    }
    if (x <= -6.0f)
        return -1.0f;
    return 0.0f;
}
