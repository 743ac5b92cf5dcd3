#include "engine/LookupTables.h"

#include "engine/ViewCentre.h"

#include <algorithm>
#include <vector>

float sineTable[sineTableSize];
float tanhTable[tanhTableSize];

float warpCurveTable[curveTableEntries];
float unwarpCurveTable[curveTableEntries];
float removeCentreShiftTable[curveTableEntries];
float applyCentreShiftTable[curveTableEntries];

namespace
{
void fillSineAndTanh()
{
    for (int i = 0; i < sineTableSize; ++i)
        sineTable[i] = std::sin((static_cast<float>(i) * (1.0f / 16384.0f)) * 6.2831855f);

    for (int i = 0; i < tanhTableSize; ++i)
        tanhTable[i] = std::tanh(((static_cast<float>(i) * (1.0f / 8192.0f)) * 2.0f) * 6.0f - 6.0f);
}

// The distance from the middle that the warp curve works on: never exactly 0
// (the curve is undefined there) and never reaching 1.
inline float warpDistance(float e)
{
    const float f = e > 1.0e-7f ? e : 1.0e-7f;
    return std::min(f, 0.99999988f);
}
} // namespace

void fillMagnetCurveTables(float* warp, float* unwarp, float* removeShift, float* applyShift)
{
    // Column positions and their warp distances are the same in every row.
    std::vector<float> column(curveTableColumns), distance(curveTableColumns), sign(curveTableColumns);
    for (int j = 0; j < curveTableColumns; ++j)
    {
        const float c = static_cast<float>(j) * (1.0f / 2048.0f);
        const float d = c - 0.5f;
        column[j] = c;
        sign[j] = d >= 0.0f ? 1.0f : -1.0f;
        distance[j] = warpDistance(2.0f * std::fabs(d));
    }

    // Each table gets plain loops over column ranges, split where the
    // formulas change, so the compiler can vectorise them; every entry is
    // computed with exactly the operations of the scalar formulas.
    const float* c = column.data();
    const float* f = distance.data();
    const float* g = sign.data();
    int lowBlendEnd = 0; // columns [0, lowBlendEnd) have c < 0.05
    while (c[lowBlendEnd] < 0.05f)
        ++lowBlendEnd;
    int highBlendStart = curveTableColumns; // columns [highBlendStart, end) have c > 0.95
    while (c[highBlendStart - 1] > 0.95f)
        --highBlendStart;
    int firstUpperHalf = 0; // first column with c >= 0.5
    while (c[firstUpperHalf] < 0.5f)
        ++firstUpperHalf;

    for (int i = 0; i < curveTableRows; ++i)
    {
        const float s = (static_cast<float>(i) * (1.0f / 512.0f)) * 2.0f - 1.0f;
        const float k = std::pow(5.0f, s);
        const float kInverse = std::pow(5.0f, -s);
        float* warpRow = warp + i * curveTableColumns;
        float* unwarpRow = unwarp + i * curveTableColumns;
        float* removeRow = removeShift + i * curveTableColumns;
        float* applyRow = applyShift + i * curveTableColumns;

        for (int j = 0; j < curveTableColumns; ++j)
            warpRow[j] = 0.5f + 0.5f * g[j] * f[j] / ((1.0f - f[j]) * k + f[j]);
        // Blend into the identity near both ends so the ends stay put.
        for (int j = 0; j < lowBlendEnd; ++j)
            warpRow[j] = c[j] + (warpRow[j] - c[j]) * (c[j] / 0.05f);
        for (int j = highBlendStart; j < curveTableColumns; ++j)
            warpRow[j] = c[j] + (warpRow[j] - c[j]) * ((1.0f - c[j]) / 0.05f);

        for (int j = 0; j < curveTableColumns; ++j)
            unwarpRow[j] = 0.5f + 0.5f * g[j] * f[j] / ((1.0f - f[j]) * kInverse + f[j]);

        const float b = std::clamp(s, -1.0f, 1.0f) * 0.5f + 0.5f;
        if (b <= 0.0001f || b >= 0.9999f)
        {
            // The two end rows take the maps' own special cases.
            for (int j = 0; j < curveTableColumns; ++j)
            {
                removeRow[j] = removeCentreShift(c[j], s);
                applyRow[j] = applyCentreShift(c[j], s);
            }
            continue;
        }

        int split = 0; // first column where b > c fails
        while (split < curveTableColumns && b > c[split])
            ++split;
        for (int j = 0; j < split; ++j)
            removeRow[j] = c[j] * 0.5f / b;
        for (int j = split; j < curveTableColumns; ++j)
            removeRow[j] = (c[j] - b) * 0.5f / (1.0f - b) + 0.5f;

        for (int j = 0; j < firstUpperHalf; ++j)
            applyRow[j] = 2.0f * c[j] * b;
        for (int j = firstUpperHalf; j < curveTableColumns; ++j)
            applyRow[j] = (c[j] - 0.5f) * 2.0f * (1.0f - b) + b;
    }
}

void initLookupTables()
{
    static const bool filled = (fillSineAndTanh(), true);
    (void) filled;
}

void buildMagnetCurveTables()
{
    static const bool filled =
        (fillMagnetCurveTables(warpCurveTable, unwarpCurveTable, removeCentreShiftTable, applyCentreShiftTable),
         true);
    (void) filled;
}

namespace
{
// Fills every table while the program or plug-in module is loaded, before
// any audio or editor code runs.
struct StartupFill
{
    StartupFill()
    {
        initLookupTables();
        buildMagnetCurveTables();
    }
};
const StartupFill startupFill;
} // namespace
