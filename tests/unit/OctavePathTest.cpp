#include "engine/MagnetEngine.h"
#include "engine/TableOscillator.h"
#include "tests/support/EngineParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kCycle = 512; // samples per note cycle
constexpr double kRate = 44100.0;
constexpr int kTable = TableOscillator::tableSize;

// An engine on a 512-sample note cycle whose oscillator's base table is one
// sine cycle; no registry, so the view and the vertical stages are off.
struct OctaveRig
{
    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    std::unique_ptr<TableOscillator> osc = std::make_unique<TableOscillator>();
    MagnetState magnets[kNumMagnets];
    bool negFM = false;

    OctaveRig()
    {
        engine->prepare(kRate, 512);
        engine->setFrequency(static_cast<float>(kRate / kCycle));
        engine->oscillator = osc.get();
        engine->magnets = magnets;
        engine->octNegFM = &negFM;
        for (int i = 0; i < kTable; ++i)
            osc->table[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kTable));
    }

    MagnetState& place(int m, int cluster, float x, float posY, float size = 0.1f, float force = 1.0f)
    {
        MagnetState& ms = magnets[m];
        ms.exists = true;
        ms.cluster = cluster;
        ms.posX = x;
        ms.posY = posY;
        ms.size = size;
        ms.force = force;
        return ms;
    }

    // The path over one block of n samples; the oscillator stands at the
    // block's last sample, its first sample at phase `start`.
    std::vector<float> run(const std::vector<float>& input, float panSplit, float oct2Up, double start = 0.0)
    {
        std::vector<float> x = input;
        osc->phase = start + static_cast<double>(x.size() - 1) / kCycle;
        engine->applyOctavePath(x.data(), static_cast<int>(x.size()), panSplit, oct2Up);
        return x;
    }
};

// The shaped octave copy at cycle position t: the base sine pulled towards
// one magnet's level by force x (1 - d)^2 inside its reach.
float shaped(float t, float x, float posY, float size, float force)
{
    float s = std::sin(2.0f * static_cast<float>(M_PI) * t);
    float d = std::fabs(t - x);
    if (d > 0.5f)
        d = 1.0f - d;
    d /= size;
    if (d < 1.0f)
        s += force * (1.0f - d) * (1.0f - d) * ((1.0f - 2.0f * posY) - s);
    return s;
}

std::vector<float> ramp(int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = 0.6f - 1.2f * static_cast<float>(i) / static_cast<float>(n);
    return v;
}
} // namespace

// Each octave copy adds, multiplies or phase-modulates, by its mode; the first
// octave runs at twice and the second at four times the note's rate.
TEST(OctavePath, ModesFollowTheirFormulas)
{
    enum Mode { add, am, fm };
    struct Case
    {
        int cluster;
        float panSplit, oct2Up;
        bool negFM;
        Mode mode;
        float depth; // |amount|, signed for add
    };
    const Case cases[] = {
        { 0, 0.5f, 0.0f, false, add, 1.0f },   { 0, 0.2f, 0.0f, false, add, 0.4f },
        { 0, -0.5f, 0.0f, false, am, 1.0f },   { 0, -0.25f, 0.0f, true, fm, 0.5f },
        { 1, 0.0f, 0.5f, false, add, 1.0f },   { 1, 0.0f, -0.3f, false, am, 0.6f },
        { 1, 0.0f, -0.5f, true, fm, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cluster " << c.cluster << " panSplit " << c.panSplit << " oct2Up "
                                        << c.oct2Up << " negFM " << c.negFM);
        OctaveRig rig;
        rig.negFM = c.negFM;
        rig.place(0, c.cluster, 0.25f, 0.1f);
        const auto input = ramp(kCycle);
        const auto out = rig.run(input, c.panSplit, c.oct2Up);
        const int octaveSpeed = c.cluster == 0 ? 2 : 4;
        for (int k = 0; k < kCycle; ++k)
        {
            const float t = static_cast<float>(std::fmod(static_cast<double>(k) * octaveSpeed / kCycle, 1.0));
            const float s = shaped(t, 0.25f, 0.1f, 0.1f, 1.0f);
            float expected = input[k];
            if (c.mode == add)
                expected = input[k] + c.depth * s;
            else if (c.mode == am)
                expected = input[k] * (1.0f + c.depth * s);
            else
            {
                // The base cycle read at two phases shifted by the copy,
                // around the oscillator's phase at this sample.
                const double w = static_cast<double>(k) / kCycle;
                const double b = std::fmod(w + c.depth * s, 1.0);
                const double a = std::fmod(w - 0.5 / kCycle + 1.0 + c.depth * s * 0.5, 1.0);
                expected = static_cast<float>(std::sin(2.0 * M_PI * b) + std::sin(2.0 * M_PI * a));
            }
            ASSERT_NEAR(out[k], expected, 2e-4f) << "sample " << k;
        }
    }
}

TEST(OctavePath, BothOctavesTogether)
{
    OctaveRig rig;
    rig.place(0, 0, 0.25f, 0.1f);
    rig.place(1, 1, 0.7f, 0.9f, 0.2f, 0.5f);
    const auto input = ramp(kCycle);
    const auto out = rig.run(input, -0.25f, 0.5f); // first octave AM by 0.5, second added at 1
    for (int k = 0; k < kCycle; k += 7)
    {
        const float t1 = static_cast<float>(std::fmod(2.0 * k / kCycle, 1.0));
        const float t2 = static_cast<float>(std::fmod(4.0 * k / kCycle, 1.0));
        const float expected = input[k] * (1.0f + 0.5f * shaped(t1, 0.25f, 0.1f, 0.1f, 1.0f))
                               + shaped(t2, 0.7f, 0.9f, 0.2f, 0.5f);
        ASSERT_NEAR(out[k], expected, 2e-4f) << k;
    }
}

// The octave phases run on from block to block (and note to note).
TEST(OctavePath, PhasesCarryOverBlocks)
{
    OctaveRig rig;
    rig.place(0, 0, 0.25f, 0.1f);
    const std::vector<float> silence(100, 0.0f);
    rig.run(silence, 0.5f, 0.0f);
    rig.engine->noteOn(1.0f);
    const auto out = rig.run(silence, 0.5f, 0.0f);
    for (int k = 0; k < 100; k += 9)
    {
        const float t = static_cast<float>(std::fmod(2.0 * (k + 100) / kCycle, 1.0));
        ASSERT_NEAR(out[k], shaped(t, 0.25f, 0.1f, 0.1f, 1.0f), 2e-4f) << k;
    }
    EXPECT_NEAR(rig.engine->octavePhase2, 0.0, 1e-12) << "an octave with no magnets does not advance";
}

// In Buffer mode the base table is silent: only the magnets shape the copy.
TEST(OctavePath, SilentBaseCycleTakesOnlyTheMagnetsPull)
{
    OctaveRig rig;
    std::fill(std::begin(rig.osc->table), std::end(rig.osc->table), 0.0f);
    rig.place(0, 0, 0.25f, 0.1f); // level 0.8
    const auto out = rig.run(std::vector<float>(kCycle, 0.0f), 0.5f, 0.0f);
    EXPECT_NEAR(out[64], 0.8f, 1e-6f);                  // t = 0.25: the magnet's centre
    EXPECT_NEAR(out[70], 0.8f * std::pow(1.0f - (12.0f / 512.0f) / 0.1f, 2.0f), 1e-5f);
    EXPECT_EQ(out[200], 0.0f);                           // t = 0.78: outside the reach
}

TEST(OctavePath, NothingHappensWithoutDepthOrMagnets)
{
    OctaveRig rig;
    const auto input = ramp(64);
    EXPECT_EQ(rig.run(input, 0.5f, 0.5f), input) << "no clustered magnet";
    rig.place(0, 0, 0.25f, 0.1f);
    rig.place(1, -1, 0.25f, 0.1f);
    EXPECT_EQ(rig.run(input, 0.0005f, 0.5f), input) << "depth below the threshold, cluster 1 empty";
    rig.magnets[0].muted = true;
    EXPECT_EQ(rig.run(input, 0.5f, 0.0f), input) << "muted";
}

//==============================================================================
TEST(OctaveAnchors, OneAnchoredMagnetSetsTheLevel)
{
    OctaveRig rig;
    rig.place(0, 0, 0.3f, 0.25f).anchored = true;
    for (float t : { 0.0f, 0.3f, 0.77f })
    {
        float s = -0.4f;
        rig.engine->anchorLevel(t, s, 0);
        EXPECT_FLOAT_EQ(s, 0.5f) << t;
    }
    float other = -0.4f;
    rig.engine->anchorLevel(0.3f, other, 1);
    EXPECT_EQ(other, -0.4f) << "another cluster has no points";
}

// Outside the free magnets' reaches the level runs between their reach edges
// (level 0) and the anchors.
TEST(OctaveAnchors, InterpolatesBetweenAnchorsAndReachEdges)
{
    OctaveRig rig;
    rig.place(0, 0, 0.2f, 0.5f);
    rig.place(1, 0, 0.6f, 0.5f);
    rig.place(2, 0, 0.4f, 0.0f).anchored = true; // level 1
    struct Case
    {
        float t, expected;
    };
    for (const Case c : { Case { 0.35f, 0.5f }, Case { 0.4f, 1.0f }, Case { 0.325f, 0.25f }, Case { 0.45f, 0.5f },
                          Case { 0.85f, 0.0f } })
    {
        float s = 0.9f;
        rig.engine->anchorLevel(c.t, s, 0);
        EXPECT_NEAR(s, c.expected, 1e-5f) << c.t;
    }
    float inside = 0.9f;
    rig.engine->anchorLevel(0.22f, inside, 0);
    EXPECT_EQ(inside, 0.9f) << "within a free magnet's reach the level stays";
}

TEST(OctaveAnchors, AnchoredClusterShapesTheOctaveCopy)
{
    OctaveRig rig;
    rig.place(0, 0, 0.3f, 0.25f).anchored = true;
    const auto out = rig.run(std::vector<float>(64, 0.0f), 0.25f, 0.0f); // amount 0.5
    for (int k = 0; k < 64; ++k)
        ASSERT_NEAR(out[k], 0.25f, 1e-6f) << k;
}

//==============================================================================
// Through the stereo stage: in octave mode the clustered magnets leave the
// main signal alone and shape the octave copy, which both channels carry.
TEST(OctavePath, StereoStageRunsItInOctaveMode)
{
    // A voice started in octave mode hides its clusters by its filter (-2) and
    // leaves them to the layer voices: no octave path there.
    for (int filter : { -1, -2 })
    {
        SCOPED_TRACE(testing::Message() << "cluster filter " << filter);
        vesk::test::EngineParams params(kRate);
        OctaveRig rig;
        bool mode12 = true;
        rig.engine->registry = params.registry.get();
        rig.engine->router = params.router.get();
        rig.engine->octaveMode12 = &mode12;
        rig.engine->clusterFilter = filter;
        rig.place(0, 0, 0.25f, 0.1f); // the record says force 1 until the stage reads the knob
        params.set("magForce0", 0.5f);
        params.set("panSplit", 0.5f);
        const auto input = ramp(kCycle);
        std::vector<float> left = input, right = input;
        rig.osc->phase = static_cast<double>(kCycle - 1) / kCycle;
        rig.engine->processStereo(left.data(), right.data(), kCycle);
        for (int k = 0; k < kCycle; k += 5)
        {
            const float t = static_cast<float>(std::fmod(2.0 * k / kCycle, 1.0));
            const float expected = filter == -1 ? input[k] + shaped(t, 0.25f, 0.1f, 0.1f, 0.5f) : input[k];
            ASSERT_NEAR(left[k], expected, 2e-4f) << k;
            ASSERT_EQ(right[k], left[k]) << k;
        }
        EXPECT_FALSE(rig.engine->hasClusters);
        EXPECT_TRUE(rig.magnets[0].exists) << "the hiding copy is the engine's own";
        if (filter == -1)
        {
            EXPECT_FLOAT_EQ(rig.magnets[0].force, 0.5f);
        }
        EXPECT_EQ(rig.engine->subSourceBuffer[10], input[10]) << "the sub oscillator takes the main signal";
    }
}
