/*
 * Pins the numeric behaviour of two waveform functions, lfoShape and oscillatorWaveform, and of
 * the random generator Noise15. The waveforms are sampled over a cycle and compared with separate
 * double-precision formulas, then probed at hand-computed points, at step edges and with
 * non-finite or huge input. The generator is checked for range, spread, a known sequence and
 * repeatability. Its seeds are fixed, so the statistical limits give the same result on each run.
 */
#include "engine/Noise.h"
#include "modulation/Waveforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
constexpr double twoPi = 6.283185307179586;
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Independent forms of the basic shapes at cycle position a in [0, 1).
double referenceSine(double a) { return std::sin(twoPi * a); }
// Starts at 0, peaks at a quarter and bottoms out at three quarters: a = 0.25 gives 4 * |0 - 0.5|
// - 1 = 1, and a = 0.75 gives 4 * |0.5 - 0.5| - 1 = -1.
double referenceTriangle(double a) { return 4.0 * std::fabs(std::fmod(a + 0.75, 1.0) - 0.5) - 1.0; }
double referenceSaw(double a) { return 2.0 * a - 1.0; }

// The phase that lfoShape's bend produces, read back through its Saw.
float bentPhase(float x, float exponent) { return (lfoShape(x, 2, exponent) + 1.0f) * 0.5f; }

// Exact comparison is intended, as the shape returns table entries without arithmetic on them; NaN
// equals none of them and is rejected.
bool isSixStepValue(float v)
{
    for (float s : { 0.7f, -0.4f, 0.3f, -0.8f, 0.5f, -0.2f })
        if (v == s)
            return true;
    return false;
}
} // namespace

TEST(LfoShape, UnbentCyclesMatchTheirFormulas)
{
    for (int i = 0; i < 1000; ++i)
    {
        const double a = i / 1000.0;
        const float x = static_cast<float>(a);
        ASSERT_NEAR(lfoShape(x, 0, 0.0f), referenceSine(a), 2.0e-6) << a;
        ASSERT_NEAR(lfoShape(x, 1, 0.0f), referenceTriangle(a), 2.0e-6) << a;
        ASSERT_NEAR(lfoShape(x, 2, 0.0f), referenceSaw(a), 2.0e-6) << a;
        // Exact equality works at the jump because i = 500 gives 0.5 without rounding, and that
        // point already belongs to the low half.
        ASSERT_EQ(lfoShape(x, 3, 0.0f), a < 0.5 ? 1.0f : -1.0f) << a;
    }
}

TEST(LfoShape, KnownValues)
{
    EXPECT_FLOAT_EQ(lfoShape(0.25f, 0, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(lfoShape(0.75f, 1, 0.0f), -1.0f);
    EXPECT_NEAR(lfoShape(1.3f, 2, 0.0f), -0.4f, 1.0e-6f); // only the fraction counts
    // The fraction is taken downwards: -0.25 wraps to 0.75, and the saw gives 0.5. Truncating
    // towards zero would leave -0.25 and give -1.5.
    EXPECT_FLOAT_EQ(lfoShape(-0.25f, 2, 0.0f), 0.5f);
}

TEST(LfoShape, ExponentBendsThePhase)
{
    // The values fit a cubic ease inside each half cycle, mixed in by the exponent's size. Phase
    // 0.25 is t = 0.5 of its half: +1 gives 1 - 0.5^3 = 0.875, halved to 0.4375; -1 gives 0.5^3 =
    // 0.125, halved to 0.0625; 0.5 lands midway between 0.25 and 0.4375.
    EXPECT_FLOAT_EQ(bentPhase(0.25f, 1.0f), 0.4375f);
    EXPECT_FLOAT_EQ(bentPhase(0.25f, -1.0f), 0.0625f);
    EXPECT_FLOAT_EQ(bentPhase(0.25f, 0.5f), 0.34375f);
    EXPECT_FLOAT_EQ(bentPhase(0.25f, 0.001f), 0.25f); // at the threshold: not bent
    EXPECT_FLOAT_EQ(bentPhase(0.75f, 1.0f), 0.9375f); // second half, same ease
    EXPECT_FLOAT_EQ(bentPhase(0.75f, -1.0f), 0.5625f);
    EXPECT_NEAR(lfoShape(0.25f, 0, 1.0f), 0.3826834f, 1.0e-6f);
    // Half-cycle ends stay put.
    for (float e : { -1.0f, -0.3f, 0.6f, 1.0f })
    {
        EXPECT_FLOAT_EQ(bentPhase(0.0f, e), 0.0f);
        EXPECT_FLOAT_EQ(bentPhase(0.5f, e), 0.5f);
    }
}

TEST(LfoShape, SquareUsesTheExponentAsPulseWidth)
{
    struct Case { float a, e, expected; };
    // The pairs bracket the switch points: about 0.95 for exponent 1, 0.05 for -1 and 0.5 for 0.
    // The phase is not bent as well, or 0.94 would move to about 0.999 and read -1.
    for (const Case& c : { Case { 0.94f, 1.0f, 1.0f }, Case { 0.96f, 1.0f, -1.0f }, Case { 0.04f, -1.0f, 1.0f },
                           Case { 0.06f, -1.0f, -1.0f }, Case { 0.49f, 0.0f, 1.0f }, Case { 0.51f, 0.0f, -1.0f } })
        EXPECT_EQ(lfoShape(c.a, 3, c.e), c.expected) << c.a << " " << c.e;
}

TEST(LfoShape, SixSteps)
{
    struct Case { float a, expected; };
    // The integer part of 6a picks the entry: 0.2 gives 1.2, so entry 1, and 0.999 gives 5.994, so
    // the last one, 5.
    for (const Case& c : { Case { 0.0f, 0.7f }, Case { 0.1f, 0.7f }, Case { 0.2f, -0.4f }, Case { 0.4f, 0.3f },
                           Case { 0.5f, -0.8f }, Case { 0.6f, -0.8f }, Case { 0.7f, 0.5f }, Case { 0.9f, -0.2f },
                           Case { 0.999f, -0.2f } })
        EXPECT_EQ(lfoShape(c.a, 4, 0.0f), c.expected) << c.a;
}

TEST(LfoShape, OtherShapesAreFlat)
{
    for (int shape : { 5, 6, 100, -1 })
        for (float x : { 0.0f, 0.3f, 0.8f })
            EXPECT_EQ(lfoShape(x, shape, 0.5f), 0.0f) << shape;
}

TEST(LfoShape, WildInputStaysSafe)
{
    // A modulated exponent beyond +-1 bends the phase out of 0..1; the step
    // shape must still pick one of its six entries.
    for (float e : { -50.0f, -3.0f, 7.0f, 1.0e6f, 1.0e20f, -1.0e30f, inf, -inf, qnan })
        for (int i = 0; i < 100; ++i)
        {
            // Converting NaN or an out-of-range float to int is undefined in C++, so the index
            // must be limited before the conversion, not after it.
            const float v = lfoShape(i / 100.0f, 4, e);
            ASSERT_TRUE(isSixStepValue(v)) << e << " " << i << " " << v;
        }
    for (int shape = 0; shape <= 4; ++shape)
        for (float x : { qnan, inf, -inf })
            EXPECT_EQ(lfoShape(x, shape, 0.5f), 0.0f) << shape;
    for (int shape = 0; shape <= 4; ++shape)
        EXPECT_TRUE(std::isfinite(lfoShape(1.0e30f, shape, 0.2f))) << shape;
}

TEST(OscillatorWaveform, CyclesMatchTheirFormulas)
{
    for (int i = 0; i < 1000; ++i)
    {
        const double a = i / 1000.0;
        const float x = static_cast<float>(a);
        ASSERT_NEAR(oscillatorWaveform(x, 1), referenceSine(a), 2.0e-6) << a;
        ASSERT_NEAR(oscillatorWaveform(x, 2), referenceTriangle(a), 2.0e-6) << a;
        ASSERT_NEAR(oscillatorWaveform(x, 3), referenceSaw(a), 2.0e-6) << a;
        ASSERT_EQ(oscillatorWaveform(x, 4), a < 0.5 ? 1.0f : -1.0f) << a;
        ASSERT_EQ(oscillatorWaveform(x, 5), a < 0.25 ? 1.0f : -1.0f) << a;
        // Of the step edges at sixths, only 0.5 falls on a sample, and it is exact, so the float
        // and double forms agree on the step.
        ASSERT_EQ(oscillatorWaveform(x, 6), (static_cast<int>(6 * a) % 2 == 0) ? 0.7f : -0.4f) << a;
        for (int silent : { 0, 7, 8, 9, -1 })
            ASSERT_EQ(oscillatorWaveform(x, silent), 0.0f) << silent;
    }
}

TEST(OscillatorWaveform, KnownValues)
{
    struct Case { int shape; float atZero, atQuarter; };
    for (const Case& c : { Case { 1, 0.0f, 1.0f }, Case { 2, 0.0f, 1.0f }, Case { 3, -1.0f, -0.5f },
                           Case { 4, 1.0f, 1.0f }, Case { 5, 1.0f, -1.0f }, Case { 6, 0.7f, -0.4f },
                           Case { 7, 0.0f, 0.0f }, Case { 8, 0.0f, 0.0f } })
    {
        EXPECT_NEAR(oscillatorWaveform(0.0f, c.shape), c.atZero, 1.0e-7f) << c.shape;
        EXPECT_NEAR(oscillatorWaveform(0.25f, c.shape), c.atQuarter, 1.0e-7f) << c.shape;
    }
}

TEST(OscillatorWaveform, SixStepPatternAveragesPointFifteen)
{
    double sum = 0.0;
    constexpr int n = 6000;
    // Midpoints avoid the edges and put 1000 samples on each step: three at 0.7 and three at -0.4
    // average (0.7 - 0.4) / 2 = 0.15.
    for (int i = 0; i < n; ++i)
        sum += oscillatorWaveform((i + 0.5f) / n, 6);
    EXPECT_NEAR(sum / n, 0.15, 1.0e-6);
    // Outside [0, 1) the same formula applies: the integer part of 6x decides.
    EXPECT_EQ(oscillatorWaveform(-0.1f, 6), 0.7f);  // trunc(-0.6) = 0, even
    // In C++ -1 % 2 is -1, so oddness must be tested as "not 0"; a test for 1 would take this step
    // as even.
    EXPECT_EQ(oscillatorWaveform(-0.2f, 6), -0.4f); // trunc(-1.2) = -1, odd
    EXPECT_EQ(oscillatorWaveform(1.0e20f, 6), 0.7f); // huge values are even integers
}

TEST(Noise15, StaysWithinFifteenBits)
{
    Noise15 noise(12345);
    int lowest = Noise15::maxValue, highest = 0;
    double sum = 0.0;
    constexpr int n = 200000;
    for (int i = 0; i < n; ++i)
    {
        const int r = noise.next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, Noise15::maxValue);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        sum += r;
    }
    EXPECT_LT(lowest, 50);
    EXPECT_GT(highest, Noise15::maxValue - 50);
    // A uniform 15-bit value deviates by about 9459, so the mean of 200000 draws strays by about
    // 21; 150 leaves ample room.
    EXPECT_NEAR(sum / n, Noise15::maxValue / 2.0, 150.0);
}

TEST(Noise15, BipolarValuesCoverMinusOneToOne)
{
    Noise15 noise(7);
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 100000; ++i)
    {
        const float v = noise.nextBipolar();
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, -0.99f);
    EXPECT_GT(highest, 0.99f);
}

TEST(Noise15, FollowsTheWindowsRuntimeSequence)
{
    // The first values of that runtime's rand() after srand(1).
    Noise15 noise(1);
    // That rand() steps its state by state * 214013 + 2531011 and returns bits 16 to 30: from 1
    // the state becomes 2745024, and 2745024 >> 16 = 41.
    for (int expected : { 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464 })
        EXPECT_EQ(noise.next(), expected);
}

TEST(Noise15, SeedMakesSequencesRepeatable)
{
    Noise15 a(99), b(99), c(100);
    std::set<int> distinct;
    bool differsFromOtherSeed = false;
    for (int i = 0; i < 1000; ++i)
    {
        const int ra = a.next();
        ASSERT_EQ(ra, b.next());
        differsFromOtherSeed |= ra != c.next();
        distinct.insert(ra);
    }
    EXPECT_TRUE(differsFromOtherSeed);
    // Repeats are normal: 1000 draws from 32768 values should collide about 15 times, while a
    // short cycle would fall far below 900.
    EXPECT_GT(distinct.size(), 900u);

    // Reseeding after 1000 draws must discard the whole state, so the next value equals a new
    // generator's first.
    a.seed(99);
    Noise15 fresh(99);
    EXPECT_EQ(a.next(), fresh.next());
}
