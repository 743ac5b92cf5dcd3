// The magnet engine's block path runs each magnet over a stretch of samples:
// moving magnets are placed sample by sample from the followed trajectories,
// and the stretch loops give exactly what the one-sample formulas give.

#include "unit/MagnetEngineSupport.h"

#include "engine/MagnetEngineDetail.h"
#include "engine/MagnetStretchKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using magnet_test::EngineRig;
using magnet_test::expectedPull;

namespace
{
constexpr int N = EngineRig::cycle;
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

float phaseOf(int i) { return static_cast<float>(i) / EngineRig::cycle; }

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// Screen heights and the levels they give, plain and with the doubled,
// folded range.
struct Height
{
    float y, level, levelOpen;
};
constexpr Height heights[] = { { 0.0f, 1.0f, 0.0f },    { 0.125f, 0.75f, 0.5f }, { 0.25f, 0.5f, 1.0f },
                               { 0.5f, 0.0f, 0.0f },    { 0.75f, -0.5f, -1.0f }, { 0.875f, -0.75f, -0.5f },
                               { 1.0f, -1.0f, 0.0f } };
constexpr int numHeights = static_cast<int>(std::size(heights));

// A display engine whose magnet 2 moves every sample across the trajectory
// and steps through the heights, followed by a voice engine.
struct FollowRig
{
    EngineRig display, voice;

    explicit FollowRig(bool openDU)
    {
        voice.engine->trajectoryX = &display.engine->positionsX[0][0];
        voice.engine->trajectoryY = &display.engine->positionsY[0][0];
        voice.place(2, 0.9f, -1.0f, 1.0f, 0.125f).openDU = openDU;
        for (int i = 0; i < MagnetEngine::trajectoryLength; ++i)
        {
            display.engine->positionsX[2][i] = x(i);
            display.engine->positionsY[2][i] = heights[i % numHeights].y;
        }
    }

    static float x(int idx) { return 0.2f + 0.3f * static_cast<float>(idx) / MagnetEngine::trajectoryLength; }
};
} // namespace

class MagnetBlockPathFollow : public ::testing::TestWithParam<bool>
{
};

TEST_P(MagnetBlockPathFollow, EachSampleTakesItsOwnTrajectoryPositionAndHeight)
{
    const bool openDU = GetParam();
    FollowRig rig(openDU);
    rig.voice.engine->blockOffset = 512;
    const auto out = rig.voice.render(EngineRig::constant(0.0f));

    for (int i = 0; i < N; ++i)
    {
        const int idx = 512 + i;
        const Height& h = heights[idx % numHeights];
        const float level = openDU ? h.levelOpen : h.level;
        const float expected = expectedPull(0.0f, phaseOf(i), FollowRig::x(idx), 0.125f, level, 1.0f);
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 2e-4f) << i;
        // The history keeps every sample's change, zero outside the reach.
        ASSERT_EQ(rig.voice.engine->history[2][i], out[static_cast<size_t>(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(OpenRange, MagnetBlockPathFollow, ::testing::Values(false, true));

TEST(MagnetBlockPath, ABlockAcrossTheTrajectorysEndTakesTheRecordsPositionBeyondIt)
{
    FollowRig rig(false);
    constexpr int offset = MagnetEngine::trajectoryLength - 200;
    rig.voice.engine->blockOffset = offset;
    const auto out = rig.voice.render(EngineRig::constant(0.0f));

    // Beyond the end the record's x and the level of the block's first sample.
    const float blockLevel = heights[offset % numHeights].level;
    for (int i = 0; i < N; ++i)
    {
        const int idx = offset + i;
        const bool inside = idx < MagnetEngine::trajectoryLength;
        const float x = inside ? FollowRig::x(idx) : 0.9f;
        const float level = inside ? heights[idx % numHeights].level : blockLevel;
        ASSERT_NEAR(out[static_cast<size_t>(i)], expectedPull(0.0f, phaseOf(i), x, 0.125f, level, 1.0f), 2e-4f) << i;
    }
}

//==============================================================================
// Values where the one-sample formulas branch: NaN, signed zeros, infinities,
// the ends of the range and the fold points.
const std::vector<float> edgeValues = { qnan,  -inf,   -2.0f, -0.5f, -0.0f, 0.0f,   1e-30f, 0.1f,  0.125f,
                                        0.25f, 0.375f, 0.5f,  0.6f,  0.75f, 0.875f, 0.999f, 1.0f,  1.0001f,
                                        3.0f,  inf,    0.3f,  0.49f, 0.51f, 0.9f,   -0.25f };

TEST(MagnetStretchKernels, ClampAndLevelMatchTheOneSampleFormulasBitForBit)
{
    // Every length up to the values' count, so the four-wide part and the
    // remainder both run.
    for (int count = 0; count <= static_cast<int>(edgeValues.size()); ++count)
    {
        std::vector<float> clamped(static_cast<size_t>(count)), level(static_cast<size_t>(count)),
            levelOpen(static_cast<size_t>(count));
        magnet_detail::clamp01Stretch(edgeValues.data(), clamped.data(), count);
        magnet_detail::levelStretch(edgeValues.data(), level.data(), count, false);
        magnet_detail::levelStretch(edgeValues.data(), levelOpen.data(), count, true);
        for (int j = 0; j < count; ++j)
        {
            const float v = edgeValues[static_cast<size_t>(j)];
            const float c = magnet_detail::clamp01(v);
            ASSERT_TRUE(sameBits(clamped[static_cast<size_t>(j)], c)) << v;
            ASSERT_TRUE(sameBits(level[static_cast<size_t>(j)], magnet_detail::levelFromY(c, false))) << v;
            ASSERT_TRUE(sameBits(levelOpen[static_cast<size_t>(j)], magnet_detail::levelFromY(c, true))) << v;
        }
    }
}

TEST(MagnetStretchKernels, ReachDistanceMatchesTheOneSampleFormulaBitForBit)
{
    const int count = static_cast<int>(edgeValues.size());
    std::vector<float> xT(static_cast<size_t>(count));
    for (const float magnetX : { 0.0f, 0.3f, 0.5f, 0.97f, qnan })
        for (const bool hardWall : { false, true })
            for (const float inv : { 8.0f, 1.0f / 0.07f })
            {
                std::fill(xT.begin(), xT.end(), magnetX);
                std::vector<float> dn(static_cast<size_t>(count));
                magnet_detail::reachDistanceStretch(edgeValues.data(), xT.data(), inv, hardWall, dn.data(), count);
                for (int j = 0; j < count; ++j)
                {
                    float d = std::fabs(edgeValues[static_cast<size_t>(j)] - magnetX);
                    if (!hardWall && d > 0.5f)
                        d = 1.0f - d;
                    ASSERT_TRUE(sameBits(dn[static_cast<size_t>(j)], d * inv))
                        << "rp " << edgeValues[static_cast<size_t>(j)] << " x " << magnetX << " wall " << hardWall;
                }
            }
}

// The plain pull (tabulated profile or its ring, nothing else) over a
// stretch, against the force law sample by sample.
TEST(MagnetStretchKernels, PlainPullMatchesTheForceLawBitForBit)
{
    // Both the four-wide part and the remainder see in-reach and edge values.
    const std::vector<float> distances = { qnan,  -0.0f, -0.2f, 1e-30f, 0.01f, 0.2f,  0.25f,       0.3333f, 0.5f,
                                           0.625f, 0.75f, 0.9f, 0.99f,  0.99999994f, 1.0f, 1.0001f, 2.0f,    inf,
                                           0.41f, 0.0f,  -0.3f, 0.7f };
    const int count = static_cast<int>(distances.size());
    std::vector<float> input(static_cast<size_t>(count)), level(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
    {
        input[static_cast<size_t>(j)] = 0.9f * std::sin(1.3f * static_cast<float>(j));
        level[static_cast<size_t>(j)] = j % 3 == 0 ? -1.0f : 0.35f;
    }
    input[3] = qnan; // an input that is already broken stays broken, in or out of reach
    input[16] = inf;

    for (const float shape : { -0.6f, 0.0f, 0.5f })
        for (const float polarity : { 0.0f, 0.3f, 1.0f })
            for (const float force : { 1.3f, -0.5f })
            {
                float curve[magnetProfileTableSize];
                fillMagnetProfileCurve(curve, shape);
                const magnet_detail::PullShape ps =
                    magnet_detail::makePullShape(polarity, shape, 0.0f, 0.0f, 0.0f, 0.1f, false);
                ASSERT_FALSE(ps.steps || ps.gate || ps.blend > 0.001f);
                std::vector<float> change(static_cast<size_t>(count));
                magnet_detail::plainPullStretch(curve, ps, force, input.data(), level.data(), distances.data(),
                                                change.data(), count);
                for (int j = 0; j < count; ++j)
                {
                    const float in = input[static_cast<size_t>(j)];
                    const float u = distances[static_cast<size_t>(j)];
                    float expected = in - in;
                    if (u < 1.0f)
                    {
                        const float f = magnet_detail::magnetPull(
                            [&](float v) { return readMagnetProfileCurve(curve, v); }, ps, u, force);
                        expected = magnet_detail::applyPull(in, level[static_cast<size_t>(j)], f, force, 0.0f) - in;
                    }
                    ASSERT_TRUE(sameBits(change[static_cast<size_t>(j)], expected) || (std::isnan(expected) && std::isnan(change[static_cast<size_t>(j)])))
                        << "shape " << shape << " polarity " << polarity << " force " << force << " distance " << u
                        << ": " << change[static_cast<size_t>(j)] << " vs " << expected;
                }
            }
}

// A cycle shorter than the call: every history position is met several
// times and keeps the change of the last sample that met it.
TEST(MagnetBlockPath, HistoryKeepsTheLastSampleOfEachCyclePosition)
{
    EngineRig rig;
    constexpr int L = 100;
    rig.engine->setFrequency(static_cast<float>(EngineRig::rate / L));
    rig.place(1, 0.5f, 0.8f, 0.7f, 0.45f);
    std::vector<float> input(N);
    for (int i = 0; i < N; ++i)
        input[static_cast<size_t>(i)] = -0.5f + static_cast<float>(i) / N; // each sample its own input
    const int n = static_cast<int>(input.size());
    rig.osc->phase = static_cast<double>(n - 1) / L;
    auto out = input;
    rig.engine->process(out.data(), n);
    ASSERT_EQ(rig.engine->cycleLength, L);

    // The cycle position of each sample, as the engine steps its phase.
    std::vector<int> position(static_cast<size_t>(n));
    double p = 0.0;
    for (int i = 0; i < n; ++i)
    {
        position[static_cast<size_t>(i)] = std::min(static_cast<int>(static_cast<float>(L) * static_cast<float>(p)), L - 1);
        p += 1.0 / L;
        if (p >= 1.0)
            p -= 1.0;
    }
    int checked = 0;
    for (int k = 0; k < L; ++k)
    {
        int last = -1;
        for (int i = 0; i < n; ++i)
            if (position[static_cast<size_t>(i)] == k)
                last = i;
        if (last < 0)
            continue;
        ASSERT_NEAR(rig.engine->history[1][k], out[static_cast<size_t>(last)] - input[static_cast<size_t>(last)], 1e-6f) << k;
        ++checked;
    }
    EXPECT_GT(checked, L / 2);
    EXPECT_NE(rig.engine->history[1][50], 0.0f);
}
