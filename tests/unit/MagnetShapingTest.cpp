#include "tests/support/ParameterTreeHost.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "unit/MagnetEngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using magnet_test::EngineRig;

namespace
{
constexpr int N = EngineRig::cycle;

float phaseOf(int i) { return static_cast<float>(i) / N; }

MagnetState magnetAt(float x, float level, float force = 1.0f)
{
    MagnetState ms;
    ms.exists = true;
    ms.posX = x;
    ms.posY = (1.0f - level) * 0.5f;
    ms.force = force;
    return ms;
}
} // namespace

//==============================================================================
struct StraightenCase
{
    float amount, phase, sample, expected;
};

class Straighten : public ::testing::TestWithParam<StraightenCase>
{
};

// Two magnets, at 0.25 with level 1 and at 0.75 with level -1.
TEST_P(Straighten, BlendsTowardsTheLineThroughTheMagnets)
{
    const StraightenCase c = GetParam();
    const MagnetState magnets[2] = { magnetAt(0.25f, 1.0f), magnetAt(0.75f, -1.0f) };
    EXPECT_NEAR(straightenSample(c.sample, c.phase, c.amount, magnets, 2), c.expected, 1e-5f)
        << "amount " << c.amount << " phase " << c.phase;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Straighten,
    ::testing::Values(StraightenCase { 1.0f, 0.0f, 0.7f, 0.0f },     // halfway from -1 at -0.25 to 1 at 0.25
                      StraightenCase { 1.0f, 0.125f, 0.7f, 0.5f },
                      StraightenCase { 1.0f, 0.25f, 0.7f, 1.0f },    // on a magnet
                      StraightenCase { 1.0f, 0.875f, 0.7f, -0.5f },  // wrapping from 0.75 to 1.25
                      StraightenCase { 0.5f, 0.0f, 0.2f, 0.1f },     // half way to the line
                      StraightenCase { -1.0f, 0.5f, 0.7f, -1.0f },   // the line's 0 plus the bulge -1
                      StraightenCase { -1.0f, 0.0f, 0.7f, 1.0f },    // bulge between -1 and 1: +1
                      StraightenCase { -0.5f, 0.5f, 0.4f, -0.3f },
                      StraightenCase { 0.0005f, 0.0f, 0.7f, 0.7f })); // too small to act

TEST(Straighten, WithoutMagnetsOfPositiveForceTheSampleIsScaledDown)
{
    MagnetState magnets[3] = { magnetAt(0.25f, 1.0f, -0.5f), magnetAt(0.5f, 1.0f, 0.0005f), magnetAt(0.75f, -1.0f) };
    magnets[2].muted = true;
    EXPECT_NEAR(straightenSample(0.8f, 0.3f, 0.25f, magnets, 3), 0.6f, 1e-6f);
    EXPECT_NEAR(straightenSample(0.8f, 0.3f, -0.5f, magnets, 3), 0.4f, 1e-6f);
    EXPECT_NEAR(straightenSample(0.8f, 0.3f, 1.0f, nullptr, 0), 0.0f, 1e-6f);
}

//==============================================================================
TEST(MagnetAnchors, ALoneAnchorPinsTheWholeCycleToItsLevel)
{
    EngineRig rig;
    MagnetState& ms = rig.place(3, 0.2f, 0.6f, 1.0f, 0.1f);
    ms.anchored = true;
    ms.lastX = 0.9f;
    const auto out = rig.render(EngineRig::sine());
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(out[static_cast<size_t>(i)], 0.6f, 1e-6f) << i;
    EXPECT_EQ(ms.lastX, 0.2f);
}

TEST(MagnetAnchors, LinesRunFromTheAnchorToTheEdgesOfAFreeMagnet)
{
    // A free magnet at 0.5 (size 0.1) keeps its own result inside 0.4 .. 0.6;
    // the anchor at 0.2 with level 0.8 draws straight lines to 0 at the
    // reach edges, round the cycle on the far side.
    EngineRig rig;
    rig.place(0, 0.5f, 0.5f, 1.0f, 0.1f);
    rig.place(1, 0.2f, 0.8f, 1.0f, 0.1f).anchored = true;
    const auto input = EngineRig::sine();
    const auto out = rig.render(input);
    for (int i = 0; i < N; ++i)
    {
        const float p = phaseOf(i);
        float expected;
        if (std::fabs(p - 0.5f) < 0.1f)
            expected = magnet_test::expectedPull(input[static_cast<size_t>(i)], p, 0.5f, 0.1f, 0.5f, 1.0f);
        else if (p >= 0.2f && p <= 0.4f)
            expected = 0.8f * (0.4f - p) / 0.2f;
        else if (p >= 0.6f)
            expected = 0.8f * (p - 0.6f) / 0.6f;
        else
            expected = 0.8f * (p + 0.4f) / 0.6f;
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 2e-4f) << "phase " << p;
    }
}

TEST(MagnetAnchors, OfTwoAnchorsOnOneSpotTheHeldOneStepsAside)
{
    // 0.01 apart with equal distances to the cycle's ends: the one held by
    // the mouse moves 0.002 towards the middle, so the line runs from 0.5 at
    // 0.302 down to -0.5 at 0.31 and back round the cycle.
    EngineRig rig;
    MagnetState& held = rig.place(0, 0.3f, 0.5f, 1.0f, 0.1f);
    held.anchored = true;
    held.fromInside = true;
    rig.place(1, 0.31f, -0.5f, 1.0f, 0.1f).anchored = true;
    const auto out = rig.render(EngineRig::sine());
    for (int i = 0; i < N; ++i)
    {
        const float p = phaseOf(i);
        float expected;
        if (p >= 0.302f && p <= 0.31f)
            expected = 0.5f - (p - 0.302f) / 0.008f;
        else
            expected = -0.5f + ((p < 0.302f ? p + 1.0f : p) - 0.31f) / 0.992f;
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-4f) << "phase " << p;
    }
    // Neighbours keep their last positions.
    EXPECT_EQ(held.lastX, 0.5f);
    EXPECT_EQ(rig.magnets[1].lastX, 0.5f);
}

//==============================================================================
TEST(MagnetClusters, SharesAreLevelMatchedAndTheRestIsKept)
{
    // Two clusters pulling one spot in opposite directions, cluster 1 at half
    // the force: both shares end up with the mean magnitude, the sample keeps
    // the plain sum, and what neither share explains goes to the rest.
    EngineRig rig;
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.25f).cluster = 0;
    rig.place(1, 0.5f, -1.0f, 0.5f, 0.25f).cluster = 1;
    const auto out = rig.render(EngineRig::constant(0.1f));
    const MagnetEngine& e = *rig.engine;
    ASSERT_TRUE(e.hasClusters);
    for (int i = 0; i < N; ++i)
    {
        const float P = std::max(1.0f - std::fabs(phaseOf(i) - 0.5f) / 0.25f, 0.0f);
        const float c0 = 0.9f * P * P, c1 = -1.1f * 0.5f * P * P;
        const float a = (std::fabs(c0) + std::fabs(c1)) * 0.5f;
        const float s = out[static_cast<size_t>(i)];
        ASSERT_NEAR(s, 0.1f + c0 + c1, 1e-5f) << i;
        ASSERT_NEAR(e.clusterBuffers[0][i], a, 1e-5f) << i;
        ASSERT_NEAR(e.clusterBuffers[1][i], -a, 1e-5f) << i;
        ASSERT_NEAR(e.clusterBuffers[2][i], s - e.clusterBuffers[0][i] - e.clusterBuffers[1][i], 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(e.clusterBuffers[2][0], 0.1f); // out of reach: all rest
}

TEST(MagnetClusters, AnAnchoredStretchGoesToTheClusterOfBothItsEnds)
{
    EngineRig rig;
    rig.place(0, 0.2f, 0.5f, 1.0f, 0.1f).cluster = 1;
    MagnetState& anchor = rig.place(1, 0.6f, -0.5f, 1.0f, 0.1f);
    anchor.anchored = true;
    anchor.cluster = 1;
    rig.place(2, 0.85f, 0.5f, 1.0f, 0.05f); // outside clusters
    const auto out = rig.render(EngineRig::constant(0.0f));
    const MagnetEngine& e = *rig.engine;
    // 0.3 .. 0.6 runs between cluster 1's reach edge and its anchor.
    const int inside = static_cast<int>(0.45f * N);
    EXPECT_FLOAT_EQ(e.clusterBuffers[1][inside], out[static_cast<size_t>(inside)]);
    EXPECT_EQ(e.clusterBuffers[2][inside], 0.0f);
    // 0.6 .. 0.8 ends at the unclustered magnet's edge: the rest.
    const int mixed = static_cast<int>(0.7f * N);
    EXPECT_FLOAT_EQ(e.clusterBuffers[2][mixed], out[static_cast<size_t>(mixed)]);
    EXPECT_EQ(e.clusterBuffers[1][mixed], 0.0f);
    EXPECT_NE(out[static_cast<size_t>(mixed)], 0.0f);
}

//==============================================================================
namespace
{
class VerticalView : public magnet_test::RegistryEngineTest
{
};
} // namespace

TEST_F(VerticalView, CentreAndZoomInY)
{
    struct Case
    {
        const char* param;
        float value, input, expected;
    };
    for (const Case c : { Case { "centerY", 0.5f, 1.0f, 1.0f }, Case { "centerY", 0.5f, 0.0f, 0.5f },
                          Case { "centerY", 0.5f, -1.0f, -1.0f }, Case { "centerY", 0.5f, -0.5f, -0.25f },
                          Case { "centerY", -0.5f, 0.5f, 0.25f }, Case { "zoomY", 1.0f, 0.05f, 0.5f },
                          Case { "zoomY", 1.0f, 0.5f, 1.0f }, // clamped on a voice engine
                          Case { "zoomY", -1.0f, -0.5f, -0.05f } })
    {
        set("centerY", 0.0f);
        set("zoomY", 0.0f);
        set(c.param, c.value);
        const auto out = rig.render(EngineRig::constant(c.input, 64));
        EXPECT_NEAR(out[10], c.expected, 1e-5f) << c.param << " " << c.value << " on " << c.input;
    }
}

TEST_F(VerticalView, ClusterSharesAreCentredAndZoomedOnTheirOwn)
{
    set("zoomY", -1.0f); // a tenth
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.25f).cluster = 0;
    const auto out = rig.render(EngineRig::constant(0.2f));
    const MagnetEngine& e = *rig.engine;
    const int at = N / 2; // the magnet's centre: share 0.8, rest 0.2
    EXPECT_NEAR(e.clusterBuffers[0][at], 0.08f, 1e-6f);
    EXPECT_NEAR(e.clusterBuffers[2][at], 0.02f, 1e-6f);
    EXPECT_NEAR(out[at], 0.1f, 1e-6f);
}

//==============================================================================
struct AutoZoomCase
{
    float amplitude, dc;  // of the quiet input cycle
    float gain, offset;   // published by the display engine
};

class AutomaticZoom : public ::testing::TestWithParam<AutoZoomCase>
{
};

// A display engine measures the range of each cycle and maps it onto full
// scale; after the one-pole smoothing settles, the output is the input
// times the gain plus the offset.
TEST_P(AutomaticZoom, MapsAQuietCycleOntoTheFullRange)
{
    const AutoZoomCase c = GetParam();
    EngineRig rig;
    bool enabled = true;
    RelaxedAtomic<float> factor { 1.0f }, offset { 0.0f };
    MagnetEngine& e = *rig.engine;
    e.isDisplayEngine = true;
    e.autoZoomEnabled = &enabled;
    e.autoZoomFactorOut = &factor;
    e.autoZoomOffsetOut = &offset;
    rig.place(0, 0.5f, 0.0f, 0.0f, 0.1f).phase = 0.5f; // keeps the main path running without a pull

    std::vector<float> input(N);
    for (int i = 0; i < N; ++i)
        input[static_cast<size_t>(i)] = c.dc + c.amplitude * static_cast<float>(std::sin(2.0 * M_PI * i / N));
    std::vector<float> out;
    for (int k = 0; k < 80; ++k)
        out = rig.render(input);

    EXPECT_NEAR(factor.get(), c.gain, 1e-3f);
    EXPECT_NEAR(offset.get(), c.offset, 1e-3f);
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < N; ++i)
    {
        const float expected = std::clamp(input[static_cast<size_t>(i)] * c.gain + c.offset, -1.0f, 1.0f);
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 2e-3f) << i;
        lo = std::min(lo, out[static_cast<size_t>(i)]);
        hi = std::max(hi, out[static_cast<size_t>(i)]);
    }
    // A measured range ends up centred on 0 whether or not the gain is capped.
    if (c.gain > 1.0f)
    {
        EXPECT_NEAR(lo + hi, 0.0f, 2e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, AutomaticZoom,
    ::testing::Values(AutoZoomCase { 0.25f, 0.25f, 4.0f, -1.0f }, // spans 0 .. 0.5
                      AutoZoomCase { 0.1f, 0.0f, 10.0f, 0.0f },   // spans -0.1 .. 0.1
                      AutoZoomCase { 0.2f, 0.1f, 5.0f, -0.5f },
                      // Spans 0.25 .. 0.35: the gain is capped at 10, and the
                      // offset centres the cycle at that gain (0.5 sin)
                      // instead of driving it onto the -1 rail.
                      AutoZoomCase { 0.05f, 0.3f, 10.0f, -3.0f },
                      AutoZoomCase { 0.0002f, 0.3f, 1.0f, 0.0f })); // no range: unity

TEST(AutomaticZoomVoice, VoiceEnginesApplyThePublishedGainAndOffset)
{
    EngineRig rig;
    bool enabled = true;
    RelaxedAtomic<float> factor { 4.0f }, offset { -1.0f };
    MagnetEngine& e = *rig.engine;
    e.autoZoomEnabled = &enabled;
    e.autoZoomFactorOut = &factor;
    e.autoZoomOffsetOut = &offset;
    rig.place(0, 0.5f, 0.0f, 0.0f, 0.1f).phase = 0.5f;

    std::vector<float> out;
    for (int k = 0; k < 80; ++k)
        out = rig.render(EngineRig::constant(0.4f));
    EXPECT_NEAR(out[100], 0.6f, 1e-3f);
    EXPECT_EQ(factor.get(), 4.0f); // a voice engine only reads them

    // Switched off, the sample passes as it is.
    enabled = false;
    out = rig.render(EngineRig::constant(0.4f));
    EXPECT_EQ(out[100], 0.4f);
}

TEST_F(VerticalView, AutomaticZoomMeasuresOnlyThePartOfTheCycleOnScreen)
{
    // Zoomed in twofold the screen shows 0.25 .. 0.75, where 0.1 cos(2 pi p)
    // spans -0.1 .. 0: gain 10 (capped) and offset 0.5 centre that part. The
    // cycle's first sample (0.1, off screen) does not count.
    set("zoomX", 0.25f);
    bool enabled = true;
    RelaxedAtomic<float> factor { 1.0f }, offset { 0.0f };
    MagnetEngine& e = *rig.engine;
    e.isDisplayEngine = true;
    e.autoZoomEnabled = &enabled;
    e.autoZoomFactorOut = &factor;
    e.autoZoomOffsetOut = &offset;
    rig.place(0, 0.5f, 0.0f, 0.0f, 0.1f);
    set("magForce0", 0.0f);
    set("magPhase0", 0.5f);

    std::vector<float> input(N);
    for (int i = 0; i < N; ++i)
        input[static_cast<size_t>(i)] = 0.1f * static_cast<float>(std::cos(2.0 * M_PI * i / N));
    for (int k = 0; k < 4; ++k)
        rig.render(input);
    EXPECT_NEAR(factor.get(), 10.0f, 1e-3f);
    EXPECT_NEAR(offset.get(), 0.5f, 1e-3f);
}
