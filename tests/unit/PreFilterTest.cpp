/*
 * Tests the filter node by feeding it signals and comparing the samples or the measured gain with
 * values worked out by hand. It covers the cycle skip, the curvature limit, the low-pass and
 * high-pass sides of the cutoff, the dry/wet mix and the output clip. Most tests write the node's
 * default settings directly. Those on modulation attach a registry and router instead, and check
 * which block position each setting is read at. The node keeps state between calls, so separate
 * measurements use separate nodes.
 */
#include "engine/PreFilter.h"

#include "support/EngineParams.h"
#include "support/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using vesk::test::EngineParams;
using vesk::test::gainDbAt;

namespace
{
// Tests fill this by position, so the field order matters: skip, curvature, cutoff, resonance,
// mix. Left as it is, it is fully wet with the stages at zero.
struct Settings
{
    float skip = 0.0f, curvature = 0.0f, cutoff = 0.0f, resonance = 0.0f, dryWet = 1.0f;
};

// No registry or router is attached here, so the node works from the default fields written below.
// The pitch sets the cycle length that the skip counts in.
void setUp(PreFilter& f, double rate, const Settings& s, float hz = 440.0f)
{
    f.prepare(rate, 512);
    f.defaultCycleSkip = s.skip;
    f.defaultCurvature = s.curvature;
    f.defaultCutoff = s.cutoff;
    f.defaultResonance = s.resonance;
    f.defaultDryWet = s.dryWet;
    f.setFrequency(hz);
    f.noteOn(1.0f);
}

// Runs a stereo signal through the node in sub-blocks of 512.
void renderStereo(PreFilter& f, std::vector<float>& left, std::vector<float>& right)
{
    const int n = static_cast<int>(left.size());
    // The last block takes what is left: 600 samples run as 512 and then 88.
    for (int start = 0; start < n; start += 512)
        f.processStereo(left.data() + start, right.data() + start, std::min(512, n - start));
}

double gainDb(PreFilter& f, double hz, double rate)
{
    // Feeds the tone one sample at a time to both channels and measures the left. Filter state
    // carries over from sample to sample and stays in the node afterwards, so callers take a new
    // node for each frequency.
    return gainDbAt(
        [&](double x) {
            float l = static_cast<float>(x), r = l;
            f.processStereo(&l, &r, 1);
            return static_cast<double>(l);
        },
        hz, rate, 0.5);
}
} // namespace

TEST(PreFilter, DryWetZeroOrNoActiveStepPassesUntouched)
{
    // Two ways to be inactive. The first has its stages on but a mix of 0. The second is fully
    // wet, but its skip and cutoff of 0.0005 are too small to count, and resonance alone does not
    // switch the node on.
    for (const Settings s : { Settings { 0.5f, 1.0f, -1.0f, 0.5f, 0.0f }, Settings { 0.0005f, 0.0f, 0.0005f, 1.0f, 1.0f } })
    {
        PreFilter f;
        setUp(f, 44100.0, s);
        std::vector<float> left(600), right(600);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // The peak of 1.5 lies beyond the clip level, so a clip acting on an inactive node
            // would change the samples.
            left[i] = 1.5f * std::sin(0.05f * static_cast<float>(i));
            right[i] = -left[i];
        }
        const auto l0 = left, r0 = right;
        renderStereo(f, left, right);
        EXPECT_EQ(left, l0); // not even clipped
        EXPECT_EQ(right, r0);
    }
}

TEST(PreFilter, ActiveNodeClipsToUnitRange)
{
    PreFilter f;
    setUp(f, 44100.0, { 0.0f, 0.0f, 1.0f, 0.0f, 1.0f }); // high-pass at the top
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    for (size_t i = 0; i < 64; ++i)
        left[i] = right[i] = (i % 2 == 0) ? 1.5f : -1.5f;
    renderStereo(f, left, right);
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_LE(std::abs(left[i]), 1.0f);
        EXPECT_LE(std::abs(right[i]), 1.0f);
    }
    // Staying within 1 could also come from the filter lowering the level. Reaching exactly 1
    // shows that the clip acted.
    EXPECT_EQ(std::abs(left[10]), 1.0f);
}

// The number of listed cycles also sets the length of the test signal.
struct SkipCase
{
    float skip;
    // For each of the first cycles: which part of it is muted.
    enum Part
    {
        none,
        firstHalf,
        lastHalf,
        all
    };
    std::vector<Part> cycles;
};

class PreFilterCycleSkip : public ::testing::TestWithParam<SkipCase>
{
};

// 440 Hz at 44 kHz: exactly 100 samples per cycle.
TEST_P(PreFilterCycleSkip, MutesTheStatedParts)
{
    const auto c = GetParam();
    PreFilter f;
    setUp(f, 44000.0, { c.skip, 0.0f, 0.0f, 0.0f, 1.0f }, 440.0f);
    const int cycles = static_cast<int>(c.cycles.size());
    // A constant input makes muting plain to see: a sample is either 0.5 or 0.
    std::vector<float> left(static_cast<size_t>(100 * cycles), 0.5f), right = left;
    renderStereo(f, left, right);

    for (int k = 0; k < cycles; ++k)
    {
        // Sample j of cycle k sits at phase (j + 1) / 100 (the phase grows first).
        for (int j = 1; j < 98; ++j)
        {
            // Samples 0, 98 and 99 of a cycle are left out by the loop bounds, since they lie next
            // to the point where the phase wraps.
            const int i = 100 * k + j;
            bool muted = false;
            switch (c.cycles[static_cast<size_t>(k)])
            {
                case SkipCase::none: muted = false; break;
                case SkipCase::firstHalf: muted = j < 49; break;
                case SkipCase::lastHalf: muted = j >= 50; break;
                case SkipCase::all: muted = true; break;
            }
            if (j == 49 || j == 50)
                continue; // the exact edge depends on rounding of the phase
            EXPECT_EQ(left[static_cast<size_t>(i)], muted ? 0.0f : 0.5f) << "cycle " << k << " sample " << j;
            EXPECT_EQ(right[static_cast<size_t>(i)], left[static_cast<size_t>(i)]);
        }
    }
}

// A skip of 0.5 mutes the last half of every second cycle and -0.5 the first half; 1 mutes the
// whole second cycle. With 3, three cycles are silent and the fourth plays, and eight cycles are
// listed to show that the pattern repeats.
INSTANTIATE_TEST_SUITE_P(
    PreFilter, PreFilterCycleSkip,
    ::testing::Values(SkipCase { 0.5f, { SkipCase::none, SkipCase::lastHalf, SkipCase::none, SkipCase::lastHalf } },
                      SkipCase { -0.5f, { SkipCase::none, SkipCase::firstHalf, SkipCase::none, SkipCase::firstHalf } },
                      SkipCase { 1.0f, { SkipCase::none, SkipCase::all, SkipCase::none, SkipCase::all } },
                      SkipCase { 3.0f, { SkipCase::all, SkipCase::all, SkipCase::all, SkipCase::none, SkipCase::all,
                                         SkipCase::all, SkipCase::all, SkipCase::none } }));

TEST(PreFilter, SkippedSamplesKeepTheDrySignalAtPartialMix)
{
    PreFilter f;
    setUp(f, 44000.0, { 1.0f, 0.0f, 0.0f, 0.0f, 0.25f }, 440.0f);
    std::vector<float> left(200, 0.8f), right = left;
    renderStereo(f, left, right);
    // Sample 50 lies in the first cycle, which plays, and sample 150 in the second, which is
    // muted. There only the dry share is left: 0.8 x 0.75 = 0.6.
    EXPECT_FLOAT_EQ(left[50], 0.8f);
    EXPECT_FLOAT_EQ(left[150], 0.8f * 0.75f); // muted part of the wet signal, dry kept
}

TEST(PreFilter, FullCurvatureLimitsTheBendOfASquareWave)
{
    PreFilter f;
    setUp(f, 44100.0, { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }, 220.0f);
    std::vector<float> left(2000), right(2000);
    // The sign flips every 100 samples. Unlimited, each jump from 0.5 to -0.5 would be a bend of
    // 1.0.
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = ((i / 100) % 2 == 0) ? 0.5f : -0.5f;
    renderStereo(f, left, right);
    // Bend measured where the output clip does not act.
    double maxBend = 0.0;
    // The bend is the second difference, so it needs three samples in a row, none of them at the
    // clip level. A clipped sample would add a corner that the limiter did not make.
    for (size_t i = 2; i < left.size(); ++i)
        if (std::abs(left[i]) < 1.0f && std::abs(left[i - 1]) < 1.0f && std::abs(left[i - 2]) < 1.0f)
            maxBend = std::max(maxBend, std::abs(static_cast<double>(left[i]) - 2.0 * left[i - 1] + left[i - 2]));
    EXPECT_LE(maxBend, 0.0001 + 1e-6);
    // The lower bound shows that the limit was reached, as a silent or flat output would also pass
    // the upper one.
    EXPECT_GT(maxBend, 0.00009);
}

TEST(PreFilter, SmallCurvatureLeavesALowSineUntouched)
{
    PreFilter f;
    setUp(f, 44100.0, { 0.0f, 0.01f, 0.0f, 0.0f, 1.0f }, 110.0f);
    std::vector<float> left(1000), right(1000);
    // The sharpest bend of this sine is about 0.5 x (2 pi x 110 / 44100)^2 = 0.00012. That already
    // exceeds the 0.0001 allowed at full curvature, so the limit must be looser at this small
    // setting.
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.5f * std::sin(2.0f * 3.14159265f * 110.0f * static_cast<float>(i) / 44100.0f);
    const auto l0 = left;
    renderStereo(f, left, right);
    EXPECT_EQ(left, l0);
}

TEST(PreFilter, FullyClosedCutoffIsTwelveDbLowPassAt200Hz)
{
    PreFilter f;
    setUp(f, 48000.0, { 0.0f, 0.0f, -1.0f, 0.0f, 1.0f });
    // Without resonance the two-pole stage has a Q of 0.5, so at its cutoff the gain is one half,
    // or -6.02 dB.
    EXPECT_NEAR(gainDb(f, 200.0, 48000.0), -6.02, 0.05);
    PreFilter g;
    setUp(g, 48000.0, { 0.0f, 0.0f, -1.0f, 0.0f, 1.0f });
    // Three octaves above the cutoff the gain is about 1 / (1 + 8^2) = 1 / 65, or -36 dB, which
    // leaves some room under the limit.
    EXPECT_LT(gainDb(g, 1600.0, 48000.0), -30.0);
}

TEST(PreFilter, FullyOpenCutoffIsHighPassAtTheTop)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        PreFilter f;
        setUp(f, rate, { 0.0f, 0.0f, 1.0f, 0.0f, 1.0f });
        // The high-pass stops at 20 kHz or at 0.45 of the sample rate, whichever is lower: 19845
        // Hz at 44.1 kHz and 20000 Hz at 96 kHz.
        const double top = std::min(0.45 * rate, 20000.0);
        EXPECT_NEAR(gainDb(f, top, rate), -6.02, 0.1) << rate;
        PreFilter g;
        setUp(g, rate, { 0.0f, 0.0f, 1.0f, 0.0f, 1.0f });
        EXPECT_LT(gainDb(g, 1000.0, rate), -40.0) << rate;
    }
}

TEST(PreFilter, CutoffFadesInOverTheFirstFivePercent)
{
    // At 0.02 the high-pass (5 x 4000^0.02 Hz, run at the stage's 20 Hz floor)
    // is mixed in at 40 %: at its cutoff the output is 0.6 + 0.4 x (-6 dB).
    PreFilter f;
    setUp(f, 48000.0, { 0.0f, 0.0f, 0.02f, 0.0f, 1.0f });
    // The sum is complex because the high-pass turns the phase by a quarter cycle at its cutoff:
    // 0.6 + 0.2i has a size of 0.632, or -3.98 dB. Adding plain magnitudes would give 0.8 instead.
    const double expected = 20.0 * std::log10(std::abs(std::complex<double>(0.6, 0.0)
                                                       + 0.4 * std::complex<double>(-1.0, 0.0)
                                                             / std::complex<double>(0.0, 2.0)));
    EXPECT_NEAR(gainDb(f, 20.0, 48000.0), expected, 0.1);
}

TEST(PreFilter, StableAtLowSampleRates)
{
    // Both cutoffs ask for about 20 kHz, above half of either sample rate: -0.0002 is the low-pass
    // almost fully open and 1 the high-pass at its top. Full resonance makes any instability grow
    // quickest.
    for (double rate : { 22050.0, 32000.0 })
        for (float cutoff : { -0.0002f, 1.0f })
        {
            PreFilter f;
            setUp(f, rate, { 0.0f, 0.0f, cutoff, 1.0f, 1.0f });
            std::vector<float> left(static_cast<size_t>(rate)), right(left.size());
            uint32_t seed = 7;
            for (size_t i = 0; i < left.size(); ++i)
            {
                // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
                // The upper 24 bits divided by 2^23 run from 0 to just under 2, so the noise stays
                // within 0.3 either side of zero.
                seed = seed * 1664525u + 1013904223u;
                left[i] = right[i] = i < left.size() / 2 ? (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * 0.3f : 0.0f;
            }
            renderStereo(f, left, right);
            // The input has been silent for half a second by now, so a stable filter must have
            // died away. A NaN fails this comparison as well.
            EXPECT_LT(std::abs(left.back()), 1e-4f) << rate << " " << cutoff;
            EXPECT_TRUE(std::isfinite(right.back()));
        }
}

// The router's sample index follows the block position of each sample, so
// a modulated setting reads its source where the other nodes do.
TEST(PreFilter, ModulatedSettingReadAtBlockPosition)
{
    EngineParams params;
    params.set("pfCutoff", 0.0f);
    params.set("pfDryWet", 1.0f);
    params.set("pfCurvature", 0.0f);
    params.set("pfCycleSkip", 0.0f);
    // Dry/wet modulated to 0 from position 1024 on: from there the input passes.
    params.set("pfDryWet", 1.0f);
    // With a depth of -1 the mix is 1 + (-1 x 0) = 1 before position 1024 and 1 - 1 = 0 from there
    // on.
    params.modulate(params.registry->pfDryWet, ModRouter::lfo1, -1.0f, [](int p) { return p < 1024 ? 0.0f : 1.0f; });
    params.set("pfCutoff", -1.0f);

    PreFilter f;
    f.prepare(44100.0, 512);
    f.registry = params.registry.get();
    f.router = params.router.get();
    std::vector<float> left(512, 0.7f), right(512, 0.7f);
    // The block's first sample is read at position 1024 and its last at 1535. If the offset were
    // ignored, positions 0 to 511 would give a full mix and the low-pass would change the first
    // sample.
    f.sampleOffset = 1024;
    f.processStereo(left.data(), right.data(), 512);
    EXPECT_EQ(params.router->sampleIndex, 1024 + 511);
    EXPECT_FLOAT_EQ(left[0], 0.7f);
    EXPECT_FLOAT_EQ(right[511], 0.7f);
}

TEST(PreFilter, OneBufferForBothChannelsIsFilteredOnce)
{
    PreFilter a;
    setUp(a, 44100.0, { 0.0f, 0.0f, -0.5f, 0.3f, 1.0f });
    PreFilter b;
    setUp(b, 44100.0, { 0.0f, 0.0f, -0.5f, 0.3f, 1.0f });
    std::vector<float> shared(512), left(512), right(512);
    for (size_t i = 0; i < 512; ++i)
        shared[i] = left[i] = right[i] = 0.5f * std::sin(0.3f * static_cast<float>(i));
    // The same pointer is passed for both channels. Treating them as separate would run the second
    // channel over output already filtered.
    a.processStereo(shared.data(), shared.data(), 512);
    b.processStereo(left.data(), right.data(), 512);
    EXPECT_EQ(shared, left);
}

TEST(PreFilter, LongDisplayCallsKeepMarksInBounds)
{
    PreFilter f;
    setUp(f, 44100.0, { 0.3f, 0.5f, 0.0f, 0.0f, 1.0f }, 65.41f);
    std::vector<float> cycle(2048, 0.25f);
    // The call is four times as long as the 512 samples given to prepare, and at 65.41 Hz it
    // covers about three cycles of 674 samples.
    f.process(cycle.data(), 2048);
    for (float m : f.marks)
        EXPECT_EQ(m, 0.0f);
}

struct MonoCurvatureCase
{
    float curvature;
    float share; // how much of the stereo path's bend limit the one-channel path applies
};

class PreFilterMonoCurvature : public ::testing::TestWithParam<MonoCurvatureCase>
{
};

// The one-channel (display) path fades the curvature in over the lower half
// of the knob by (2c)^2; the stereo path applies it in full.
TEST_P(PreFilterMonoCurvature, FadesInOverTheLowerHalf)
{
    const auto c = GetParam();
    PreFilter mono, stereo;
    setUp(mono, 44100.0, { 0.0f, c.curvature, 0.0f, 0.0f, 1.0f }, 220.0f);
    setUp(stereo, 44100.0, { 0.0f, c.curvature, 0.0f, 0.0f, 1.0f }, 220.0f);
    std::vector<float> input(1024), single(1024), left(1024), right(1024);
    // The low level keeps the output clip out of play, so the two paths differ only in how they
    // apply the curvature.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = single[i] = left[i] = right[i] = ((i / 100) % 2 == 0) ? 0.1f : -0.1f;
    // Split into blocks of 512 to match the sub-blocks that renderStereo uses.
    mono.process(single.data(), 512);
    mono.process(single.data() + 512, 512);
    renderStereo(stereo, left, right);

    double limited = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_LT(std::abs(left[i]), 1.0f) << i; // the clip must not act here
        // Compares what each path changed, not the outputs themselves: the one-channel change must
        // be the given share of the stereo change.
        EXPECT_NEAR(single[i] - input[i], c.share * (left[i] - input[i]), 1e-6f) << i;
        limited = std::max(limited, static_cast<double>(std::abs(left[i] - input[i])));
    }
    EXPECT_GT(limited, 0.02); // the limit really bent the edges
}

INSTANTIATE_TEST_SUITE_P(PreFilter, PreFilterMonoCurvature,
                         ::testing::Values(MonoCurvatureCase { 0.1f, 0.04f }, MonoCurvatureCase { 0.25f, 0.25f },
                                           MonoCurvatureCase { 0.5f, 1.0f }, MonoCurvatureCase { 0.9f, 1.0f }));

// A modulated cutoff can reach below the knob's end: the low-pass then runs
// at the stage's 20 Hz floor and the level falls by (fc / 20)^2 instead.
TEST(PreFilter, LowPassBelowTwentyHertzLowersTheLevel)
{
    const double rate = 48000.0, tone = 5.0;
    const float u = -1.6f;
    const double fc = 200.0 * std::pow(100.0, static_cast<double>(u) + 1.0); // about 12.6 Hz
    PreFilter f;
    setUp(f, rate, { 0.0f, 0.0f, u, 0.0f, 1.0f });

    // The 12 dB stage at 20 Hz, Q 0.5, through the bilinear warp.
    const double pi = 3.14159265358979323846;
    // The ratio is close to 5 / 20 = 0.25, so the stage passes about 1 / (1 + 0.25^2) = 0.94 of
    // the tone.
    const double w = std::tan(pi * tone / rate) / std::tan(pi * 20.0 / rate);
    const double stage = 1.0 / std::abs(std::complex<double>(1.0 - w * w, 2.0 * w));
    // The level factor (12.6 / 20)^2 is about 0.4, or -8 dB. With the stage's -0.53 dB the result
    // is near -8.5 dB.
    const double expected = 20.0 * std::log10(stage * (fc / 20.0) * (fc / 20.0));
    EXPECT_NEAR(gainDb(f, tone, rate), expected, 0.05);
    EXPECT_EQ(f.lowPassLeft.cachedCutoff, 20.0);
}

// Settings that hold give the same samples whether the node reads them once
// per block or, while modulation is bound to them, sample by sample.
struct HeldCase
{
    float cutoff, resonance, dryWet;
};

class PreFilterHeldSettings : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P(PreFilterHeldSettings, ReadPerBlockOrPerSampleGiveTheSameSamples)
{
    const HeldCase c = GetParam();
    // Indexed by modulated or not, then by channel.
    std::vector<float> out[2][2];
    for (int modulated = 0; modulated < 2; ++modulated)
    {
        EngineParams params;
        params.set("pfCycleSkip", 0.0f);
        params.set("pfCurvature", 0.0f);
        params.set("pfCutoff", c.cutoff);
        params.set("pfReso", c.resonance);
        params.set("pfDryWet", c.dryWet);
        // Binding a source is enough to make the node read the cutoff for each sample, even though
        // the source adds nothing to it.
        if (modulated == 1) // a source that stays at 0: the value holds
            params.modulate(params.registry->pfCutoff, ModRouter::lfo1, 0.5f, [](int) { return 0.0f; });

        PreFilter f;
        f.prepare(44100.0, 512);
        f.registry = params.registry.get();
        f.router = params.router.get();
        f.setFrequency(110.0f);
        f.noteOn(1.0f);
        std::vector<float>& left = out[modulated][0];
        std::vector<float>& right = out[modulated][1];
        for (int i = 0; i < 1536; ++i)
        {
            // The channels carry different tones so that mixing them up would show, and a click
            // every 97 samples on the left excites the filter over a wide band.
            left.push_back(0.6f * std::sin(0.05f * static_cast<float>(i)) + (i % 97 == 0 ? 0.5f : 0.0f));
            right.push_back(0.4f * std::sin(0.031f * static_cast<float>(i)));
        }
        for (int start = 0; start < 1536; start += 512)
        {
            // Each block starts again at position 0, so after every run the router index must
            // stand at 511, with or without modulation.
            f.sampleOffset = 0;
            f.processStereo(left.data() + start, right.data() + start, 512);
        }
        EXPECT_EQ(params.router->sampleIndex, 511);
    }
    // Exact equality is meant: both ways of reading must give the same cutoff and the same
    // arithmetic, not merely close results.
    EXPECT_EQ(out[0][0], out[1][0]);
    EXPECT_EQ(out[0][1], out[1][1]);
    // Sample 700 is not a multiple of 97, so its input is the sine alone and can be recomputed
    // here.
    EXPECT_NE(out[0][0][700], 0.6f * std::sin(0.05f * 700.0f)); // the filter acted
}

// The last case lies inside the fade-in, where 0.03 / 0.05 mixes the high-pass in at 60 %, so the
// held blend is compared as well.
INSTANTIATE_TEST_SUITE_P(PreFilter, PreFilterHeldSettings,
                         ::testing::Values(HeldCase { 0.4f, 0.35f, 1.0f },   // high-pass
                                           HeldCase { -0.6f, 0.8f, 0.5f },   // low-pass, half wet
                                           HeldCase { -0.99f, 0.0f, 1.0f },  // low-pass near its lowest
                                           HeldCase { 0.03f, 0.2f, 0.7f })); // fading in
