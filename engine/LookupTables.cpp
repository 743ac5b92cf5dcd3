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

    for (int i = 0; i < curveTableRows; ++i)
    {
        const float s = (static_cast<float>(i) * (1.0f / 512.0f)) * 2.0f - 1.0f;
        const float k = std::pow(5.0f, s);
        const float kInverse = std::pow(5.0f, -s);
        const int row = i * curveTableColumns;

        for (int j = 0; j < curveTableColumns; ++j)
        {
            const float c = column[j];
            const float f = distance[j];
            const float g = sign[j];

            float h = 0.5f + 0.5f * g * f / ((1.0f - f) * k + f);
            // Blend into the identity near both ends so the ends stay put.
            if (c < 0.05f)
                h = c + (h - c) * (c / 0.05f);
            else if (c > 0.95f)
                h = c + (h - c) * ((1.0f - c) / 0.05f);
            warp[row + j] = h;

            unwarp[row + j] = 0.5f + 0.5f * g * f / ((1.0f - f) * kInverse + f);
            removeShift[row + j] = removeCentreShift(c, s);
            applyShift[row + j] = applyCentreShift(c, s);
        }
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
