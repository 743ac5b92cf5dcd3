#include "engine/EnvCompute.h"

#include "support/EngineParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <vector>

using vesk::test::EngineParams;

namespace
{
constexpr int rowSize = EnvCompute::bufferSize;

// A voice's sixteen envelope buffers around one EnvCompute.
struct VoiceEnvelopes
{
    std::vector<float> env1Level = std::vector<float>(rowSize, -7.0f), env2Level = env1Level,
                       env1Out = env1Level, env2Out = env1Level;
    std::array<std::vector<float>, 6> extraLevel, extraOut;
    EnvCompute node;

    VoiceEnvelopes(double rate, EngineParams* params)
    {
        node.prepare(rate, 512);
        node.env1Level = env1Level.data();
        node.env2Level = env2Level.data();
        node.env1Out = env1Out.data();
        node.env2Out = env2Out.data();
        for (int k = 0; k < 6; ++k)
        {
            extraLevel[k].assign(rowSize, -7.0f);
            extraOut[k].assign(rowSize, -7.0f);
            node.extraLevel[k] = extraLevel[k].data();
            node.extraOut[k] = extraOut[k].data();
        }
        if (params != nullptr)
        {
            node.registry = params->registry.get();
            node.router = params->router.get();
            node.env1Adr = params->raw("env1Adr");
            node.env2Adr = params->raw("env2Adr");
        }
    }

    // One host block rendered as the voice does: sub-blocks of at most 512
    // samples, each at its block position.
    void renderBlock(int start, int numSamples)
    {
        for (int offset = start; offset < start + numSamples; offset += 512)
        {
            node.sampleOffset = offset;
            node.process(nullptr, std::min(512, start + numSamples - offset));
        }
    }
};

int firstPositionAtOrAbove(const std::vector<float>& row, float level)
{
    for (int p = 0; p < rowSize; ++p)
        if (row[static_cast<size_t>(p)] >= level)
            return p;
    return -1;
}
} // namespace

TEST(EnvCompute, WritesAtBlockPositionAndFillsTheRow)
{
    EngineParams params;
    VoiceEnvelopes v(44100.0, &params);
    v.node.noteOn(1.0f);
    v.node.sampleOffset = 300;
    v.node.process(nullptr, 100);

    EXPECT_EQ(v.env1Level[299], -7.0f); // before the call's first position: untouched
    EXPECT_EQ(v.env1Level[300], 0.0f);  // attack counter 0
    EXPECT_GT(v.env1Level[399], 0.0f);
    // The last position holds the level at once (the voice's level for a
    // note that follows); the rest of the row when a reader asks for it.
    EXPECT_EQ(v.env1Level[2047], v.env1Level[399]);
    EXPECT_EQ(v.extraOut[5][2047], v.extraOut[5][399]);
    v.node.holdRowsTo(rowSize);
    for (int p : { 400, 1000, 2047 })
    {
        EXPECT_EQ(v.env1Level[p], v.env1Level[399]) << p;
        EXPECT_EQ(v.env2Out[p], v.env2Out[399]) << p;
        EXPECT_EQ(v.extraLevel[5][p], v.extraLevel[5][399]) << p;
        EXPECT_EQ(params.router->sourceBuffers[ModRouter::env1][p], v.env1Out[399]) << p;
        EXPECT_EQ(params.router->sourceBuffers[19][p], v.extraOut[5][399]) << p;
    }
    EXPECT_FLOAT_EQ(params.router->getSourceValue(ModRouter::env1), v.env1Out[399]);
    EXPECT_FLOAT_EQ(params.router->getSourceValue(14), v.extraOut[0][399]);
}

struct SpeedCase
{
    float speedScale;
    float expectedFactor; // k(v): 0 -> 0.1, 0.5 -> 1, 1 -> 2
};

class EnvComputeSpeed : public ::testing::TestWithParam<SpeedCase>
{
};

// The attack reaches 1 after attack x rate / k(speed) samples, counted from
// the note's first block position, across sub-blocks.
TEST_P(EnvComputeSpeed, AttackLengthFollowsSpeedScale)
{
    const auto c = GetParam();
    EngineParams params(48000.0);
    params.set("attack", 0.02f);
    params.set("envSpeedScale", c.speedScale);
    params.set("sustain", 1.0f);
    VoiceEnvelopes v(48000.0, &params);
    v.node.noteOn(1.0f);

    const float length = 48000.0f * (0.02f / c.expectedFactor);
    int reached = -1;
    for (int block = 0; block < 20 && reached < 0; ++block)
    {
        v.renderBlock(0, rowSize);
        const int p = firstPositionAtOrAbove(v.env1Level, 1.0f);
        if (p >= 0)
            reached = block * rowSize + p;
    }
    EXPECT_EQ(reached, static_cast<int>(std::ceil(length))) << c.speedScale;
}

INSTANTIATE_TEST_SUITE_P(EnvCompute, EnvComputeSpeed,
                         ::testing::Values(SpeedCase { 0.5f, 1.0f }, SpeedCase { 1.0f, 2.0f },
                                           SpeedCase { 0.0f, 0.1f }));

TEST(EnvCompute, OutputsScaleByDepthAndDepthFactor)
{
    EngineParams params;
    params.set("envDepth", 0.5f);
    params.set("envDepth2", -1.0f);
    params.set("envDepthScale", 1.0f); // k = 2
    params.set("envDepth3", 0.25f);
    VoiceEnvelopes v(44100.0, &params);
    v.node.noteOn(1.0f);
    v.renderBlock(0, 1000);
    for (int p : { 10, 500, 999 })
    {
        EXPECT_FLOAT_EQ(v.env1Out[p], v.env1Level[p] * 0.5f * 2.0f) << p;
        EXPECT_FLOAT_EQ(v.env2Out[p], v.env2Level[p] * -1.0f * 2.0f) << p;
        EXPECT_FLOAT_EQ(v.extraOut[0][p], v.extraLevel[0][p] * 0.25f * 2.0f) << p;
    }
}

TEST(EnvCompute, HoldLevelFloorsEnvelopeOneAndDecays)
{
    EngineParams params;
    params.set("attack", 1.0f);
    VoiceEnvelopes v(44100.0, &params);
    v.node.noteOn(1.0f);
    v.node.holdLevel = 0.6f;
    v.renderBlock(0, 512);
    EXPECT_FLOAT_EQ(v.env1Level[0], 0.6f);
    EXPECT_NEAR(v.env1Level[100], 0.6f * std::pow(0.995f, 100.0f), 1e-4f);
    EXPECT_EQ(v.env2Level[0], 0.0f); // the hold touches envelope 1 only
    // The row's tail carries the envelope itself, not the hold.
    EXPECT_FLOAT_EQ(v.env1Level[2047], 511.0f / 44100.0f);
}

TEST(EnvCompute, AdrSwitchSkipsTheSustain)
{
    EngineParams params;
    params.set("attack", 0.001f);
    params.set("decay", 0.01f);
    params.set("sustain", 0.5f);
    params.set("release", 0.01f);
    params.set("env1Adr", 1.0f);
    params.set("decay2", 0.01f);
    params.set("sustain2", 0.7f);
    VoiceEnvelopes v(44100.0, &params);
    v.node.noteOn(1.0f);
    v.renderBlock(0, 2048);
    EXPECT_EQ(v.node.env1.stage, AdsrEnvelope::idle);
    EXPECT_EQ(v.node.env2.stage, AdsrEnvelope::sustain);
    EXPECT_EQ(v.env1Level[2047], 0.0f);
    EXPECT_FLOAT_EQ(v.env2Level[2047], 0.7f);
    EXPECT_EQ(params.router->getSourceValue(ModRouter::env1), 0.0f);
}

// A modulated setting is read per sample at the position being computed.
TEST(EnvCompute, ModulatedSustainFollowsEverySample)
{
    EngineParams params;
    params.set("attack", 0.001f);
    params.set("decay", 0.001f);
    params.set("sustain", 0.5f);
    params.modulate(params.registry->sustain, ModRouter::lfo1, 0.4f,
                    [](int p) { return p < 1024 ? 0.0f : 1.0f; });
    VoiceEnvelopes v(44100.0, &params);
    v.node.noteOn(1.0f);
    v.renderBlock(0, 2048);
    EXPECT_FLOAT_EQ(v.env1Level[1023], 0.5f);
    EXPECT_FLOAT_EQ(v.env1Level[1024], 0.9f);
}

TEST(EnvCompute, WithoutRegistryUsesDefaultsAndSkipsExtraEnvelopes)
{
    VoiceEnvelopes v(44100.0, nullptr);
    v.node.noteOn(1.0f);
    v.renderBlock(0, 2048);
    // attack 0.01 s = 441 samples, decay 0.1 s to sustain 0.8
    EXPECT_EQ(firstPositionAtOrAbove(v.env1Level, 1.0f), 441);
    EXPECT_NEAR(v.env1Level[442 + 1000], 1.0f - 0.2f * (1000.0f / 4410.0f), 1e-6f); // decay counter 1000
    EXPECT_EQ(v.extraLevel[0][0], -7.0f);
    EXPECT_EQ(v.node.extra[0].stage, AdsrEnvelope::attack); // noteOn reached it, but it did not run
}

TEST(EnvCompute, DisplayVoicePublishesNothing)
{
    EngineParams params;
    VoiceEnvelopes v(44100.0, &params);
    v.node.router = nullptr;
    params.router->sourceBuffers[ModRouter::env1][10] = 0.123f;
    v.node.noteOn(1.0f);
    v.renderBlock(0, 512);
    EXPECT_EQ(params.router->sourceBuffers[ModRouter::env1][10], 0.123f);
    EXPECT_EQ(params.router->getSourceValue(ModRouter::env1), 0.0f);
    EXPECT_GT(v.env1Level[511], 0.0f);
}

TEST(EnvCompute, CallsNeverWritePastTheRow)
{
    VoiceEnvelopes v(44100.0, nullptr);
    // Every row the node writes, followed by a guard it must leave alone.
    constexpr int guard = 1024;
    constexpr float untouched = -9.0f;
    std::vector<std::vector<float>> rows;
    std::vector<float**> pointers { &v.node.env1Level, &v.node.env2Level, &v.node.env1Out, &v.node.env2Out };
    for (int k = 0; k < 6; ++k)
    {
        pointers.push_back(&v.node.extraLevel[k]);
        pointers.push_back(&v.node.extraOut[k]);
    }
    for (auto* p : pointers)
    {
        rows.emplace_back(rowSize + guard, untouched);
        *p = rows.back().data();
    }
    const auto guardsUntouched = [&] {
        for (const auto& row : rows)
            for (int i = rowSize; i < rowSize + guard; ++i)
                if (row[(size_t) i] != untouched)
                    return ::testing::AssertionFailure() << "position " << i << " was written";
        return ::testing::AssertionSuccess();
    };

    v.node.noteOn(1.0f);
    v.node.sampleOffset = 2000;
    v.node.process(nullptr, 512); // only 48 positions are left
    EXPECT_NE(rows[0][rowSize - 1], untouched) << "the positions that are left are written";
    EXPECT_TRUE(guardsUntouched());
    v.node.sampleOffset = 5000;
    v.node.process(nullptr, 512);
    EXPECT_TRUE(guardsUntouched());
}

namespace
{
// Every position of the row from `from` on holds `value`.
::testing::AssertionResult holdsFrom(const float* row, int from, float value)
{
    for (int p = from; p < rowSize; ++p)
        if (row[p] != value)
            return ::testing::AssertionFailure() << "position " << p << " holds " << row[p] << ", not " << value;
    return ::testing::AssertionSuccess();
}
} // namespace

// Sustaining envelopes skip rewriting what their rows already hold; the rows
// must still come out as if written whole every call.
TEST(EnvCompute, RowsHoldTheRightLevelsThroughSustainReleaseResetAndRebinding)
{
    EngineParams params;
    for (const char* id : { "attack", "decay", "release", "attack2", "decay2", "release2" })
        params.set(id, 0.001f);
    params.set("sustain", 0.5f);
    params.set("sustain2", 0.25f);
    VoiceEnvelopes v(44100.0, &params);
    const float* router1 = params.router->sourceBuffers[ModRouter::env1];
    const float* router3 = params.router->sourceBuffers[14];

    v.node.noteOn(1.0f);
    for (int i = 0; i < 60; ++i) // well into every envelope's sustain
        v.renderBlock(0, 2048);
    for (int offset : { 0, 700 })
    {
        v.renderBlock(offset, 512);
        v.node.holdRowsTo(rowSize);
        EXPECT_TRUE(holdsFrom(v.env1Level.data(), 0, 0.5f)) << offset;
        EXPECT_TRUE(holdsFrom(v.env2Level.data(), 0, 0.25f)) << offset;
        EXPECT_TRUE(holdsFrom(router1, 0, v.env1Out[0])) << offset;
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_TRUE(holdsFrom(v.extraLevel[k].data(), 0, v.extraLevel[k][0])) << k;
            EXPECT_TRUE(holdsFrom(v.extraOut[k].data(), 0, v.extraOut[k][0])) << k;
        }
        EXPECT_TRUE(holdsFrom(router3, 0, v.extraOut[0][0])) << offset;
    }

    // A stretch written sample by sample that ends on the held level: the
    // next held call still rewrites the stretch.
    params.modulate(params.registry->sustain, ModRouter::lfo1, 0.4f, [](int p) { return p < 100 ? 1.0f : 0.0f; });
    v.renderBlock(0, 2048);
    v.node.holdRowsTo(rowSize);
    EXPECT_FLOAT_EQ(v.env1Level[99], 0.9f);
    EXPECT_TRUE(holdsFrom(v.env1Level.data(), 100, 0.5f));
    params.router->removeMapping(ModRouter::lfo1, params.registry->sustain.targetIndex);
    params.registry->sustain.refreshMappingCache();
    v.renderBlock(0, 512);
    v.node.holdRowsTo(rowSize);
    EXPECT_TRUE(holdsFrom(v.env1Level.data(), 0, 0.5f));

    // The release moves sample by sample; every tail takes its last sample.
    v.node.noteOff();
    v.renderBlock(0, 20);
    v.node.holdRowsTo(rowSize);
    EXPECT_LT(v.env1Level[19], 0.5f);
    EXPECT_GT(v.env1Level[19], 0.0f);
    EXPECT_TRUE(holdsFrom(v.env1Level.data(), 20, v.env1Level[19]));
    EXPECT_TRUE(holdsFrom(v.env2Out.data(), 20, v.env2Out[19]));
    EXPECT_TRUE(holdsFrom(v.extraLevel[3].data(), 20, v.extraLevel[3][19]));
    EXPECT_TRUE(holdsFrom(router1, 20, v.env1Out[19]));

    // Idle: nothing but zeros.
    v.renderBlock(0, 2048);
    v.renderBlock(0, 2048);
    v.node.holdRowsTo(rowSize);
    EXPECT_TRUE(holdsFrom(v.env1Level.data(), 0, 0.0f));
    EXPECT_TRUE(holdsFrom(v.env2Out.data(), 0, 0.0f));

    // The voice resets and clears the rows in its own way; the next note
    // writes them whole again.
    v.node.reset();
    std::fill(v.env1Level.begin(), v.env1Level.end(), -3.0f);
    std::fill(v.extraOut[2].begin(), v.extraOut[2].end(), -3.0f);
    v.node.noteOn(1.0f);
    for (int i = 0; i < 60; ++i)
        v.renderBlock(0, 2048);
    v.node.holdRowsTo(rowSize);
    EXPECT_TRUE(holdsFrom(v.env1Level.data(), 0, 0.5f));
    EXPECT_TRUE(holdsFrom(v.extraOut[2].data(), 0, v.extraOut[2][0]));
    EXPECT_NE(v.extraOut[2][0], -3.0f);

    // A row bound anew is written whole, although it holds nothing yet.
    std::vector<float> other(rowSize, -7.0f);
    v.node.env2Level = other.data();
    v.renderBlock(0, 512);
    v.node.holdRowsTo(rowSize);
    EXPECT_TRUE(holdsFrom(other.data(), 0, 0.25f));
}

// A voice that ends while its envelopes sustain: every row reads 0 from its
// start, for a reader of the whole row, for the level a voice reports, and
// before a next note that starts later in the block.
TEST(EnvCompute, ResetToSilenceLeavesEveryRowReadingZero)
{
    EngineParams params;
    for (const char* id : { "attack", "decay", "attack2", "decay2" })
        params.set(id, 0.001f);
    params.set("sustain", 0.5f);
    params.set("sustain2", 0.25f);
    VoiceEnvelopes v(44100.0, &params);
    std::vector<const float*> rows { v.env1Level.data(), v.env2Level.data(), v.env1Out.data(), v.env2Out.data() };
    for (int k = 0; k < 6; ++k)
    {
        rows.push_back(v.extraLevel[k].data());
        rows.push_back(v.extraOut[k].data());
    }
    const auto sustain = [&] {
        v.node.noteOn(1.0f);
        for (int i = 0; i < 60; ++i)
            v.renderBlock(0, 2048);
        ASSERT_EQ(v.env1Level[rowSize - 1], 0.5f);
    };

    sustain();
    v.node.resetToSilence();
    EXPECT_EQ(v.env1Level[rowSize - 1], 0.0f);
    EXPECT_TRUE(v.node.env1.isIdle());
    v.node.holdRowsTo(rowSize);
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_TRUE(holdsFrom(rows[r], 0, 0.0f)) << "row " << r;

    sustain();
    v.node.resetToSilence();
    v.node.noteOn(1.0f);
    v.node.sampleOffset = 300;
    v.node.process(nullptr, 64);
    v.node.holdRowsTo(rowSize);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int p : { 0, 150, 299 })
            EXPECT_EQ(rows[r][p], 0.0f) << "row " << r << " position " << p;
    EXPECT_GT(v.env1Level[363], 0.0f);
    EXPECT_TRUE(holdsFrom(v.env1Level.data(), 364, v.env1Level[363]));
}

// A moving envelope writes its tail only on request; a call that starts past
// the last one's end (a note started later in the block) still finds the
// positions in between holding the last call's value.
TEST(EnvCompute, ACallPastTheLastOnesEndFindsTheGapHeldAtItsLastValue)
{
    EngineParams params;
    params.set("attack", 0.5f); // still rising over both calls
    VoiceEnvelopes v(44100.0, &params);
    v.node.noteOn(1.0f);
    v.node.sampleOffset = 0;
    v.node.process(nullptr, 64);
    const float last = v.env1Level[63];
    ASSERT_GT(last, 0.0f);

    v.node.sampleOffset = 300;
    v.node.process(nullptr, 64);
    for (int p : { 64, 200, 299 })
    {
        EXPECT_EQ(v.env1Level[p], last) << p;
        EXPECT_EQ(v.extraOut[0][p], v.extraOut[0][63]) << p;
    }
    EXPECT_GT(v.env1Level[300], last);
}

// The voices of one stretch take unmodulated envelope settings from the
// first of them; a new stretch or any modulated setting makes each voice read
// the parameters itself.
TEST(EnvCompute, VoicesOfOneStretchShareOnlyUnmodulatedSettings)
{
    EngineParams params;
    const auto levelAfter64 = [&params](float attack) {
        params.set("attack", attack); // between the voices of a stretch nothing moves; this shows who read
        auto v = std::make_unique<VoiceEnvelopes>(44100.0, &params);
        v->node.noteOn(1.0f);
        v->node.sampleOffset = 0;
        v->node.process(nullptr, 64);
        return v->env1Level[63];
    };
    params.router->inStretch = true;
    ++params.router->stretchSerial;
    const float slow = levelAfter64(0.5f);
    EXPECT_EQ(levelAfter64(0.001f), slow);

    ++params.router->stretchSerial;
    const float fast = levelAfter64(0.001f);
    EXPECT_GT(fast, slow);

    params.modulate(params.registry->decayN[3], ModRouter::lfo1, 0.5f, [](int) { return 0.0f; });
    EXPECT_EQ(levelAfter64(0.5f), slow);
    EXPECT_EQ(levelAfter64(0.001f), fast);
}

// Settings that hold give the same rows whether the envelopes run stretch
// by stretch or, while modulation is bound to a setting, sample by sample:
// through a note's attack, decay, sustain, release and idle tail, in blocks
// of several sizes at their positions.
TEST(EnvCompute, HeldSettingsGiveTheSameRowsPerStretchOrPerSample)
{
    std::vector<float> rows[2][4];
    for (int modulated = 0; modulated < 2; ++modulated)
    {
        EngineParams params;
        params.set("attack", 0.004f);
        params.set("decay", 0.02f);
        params.set("sustain", 0.6f);
        params.set("release", 0.015f);
        params.set("attack2", 0.002f);
        params.set("decay2", 0.03f);
        params.set("sustain2", 0.25f);
        params.set("release2", 0.025f);
        params.set("envDepth2", -0.7f);
        if (modulated == 1) // a source that stays at 0: the sustain holds
            params.modulate(params.registry->sustain2, ModRouter::lfo1, 0.5f, [](int) { return 0.0f; });
        VoiceEnvelopes v(44100.0, &params);
        v.node.noteOn(1.0f);
        for (int block = 0; block < 40; ++block)
        {
            if (block == 20)
                v.node.noteOff();
            const int size = block % 3 == 0 ? 512 : (block % 3 == 1 ? 64 : 301);
            v.renderBlock(block % 2 == 0 ? 0 : 7, size);
            v.node.holdRowsTo(rowSize);
            for (int r = 0; r < 4; ++r)
            {
                const auto& row = r == 0 ? v.env1Level : r == 1 ? v.env1Out : r == 2 ? v.env2Level : v.env2Out;
                rows[modulated][r].insert(rows[modulated][r].end(), row.begin(), row.end());
            }
        }
    }
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rows[0][r], rows[1][r]) << "row " << r;
    EXPECT_TRUE(std::any_of(rows[0][2].begin(), rows[0][2].end(), [](float v) { return v > 0.3f && v < 0.9f; }));
}
