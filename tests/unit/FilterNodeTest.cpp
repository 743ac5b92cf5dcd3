#include "engine/FilterNode.h"

#include "engine/Formants.h"
#include "support/EngineParams.h"
#include "support/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using vesk::test::EngineParams;
using vesk::test::gainDbAt;

namespace
{
// A filter node wired as prepareToPlay wires it, with its own envelope-2 row.
struct FilterRig
{
    EngineParams params;
    std::vector<float> env2 = std::vector<float>(2048, 1.0f);
    int32_t vowelSet = 0;
    bool contrast = false;
    FilterNode node;

    explicit FilterRig(double rate = 44100.0) : params(rate)
    {
        node.prepare(rate, 512);
        node.registry = params.registry.get();
        node.router = params.router.get();
        node.env2Level = env2.data();
        node.vowelSet = &vowelSet;
        node.vowelContrast = &contrast;
        params.set("filterDryWet", 1.0f);
        params.set("envDepth2", 1.0f);
    }

    double gainDb(double hz, double rate, double amplitude = 0.5)
    {
        node.reset();
        return gainDbAt(
            [&](double x) {
                float l = static_cast<float>(x), r = -l;
                node.processStereo(&l, &r, 1);
                return static_cast<double>(l);
            },
            hz, rate, amplitude);
    }
};
} // namespace

TEST(FilterNode, DryWetZeroLeavesBothChannelsUntouched)
{
    FilterRig rig;
    rig.params.set("filterDryWet", 0.0f);
    rig.params.set("filterCutoff", 0.2f);
    rig.params.set("filterVowel", 0.7f);
    std::vector<float> left(512), right(512);
    for (size_t i = 0; i < 512; ++i)
    {
        left[i] = std::sin(0.1f * static_cast<float>(i));
        right[i] = 0.3f * std::cos(0.7f * static_cast<float>(i));
    }
    const auto l0 = left, r0 = right;
    rig.node.processStereo(left.data(), right.data(), 512);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
}

struct CutoffCase
{
    float knob, envelope, morph, slope;
    double toneHz;
    double expectedDb;
};

class FilterNodeCutoff : public ::testing::TestWithParam<CutoffCase>
{
};

// The envelope opens the filter to 20 x 1000^(envelope x knob) Hz; at that
// frequency a 12 dB/oct section is at -6 dB in each of its three outputs.
TEST_P(FilterNodeCutoff, RenderedToneAtSweptCutoff)
{
    const auto c = GetParam();
    FilterRig rig(48000.0);
    rig.params.set("filterCutoff", c.knob);
    rig.params.set("filterMorph", c.morph);
    rig.params.set("filterSlope", c.slope);
    std::fill(rig.env2.begin(), rig.env2.end(), c.envelope);
    EXPECT_NEAR(rig.gainDb(c.toneHz, 48000.0), c.expectedDb, 0.06);
}

INSTANTIATE_TEST_SUITE_P(
    FilterNode, FilterNodeCutoff,
    ::testing::Values(CutoffCase { 0.5f, 1.0f, 0.0f, 0.5f, 20.0 * std::sqrt(1000.0), -6.02 },
                      CutoffCase { 1.0f, 0.5f, 0.0f, 0.5f, 20.0 * std::sqrt(1000.0), -6.02 },
                      CutoffCase { 0.7f, 1.0f, 0.5f, 0.5f, 20.0 * std::pow(1000.0, 0.7), -6.02 },
                      CutoffCase { 0.6f, 1.0f, 1.0f, 0.5f, 20.0 * std::pow(1000.0, 0.6), -6.02 },
                      CutoffCase { 0.5f, 1.0f, 0.0f, 1.0f, 20.0 * std::sqrt(1000.0), -12.04 }));

TEST(FilterNode, NegativeDepthInvertsTheSweep)
{
    FilterRig rig(48000.0);
    rig.params.set("filterCutoff", 0.5f);
    rig.params.set("envDepth2", -1.0f);
    std::fill(rig.env2.begin(), rig.env2.end(), 0.0f); // filter open while envelope 2 is at 0
    EXPECT_NEAR(rig.gainDb(20.0 * std::sqrt(1000.0), 48000.0), -6.02, 0.06);
}

TEST(FilterNode, ZeroDepthKeepsTheCutoffAt20Hz)
{
    FilterRig rig(48000.0);
    rig.params.set("filterCutoff", 1.0f);
    rig.params.set("envDepth2", 0.0f);
    EXPECT_LT(rig.gainDb(1000.0, 48000.0), -60.0);
}

// The envelope row is read where EnvCompute wrote it: at sampleOffset + i.
TEST(FilterNode, ReadsEnvelopeAtBlockPosition)
{
    FilterRig rig(44100.0);
    rig.params.set("filterCutoff", 1.0f);
    for (size_t p = 0; p < 2048; ++p)
        rig.env2[p] = p < 1024 ? 0.0f : 1.0f; // closed, then fully open

    std::vector<float> left(512), right(512);
    for (size_t i = 0; i < 512; ++i)
        left[i] = right[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / 44100.0f);
    const auto dry = left;
    rig.node.sampleOffset = 1024;
    rig.node.processStereo(left.data(), right.data(), 512);
    double error = 0.0;
    for (size_t i = 100; i < 512; ++i)
        error = std::max(error, static_cast<double>(std::abs(left[i] - dry[i])));
    EXPECT_LT(error, 0.05); // open at 19845 Hz: a 1 kHz tone passes
    EXPECT_EQ(rig.params.router->sampleIndex, 1024 + 511);

    // The same sub-block at block position 0 meets the closed filter.
    rig.node.reset();
    left = dry;
    right = dry;
    rig.node.sampleOffset = 0;
    rig.node.processStereo(left.data(), right.data(), 512);
    double peak = 0.0;
    for (size_t i = 100; i < 512; ++i)
        peak = std::max(peak, static_cast<double>(std::abs(left[i])));
    EXPECT_LT(peak, 0.01);
}

TEST(FilterNode, OpenFilterCutoffLimitedBelowNyquist)
{
    for (double rate : { 22050.0, 32000.0, 44100.0 })
    {
        FilterRig rig(rate);
        rig.params.set("filterCutoff", 1.0f);
        rig.params.set("filterReso", 1.0f);
        rig.params.set("filterSlope", 1.0f);
        rig.params.set("filterDrive", 12.0f);
        rig.params.set("filterVowel", 1.0f);
        rig.params.set("filterFormantShift", 1.0f);
        std::vector<float> left(static_cast<size_t>(rate)), right(left.size());
        uint32_t seed = 3;
        for (size_t i = 0; i < left.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            left[i] = right[i] = i < left.size() / 2 ? (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * 0.2f : 0.0f;
        }
        for (size_t start = 0; start < left.size(); start += 512)
        {
            const int n = static_cast<int>(std::min<size_t>(512, left.size() - start));
            rig.node.processStereo(left.data() + start, right.data() + start, n);
        }
        EXPECT_EQ(rig.node.mainLeft.cachedCutoff, std::min(0.45 * rate, 20000.0)) << rate;
        EXPECT_TRUE(std::isfinite(left.back())) << rate;
        EXPECT_LT(std::abs(left.back()), 1e-4f) << rate;
        EXPECT_LT(std::abs(right.back()), 1e-4f) << rate;
    }
}

class FilterNodeFormants : public ::testing::TestWithParam<int>
{
};

// With the vowel at 1 each set sits on the last vowel of its sequence; the
// formant path of the rendered response peaks at that vowel's three formant
// frequencies.
TEST_P(FilterNodeFormants, ResponsePeaksAtTheFormantsOfTheVowel)
{
    const int set = GetParam();
    const double rate = 48000.0;
    FilterRig rig(rate);
    rig.vowelSet = set;
    rig.params.set("filterCutoff", 1.0f);
    rig.params.set("filterVowel", 1.0f);
    rig.params.set("filterFormantShift", 0.5f);

    const VowelSet& vowels = vowelSetFor(set);
    const FormantRow& row = vowels.table[vowels.normal[vowels.count]];
    for (double f : { static_cast<double>(row.f1), static_cast<double>(row.f2), static_cast<double>(row.f3) })
    {
        const double atCentre = rig.gainDb(f, rate, 0.01);
        EXPECT_GT(atCentre, rig.gainDb(f * 0.92, rate, 0.01) + 3.0) << "set " << set << " formant " << f;
        EXPECT_GT(atCentre, rig.gainDb(f * 1.08, rate, 0.01) + 3.0) << "set " << set << " formant " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(FilterNode, FilterNodeFormants, ::testing::Range(0, numVowelSets));

TEST(FilterNode, ContrastSwitchesTheSequence)
{
    const double rate = 48000.0;
    FilterRig rig(rate);
    rig.vowelSet = 1;
    rig.params.set("filterCutoff", 1.0f);
    rig.params.set("filterVowel", 0.5f); // row 5 (850 Hz first formant), with contrast row 16 (330 Hz)
    const double normal850 = rig.gainDb(850.0, rate, 0.01), normal330 = rig.gainDb(330.0, rate, 0.01);
    rig.contrast = true;
    const double contrast850 = rig.gainDb(850.0, rate, 0.01), contrast330 = rig.gainDb(330.0, rate, 0.01);
    EXPECT_GT(normal850, normal330 + 6.0);
    EXPECT_GT(contrast330, contrast850 + 6.0);
}

TEST(FilterNode, VowelBelowThresholdHasNoFormantPath)
{
    const double rate = 48000.0;
    FilterRig rig(rate);
    rig.params.set("filterCutoff", 1.0f);
    rig.params.set("filterVowel", 0.001f);
    EXPECT_NEAR(rig.gainDb(1000.0, rate), 0.0, 0.01);
    EXPECT_EQ(rig.node.formantLeft[0].updateCount, 0);
}

TEST(FilterNode, MonoProcessMeasuresItself)
{
    FilterRig rig;
    rig.params.set("filterCutoff", 0.5f);
    for (size_t p = 0; p < 2048; ++p)
        rig.env2[p] = static_cast<float>(p) / 2048.0f; // a moving envelope
    std::vector<float> buffer(512, 0.1f);
    rig.node.process(buffer.data(), 512);
    EXPECT_EQ(rig.node.coefficientUpdates.load(), 512);
    EXPECT_GT(rig.node.loopMicros.load(), 0.0f);

    std::fill(rig.env2.begin(), rig.env2.end(), 0.5f); // held envelope: one update at most
    rig.node.process(buffer.data(), 512);
    EXPECT_LE(rig.node.coefficientUpdates.load(), 1);
}

TEST(FilterNode, WithoutRegistryTheCutoffSitsAt20Hz)
{
    FilterNode node;
    node.prepare(48000.0, 512);
    const std::vector<float> env(2048, 1.0f);
    node.env2Level = env.data();
    const double db = gainDbAt(
        [&](double x) {
            float s = static_cast<float>(x);
            node.process(&s, 1);
            return static_cast<double>(s);
        },
        1000.0, 48000.0);
    EXPECT_LT(db, -60.0);
    EXPECT_EQ(node.mainLeft.cachedCutoff, 20.0);
}

// A modulated cutoff knob is read per sample at the block position, as the
// envelope row is: the same sub-block meets a closed filter at position 0
// and an open one at 1024, where the modulation opens it.
TEST(FilterNode, ModulatedCutoffReadAtBlockPosition)
{
    const double rate = 44100.0;
    FilterRig rig(rate);
    rig.params.set("filterCutoff", 0.0f);
    rig.params.modulate(rig.params.registry->filterCutoff, ModRouter::lfo1, 1.0f,
                        [](int p) { return p < 1024 ? 0.0f : 1.0f; });

    std::vector<float> dry(512);
    for (size_t i = 0; i < dry.size(); ++i)
        dry[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / static_cast<float>(rate));

    struct Case
    {
        int offset;
        bool open;
    };
    for (const Case c : { Case { 1024, true }, Case { 0, false } })
    {
        rig.node.reset();
        auto left = dry, right = dry;
        rig.node.sampleOffset = c.offset;
        rig.node.processStereo(left.data(), right.data(), 512);
        double error = 0.0, peak = 0.0;
        for (size_t i = 100; i < 512; ++i)
        {
            error = std::max(error, static_cast<double>(std::abs(left[i] - dry[i])));
            peak = std::max(peak, static_cast<double>(std::abs(right[i])));
        }
        if (c.open)
            EXPECT_LT(error, 0.05) << c.offset;
        else
            EXPECT_LT(peak, 0.01) << c.offset;
    }
}

// Settings that hold give the same samples whether the node reads them once
// per block, and runs both channels side by side, or reads them sample by
// sample while modulation is bound to one of them; envelope 2 moves the
// cutoff every sample, so the coefficients move under both.
struct HeldCase
{
    float cutoff, resonance, drive, morph, slope, dryWet;
};

class FilterNodeHeldSettings : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P(FilterNodeHeldSettings, ReadPerBlockOrPerSampleGiveTheSameSamples)
{
    const HeldCase c = GetParam();
    std::vector<float> out[2][2];
    for (int modulated = 0; modulated < 2; ++modulated)
    {
        FilterRig rig(48000.0);
        rig.params.set("filterCutoff", c.cutoff);
        rig.params.set("filterReso", c.resonance);
        rig.params.set("filterDrive", c.drive);
        rig.params.set("filterMorph", c.morph);
        rig.params.set("filterSlope", c.slope);
        rig.params.set("filterDryWet", c.dryWet);
        if (modulated == 1) // a source that stays at 0: the value holds
            rig.params.modulate(rig.params.registry->filterMorph, ModRouter::lfo1, 0.5f, [](int) { return 0.0f; });
        for (size_t p = 0; p < 2048; ++p)
            rig.env2[p] = 0.5f + 0.45f * std::sin(0.003f * static_cast<float>(p));

        std::vector<float>& left = out[modulated][0];
        std::vector<float>& right = out[modulated][1];
        for (int i = 0; i < 1600; ++i)
        {
            left.push_back(0.6f * std::sin(0.05f * static_cast<float>(i)) + (i % 97 == 0 ? 0.5f : 0.0f));
            right.push_back(0.4f * std::sin(0.031f * static_cast<float>(i)));
        }
        // Sub-blocks of several lengths at their block positions; the last
        // one mono (both channels alike), which filters one channel only.
        int start = 0;
        for (const int n : { 512, 300, 64, 1 })
        {
            rig.node.sampleOffset = start;
            rig.node.processStereo(left.data() + start, right.data() + start, n);
            start += n;
        }
        std::copy(left.begin() + start, left.end(), right.begin() + start);
        rig.node.sampleOffset = 0;
        rig.node.processStereo(left.data() + start, right.data() + start, 1600 - start);
        EXPECT_EQ(rig.params.router->sampleIndex, 1600 - start - 1);
    }
    EXPECT_EQ(out[0][0], out[1][0]);
    EXPECT_EQ(out[0][1], out[1][1]);
    EXPECT_NE(out[0][1][700], 0.4f * std::sin(0.031f * 700.0f)); // the filter acted
}

INSTANTIATE_TEST_SUITE_P(FilterNode, FilterNodeHeldSettings,
                         ::testing::Values(HeldCase { 0.5f, 0.35f, 0.0f, 0.0f, 0.5f, 1.0f },    // low-pass, one section
                                           HeldCase { 0.8f, 0.9f, 6.0f, 0.3f, 0.5f, 0.7f },    // driven, towards band
                                           HeldCase { 0.6f, 0.2f, 0.0f, 0.5f, 0.75f, 1.0f },   // band, second section
                                           HeldCase { 0.7f, 0.5f, 3.0f, 0.8f, 1.0f, 0.4f },    // towards high, 24 dB
                                           HeldCase { 1.0f, 0.0f, 0.0f, 1.0f, 0.2f, 1.0f }));  // high-pass, gentle

// One channel with the vowel on, swept by modulation: with the main settings
// held the node works chunk by chunk (the vowel's reads and the cutoffs
// first, then the coefficients, then the recursion); with one of them read
// per sample it steps sample by sample. Both give the same samples, bit for
// bit, through voiced and unvoiced stretches of the sweep.
TEST(FilterNode, VowelOnOneChannelGivesTheSameSamplesChunkByChunkOrSampleBySample)
{
    std::vector<float> out[2];
    for (int mainPerSample = 0; mainPerSample < 2; ++mainPerSample)
    {
        FilterRig rig(48000.0);
        rig.params.set("filterCutoff", 0.7f);
        rig.params.set("filterReso", 0.5f);
        rig.params.set("filterSlope", 0.8f);
        rig.params.set("filterVowel", 0.0005f);
        rig.params.set("filterFormantShift", 0.6f);
        // The vowel sweeps from silent (below the threshold) to the end of the set.
        rig.params.modulate(rig.params.registry->filterVowel, ModRouter::lfo1, 1.0f,
                            [](int p) { return p < 300 ? 0.0f : 0.9f * static_cast<float>(p - 300) / 1748.0f; });
        if (mainPerSample == 1) // a source that stays at 0: the morph holds
            rig.params.modulate(rig.params.registry->filterMorph, ModRouter::lfoSource(1), 0.5f, [](int) { return 0.0f; });
        for (size_t p = 0; p < 2048; ++p)
            rig.env2[p] = 0.6f + 0.35f * std::sin(0.002f * static_cast<float>(p));
        std::vector<float> buffer(2048);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = 0.6f * std::sin(0.07f * static_cast<float>(i)) + (i % 61 == 0 ? 0.3f : 0.0f);
        int start = 0;
        for (const int n : { 512, 300, 1, 512, 723 })
        {
            rig.node.sampleOffset = start;
            rig.node.process(buffer.data() + start, n);
            start += n;
        }
        out[mainPerSample] = buffer;
    }
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(std::memcmp(&out[0][i], &out[1][i], sizeof(float)), 0) << i << ": " << out[0][i] << " vs " << out[1][i];
    EXPECT_NE(out[0][1500], 0.6f * std::sin(0.07f * 1500.0f));
}
