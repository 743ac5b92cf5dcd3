#include "engine/EnvelopeNode.h"

#include "support/EngineParams.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using vesk::test::EngineParams;
using vesk::test::NoteEvent;
using vesk::test::ProcessorTest;
using vesk::test::allFinite;
using vesk::test::peak;
using vesk::test::renderProcessor;
using vesk::test::setParam;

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

// The envelope computer steps the envelope through the whole sub-block
// first; the node takes it as ended only from the sample where it went idle.
TEST(EnvelopeNode, EndFadeStartsWhereTheEnvelopeWentIdle)
{
    const std::vector<float> levels(2048, 0.5f);
    AdsrEnvelope env; // idle at the end of the sub-block
    const int32_t idleFrom = 1024 + 100;
    EnvelopeNode node;
    node.levelBuffer = levels.data();
    node.envelope = &env;
    node.idleFrom = &idleFrom;
    node.noteOn(1.0f);

    std::vector<float> buffer(300, 1.0f);
    node.sampleOffset = 1024;
    node.process(buffer.data(), 300);
    EXPECT_FLOAT_EQ(buffer[0], 0.5f);
    EXPECT_FLOAT_EQ(buffer[99], 0.5f);
    EXPECT_FLOAT_EQ(buffer[100], 0.5f - 1.0f / 220.0f);
    EXPECT_GT(buffer[205], 0.0f); // 0.5 fades out in 110 samples
    EXPECT_EQ(buffer[211], 0.0f);
    EXPECT_FALSE(node.isSounding());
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

// Through the real processor: a note's release tail does not depend on how
// the host cuts the audio into blocks, however the envelope's end falls
// within the voice's sub-blocks.
TEST_F(ProcessorTest, ReleaseTailIsTheSameAtEveryHostBlockSize)
{
    const std::vector<NoteEvent> events = { { 700, 57, true }, { 9000, 57, false } };
    constexpr int total = 48000;
    auto renderWith = [&](int blockSize) {
        auto p = makeProcessor();
        setParam(*p, "oscShape", 1.0f);
        setParam(*p, "release", 0.15f);
        p->prepareToPlay(48000.0, blockSize);
        return renderProcessor(*p, total, blockSize, events);
    };
    const auto reference = renderWith(64);
    ASSERT_TRUE(allFinite(reference.left));
    ASSERT_GT(peak(reference.left, 9000, 9600), 1e-2f); // the release is audible
    size_t tailEnd = 0;
    for (size_t i = 0; i < reference.left.size(); ++i)
        if (std::abs(reference.left[i]) > 1e-6f)
            tailEnd = i;
    ASSERT_GT(tailEnd, (size_t) 9000 + 6000); // most of the 150 ms release is heard
    ASSERT_LT(tailEnd, (size_t) total - 4800);

    for (int blockSize : { 300, 512, 1000, 2048 })
    {
        const auto out = renderWith(blockSize);
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            ASSERT_NEAR(out.left[i], reference.left[i], 1e-5f) << "block " << blockSize << " sample " << i;
            ASSERT_NEAR(out.right[i], reference.right[i], 1e-5f) << "block " << blockSize << " sample " << i;
        }
    }
}

// While the envelope runs, the gains go four at a time; a depth read per
// sample (bound to a source that stays at 0) takes them one at a time. Both
// give the same samples, bit for bit, broken levels included.
TEST(EnvelopeNode, HeldDepthGivesTheSameSamplesPerBlockOrPerSample)
{
    std::vector<float> levels = ramp(2048);
    levels[1030] = std::numeric_limits<float>::quiet_NaN();
    levels[1041] = std::numeric_limits<float>::infinity();
    levels[1043] = -2.0f;
    for (const float depth : { 0.7f, -0.4f })
    {
        std::vector<float> out[2];
        for (int modulated = 0; modulated < 2; ++modulated)
        {
            EngineParams params;
            params.set("envDepth", depth);
            if (modulated == 1)
                params.modulate(params.registry->envDepth, ModRouter::lfo1, 0.5f, [](int) { return 0.0f; });
            AdsrEnvelope env;
            env.noteOn();
            EnvelopeNode node;
            node.registry = params.registry.get();
            node.levelBuffer = levels.data();
            node.envelope = &env;
            node.noteOn(1.0f);
            std::vector<float> left(103), right(103);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = std::sin(0.3f * static_cast<float>(i));
                right[i] = 0.5f - 0.01f * static_cast<float>(i);
            }
            node.sampleOffset = 1024;
            node.processStereo(left.data(), right.data(), 103);
            out[modulated] = left;
            out[modulated].insert(out[modulated].end(), right.begin(), right.end());
        }
        ASSERT_EQ(out[0].size(), out[1].size());
        for (size_t i = 0; i < out[0].size(); ++i)
            EXPECT_EQ(std::memcmp(&out[0][i], &out[1][i], sizeof(float)), 0) << depth << " at " << i;
    }
}
