#include "engine/EnvelopeNode.h"

#include "support/EngineParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vesk::test::EngineParams;

namespace
{
std::vector<float> ramp(int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(n);
    return v;
}
} // namespace

// The gain of sample i is the level EnvCompute wrote at block position
// sampleOffset + i, not at i.
TEST(EnvelopeNode, ReadsLevelsAtBlockPosition)
{
    const auto levels = ramp(2048);
    AdsrEnvelope env;
    env.noteOn();
    EnvelopeNode node;
    node.levelBuffer = levels.data();
    node.envelope = &env;
    node.noteOn(1.0f);

    std::vector<float> left(512, 1.0f), right(512, -0.5f);
    node.sampleOffset = 1024;
    node.processStereo(left.data(), right.data(), 512);
    for (int i : { 0, 100, 511 })
    {
        EXPECT_FLOAT_EQ(left[i], levels[1024 + i]) << i;
        EXPECT_FLOAT_EQ(right[i], -0.5f * levels[1024 + i]) << i;
    }
}

TEST(EnvelopeNode, NegativeDepthInvertsTheEnvelope)
{
    EngineParams params;
    params.set("envDepth", -0.5f);
    const auto levels = ramp(2048);
    AdsrEnvelope env;
    env.noteOn();
    EnvelopeNode node;
    node.registry = params.registry.get();
    node.levelBuffer = levels.data();
    node.envelope = &env;
    std::vector<float> buffer(256, 1.0f);
    node.process(buffer.data(), 256);
    EXPECT_FLOAT_EQ(buffer[0], 0.5f);
    EXPECT_FLOAT_EQ(buffer[200], (1.0f - levels[200]) * 0.5f);
}

// With depth -1 an idle envelope means full gain; the end fade then takes
// the voice to silence in 220 samples.
TEST(EnvelopeNode, FadeAfterEnvelopeEndsTakes220Samples)
{
    EngineParams params;
    params.set("envDepth", -1.0f);
    const std::vector<float> levels(2048, 0.0f);
    AdsrEnvelope env; // idle
    EnvelopeNode node;
    node.registry = params.registry.get();
    node.levelBuffer = levels.data();
    node.envelope = &env;
    node.noteOn(1.0f);
    ASSERT_FALSE(node.fading);

    std::vector<float> buffer(300, 1.0f);
    node.process(buffer.data(), 300);
    EXPECT_TRUE(node.fading);
    EXPECT_FLOAT_EQ(buffer[0], 1.0f - 1.0f / 220.0f); // the fade starts in the sample that arms it
    EXPECT_GT(buffer[219], 0.0f); // 220 faded samples,
    EXPECT_LT(buffer[219], 1e-5f);
    EXPECT_EQ(buffer[220], 0.0f); // then silence
    EXPECT_EQ(buffer[299], 0.0f);
    EXPECT_FALSE(node.isSounding());

    node.noteOn(1.0f);
    EXPECT_FALSE(node.fading);
    EXPECT_FLOAT_EQ(node.fadeGain, 1.0f);
}

TEST(EnvelopeNode, SoundsWhileEnvelopeRunsOrFadeIsAudible)
{
    AdsrEnvelope env;
    EnvelopeNode node;
    EXPECT_FALSE(node.isSounding());
    node.envelope = &env;
    EXPECT_FALSE(node.isSounding());
    env.noteOn();
    EXPECT_TRUE(node.isSounding());
    env.reset();
    node.fading = true;
    node.fadeGain = 0.01f;
    EXPECT_TRUE(node.isSounding());
    node.reset();
    EXPECT_FALSE(node.isSounding());
}

TEST(EnvelopeNode, NonFiniteGainSilences)
{
    std::vector<float> levels(2048, std::numeric_limits<float>::quiet_NaN());
    AdsrEnvelope env;
    env.noteOn();
    EnvelopeNode node;
    node.levelBuffer = levels.data();
    node.envelope = &env;
    std::vector<float> buffer(16, 1.0f);
    node.process(buffer.data(), 16);
    for (float s : buffer)
        EXPECT_EQ(s, 0.0f);
}

// A modulated depth is read at the block position too: depth 0 before 1024,
// 1 from there on.
TEST(EnvelopeNode, ModulatedDepthReadAtBlockPosition)
{
    EngineParams params;
    params.set("envDepth", 0.0f);
    params.modulate(params.registry->envDepth, ModRouter::lfo1, 0.5f, [](int p) { return p < 1024 ? 0.0f : 1.0f; });
    const std::vector<float> levels(2048, 0.8f);
    AdsrEnvelope env;
    env.noteOn();
    EnvelopeNode node;
    node.registry = params.registry.get();
    node.levelBuffer = levels.data();
    node.envelope = &env;
    node.noteOn(1.0f);

    for (const int offset : { 1024, 0 })
    {
        std::vector<float> buffer(256, 1.0f);
        node.sampleOffset = offset;
        node.process(buffer.data(), 256);
        const float expected = offset >= 1024 ? 0.8f : 0.0f;
        EXPECT_FLOAT_EQ(buffer[0], expected) << offset;
        EXPECT_FLOAT_EQ(buffer[255], expected) << offset;
    }
}
