#include "engine/LookupTables.h"
#include "engine/ViewCentre.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

float curveEntry(const float* table, int row, int column)
{
    return table[row * curveTableColumns + column];
}

// Linear read of one row at a position in [0, 1].
float readRow(const float* table, int row, float position)
{
    const float t = position * 2048.0f;
    const int k = std::min(static_cast<int>(t), 2047);
    const float w = t - static_cast<float>(k);
    return curveEntry(table, row, k) * (1.0f - w) + curveEntry(table, row, k + 1) * w;
}
} // namespace

TEST(LookupTables, SineTableHoldsOneCycle)
{
    // 6.2831855f differs from 2 pi by 1.7e-7 relative: entries stay within 2e-6.
    for (int i = 0; i < sineTableSize; ++i)
        ASSERT_NEAR(sineTable[i], std::sin(twoPi * i / sineTableSize), 2.0e-6) << i;
}

TEST(LookupTables, TanhTableSpansMinusSixToSix)
{
    for (int i = 0; i < tanhTableSize; ++i)
        ASSERT_NEAR(tanhTable[i], std::tanh(-6.0 + 12.0 * i / 8192.0), 1.0e-6) << i;
    EXPECT_FLOAT_EQ(tanhTable[0], static_cast<float>(std::tanh(-6.0)));
    EXPECT_FLOAT_EQ(tanhTable[8192], static_cast<float>(std::tanh(6.0)));
}

TEST(LookupTables, FastSinFollowsStdSin)
{
    // Within one turn the error is the table's interpolation plus the float
    // scaling of the angle; further out the angle's own float precision
    // dominates (at |x| = 100 a float step is 7.6e-6 rad).
    double worstNear = 0.0, worstFar = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = static_cast<float>(i) * 0.0005f; // -100 .. 100
        const double err = std::fabs(fastSin(x) - std::sin(static_cast<double>(x)));
        double& worst = std::fabs(x) <= 6.3f ? worstNear : worstFar;
        worst = std::max(worst, err);
    }
    EXPECT_LT(worstNear, 2.0e-6);
    EXPECT_LT(worstFar, 5.0e-5);
}

TEST(LookupTables, FastSinEdgeCases)
{
    EXPECT_EQ(fastSin(0.0f), 0.0f);
    EXPECT_NEAR(fastSin(1.5707964f), 1.0f, 1.0e-6f);
    // A negative angle reads the table at the angle wrapped into [0, 2 pi).
    EXPECT_NEAR(fastSin(-1.5707964f), -1.0f, 1.0e-6f);
    EXPECT_NEAR(fastSin(-0.3f), fastSin(6.2831855f - 0.3f), 2.0e-6f);
    // A tiny negative angle scales to exactly 16384 and reads entries 0 and 1.
    EXPECT_EQ(fastSin(-1.0e-9f), 0.0f);
}

TEST(LookupTables, FastSinNeverLeavesTheTable)
{
    // Non-finite input gives 0; huge finite input still gives a table value.
    // (Out-of-bounds reads would show under the sanitiser build.)
    EXPECT_EQ(fastSin(qnan), 0.0f);
    EXPECT_EQ(fastSin(inf), 0.0f);
    EXPECT_EQ(fastSin(-inf), 0.0f);
    for (float x : { 1.0e7f, -1.0e7f, 3.0e9f, -3.0e9f, 1.0e30f, -1.0e30f, FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN })
    {
        const float v = fastSin(x);
        EXPECT_TRUE(std::isfinite(v)) << x;
        EXPECT_LE(std::fabs(v), 1.0f) << x;
    }
}

TEST(LookupTables, FastTanhFollowsStdTanh)
{
    double worstInside = 0.0, worstOutside = 0.0;
    for (int i = -10000; i <= 10000; ++i)
    {
        const float x = static_cast<float>(i) * 0.001f; // -10 .. 10
        const double err = std::fabs(fastTanh(x) - std::tanh(static_cast<double>(x)));
        if (std::fabs(x) < 6.0f)
            worstInside = std::max(worstInside, err);
        else
            worstOutside = std::max(worstOutside, err);
    }
    EXPECT_LT(worstInside, 1.0e-6);
    EXPECT_LT(worstOutside, 2.0e-5); // 1 - tanh(6) = 1.2e-5: the saturation
}

TEST(LookupTables, FastTanhEdgeCases)
{
    EXPECT_EQ(fastTanh(-6.0f), -1.0f);
    EXPECT_EQ(fastTanh(6.0f), 1.0f);
    const float nearEnd = fastTanh(5.9999f);
    EXPECT_GE(nearEnd, tanhTable[8191]);
    EXPECT_LE(nearEnd, tanhTable[8192]);
    EXPECT_EQ(fastTanh(0.0f), tanhTable[4096]);

    EXPECT_EQ(fastTanh(qnan), 0.0f);
    EXPECT_EQ(fastTanh(inf), 1.0f);
    EXPECT_EQ(fastTanh(-inf), -1.0f);
    EXPECT_EQ(fastTanh(FLT_MAX), 1.0f);
    EXPECT_EQ(fastTanh(-FLT_MAX), -1.0f);
    // Just inside the ends the index stays below the last entry.
    EXPECT_NEAR(fastTanh(std::nextafter(6.0f, 0.0f)), 1.0f, 2.0e-5f);
    EXPECT_NEAR(fastTanh(std::nextafter(-6.0f, 0.0f)), -1.0f, 2.0e-5f);
}

TEST(MagnetCurveTables, MiddleRowIsTheIdentity)
{
    constexpr int middle = 256; // s = 0, K = 1
    for (int j = 0; j < curveTableColumns; ++j)
    {
        const float c = static_cast<float>(j) / 2048.0f;
        EXPECT_EQ(curveEntry(removeCentreShiftTable, middle, j), c) << j;
        EXPECT_EQ(curveEntry(applyCentreShiftTable, middle, j), c) << j;
        if (j != 1024)
        {
            ASSERT_NEAR(curveEntry(warpCurveTable, middle, j), c, 1.0e-6f) << j;
            ASSERT_NEAR(curveEntry(unwarpCurveTable, middle, j), c, 1.0e-6f) << j;
        }
    }
    // The distance from the middle never drops below 1e-7.
    EXPECT_EQ(curveEntry(warpCurveTable, middle, 1024), 0.50000006f);
}

TEST(MagnetCurveTables, CentreShiftTablesHoldTheMaps)
{
    // Every entry equals the map it tabulates, bit for bit.
    for (int i = 0; i < curveTableRows; ++i)
    {
        const float s = (static_cast<float>(i) / 512.0f) * 2.0f - 1.0f;
        for (int j = 0; j < curveTableColumns; ++j)
        {
            const float c = static_cast<float>(j) / 2048.0f;
            ASSERT_EQ(curveEntry(removeCentreShiftTable, i, j), removeCentreShift(c, s)) << i << "," << j;
            ASSERT_EQ(curveEntry(applyCentreShiftTable, i, j), applyCentreShift(c, s)) << i << "," << j;
        }
    }
}

TEST(MagnetCurveTables, MiddleColumnStaysAtOneHalf)
{
    for (int i = 0; i < curveTableRows; ++i)
        for (const float* table : { warpCurveTable, unwarpCurveTable })
        {
            const float v = curveEntry(table, i, 1024);
            ASSERT_GE(v, 0.5f) << i;
            ASSERT_LE(v, 0.5f + 2.4e-7f) << i;
        }
}

TEST(MagnetCurveTables, EndsAndMonotonicity)
{
    // The end blend of the warp curve (first and last 5 %) may dip by a hair
    // on rows that push towards the ends, so only the unblended part of it
    // must rise; the unwarp curve rises everywhere.
    for (int i = 0; i < curveTableRows; ++i)
    {
        for (const float* table : { warpCurveTable, unwarpCurveTable })
        {
            ASSERT_NEAR(curveEntry(table, i, 0), 0.0f, 1.0e-6f) << i;
            ASSERT_NEAR(curveEntry(table, i, 2048), 1.0f, 1.0e-6f) << i;
        }
        for (int j = 1; j < curveTableColumns; ++j)
            ASSERT_GE(curveEntry(unwarpCurveTable, i, j), curveEntry(unwarpCurveTable, i, j - 1)) << i << "," << j;
        for (int j = 104; j <= 1945; ++j)
            ASSERT_GE(curveEntry(warpCurveTable, i, j), curveEntry(warpCurveTable, i, j - 1)) << i << "," << j;
    }
}

TEST(MagnetCurveTables, KnownValues)
{
    // Row 512 is s = 1 (K = 5), column 512 is c = 0.25 (f = 0.5):
    // 0.5 - 0.25 / (0.5 K + 0.5), and with K' = 1/5 for the inverse curve.
    EXPECT_NEAR(curveEntry(warpCurveTable, 512, 512), 0.5f - 0.25f / 3.0f, 1.0e-6f);
    EXPECT_NEAR(curveEntry(unwarpCurveTable, 512, 512), 0.5f - 0.25f / 0.6f, 1.0e-6f);
    // Row 0 is s = -1: the curves swap.
    EXPECT_NEAR(curveEntry(unwarpCurveTable, 0, 512), 0.5f - 0.25f / 3.0f, 1.0e-6f);
    // Row 384 is centre 0.5, so the view position b = 0.75 holds the cycle's middle.
    EXPECT_EQ(curveEntry(removeCentreShiftTable, 384, 1536), 0.5f);
    EXPECT_EQ(curveEntry(applyCentreShiftTable, 384, 1024), 0.75f);
    EXPECT_FLOAT_EQ(curveEntry(applyCentreShiftTable, 384, 512), 0.375f);
}

TEST(MagnetCurveTables, PositiveStrengthPullsTowardsTheMiddle)
{
    for (int j : { 200, 600, 1400, 1800 })
    {
        const float c = static_cast<float>(j) / 2048.0f;
        EXPECT_LT(std::fabs(curveEntry(warpCurveTable, 448, j) - 0.5f), std::fabs(c - 0.5f)) << j;
        EXPECT_GT(std::fabs(curveEntry(warpCurveTable, 64, j) - 0.5f), std::fabs(c - 0.5f)) << j;
    }
}

TEST(MagnetCurveTables, UnwarpUndoesWarpAwayFromTheEnds)
{
    // Where the end blend does not act, the two rows of the same s are
    // inverse curves; reading back through the grid costs interpolation error.
    for (int row : { 0, 64, 192, 256, 320, 448, 512 })
    {
        float worst = 0.0f;
        for (int j = 103; j <= 1945; ++j) // c in [0.05, 0.95]
        {
            const float c = static_cast<float>(j) / 2048.0f;
            worst = std::max(worst, std::fabs(readRow(unwarpCurveTable, row, curveEntry(warpCurveTable, row, j)) - c));
        }
        EXPECT_LT(worst, 2.0e-5f) << "row " << row;
    }
}

TEST(MagnetCurveTables, FillIsRepeatableIntoCallerArrays)
{
    std::vector<float> a(curveTableEntries), b(curveTableEntries), c(curveTableEntries), d(curveTableEntries);
    fillMagnetCurveTables(a.data(), b.data(), c.data(), d.data());
    for (int k = 0; k < curveTableEntries; k += 997)
    {
        ASSERT_EQ(a[k], warpCurveTable[k]);
        ASSERT_EQ(b[k], unwarpCurveTable[k]);
        ASSERT_EQ(c[k], removeCentreShiftTable[k]);
        ASSERT_EQ(d[k], applyCentreShiftTable[k]);
    }
    // Calling the start-up fills again changes nothing.
    initLookupTables();
    buildMagnetCurveTables();
    EXPECT_EQ(warpCurveTable[12345], a[12345]);
}
