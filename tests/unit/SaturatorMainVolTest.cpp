/*
 * Runs a tanh saturator node and a main volume node over short buffers and compares the samples
 * with a formula, a fixed value or a copy of the input. Both rigs bind their parameters first,
 * then give the node pointers to the registry and to an enable flag, which must be set for it to
 * work. Processing happens in place, so a test that needs the input later copies it beforehand.
 */
#include "engine/MainVolNode.h"
#include "engine/TanhCompNode.h"

#include "support/EffectTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vesk::test::EffectTestRig;
namespace target = vesk::modtargets::target;

namespace
{
struct SaturatorRig
{
    // Declared first because the constructor binds the parameter references through it. Members
    // are destroyed in reverse order, so the node goes before the flag and the registry it points
    // to.
    EffectTestRig rig;
    std::atomic<bool> flag { true };
    TanhCompNode node;
    std::atomic<float>& drive;
    std::atomic<float>& mix;

    SaturatorRig(float driveValue, float mixValue)
        : drive(rig.bind(rig.registry->tanhDrive, target::tanhDrive, driveValue)),
          mix(rig.bind(rig.registry->tanhMix, target::tanhMix, mixValue))
    {
        node.registry = rig.registry.get();
        node.enabled = &flag;
    }
};

struct VolumeRig
{
    EffectTestRig rig;
    std::atomic<bool> flag { true };
    MainVolNode node;
    std::atomic<float>& volume;

    explicit VolumeRig(float value) : volume(rig.bind(rig.registry->mainVol, target::mainVol, value))
    {
        node.registry = rig.registry.get();
        node.enabled = &flag;
    }
};

// The same seed gives the same samples, in the range from -amplitude up to amplitude. A draw of
// 0.75 with amplitude 0.01 becomes 0.005.
std::vector<float> noise(int n, int seed, float amplitude = 1.0f)
{
    juce::Random random(seed);
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& x : v)
        x = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
    return v;
}
} // namespace

struct SaturatorCase
{
    float drive, mix, input;
};

class SaturatorCurve : public ::testing::TestWithParam<SaturatorCase>
{
};

// With a constant input a sample and its successor are equal, so looking ahead changes nothing and
// the plain curve remains. The right channel gets the negated input and must give the negated
// result.
TEST_P(SaturatorCurve, ConstantInputGivesTheTanhCurveOnEverySample)
{
    const auto& c = GetParam();
    SaturatorRig r(c.drive, c.mix);
    std::vector<float> left(16, c.input), right(16, -c.input);
    r.node.processStereo(left.data(), right.data(), 16);
    // Drive 0 to 1 maps to a gain of 1 to 5. For drive 0.5, mix 0.3 and input 0.9 the gain is 3,
    // and tanh(2.7) * 0.3 + 0.7 * 0.9 gives about 0.927.
    const float k = c.drive * 4.0f + 1.0f;
    const float expected = std::tanh(c.input * k) * c.mix + (1.0f - c.mix) * c.input;
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_FLOAT_EQ(left[static_cast<size_t>(i)], expected) << i;
        ASSERT_FLOAT_EQ(right[static_cast<size_t>(i)], -expected) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaturatorCurve,
                         ::testing::Values(SaturatorCase { 0.0f, 1.0f, 0.5f }, SaturatorCase { 1.0f, 1.0f, 0.5f },
                                           SaturatorCase { 0.5f, 0.3f, 0.9f }, SaturatorCase { 1.0f, 1.0f, 4.0f },
                                           SaturatorCase { 0.25f, 0.75f, -0.2f }));

// The expected values fit the mean of two tanh values, one at the sample and one halfway to its
// successor. For x[1] that is half of tanh(0) + tanh(0.5), about 0.231.
TEST(Saturator, LooksHalfASampleAhead)
{
    SaturatorRig r(0.0f, 1.0f);
    std::vector<float> x { 0.0f, 0.0f, 1.0f, 1.0f };
    r.node.process(x.data(), 4);
    EXPECT_FLOAT_EQ(x[0], 0.0f);
    EXPECT_FLOAT_EQ(x[1], std::tanh(0.5f) * 0.5f);           // its successor is still the input 1
    EXPECT_FLOAT_EQ(x[2], std::tanh(1.0f));
    EXPECT_FLOAT_EQ(x[3], std::tanh(1.0f));                   // the last sample looks at itself
}

TEST(Saturator, MixZeroLeavesTheInputExactly)
{
    SaturatorRig r(1.0f, 0.0f);
    auto left = noise(300, 1), right = noise(300, 2);
    const auto l0 = left, r0 = right;
    r.node.processStereo(left.data(), right.data(), 300);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
}

TEST(Saturator, DriveZeroOnAQuietSignalIsNearlyTransparent)
{
    SaturatorRig r(0.0f, 1.0f);
    auto x = noise(300, 3, 0.01f);
    const auto x0 = x;
    r.node.process(x.data(), 300);
    // Below 0.01 tanh(y) differs from y by at most about y³ / 3, or 3.3e-7, so the linear form
    // holds within the tolerance. The last sample is left out because it has no successor.
    for (size_t i = 0; i + 1 < x.size(); ++i)
        ASSERT_NEAR(x[i], 0.5f * (0.5f * (x0[i] + x0[i + 1]) + x0[i]), 1.0e-6f);
}

TEST(Saturator, OffOrWithoutRegistryLeavesTheBlock)
{
    SaturatorRig r(1.0f, 1.0f);
    auto x = noise(64, 4);
    const auto x0 = x;
    r.flag = false;
    r.node.process(x.data(), 64);
    EXPECT_EQ(x, x0);
    r.flag = true;
    r.node.registry = nullptr;
    r.node.process(x.data(), 64);
    EXPECT_EQ(x, x0);
}

struct VolumeCase
{
    float knob, gain;
};

class MainVolumeCurve : public ::testing::TestWithParam<VolumeCase>
{
};

// Exact comparison works because the gains are zero or powers of two, which scale these floats
// without rounding.
TEST_P(MainVolumeCurve, ScalesBothChannelsByTwiceTheKnob)
{
    const auto& c = GetParam();
    VolumeRig r(c.knob);
    auto left = noise(100, 5), right = noise(100, 6);
    const auto l0 = left, r0 = right;
    r.node.processStereo(left.data(), right.data(), 100);
    for (size_t i = 0; i < 100; ++i)
    {
        ASSERT_EQ(left[i], l0[i] * c.gain);
        ASSERT_EQ(right[i], r0[i] * c.gain);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MainVolumeCurve,
                         ::testing::Values(VolumeCase { 0.5f, 1.0f },  // unity
                                           VolumeCase { 1.0f, 2.0f },  // +6 dB
                                           VolumeCase { 0.0f, 0.0f },  // silence
                                           VolumeCase { 0.25f, 0.5f }));

TEST(MainVolume, ModulationIsReadAtEverySampleOfTheBlock)
{
    VolumeRig r(0.5f);
    // A ramp on source 20: the volume at sample i is 0.5 + 0.5 x i / 100.
    r.rig.modulate(r.rig.registry->mainVol, 20, 0.5f, [](int i) { return static_cast<float>(i) / 100.0f; });
    r.rig.router->sampleIndex = 0;
    std::vector<float> left(100, 1.0f), right(100, -1.0f);
    r.node.processStereo(left.data(), right.data(), 100);
    for (int i = 0; i < 100; ++i)
    {
        // At i = 50 the modulated volume is 0.75, which gives a gain of 1.5.
        const float gain = 2.0f * (0.5f + 0.5f * static_cast<float>(i) / 100.0f);
        ASSERT_NEAR(left[static_cast<size_t>(i)], gain, 1.0e-6f) << i;
        ASSERT_NEAR(right[static_cast<size_t>(i)], -gain, 1.0e-6f) << i;
    }
    // The node moves the router's index along itself and leaves it on the last sample, not one
    // past it.
    EXPECT_EQ(r.rig.router->sampleIndex, 99);
}

// One pointer passed for both channels must not be scaled twice: 0.25 becomes 0.5, where a second
// pass would give 1.0. A null right channel leaves a plain mono call, which doubles 0.5 to 1.0.
TEST(MainVolume, ASharedBufferIsScaledOnce)
{
    VolumeRig r(1.0f);
    std::vector<float> x(10, 0.25f);
    r.node.processStereo(x.data(), x.data(), 10);
    for (float v : x)
        EXPECT_EQ(v, 0.5f);
    r.node.processStereo(x.data(), nullptr, 10);
    for (float v : x)
        EXPECT_EQ(v, 1.0f);
}
