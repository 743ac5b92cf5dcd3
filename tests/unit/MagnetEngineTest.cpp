/*
 * Renders short buffers through a real engine and oscillator and compares the samples, or the
 * buffers and flags the engine publishes, with closed-form values or with the output of a second
 * rig. Usually place() fills a magnet record, render() sets the oscillator to the phase of the
 * block's last sample and runs process(), and the returned copy is checked. With a 512-sample
 * cycle starting at phase 0, index 256 is phase 0.5, and a reach of 0.125 covers 64 samples to
 * each side. Tests build their own rigs, but history and published waves carry over between
 * renders of the same rig, and some tests rely on that.
 */
#include "unit/MagnetEngineSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using magnet_test::EngineRig;
using magnet_test::expectedPull;

namespace
{
constexpr int N = EngineRig::cycle;

// Exact in float because the cycle is a power of two, so the phase adds no rounding error to the
// expected pull.
float phaseOf(int i) { return static_cast<float>(i) / EngineRig::cycle; }
} // namespace

TEST(MagnetEngine, WithoutMagnetsTheCyclePassesUnchangedAndIsPublished)
{
    EngineRig rig;
    // An existing but muted magnet must count as none, so this covers more than records that were
    // left untouched.
    rig.magnets[2].exists = true;
    rig.magnets[2].muted = true;
    rig.magnets[2].posX = 0.3f;

    const auto input = EngineRig::sine();
    const auto out = rig.render(input);

    EXPECT_EQ(out, input);
    // The block starts at phase 0 and spans one whole cycle, so wave position i holds sample i.
    // The length is asserted first because the loop relies on it.
    ASSERT_EQ(rig.engine->cycleLength, N);
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(rig.engine->wave[i], input[static_cast<size_t>(i)]) << i;
}

TEST(MagnetEngine, UnboundEngineLeavesTheBufferAlone)
{
    // Neither prepare() nor setFrequency() has run and no oscillator or records are bound, so
    // process() has to cope with all of that at once.
    MagnetEngine engine;
    std::vector<float> b(64, 0.25f);
    engine.process(b.data(), 64);
    EXPECT_EQ(b, std::vector<float>(64, 0.25f));
    EXPECT_EQ(engine.getName(), juce::String("Magnet Engine"));
}

// One magnet and the constant input it acts on. The level is the value the sample is pulled
// towards; place() stores it as posY = (1 - level) / 2, so level 0.5 becomes 0.25.
struct PullCase
{
    float x, size, level, force, input;
};

class MagnetEnginePull : public ::testing::TestWithParam<PullCase>
{
};

TEST_P(MagnetEnginePull, OneMagnetMovesTheCycleByTheForceLaw)
{
    const PullCase c = GetParam();
    EngineRig rig;
    rig.place(0, c.x, c.level, c.force, c.size);
    const auto out = rig.render(EngineRig::constant(c.input));

    for (int i = 0; i < N; ++i)
    {
        // The law is unbounded while the output stays within -1 to 1, hence the clamp. None of the
        // present cases reaches it: the largest result is the third one's, -0.25 + 0.5 x 2 = 0.75.
        const float expected = std::clamp(expectedPull(c.input, phaseOf(i), c.x, c.size, c.level, c.force), -1.0f, 1.0f);
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 2e-4f) << "sample " << i;
    }

    // The points named by the law: full pull at the magnet, a quarter at
    // half the reach, none at the edge.
    const int centre = static_cast<int>(c.x * N);
    // For x = 0.5 and size = 0.125 the three points are 256, 288 and 320.
    const int half = centre + static_cast<int>(c.size * N * 0.5f);
    // The third case gives 384 + 128 = 512, one past the buffer. That is phase 0 again, so the
    // check below takes the edge modulo N.
    const int edge = centre + static_cast<int>(c.size * N);
    EXPECT_NEAR(out[static_cast<size_t>(centre)], std::clamp(c.input + (c.level - c.input) * c.force, -1.0f, 1.0f), 1e-5f);
    EXPECT_NEAR(out[static_cast<size_t>(half)] - c.input, (c.level - c.input) * c.force * 0.25f, 2e-4f);
    EXPECT_FLOAT_EQ(out[static_cast<size_t>(edge % N)], c.input);
}

// Positions and half reaches are whole numbers of samples here, so centre, half and edge fall
// exactly on the points they name. A new case must keep to that, and its half point must stay
// below 512, since only the edge is wrapped.
INSTANTIATE_TEST_SUITE_P(Cases, MagnetEnginePull,
                         ::testing::Values(PullCase { 0.5f, 0.125f, 0.5f, 1.0f, 0.0f },
                                           PullCase { 0.25f, 0.0625f, -1.0f, 0.5f, 0.2f },
                                           PullCase { 0.75f, 0.25f, 0.25f, 2.0f, -0.25f }, // overshoots
                                           PullCase { 0.5f, 0.125f, 0.5f, -1.0f, 0.0f })); // pushes away

TEST(MagnetEngine, NegativeForceMovesTheOtherWay)
{
    EngineRig up, down;
    up.place(0, 0.5f, 0.6f, 0.7f, 0.1f);
    down.place(0, 0.5f, 0.6f, -0.7f, 0.1f);
    const auto a = up.render(EngineRig::constant(0.1f));
    const auto b = down.render(EngineRig::constant(0.1f));
    int touched = 0;
    for (int i = 0; i < N; ++i)
    {
        const float ca = a[static_cast<size_t>(i)] - 0.1f, cb = b[static_cast<size_t>(i)] - 0.1f;
        ASSERT_NEAR(ca, -cb, 1e-6f) << i;
        touched += ca > 1e-4f ? 1 : 0;
    }
    // Two untouched buffers would also pass the mirror check. The reach of 0.1 covers about 51
    // samples on each side, so 40 is an easy minimum.
    EXPECT_GT(touched, 40);
}

TEST(MagnetEngine, FullPolarityTurnsThePullIntoARing)
{
    EngineRig rig;
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.125f).polarity = 1.0f;
    const auto out = rig.render(EngineRig::constant(0.0f));
    // h = 0.5: strongest at half the reach, nothing at the centre or the edge.
    EXPECT_NEAR(out[256], 0.0f, 1e-6f);
    EXPECT_NEAR(out[256 + 32], 1.0f, 1e-5f);
    EXPECT_NEAR(out[256 - 32], 1.0f, 1e-5f);
    // 48 of 64 samples is u = 0.75, half-way from the ring's peak at 0.5 to the edge, so the
    // profile is (1 - 0.5)^2 = 0.25.
    EXPECT_NEAR(out[256 + 48], 0.25f, 2e-4f); // v = 0.5
    EXPECT_FLOAT_EQ(out[256 + 64], 0.0f);
}

TEST(MagnetEngine, MutedAbsentAndWeakMagnetsHaveNoEffect)
{
    EngineRig rig;
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.2f).muted = true;
    rig.place(1, 0.3f, -1.0f, 1.0f, 0.2f);
    // place() sets the flag, so it has to be cleared afterwards.
    rig.magnets[1].exists = false;
    // A force this small must switch off the whole magnet, not just its pull: the bend, phase,
    // unfold, delay and feedback set below may not touch the signal either.
    MagnetState& weak = rig.place(2, 0.7f, 1.0f, 0.0005f, 0.2f);
    weak.bend = 1.0f;
    weak.phase = 0.5f;
    weak.unfold = 0.5f;
    weak.delay = 0.3f;
    weak.feedback = 0.5f;
    const auto input = EngineRig::sine();
    EXPECT_EQ(rig.render(input), input);
}

TEST(MagnetEngine, ParkingOnlyStopsMotionTheMagnetStillActs)
{
    EngineRig free, parked;
    free.place(0, 0.4f, 0.5f, 1.0f, 0.1f);
    parked.place(0, 0.4f, 0.5f, 1.0f, 0.1f).parked = true;
    const auto a = free.render(EngineRig::sine());
    // Guards the next comparison, which two unchanged buffers would also satisfy.
    EXPECT_NE(a, EngineRig::sine());
    EXPECT_EQ(parked.render(EngineRig::sine()), a);
}

TEST(MagnetEngine, MagnetsActInParallelAndTheirChangesAdd)
{
    // At the centre one magnet gives 0.4 x 0.3 = 0.12 and two equal ones must give 0.24. Acting
    // one after the other they would reach only 0.12 + 0.28 x 0.3 = 0.204. The other two rigs hold
    // the same pair in opposite slot order, which must not matter to a sum.
    EngineRig one, two, swapped;
    one.place(0, 0.5f, 0.4f, 0.3f, 0.1f);
    two.place(0, 0.5f, 0.4f, 0.3f, 0.1f);
    two.place(5, 0.5f, 0.4f, 0.3f, 0.1f);
    swapped.place(3, 0.45f, -0.4f, 0.5f, 0.2f);
    swapped.place(6, 0.5f, 0.4f, 0.3f, 0.1f);
    EngineRig ordered;
    ordered.place(1, 0.5f, 0.4f, 0.3f, 0.1f);
    ordered.place(4, 0.45f, -0.4f, 0.5f, 0.2f);

    const auto a = one.render(EngineRig::constant(0.0f));
    const auto b = two.render(EngineRig::constant(0.0f));
    const auto c = swapped.render(EngineRig::constant(0.0f));
    const auto d = ordered.render(EngineRig::constant(0.0f));
    for (int i = 0; i < N; ++i)
    {
        ASSERT_NEAR(b[static_cast<size_t>(i)], 2.0f * a[static_cast<size_t>(i)], 1e-6f) << i;
        ASSERT_NEAR(c[static_cast<size_t>(i)], d[static_cast<size_t>(i)], 1e-6f) << i;
    }
}

TEST(MagnetEngine, HardWallStopsTheReachAtTheCycleEnds)
{
    for (const bool wall : { false, true })
    {
        EngineRig rig;
        const bool wallFlag = wall;
        // The engine gets a pointer to the flag, not its value, so the flag must stay alive until
        // render() returns.
        rig.engine->hardWallEnabled = &wallFlag;
        rig.place(0, 0.02f, 1.0f, 1.0f, 0.1f);
        const auto out = rig.render(EngineRig::constant(0.0f));
        for (int i = 0; i < N; ++i)
        {
            const float expected = expectedPull(0.0f, phaseOf(i), 0.02f, 0.1f, 1.0f, 1.0f, !wall);
            ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 2e-4f) << "wall " << wall << " sample " << i;
        }
        // Phase 0.98 lies 0.04 away through the wrap.
        const size_t i98 = static_cast<size_t>(0.98 * N);
        // The index truncates to 501, about 0.041 from the magnet through the wrap, where the pull
        // is (1 - 0.41)^2, roughly 0.34. With the wall the distance is about 0.96, far outside the
        // reach.
        EXPECT_EQ(out[i98] > 0.1f, !wall);
    }
}

TEST(MagnetEngine, AbsoluteMixOffsetsBySignedProfile)
{
    EngineRig rig;
    rig.place(0, 0.5f, 0.5f, 1.0f, 0.125f);
    // No registry: "magAbsolute" counts as 0, so the pull applies.
    const auto out = rig.render(EngineRig::constant(0.0f));
    EXPECT_NEAR(out[256], 0.5f, 1e-6f);
    // With input 0 and force 1 the centre gives 0.5 under either rule. Only the reading near the
    // edge tells them apart, because the plain pull would be almost 0 there.
    EXPECT_NEAR(rig.engine->magnetForceAt(0, 0.5f, 0.0f, 0.5f, 0.125f, 0.5f, 1.0f, 1.0f, false, false, false), 0.5f,
                1e-6f);
    // A = 1: +level at the centre, -level at the edge of the reach.
    EXPECT_NEAR(rig.engine->magnetForceAt(0, 0.5f + 0.1249f, 0.0f, 0.5f, 0.125f, 0.5f, 1.0f, 1.0f, false, false, false),
                -0.5f, 1e-3f);
}

TEST(MagnetEngine, BendReshapesTheWholeSample)
{
    for (const auto& [bend, expected] : { std::pair { 1.0f, 0.99098f }, std::pair { -1.0f, 0.25228f } })
    {
        EngineRig rig;
        // A magnet at its own level leaves the sample at 0.5 and then bends it.
        rig.place(0, 0.5f, 0.5f, 1.0f, 0.125f).bend = bend;
        const auto out = rig.render(EngineRig::constant(0.5f));
        EXPECT_NEAR(out[256], expected, 2e-4f) << bend;
        // At 44 of 64 samples the pull profile has dropped to about 0.1, yet the bend is as strong
        // as at the centre: distance decides whether it runs, not how much.
        EXPECT_NEAR(out[300], expected, 2e-4f) << bend;   // inside the reach
        EXPECT_FLOAT_EQ(out[400], 0.5f);                   // outside it nothing runs
    }
}

TEST(MagnetEngine, ResolutionStepsAndGates)
{
    EngineRig steps;
    steps.place(0, 0.5f, 1.0f, 1.0f, 0.125f).resolution = 1.0f; // K = 1: full pull in the reach
    const auto a = steps.render(EngineRig::constant(0.0f));
    // Stops one sample short of the edge on both sides, since at 64 samples u is 1 and the pull
    // ends.
    for (int i = 256 - 63; i <= 256 + 63; ++i)
        ASSERT_NEAR(a[static_cast<size_t>(i)], 1.0f, 1e-6f) << i;

    EngineRig ramp;
    MagnetState& r = ramp.place(0, 0.5f, 1.0f, 1.0f, 0.125f);
    r.resolution = 1.0f;
    r.shape = -0.5f; // q = u / 0.5 up to half the reach
    const auto b = ramp.render(EngineRig::constant(0.0f));
    EXPECT_NEAR(b[256], 0.0f, 1e-6f);
    // 16 of 64 samples is u = 0.25, so q = 0.5. At 48 samples u = 0.75 lies beyond the ramp and
    // the pull is full.
    EXPECT_NEAR(b[256 + 16], 0.5f, 1e-5f);
    EXPECT_NEAR(b[256 + 48], 1.0f, 1e-5f);

    EngineRig gate;
    // Even one sample off the centre the profile is (1 - 1/64)^2 = 0.969, so only the centre
    // itself passes.
    gate.place(0, 0.5f, 1.0f, 1.0f, 0.125f).resolution = -1.0f; // |f| < 0.98 is cut
    const auto c = gate.render(EngineRig::constant(0.0f));
    EXPECT_NEAR(c[256], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c[256 + 8], 0.0f); // P = (1 - 0.125)^2 = 0.77
}

TEST(MagnetEngine, UnfoldMovesThePeakInsideTheReach)
{
    EngineRig rig;
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.125f).unfold = 0.5f;
    const auto out = rig.render(EngineRig::constant(0.0f));
    // Here q is the signed distance over the reach, 32 / 64 = 0.5, and the three readings follow u
    // = |q - 0.5|.
    EXPECT_NEAR(out[256 + 32], 1.0f, 1e-5f);           // q = 0.5: u = 0
    EXPECT_NEAR(out[256], 0.25f, 2e-4f);               // q = 0: u = 0.5
    EXPECT_NEAR(out[256 - 32], 0.0f, 1e-6f);           // q = -0.5: u = 1
}

TEST(MagnetEngine, EightMagnetsStayFiniteForExtremeValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Row m fills magnet m, so the table needs a row for each of the kNumMagnets records.
    const float extremes[][9] = {
        // force, size, polarity, shape, resolution, phase, unfold, bend, x
        { 2.0f, 0.005f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { -2.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1.0f },
        { 2.0f, 0.5f, 0.5f, -5.0f, 3.0f, 7.0f, 4.0f, 9.0f, 0.5f },
        { -2.0f, 0.0001f, 2.0f, 40.0f, -3.0f, -7.0f, -4.0f, -9.0f, 0.999f },
        { 1e30f, 0.3f, -3.0f, nan, nan, nan, nan, nan, nan },
        { nan, 0.2f, nan, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f },
        { 2.0f, inf, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -inf },
        { -inf, 0.05f, 1.0f, -1.0f, 0.999f, 0.5f, 0.001f, 0.999f, inf },
    };

    EngineRig rig;
    for (int m = 0; m < kNumMagnets; ++m)
    {
        const float* e = extremes[m];
        MagnetState& ms = rig.place(m, e[8], (m % 2) ? 1.0f : -1.0f, e[0], e[1]);
        ms.polarity = e[2];
        ms.shape = e[3];
        ms.resolution = e[4];
        ms.phase = e[5];
        ms.unfold = e[6];
        ms.bend = e[7];
        ms.openDU = m % 3 == 0;
    }

    auto input = EngineRig::sine();
    input[10] = nan;
    input[20] = inf;
    input[30] = 1e30f;
    for (int block = 0; block < 3; ++block)
    {
        // The blocks start at phases 0, 0.37 and 0.74, so the oscillator phase passed in can
        // exceed 1 (0.37 + 511 / 512 is about 1.37). Reusing the rig lets a bad value stored by
        // one block show up in the next.
        const auto out = rig.render(input, block * 0.37);
        for (int i = 0; i < N; ++i)
        {
            ASSERT_TRUE(std::isfinite(out[static_cast<size_t>(i)])) << block << " " << i;
            ASSERT_LE(std::fabs(out[static_cast<size_t>(i)]), 1.0f);
        }
        for (int k = 0; k < rig.engine->cycleLength; ++k)
            ASSERT_TRUE(std::isfinite(rig.engine->wave[k])) << k;
    }
}

TEST(MagnetEngine, CycleLengthStaysInsideTheWave)
{
    // The length is rate / hz held between 1 and 4096: 441 Hz gives 100, 10 Hz would need 4410 and
    // stops at 4096, and 50000 Hz gives 0.88 and is raised to 1. Zero, negative and NaN
    // frequencies get the longest cycle.
    struct Case
    {
        float hz;
        int length;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : { Case { 50000.0f, 1 }, Case { 44100.0f, 1 }, Case { 10.0f, 4096 }, Case { 0.0f, 4096 },
                          Case { -5.0f, 4096 }, Case { nan, 4096 }, Case { 441.0f, 100 } })
    {
        EngineRig rig;
        rig.engine->setFrequency(c.hz);
        rig.place(0, 0.5f, 1.0f, 1.0f, 0.2f);
        auto b = EngineRig::sine(256);
        // Set by hand because render() derives the phase from the rig's 512-sample cycle, which
        // does not hold for these frequencies.
        rig.osc->phase = 0.3;
        rig.engine->process(b.data(), 256);
        EXPECT_EQ(rig.engine->cycleLength, c.length) << c.hz;
        for (float v : b)
            ASSERT_TRUE(std::isfinite(v)) << c.hz;
    }
}

TEST(MagnetEngine, PhaseJustBelowTheWrapPublishesIntoTheLastPosition)
{
    EngineRig rig;
    std::vector<float> b { 0.75f };
    rig.osc->phase = 1.0 - 1e-12; // rounds to 1.0f as a float
    rig.engine->process(b.data(), 1);
    EXPECT_EQ(rig.engine->wave[N - 1], 0.75f);
    EXPECT_EQ(rig.engine->waveCopy[N - 1], 0.75f);
    // A phase of 1.0f times N would index this slot. Longer cycles use it, so a write here would
    // not crash and has to be looked for.
    EXPECT_EQ(rig.engine->wave[N], 0.0f);
}

TEST(MagnetEngine, HistoryHoldsEachMagnetsChangeAndReadsSafely)
{
    EngineRig rig;
    rig.place(3, 0.5f, 1.0f, 1.0f, 0.125f);
    const auto out = rig.render(EngineRig::constant(0.0f));
    // The input is 0, so the output is the magnet's change itself.
    for (const int i : { 200, 256, 280, 400 })
        EXPECT_NEAR(rig.engine->history[3][i], out[static_cast<size_t>(i)], 1e-6f) << i;
    EXPECT_NEAR(rig.engine->readHistory(3, 0.5f), out[256], 1e-6f);
    EXPECT_NEAR(rig.engine->readHistory(3, 1.5f), out[256], 1e-6f);
    EXPECT_NEAR(rig.engine->readHistory(3, -0.5f), out[256], 1e-6f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Includes phases that land on the wrap: 0.99999999f is already 1.0f, and -1e-9f becomes 1.0f
    // once 1 is added.
    for (const float p : { nan, inf, -inf, -1e-9f, 1e30f, -1e30f, 0.99999999f })
        EXPECT_TRUE(std::isfinite(rig.engine->readHistory(3, p))) << p;

    // Muting clears the magnet's history over the cycle.
    rig.magnets[3].muted = true;
    rig.render(EngineRig::constant(0.0f));
    EXPECT_EQ(rig.engine->history[3][256], 0.0f);
}

TEST(MagnetEngine, ClusterFilterHidesOtherClustersAndClearsTheirHistory)
{
    EngineRig rig;
    rig.engine->clusterFilter = 1;
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.2f).cluster = 0;
    // A leftover value, so that the check after the render can tell cleared history from history
    // that was never written.
    rig.engine->history[0][256] = 0.5f;
    const auto input = EngineRig::sine();
    EXPECT_EQ(rig.render(input), input);
    EXPECT_EQ(rig.engine->history[0][256], 0.0f);
    EXPECT_EQ(rig.engine->magnets, rig.magnets); // the shared records are bound again

    rig.magnets[0].cluster = 1;
    EXPECT_NE(rig.render(input), input);
    EXPECT_TRUE(rig.engine->hasClusters);
    // The whole change of a cluster-1 magnet is its cluster's share, kept at
    // the sample's position in the call, wherever the call sits in the block.
    rig.engine->blockOffset = 1024;
    const auto out = rig.render(input);
    EXPECT_NEAR(rig.engine->clusterBuffers[1][256], out[256] - input[256], 1e-6f);
    EXPECT_EQ(rig.engine->clusterBuffers[1][1024 + 256], 0.0f);
}

TEST(MagnetEngine, BlockValuesAndActivityFlagsArePublished)
{
    EngineRig rig;
    MagnetState& ms = rig.place(0, 0.5f, 1.0f, 1.0f, 0.2f);
    ms.bend = 0.3f;
    // Exists and is not muted, but has force 0, which alone must leave it inactive.
    rig.place(1, 0.2f, 1.0f, 0.0f, 0.2f);
    rig.render(EngineRig::constant(0.0f));
    EXPECT_TRUE(rig.magnets[0].hasForce);
    EXPECT_TRUE(rig.magnets[0].hasBend);
    EXPECT_FALSE(rig.magnets[0].hasPhase);
    EXPECT_TRUE(rig.magnets[0].active);
    EXPECT_FALSE(rig.magnets[1].active);
    EXPECT_FALSE(rig.magnets[1].hasForce);
}

TEST(MagnetEngine, FollowsTheDisplayEnginesTrajectories)
{
    EngineRig display;
    EngineRig voice;
    // Only the address of the first element is handed over, so the voice has to find magnet 2's
    // row by its offset. The display engine never renders here; its arrays are filled by hand and
    // must outlive the voice's renders.
    voice.engine->trajectoryX = &display.engine->positionsX[0][0];
    voice.engine->trajectoryY = &display.engine->positionsY[0][0];
    voice.place(2, 0.1f, -1.0f, 1.0f, 0.125f); // the record says 0.1, level -1; the trajectory otherwise
    for (int i = 0; i < MagnetEngine::trajectoryLength; ++i)
    {
        display.engine->positionsX[2][i] = 0.5f;
        display.engine->positionsY[2][i] = 0.0f; // level +1
    }
    // A block offset of 512 puts this render at trajectory entries 512 to 1023, still inside the
    // recorded range.
    voice.engine->blockOffset = 512;
    const auto out = voice.render(EngineRig::constant(0.0f));
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(out[static_cast<size_t>(i)], expectedPull(0.0f, phaseOf(i), 0.5f, 0.125f, 1.0f, 1.0f), 2e-4f) << i;

    // Past the trajectory's 2048 samples the record's own position serves.
    voice.engine->blockOffset = 4000;
    const auto late = voice.render(EngineRig::constant(0.0f));
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(late[static_cast<size_t>(i)], expectedPull(0.0f, phaseOf(i), 0.1f, 0.125f, -1.0f, 1.0f), 2e-4f) << i;
}
