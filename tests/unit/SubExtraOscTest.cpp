/*
 * Checks the sub oscillator and the extra oscillator by rendering blocks and measuring the result:
 * frequency from zero crossings, peak, mean, and samples against computed values. The nodes reach
 * their tables, wave length, quality flag and engine through pointers set directly on their
 * fields, so a test creates those objects first and keeps them alive while the node renders. Where
 * phase fields are compared, the point is that the position moves with the samples processed, or
 * stays put when the node is bypassed or silent.
 */
#include "engine/ExtraOscNode.h"
#include "engine/MagnetEngine.h"
#include "engine/SubOscNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sr = 44100.0;

// Frequency of a rendered signal from its rising zero crossings.
double measuredFrequency(const std::vector<float>& s)
{
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            if (first < 0)
                first = (int) i;
            last = (int) i;
            ++count;
        }
    if (count < 2)
        return 0.0;
    // The crossings span count - 1 periods: crossings at 100, 200 and 300 give 2 * 44100 / 200 =
    // 441 Hz. Positions are whole samples, so a longer signal gives a closer result.
    return (count - 1) * sr / (double) (last - first);
}

struct SineTable
{
    std::vector<float> t = std::vector<float>(2048);
    SineTable()
    {
        for (int i = 0; i < 2048; ++i)
            t[(size_t) i] = (float) std::sin(2.0 * M_PI * i / 2048.0);
    }
};

// Works in whole blocks of 512 and returns the left channel, so the result may be longer than
// total: 44100 takes 87 blocks, 44544 samples. The buffers are refilled for each block because the
// node writes over its input.
std::vector<float> renderSub(SubOscNode& sub, int total, float input)
{
    std::vector<float> out;
    float l[512], r[512];
    while ((int) out.size() < total)
    {
        std::fill(l, l + 512, input);
        std::fill(r, r + 512, input);
        sub.processStereo(l, r, 512);
        out.insert(out.end(), l, l + 512);
    }
    return out;
}
} // namespace

TEST(SubOscNodeTest, FullMixReplacesSignalWithSubOctaves)
{
    SineTable sine;
    struct Case { float sub2; double expected; };
    for (const auto c : { Case { 0.0f, 220.0 }, Case { 1.0f, 110.0 } })
    {
        SubOscNode sub;
        sub.prepare(sr, 512);
        sub.table = sine.t.data();
        sub.setFrequency(440.0f);
        sub.noteOn(1.0f);
        sub.subMix = 1.0f;
        sub.sub2Mix = c.sub2;
        // A constant input must vanish entirely: the sub read replaces it.
        const auto out = renderSub(sub, 44100, 0.3f);
        EXPECT_NEAR(measuredFrequency(out), c.expected, 0.5) << c.sub2;
        float peak = 0.0f, sum = 0.0f;
        for (float v : out)
        {
            peak = std::max(peak, std::abs(v));
            sum += v;
        }
        EXPECT_NEAR(peak, 1.0f, 0.01f);
        // Any of the 0.3 input left over would show here as an offset of the mean.
        EXPECT_NEAR(sum / (float) out.size(), 0.0f, 0.01f);
    }
}

TEST(SubOscNodeTest, ZeroMixAndFullQualityLeaveSignal)
{
    SineTable sine;
    bool fq = true;
    SubOscNode sub;
    sub.table = sine.t.data();
    sub.subMix = 1.0f;
    // With this flag true the node passes its input through even at full subMix, and the phase
    // stays where it was.
    sub.fullQuality = &fq;
    const auto out = renderSub(sub, 1024, 0.3f);
    for (float v : out)
        ASSERT_FLOAT_EQ(v, 0.3f);
    EXPECT_EQ(sub.phase1, 0.0);
}

TEST(SubOscNodeTest, SubSourceApproachesFourTimesLevel)
{
    std::vector<float> flat(2048, 0.25f);
    SubOscNode sub;
    sub.table = flat.data();
    sub.subSource = 1.0f;
    const auto out = renderSub(sub, 1024, 0.0f);
    // The gain moves from 0 towards its target by 2 percent of the distance per sample. The target
    // level is 4 * 0.25 = 1, so the first sample is about 0.02, and after 1024 samples the
    // remainder, 0.98^1024, is negligible.
    EXPECT_NEAR(out[0], 1.0f * 0.01999998f, 1e-6f);
    EXPECT_NEAR(out[1023], 1.0f, 1e-3f);
}

TEST(SubOscNodeTest, StereoProcessesOnlyTheCopiedSamples)
{
    SineTable sine;
    SubOscNode sub;
    sub.table = sine.t.data();
    sub.subMix = 1.0f;
    sub.setFrequency(440.0f);
    std::vector<float> l(600, 0.5f), r(600, 0.5f);
    sub.processStereo(l.data(), r.data(), 600);
    // The phase advanced once per processed sample, not per requested one.
    const double inc1 = 440.0 / sr * 0.5;
    // 512 steps of about 0.0049887 make 2.554, so the phase ends near 0.554. Advancing once per
    // channel would double the total and fail here.
    EXPECT_NEAR(sub.phase1, std::fmod(512 * inc1, 1.0), 1e-9);
    for (int i = 512; i < 600; ++i)
    {
        ASSERT_EQ(l[(size_t) i], 0.5f);
        ASSERT_EQ(r[(size_t) i], 0.5f);
    }
    EXPECT_EQ(l[100], r[100]);
}

TEST(ExtraOscNodeTest, LevelGain)
{
    struct Case { float level; float gain; };
    // Level 0 is about -3 dB and level 1 about +6 dB. Below 0 the gain shrinks in proportion: -0.5
    // gives half of 0.7079.
    for (const auto c : { Case { -1.0f, 0.0f }, Case { -0.5f, 0.35395f }, Case { 0.0f, 0.7079f },
                          Case { 1.0f, 1.9953f } })
    {
        ExtraOscNode eo;
        eo.shape = 4;
        eo.level = c.level;
        float out[64];
        EXPECT_NEAR(eo.generate(out, 64), c.gain, 1e-4f) << c.level;
        if (c.gain == 0.0f)
        {
            EXPECT_EQ(eo.phase, 0.0);
        }
    }
}

TEST(ExtraOscNodeTest, SilentShapesKeepPhase)
{
    for (int shape : { 0, 7 })
    {
        ExtraOscNode eo;
        eo.shape = shape;
        eo.level = 1.0f;
        float l[256] {}, r[256] {};
        eo.processStereo(l, r, 256);
        EXPECT_EQ(eo.phase, 0.0);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(l[i] + r[i], 0.0f);
    }
}

TEST(ExtraOscNodeTest, OctaveRatios)
{
    struct Case { int octave; float detune; double expected; };
    // The pitch is 440 * 2^octave * 2^(detune / 12), with detune in semitones: -3 octaves give 55
    // Hz, and half a semitone up gives about 452.9 Hz.
    for (const auto c : { Case { 0, 0.0f, 440.0 }, Case { 1, 0.0f, 880.0 }, Case { -3, 0.0f, 55.0 },
                          Case { 0, 0.5f, 440.0 * std::pow(2.0, 0.5 / 12.0) } })
    {
        ExtraOscNode eo;
        eo.prepare(sr, 512);
        eo.setFrequency(440.0f);
        eo.shape = 1;
        eo.level = 0.0f;
        eo.octave = c.octave;
        eo.detune = c.detune;
        std::vector<float> out;
        float l[512], r[512];
        for (int b = 0; b < 172; ++b)
        {
            std::fill(l, l + 512, 0.0f);
            std::fill(r, r + 512, 0.0f);
            eo.processStereo(l, r, 512);
            out.insert(out.end(), l, l + 512);
        }
        EXPECT_NEAR(measuredFrequency(out), c.expected, 0.3) << c.octave;
    }
}

TEST(ExtraOscNodeTest, ConstantPowerPan)
{
    struct Case { float pan; float left; float right; };
    // The squares of the two channel gains add up to 1; in the centre each gain is 0.70711. The
    // factor 0.7079 below is the gain at level 0.
    for (const auto c : { Case { -1.0f, 1.0f, 0.0f }, Case { 0.0f, 0.70711f, 0.70711f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        ExtraOscNode eo;
        eo.shape = 4; // square: first sample is +1
        eo.level = 0.0f;
        eo.pan = c.pan;
        float l[1] {}, r[1] {};
        eo.processStereo(l, r, 1);
        EXPECT_NEAR(l[0], 0.7079f * c.left, 1e-4f) << c.pan;
        EXPECT_NEAR(r[0], 0.7079f * c.right, 1e-4f) << c.pan;
    }
}

TEST(ExtraOscNodeTest, ShapeEightReadsWaveWithoutWrapping)
{
    // A ramp from 0 to 1 over the valid samples; stale data beyond must not be read.
    std::vector<float> wave(300, 99.0f);
    int32_t length = 201;
    for (int i = 0; i < length; ++i)
        wave[(size_t) i] = (float) i / (float) (length - 1);

    ExtraOscNode eo;
    eo.prepare(sr, 512);
    eo.setFrequency(441.0f); // 100 samples per cycle
    eo.shape = 8;
    eo.level = 0.0f;
    eo.waveBuffer = wave.data();
    eo.waveLength = &length;
    float out[512];
    ASSERT_GT(eo.generate(out, 512), 0.0f);
    double phase = 0.0;
    for (int i = 0; i < 512; ++i)
    {
        // The phase moves before the read, so the first output is 0.01 and not 0. The samples are
        // compared without the 0.7079 gain, which generate returns instead of applying.
        phase += 441.0 / sr;
        phase -= std::floor(phase);
        ASSERT_NEAR(out[i], (float) phase, 1e-3f) << i;
        ASSERT_LE(out[i], 1.0f);
    }

    // The node reads the length through its pointer, so this takes effect at once; a single sample
    // yields silence.
    length = 1;
    float l[64] {}, r[64] {};
    eo.processStereo(l, r, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(l[i], 0.0f);
}

TEST(ExtraOscNodeTest, NegativeFmAddsFeedback)
{
    ExtraOscNode plain, fed;
    for (auto* eo : { &plain, &fed })
    {
        eo->shape = 1;
        eo->level = 0.0f;
    }
    fed.fm = -0.8f; // no modulator: only the feedback path moves the phase
    float a[512], b[512];
    plain.generate(a, 512);
    fed.generate(b, 512);
    float diff = 0.0f;
    for (int i = 0; i < 512; ++i)
        diff = std::max(diff, std::abs(a[i] - b[i]));
    EXPECT_GT(diff, 0.05f);

    ExtraOscNode positive;
    positive.shape = 1;
    positive.level = 0.0f;
    positive.fm = 0.8f; // without a modulator nothing changes
    positive.generate(b, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(a[i], b[i]);
}

TEST(SubOscNodeTest, SubOctaveFollowsMagnetBentCycle)
{
    SineTable sine;
    auto engine = std::make_unique<MagnetEngine>();
    MagnetState magnets[kNumMagnets];
    // Full resolution pulls with the whole force anywhere within the reach,
    // so the bent cycle is flat at the magnet's level there.
    MagnetState& ms = magnets[3];
    ms.exists = true;
    ms.posX = 0.25f;
    ms.size = 0.1f;
    ms.force = 1.0f;
    ms.resolution = 1.0f;
    ms.posY = 0.25f; // level 0.5
    engine->magnets = magnets;

    SubOscNode sub;
    sub.prepare(sr, 512);
    sub.table = sine.t.data();
    sub.engine = engine.get();
    sub.setFrequency(440.0f);
    sub.noteOn(1.0f);
    sub.subMix = 1.0f;
    const auto out = renderSub(sub, 4096, 0.0f);

    const double inc1 = 440.0 / sr * 0.5;
    int inside = 0, outside = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double phase = std::fmod((double) i * inc1, 1.0);
        const double dist = std::fabs(phase - 0.25);
        // The magnet's reach ends at 0.1 from its centre. Phases between 0.099 and 0.101 are
        // skipped, since rounding decides on which side they fall.
        if (dist < 0.099)
        {
            ASSERT_NEAR(out[i], 0.5f, 1e-6f) << i;
            ++inside;
        }
        else if (dist > 0.101)
        {
            ASSERT_NEAR(out[i], std::sin(2.0 * M_PI * phase), 1e-5) << i;
            ++outside;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}
