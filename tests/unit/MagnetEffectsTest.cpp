#include "tests/support/ParameterTreeHost.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "unit/MagnetEngineSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using magnet_test::EngineRig;

namespace
{
constexpr int N = EngineRig::cycle;

struct FxPoint
{
    float phase, dn, amount, expected;
};

struct FxRow
{
    const char* name;
    int type;
    FxPoint points[4];
};

// Expected outputs worked out with exact sines and tanh for a magnet of size
// 0.25 on a 512-sample cycle at 44100 Hz, the input being the cycle
// 0.8 sin(2 pi phase); the last point of each row has a negative amount,
// which adds the effect of a sine at the phase on top of the sample.
const FxRow fxRows[] = {
    { "Clip", 0, { { 0.1f, 0.0f, 0.5f, 0.716222f }, { 0.35f, 0.4f, 0.8f, 0.831697f }, { 0.6f, 0.7f, 0.3f, -0.493780f }, { 0.85f, 0.2f, -0.6f, -1.189564f } } },
    { "Wavefold", 1, { { 0.1f, 0.0f, 0.5f, 0.247635f }, { 0.35f, 0.4f, 0.8f, 0.409879f }, { 0.6f, 0.7f, 0.3f, -0.486896f }, { 0.85f, 0.2f, -0.6f, -0.654099f } } },
    { "Bitcrush", 2, { { 0.1f, 0.0f, 0.5f, 0.464802f }, { 0.35f, 0.4f, 0.8f, 0.626419f }, { 0.6f, 0.7f, 0.3f, -0.469634f }, { 0.85f, 0.2f, -0.6f, -1.067810f } } },
    { "Random", 3, { { 0.1f, 0.0f, 0.5f, 0.473339f }, { 0.35f, 0.4f, 0.8f, 0.767913f }, { 0.6f, 0.7f, 0.3f, -0.455407f }, { 0.85f, 0.2f, -0.6f, -0.634564f } } },
    { "FM", 4, { { 0.1f, 0.0f, 0.5f, 0.674942f }, { 0.35f, 0.4f, 0.8f, 0.283716f }, { 0.6f, 0.7f, 0.3f, -0.500406f }, { 0.85f, 0.2f, -0.6f, -0.238537f } } },
    { "Ring Mod", 5, { { 0.1f, 0.0f, 0.5f, 0.322309f }, { 0.35f, 0.4f, 0.8f, 0.293393f }, { 0.6f, 0.7f, 0.3f, -0.460177f }, { 0.85f, 0.2f, -0.6f, -0.955686f } } },
    { "Sync", 6, { { 0.1f, 0.0f, 0.5f, 0.011507f }, { 0.35f, 0.4f, 0.8f, 0.183575f }, { 0.6f, 0.7f, 0.3f, -0.459686f }, { 0.85f, 0.2f, -0.6f, -0.262467f } } },
    { "FM/Size", 7, { { 0.1f, 0.0f, 0.5f, 0.438512f }, { 0.35f, 0.4f, 0.8f, -0.149288f }, { 0.6f, 0.7f, 0.3f, -0.390172f }, { 0.85f, 0.2f, -0.6f, -0.720199f } } },
    { "RingM/Size", 8, { { 0.1f, 0.0f, 0.5f, 0.308816f }, { 0.35f, 0.4f, 0.8f, 0.647145f }, { 0.6f, 0.7f, 0.3f, -0.467578f }, { 0.85f, 0.2f, -0.6f, -0.895625f } } },
    { "Vowel", 9, { { 0.1f, 0.0f, 0.5f, 0.724194f }, { 0.35f, 0.4f, 0.8f, 0.179519f }, { 0.6f, 0.7f, 0.3f, -0.407792f }, { 0.85f, 0.2f, -0.6f, -0.644555f } } },
    { "Harm Filter", 10, { { 0.1f, 0.0f, 0.5f, 2.097713f }, { 0.35f, 0.4f, 0.8f, 1.226853f }, { 0.6f, 0.7f, 0.3f, -0.389165f }, { 0.85f, 0.2f, -0.6f, 2.120913f } } },
    { "Odd/Even", 11, { { 0.1f, 0.0f, 0.5f, 2.004556f }, { 0.35f, 0.4f, 0.8f, 0.339707f }, { 0.6f, 0.7f, 0.3f, -0.355801f }, { 0.85f, 0.2f, -0.6f, 1.777433f } } },
};

// A bare engine on the 512-sample cycle: the effects need only its rate,
// frequency and harmonic gains.
std::unique_ptr<MagnetEngine> fxEngine()
{
    auto e = std::make_unique<MagnetEngine>();
    e->prepare(EngineRig::rate, 512);
    e->setFrequency(static_cast<float>(EngineRig::rate / EngineRig::cycle));
    return e;
}

class MagnetEffectTypes : public ::testing::TestWithParam<FxRow>
{
};
} // namespace

TEST_P(MagnetEffectTypes, ShapesTheCycleAtChosenPoints)
{
    const FxRow& row = GetParam();
    const auto engine = fxEngine();
    for (const FxPoint& pt : row.points)
    {
        engine->harmonicGain[3] = 6.0f;
        float s = 0.8f * static_cast<float>(std::sin(2.0 * M_PI * pt.phase));
        engine->applyMagnetFx(&s, pt.amount, row.type, pt.dn, pt.phase, 0.25f, 3);
        EXPECT_NEAR(s, pt.expected, 2e-4f) << row.name << " at phase " << pt.phase;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTwelve, MagnetEffectTypes, ::testing::ValuesIn(fxRows),
                         [](const ::testing::TestParamInfo<FxRow>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c != 0; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     n += *c;
                             return n;
                         });

TEST(MagnetEffects, TypesOutOfRangeClip)
{
    const auto engine = fxEngine();
    for (const int type : { -1, 12, 99 })
    {
        float a = 0.3f, b = 0.3f;
        engine->applyMagnetFx(&a, 0.7f, type, 0.2f, 0.4f, 0.1f, 0);
        engine->applyMagnetFx(&b, 0.7f, 0, 0.2f, 0.4f, 0.1f, 0);
        EXPECT_EQ(a, b) << type;
        EXPECT_NE(a, 0.3f);
    }
}

TEST(MagnetEffects, NoDoseOrNoReachLeavesTheSample)
{
    const auto engine = fxEngine();
    struct Case
    {
        float amount, dn;
    };
    // Below the threshold; exactly at the edge (the window is 0 there); beyond the reach.
    for (const Case c : { Case { 0.0005f, 0.0f }, Case { -0.0005f, 0.0f }, Case { 1.0f, 1.0f }, Case { -1.0f, 1.0f },
                          Case { 1.0f, 1.5f } })
        for (int type = 0; type < 12; ++type)
        {
            float s = 0.42f;
            engine->applyMagnetFx(&s, c.amount, type, c.dn, 0.3f, 0.1f, 0);
            EXPECT_NEAR(s, 0.42f, 1e-6f) << "type " << type << " amount " << c.amount << " dn " << c.dn;
        }
}

TEST(MagnetEffects, ClipAtTheMagnetIsTanhOfTheDrive)
{
    const auto engine = fxEngine();
    for (const float size : { 0.05f, 0.2f, 0.5f })
    {
        float s = 0.3f;
        engine->applyMagnetFx(&s, 1.0f, 0, 0.0f, 0.7f, size, 0);
        EXPECT_NEAR(s, std::tanh(0.3f * 2.0f / size), 1e-4f) << size;
    }
}

TEST(MagnetEffects, WavefoldAndBitcrushAtNamedDrives)
{
    const auto engine = fxEngine();
    // At the magnet with amount 1 the drive is 2 / size.
    struct Case
    {
        int type;
        float h, size, expected;
    };
    for (const Case c : { Case { 1, 0.75f, 1.0f, 0.5f },     // h l = 1.5: folds back to 0.5
                          Case { 1, -0.25f, 1.0f, -0.5f },   // h l = -0.5
                          Case { 2, 0.3f, 2.0f / 64.0f, 0.5f }, // l = 64: steps of 0.5
                          Case { 2, 0.2f, 2.0f / 64.0f, 0.0f } })
    {
        float s = c.h;
        engine->applyMagnetFx(&s, 1.0f, c.type, 0.0f, 0.1f, c.size, 0);
        EXPECT_NEAR(s, c.expected, 1e-5f) << c.type << " " << c.h;
    }
}

TEST(MagnetEffects, VowelAtFullAmountUsesTheFifthVowel)
{
    const auto engine = fxEngine();
    const float F = static_cast<float>(EngineRig::rate / EngineRig::cycle);
    const float phase = 0.13f, h = 0.4f;
    const double g = phase * 6.2832;
    const double sum = 0.6 * std::sin(325.0 / F * g) + 0.3 * std::sin(700.0 / F * g) + 0.1 * std::sin(2530.0 / F * g);
    float s = h;
    engine->applyMagnetFx(&s, 1.0f, 9, 0.0f, phase, 0.1f, 0);
    EXPECT_NEAR(s, std::tanh(sum * h * 6.0 + h), 2e-4);
}

TEST(MagnetEffects, HarmonicGainSettlesWhereTheOutputStaysInRangeAndRecovers)
{
    const auto engine = fxEngine();
    MagnetEngine& e = *engine;
    // A loud harmonic sum pulls magnet 2's gain down by 1 % per sample...
    for (int i = 0; i < 400; ++i)
    {
        float s = 0.9f;
        e.applyMagnetFx(&s, 1.0f, 10, 0.0f, 0.05f, 0.1f, 2);
    }
    const float settled = e.harmonicGain[2];
    EXPECT_LT(settled, 1.0f);
    float s = 0.9f;
    e.applyMagnetFx(&s, 1.0f, 10, 0.0f, 0.05f, 0.1f, 2);
    EXPECT_LE(std::fabs(s), 1.01f);
    EXPECT_EQ(e.harmonicGain[0], 6.0f); // each magnet has its own

    // ...and "Odd/Even" shares it; a quiet sample lets it grow back 0.001 at a time.
    const float before = e.harmonicGain[2];
    float quiet = 0.0f;
    e.applyMagnetFx(&quiet, 1.0f, 11, 0.0f, 0.05f, 0.1f, 2);
    EXPECT_NEAR(e.harmonicGain[2], before + 0.001f, 1e-6f);
    e.noteOn(1.0f);
    EXPECT_NEAR(e.harmonicGain[2], before + 0.001f, 1e-6f);
}

TEST(MagnetEffects, HarmonicSumAtLowRatesStopsBelowHalfTheSampleRate)
{
    // At 8000 Hz and 1100 Hz only three harmonics fit: the full-amount sum
    // is sin g + sin 2g / 2 + sin 3g / 3.
    MagnetEngine e;
    e.prepare(8000.0, 64);
    e.setFrequency(1100.0f);
    e.harmonicGain[0] = 0.5f;
    const float phase = 0.1f;
    const double g = phase * 6.2832;
    float s = 0.5f;
    e.applyMagnetFx(&s, 1.0f, 10, 0.0f, phase, 0.1f, 0);
    EXPECT_NEAR(s, (std::sin(g) + std::sin(2 * g) / 2 + std::sin(3 * g) / 3) * 0.5 * 0.5, 1e-5);
}

//==============================================================================
namespace
{
class MagnetEffectRender : public magnet_test::RegistryEngineTest
{
};
} // namespace

TEST_F(MagnetEffectRender, EffectActsOnlyWithinTheMagnetsReach)
{
    // Magnet 1 at 0.5, size 0.125, level 0, force 0.001: its pull is
    // negligible; "Clip" at full amount does the work.
    set("magForce1", 0.001f);
    set("magSize1", -0.5f); // (v + 1) / 4 = 0.125
    set("magFx1", 1.0f);
    MagnetState& ms = rig.place(1, 0.5f, 0.0f, 0.001f, 0.125f);
    ms.distortType = 0;

    const auto input = EngineRig::sine();
    const auto out = rig.render(input);
    for (int i = 0; i < N; ++i)
    {
        const float phase = static_cast<float>(i) / N;
        const float dn = std::fabs(phase - 0.5f) / 0.125f;
        const float in = input[static_cast<size_t>(i)];
        if (dn >= 1.0f)
        {
            ASSERT_EQ(out[static_cast<size_t>(i)], in) << i;
            continue;
        }
        const float pulled = magnet_test::expectedPull(in, phase, 0.5f, 0.125f, 0.0f, 0.001f);
        const float wv = 0.5f * (1.0f + std::cos(3.1415927f * dn));
        const float expected = pulled + (std::tanh(pulled * 16.0f) - pulled) * wv; // l = 0.1 / 0.125 x 20
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 2e-4f) << i;
    }
}

TEST_F(MagnetEffectRender, NegativeAmountOnSilenceStillSounds)
{
    set("magForce1", 0.001f);
    set("magSize1", -0.5f);
    set("magFx1", -1.0f);
    rig.place(1, 0.25f, 0.0f, 0.001f, 0.125f).distortType = 0;

    const auto out = rig.render(EngineRig::constant(0.0f));
    // At the magnet: tanh(sin(2 pi 0.25) x 16), unwindowed.
    EXPECT_NEAR(out[N / 4], std::tanh(16.0f), 1e-3f);
    EXPECT_EQ(out[N / 2], 0.0f);
    EXPECT_EQ(out[0], 0.0f);
}

// The block path works out the harmonic effects' sums for all the samples
// within a magnet's reach four at a time; the per-sample path, which a dirty
// view record forces, sums them sample by sample. Both give the same
// samples, bit for bit, and the same settled gains.
TEST(MagnetEffectHarmonics, SumsOverTheStretchGiveWhatTheyGiveSampleBySample)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const int type : { 10, 11 })
        for (const float amount : { 0.3f, 0.8f, -0.6f })
        {
            std::vector<float> outputs[2];
            float gains[2] {};
            for (int perSample = 0; perSample < 2; ++perSample)
            {
                ParameterTreeHost host;
                ModRouter router;
                ParamRegistry registry;
                registry.prepare(host.parameters, EngineRig::rate, &router);
                host.parameters.getRawParameterValue("magForce2")->store(0.8f);
                host.parameters.getRawParameterValue("magSize2")->store(-0.2f);
                host.parameters.getRawParameterValue("magFx2")->store(amount);
                EngineRig rig;
                rig.engine->registry = &registry;
                rig.engine->router = &router;
                rig.engine->routerSampleIndex = &router.sampleIndex;
                rig.engine->setFrequency(static_cast<float>(EngineRig::rate / 300.0)); // many harmonics, a cycle unlike the block
                rig.place(2, 0.4f, -0.3f, 0.8f, 0.2f).distortType = type;
                double phase = 0.0;
                for (const int n : { 512, 301, 7, 512 })
                {
                    if (perSample != 0)
                        registry.phaseGlobal.markDirty();
                    std::vector<float> block(static_cast<size_t>(n));
                    for (int i = 0; i < n; ++i)
                        block[static_cast<size_t>(i)] = 0.7f * static_cast<float>(std::sin(2.0 * M_PI * (phase + i / 300.0)));
                    const auto out = rig.render(block, phase);
                    outputs[perSample].insert(outputs[perSample].end(), out.begin(), out.end());
                    phase += static_cast<double>(n) / 300.0;
                    phase -= std::floor(phase);
                }
                gains[perSample] = rig.engine->harmonicGain[2];
            }
            ASSERT_EQ(outputs[0].size(), outputs[1].size());
            int changed = 0;
            for (size_t i = 0; i < outputs[0].size(); ++i)
            {
                ASSERT_EQ(std::memcmp(&outputs[0][i], &outputs[1][i], sizeof(float)), 0)
                    << "type " << type << ", amount " << amount << ", sample " << i;
                changed += outputs[0][i] != 0.0f ? 1 : 0;
            }
            EXPECT_EQ(gains[0], gains[1]) << type << " " << amount;
            EXPECT_GT(changed, 500);
        }
}
