#include "engine/MagnetEngine.h"
#include "engine/TableOscillator.h"
#include "processor/VeskProcessor.h"
#include "tests/support/EngineParams.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/StateSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using vesk::test::EngineParams;

constexpr int kCycle = 512;
constexpr double kRate = 44100.0;

// One voice's magnet engine on a 512-sample cycle (sample i of a block that
// starts at phase 0 sits at phase i / 512), with the real parameters, router
// and registry, its own oscillator and magnet records.
struct StereoRig
{
    EngineParams params { kRate };
    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    std::unique_ptr<TableOscillator> osc = std::make_unique<TableOscillator>();
    MagnetState magnets[kNumMagnets];
    bool octaveMode12 = false, octNegFM = false;
    std::vector<float> left, right;

    explicit StereoRig(bool withRegistry = true)
    {
        engine->prepare(kRate, 512);
        engine->setFrequency(static_cast<float>(kRate / kCycle));
        engine->oscillator = osc.get();
        engine->magnets = magnets;
        if (withRegistry)
        {
            engine->registry = params.registry.get();
            engine->router = params.router.get();
        }
        engine->octaveMode12 = &octaveMode12;
        engine->octNegFM = &octNegFM;
    }

    MagnetState& place(int m, float x, float level, int cluster = -1)
    {
        MagnetState& ms = magnets[m];
        ms.exists = true;
        ms.posX = x;
        ms.posY = (1.0f - level) * 0.5f;
        ms.cluster = cluster;
        params.set(("magForce" + std::to_string(m)).c_str(), 1.0f);
        params.set(("magSize" + std::to_string(m)).c_str(), -0.2f); // size 0.2
        return ms;
    }

    // Runs the stage on both channels holding `input`, as the oscillator node
    // leaves them; the block starts at phase `start`.
    void run(const std::vector<float>& input, double start = 0.0)
    {
        const int n = static_cast<int>(input.size());
        left = input;
        right = input;
        osc->phase = start + static_cast<double>(n - 1) / kCycle;
        engine->processStereo(left.data(), right.data(), n);
    }

    static std::vector<float> sine(int n = kCycle, float amplitude = 0.5f)
    {
        std::vector<float> b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            b[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * i / kCycle));
        return b;
    }
};

// Linear read of a recorded cycle of N entries at r in [0, 1): t = r (N - 1).
float readRecorded(const float* cycle, int N, double r)
{
    const float t = static_cast<float>(r) * static_cast<float>(N - 1);
    int i = static_cast<int>(t);
    float w = t - static_cast<float>(i);
    if (i >= N - 1)
    {
        i = N - 2;
        w = 1.0f;
    }
    return (1.0f - w) * cycle[i] + w * cycle[i + 1];
}

double rms(const std::vector<float>& x, size_t from = 0)
{
    double s = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(std::max<size_t>(1, x.size() - from)));
}
} // namespace

// Without clusters, layer settings or FM the stage is the mono engine on the
// left channel, copied to the right one and to the sub oscillator's source.
TEST(MagnetStereoStage, WithoutClustersItIsTheMonoEngineOnBothChannels)
{
    StereoRig stereo, mono;
    for (StereoRig* r : { &stereo, &mono })
        r->place(0, 0.3f, 0.9f);
    const auto input = StereoRig::sine();
    stereo.run(input);

    std::vector<float> expected = input;
    mono.osc->phase = static_cast<double>(kCycle - 1) / kCycle;
    mono.engine->process(expected.data(), kCycle);

    double changed = 0.0;
    for (int i = 0; i < kCycle; ++i)
    {
        ASSERT_EQ(stereo.left[i], expected[i]) << i;
        ASSERT_EQ(stereo.right[i], expected[i]) << i;
        ASSERT_EQ(stereo.engine->subSourceBuffer[i], expected[i]) << i;
        changed = std::max(changed, std::fabs(static_cast<double>(expected[i] - input[i])));
    }
    EXPECT_GT(changed, 0.1) << "the magnet bends the cycle";
    EXPECT_EQ(stereo.engine->subSourceCount, kCycle);
}

// Cluster-0 magnets are heard on the left, cluster-1 magnets on the right;
// "pan12" narrows (and below 0 exchanges) the split. The magnet's change B is
// what the two channels add up to over twice the input.
TEST(MagnetStereoStage, ClustersSplitAcrossTheChannelsWithTheirWidth)
{
    struct Case
    {
        int cluster;
        float pan12;
        float leftShare, rightShare;
    };
    const Case cases[] = {
        { 1, 1.0f, 0.0f, 1.0f },    { 1, -1.0f, 1.0f, 0.0f },  { 1, 0.0f, 0.5f, 0.5f },
        { 1, 0.5f, 0.25f, 0.75f },  { 1, -0.5f, 0.75f, 0.25f }, { 0, 1.0f, 1.0f, 0.0f },
        { 0, -1.0f, 0.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cluster " << c.cluster << " pan12 " << c.pan12);
        StereoRig rig;
        rig.place(0, 0.3f, 0.9f, c.cluster);
        rig.params.set("pan12", c.pan12);
        const auto input = StereoRig::sine();
        rig.run(input);
        ASSERT_TRUE(rig.engine->hasClusters);

        double biggest = 0.0;
        for (int i = 0; i < kCycle; ++i)
        {
            const float B = rig.left[i] + rig.right[i] - 2.0f * input[i];
            biggest = std::max(biggest, std::fabs(static_cast<double>(B)));
            ASSERT_NEAR(rig.left[i] - input[i], c.leftShare * B, 1e-5f) << i;
            ASSERT_NEAR(rig.right[i] - input[i], c.rightShare * B, 1e-5f) << i;
            ASSERT_EQ(rig.engine->subSourceBuffer[i], 0.0f) << "no magnet outside the clusters";
        }
        EXPECT_GT(biggest, 0.1);
    }
}

// A magnet outside the clusters stays on both channels next to a clustered one.
TEST(MagnetStereoStage, UnclusteredMagnetStaysOnBothChannels)
{
    StereoRig rig, alone;
    rig.place(0, 0.3f, 0.9f, 1);
    rig.place(1, 0.75f, -0.9f);
    alone.place(1, 0.75f, -0.9f);
    rig.params.set("pan12", 1.0f);
    const auto input = StereoRig::sine();
    rig.run(input);
    std::vector<float> expected = input;
    alone.osc->phase = static_cast<double>(kCycle - 1) / kCycle;
    alone.engine->process(expected.data(), kCycle);
    // Far from the cluster magnet's reach the left channel is the other
    // magnet's work alone.
    for (int i = 330; i < 440; ++i)
    {
        ASSERT_NEAR(rig.left[i], expected[i], 1e-5f) << i;
        ASSERT_NEAR(rig.right[i], expected[i], 1e-5f) << i;
    }
    double sub = 0.0;
    for (int i = 0; i < kCycle; ++i)
        sub = std::max(sub, std::fabs(static_cast<double>(rig.engine->subSourceBuffer[i])));
    EXPECT_GT(sub, 0.01) << "the sub oscillator hears the unclustered magnet's part";
}

// Audio-rate pan of a voice without clusters: a triangle g from 0.5 up to 1,
// down to 0 and back once per cycle scales the two channels.
TEST(MagnetStereoStage, LayerPanFollowsTheCycle)
{
    struct Case
    {
        float pan12;
        int sample; // 0: g = 0.5, 128: g = 1, 384: g = 0
        float left, right;
    };
    const float a = 0.5f, diag = 1.0f - a + a * std::cos(0.5f * 1.5707964f);
    const Case cases[] = {
        { 0.5f, 0, diag, diag },     { 0.5f, 128, 0.5f, 1.0f }, { 0.5f, 384, 1.0f, 0.5f },
        { -0.5f, 0, 0.5f, 0.5f },    { -0.5f, 128, 1.0f, 0.0f }, { -0.5f, 384, 0.0f, 1.0f },
        { 1.0f, 128, 0.0f, 1.0f },   { -1.0f, 384, -1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        StereoRig rig;
        rig.engine->primaryVoice = true;
        rig.params.set("pan12", c.pan12);
        rig.engine->noteOn(1.0f);
        rig.run(std::vector<float>(kCycle, 0.4f));
        EXPECT_NEAR(rig.left[c.sample], 0.4f * c.left, 1e-5f) << "pan " << c.pan12 << " sample " << c.sample;
        EXPECT_NEAR(rig.right[c.sample], 0.4f * c.right, 1e-5f) << "pan " << c.pan12 << " sample " << c.sample;
    }
}

TEST(MagnetStereoStage, LayerStageLeavesOctaveLayersAndHiddenClusterVoicesAlone)
{
    for (int which = 0; which < 2; ++which)
    {
        StereoRig rig;
        if (which == 0)
            rig.engine->octaveLayer = true;
        else
            rig.engine->clusterFilter = -2;
        rig.params.set("pan12", 1.0f);
        rig.run(std::vector<float>(kCycle, 0.4f));
        for (int i : { 0, 128, 384 })
        {
            EXPECT_EQ(rig.left[i], 0.4f);
            EXPECT_EQ(rig.right[i], 0.4f);
        }
    }
}

// A layer voice reads the cycle recorded in the last block 25 cents sharp on
// the left and 25 cents flat on the right.
TEST(MagnetStereoStage, DetunedLayerReadsTheRecordedCycle)
{
    StereoRig rig;
    rig.engine->layerVoice = true;
    rig.params.set("pan12Detune", 1.0f);
    rig.engine->noteOn(1.0f);
    const auto input = StereoRig::sine();
    rig.run(input);
    const double inc = 1.0 / kCycle;
    const double up = std::pow(2.0, 25.0 / 1200.0), down = 1.0 / up;
    for (int k = 0; k < kCycle; ++k)
    {
        const double pa = std::fmod(k * inc * up, 1.0), pb = std::fmod(k * inc * down, 1.0);
        ASSERT_NEAR(rig.left[k], readRecorded(input.data(), kCycle, pa), 2e-4f) << k;
        ASSERT_NEAR(rig.right[k], readRecorded(input.data(), kCycle, pb), 2e-4f) << k;
    }
    // The sharp side runs ahead: near the cycle's end, where the sine rises,
    // the left channel is the higher one.
    EXPECT_GT(rig.left[kCycle - 20], rig.right[kCycle - 20]);
}

// "octNegFM" with a negative "panSplit": the voice's own signal modulates the
// phase at which the reshaped cycle is read, by 0.1 x |panSplit|.
TEST(MagnetStereoStage, NegativeOctaveFrequencyModulation)
{
    struct Case
    {
        bool layer;
        bool actionMapped;
        bool modulated;
    };
    for (const Case c : { Case { false, false, true }, Case { false, true, false }, Case { true, true, true } })
    {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " action " << c.actionMapped);
        StereoRig rig;
        rig.octNegFM = true;
        rig.params.set("panSplit", -0.5f);
        rig.engine->layerVoice = c.layer;
        if (c.actionMapped)
            rig.params.router->addMapping(ModRouter::firstAction + 2, rig.params.registry->panSplit.targetIndex, 0.0f);
        std::vector<float> synthBlock(512, 0.6f);
        rig.engine->synthBlock = c.layer ? synthBlock.data() : nullptr;
        const auto input = StereoRig::sine(kCycle, 0.9f);
        rig.run(input);
        // No magnet: the cycle the engine published is the input itself.
        const float* wave = rig.engine->wave;

        double fmPhase = 0.0, moved = 0.0;
        for (int k = 0; k < kCycle; ++k)
        {
            const float modulator = c.layer ? 0.6f : input[k];
            fmPhase = std::fmod(static_cast<double>(modulator * 0.05f * 0.5f) + fmPhase + 1.0, 1.0);
            const float expected = c.modulated
                                       ? readRecorded(wave, kCycle, std::fmod(fmPhase + k * 1.0 / kCycle, 1.0))
                                       : input[k];
            ASSERT_NEAR(rig.left[k], expected, 1e-4f) << k;
            ASSERT_EQ(rig.right[k], rig.left[k]);
            moved = std::max(moved, std::fabs(static_cast<double>(rig.left[k] - input[k])));
        }
        if (c.modulated)
        {
            EXPECT_GT(moved, 0.05);
        }
    }
}

TEST(MagnetStereoStage, OneBufferHandedTwiceGetsTheMix)
{
    StereoRig rig;
    rig.place(0, 0.3f, 0.9f, 1);
    rig.params.set("pan12", 1.0f);
    const auto input = StereoRig::sine();
    std::vector<float> both = input;
    rig.osc->phase = static_cast<double>(kCycle - 1) / kCycle;
    rig.engine->processStereo(both.data(), both.data(), kCycle);
    StereoRig twin;
    twin.place(0, 0.3f, 0.9f, 1);
    twin.params.set("pan12", 1.0f);
    twin.run(input);
    for (int i = 0; i < kCycle; ++i)
        ASSERT_NEAR(both[i], 0.5f * (twin.left[i] + twin.right[i]), 1e-6f) << i;
}

//==============================================================================
namespace
{
class ClusterRenderTest : public vesk::test::ProcessorTest
{
};
} // namespace

// Through the whole processor: the patch's magnet in cluster 1, lifted off the
// centre line so the silent oscillator it bends sounds.
TEST_F(ClusterRenderTest, ClusterOneMagnetSoundsOnOneSideOnly)
{
    struct Case
    {
        float pan12;
        bool leftSilent, rightSilent;
    };
    for (const Case c : { Case { 1.0f, true, false }, Case { -1.0f, false, true }, Case { 0.0f, false, false } })
    {
        SCOPED_TRACE(testing::Message() << "pan12 " << c.pan12);
        auto p = makeProcessor();
        vesk::test::setParam(*p, "mag0_cluster", 1.0f);
        vesk::test::setParam(*p, "magUpDown0", 0.8f);
        vesk::test::setParam(*p, "pan12", c.pan12);
        p->prepareToPlay(kRate, 256);
        const auto out = vesk::test::renderProcessor(*p, 40 * 256, 256, { { 8 * 256 + 3, 60, true } });
        ASSERT_EQ(p->magnets[0].cluster, 1);
        const size_t from = 12 * 256;
        const double l = rms(out.left, from), r = rms(out.right, from);
        const double loud = std::max(l, r);
        ASSERT_GT(loud, 0.01);
        if (c.leftSilent)
        {
            EXPECT_LT(l, 1e-4 * loud);
        }
        if (c.rightSilent)
        {
            EXPECT_LT(r, 1e-4 * loud);
        }
        if (!c.leftSilent && !c.rightSilent)
        {
            EXPECT_NEAR(l, r, 1e-3 * loud);
        }
    }
}
