/*
 * Pins down two pairs of piecewise-linear maps that move the middle of a range while its ends stay
 * put, short of a full shift. removeCentreShift and applyCentreShift work on 0..1 and undo each
 * other, a centre from -1 to 1 placing the middle at b = centre * 0.5 + 0.5. remapAroundCentre and
 * unmapAroundCentre do the like on -1..1, taking the centre itself to 0. The tests cover fixed
 * points, round trips, limits on the centre and the straight continuation outside the range.
 */
#include "engine/ViewCentre.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ViewCentre, CentreZeroLeavesPositionsAlone)
{
    for (int j = -8; j <= 24; ++j)
    {
        const float x = static_cast<float>(j) / 16.0f; // beyond both ends too
        EXPECT_FLOAT_EQ(removeCentreShift(x, 0.0f), x) << x;
        EXPECT_FLOAT_EQ(applyCentreShift(x, 0.0f), x) << x;
        EXPECT_FLOAT_EQ(remapAroundCentre(x, 0.0f), x) << x;
    }
}

TEST(ViewCentre, HorizontalMapsAreInversePairs)
{
    // Every centre whose view position b lies strictly inside (0.0001, 0.9999).
    // Near the extremes one half of the cycle is squeezed into a sliver of the
    // view, so float rounding there is magnified by up to 0.5 / min(b, 1 - b).
    for (float centre : { -0.9997f, -0.9f, -0.5f, -0.1f, 0.0f, 0.2f, 0.5f, 0.77f, 0.9997f })
    {
        const float b = centre * 0.5f + 0.5f;
        // At centre 0 the factor is 1 and the tolerance 2e-6. At 0.9997 b is 0.99985, the shorter
        // side is 0.00015 wide and the tolerance grows to about 0.0067.
        const float tolerance = 2.0e-6f * std::max(1.0f, 0.5f / std::min(b, 1.0f - b));
        for (int j = 0; j <= 64; ++j)
        {
            const float x = static_cast<float>(j) / 64.0f;
            EXPECT_NEAR(applyCentreShift(removeCentreShift(x, centre), centre), x, tolerance) << centre << " " << x;
            EXPECT_NEAR(removeCentreShift(applyCentreShift(x, centre), centre), x, tolerance) << centre << " " << x;
        }
    }
}

TEST(ViewCentre, MiddleOfTheCycleIsDrawnAtTheCentre)
{
    for (float centre : { -0.8f, -0.25f, 0.3f, 0.9f })
    {
        const float b = centre * 0.5f + 0.5f;
        EXPECT_FLOAT_EQ(applyCentreShift(0.5f, centre), b);
        EXPECT_FLOAT_EQ(removeCentreShift(b, centre), 0.5f);
        EXPECT_FLOAT_EQ(applyCentreShift(0.0f, centre), 0.0f);
        EXPECT_FLOAT_EQ(applyCentreShift(1.0f, centre), 1.0f);
    }
}

TEST(ViewCentre, FullShiftsAndOutOfRangeCentres)
{
    for (float x : { -0.5f, 0.0f, 0.3f, 1.0f, 1.5f })
    {
        // At -1 the middle sits at 0 and the lower half has no width, so a single line must serve
        // every x, even below 0. The pair still inverts: 0.3 gives 0.65, and 2 * 0.65 - 1 gives
        // 0.3 again.
        EXPECT_FLOAT_EQ(removeCentreShift(x, -1.0f), 0.5f + x / 2.0f);
        EXPECT_FLOAT_EQ(applyCentreShift(x, -1.0f), 2.0f * x - 1.0f);
        EXPECT_FLOAT_EQ(removeCentreShift(x, 1.0f), x / 2.0f);
        EXPECT_FLOAT_EQ(applyCentreShift(x, 1.0f), 2.0f * x);
        // Centres beyond +-1 act as +-1.
        EXPECT_FLOAT_EQ(removeCentreShift(x, 3.0f), removeCentreShift(x, 1.0f));
        EXPECT_FLOAT_EQ(applyCentreShift(x, -7.0f), applyCentreShift(x, -1.0f));
    }
}

TEST(ViewCentre, NoClampOutsideTheRange)
{
    // The end segments continue linearly.
    EXPECT_FLOAT_EQ(removeCentreShift(-0.5f, 0.5f), -0.5f * 0.5f / 0.75f);
    EXPECT_FLOAT_EQ(removeCentreShift(1.5f, 0.5f), (1.5f - 0.75f) * 0.5f / 0.25f + 0.5f);
    // Centre -0.5 puts the middle at 0.25, so the upper half has slope 1.5 and 1.25 lands on
    // 1.375.
    EXPECT_FLOAT_EQ(applyCentreShift(1.25f, -0.5f), (1.25f - 0.5f) * 2.0f * 0.75f + 0.25f);
    EXPECT_FLOAT_EQ(remapAroundCentre(2.0f, 0.0f), 2.0f);
}

TEST(ViewCentre, RemapAroundCentre)
{
    for (float b : { -0.9f, -0.3f, 0.0f, 0.4f, 0.95f })
    {
        EXPECT_FLOAT_EQ(remapAroundCentre(b, b), 0.0f);
        EXPECT_FLOAT_EQ(remapAroundCentre(1.0f, b), 1.0f);
        EXPECT_FLOAT_EQ(remapAroundCentre(-1.0f, b), -1.0f);
        for (int j = -16; j <= 16; ++j)
        {
            const float v = static_cast<float>(j) / 16.0f;
            EXPECT_NEAR(remapAroundCentre(unmapAroundCentre(v, b), b), v, 2.0e-6f) << b << " " << v;
            EXPECT_NEAR(unmapAroundCentre(remapAroundCentre(v, b), b), v, 2.0e-6f) << b << " " << v;
        }
    }
    // A centre of +-1 acts as +-0.999, so neither branch divides by zero.
    EXPECT_FLOAT_EQ(remapAroundCentre(0.5f, 1.0f), remapAroundCentre(0.5f, 0.999f));
    EXPECT_FLOAT_EQ(remapAroundCentre(-0.5f, -1.0f), remapAroundCentre(-0.5f, -0.999f));
    // With value and centre both at the end, the side beyond the centre would have no width
    // without the limit.
    EXPECT_TRUE(std::isfinite(remapAroundCentre(1.0f, 1.0f)));
    EXPECT_TRUE(std::isfinite(remapAroundCentre(-1.0f, -1.0f)));
}
