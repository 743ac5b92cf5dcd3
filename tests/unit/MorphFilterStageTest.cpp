#include "engine/MorphFilterStage.h"

#include "support/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using vesk::test::gainDbAt;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Magnitude of the analogue state-variable prototype (one section, damping
// k) at the normalised frequency that the bilinear warp maps `hz` to.
double prototypeDb(double morph, double damping, double hz, double cutoff, double rate, int sections)
{
    const double omega = std::tan(pi * hz / rate) / std::tan(pi * cutoff / rate);
    const std::complex<double> s(0.0, omega);
    const std::complex<double> den = s * s + damping * s + 1.0;
    std::complex<double> h;
    if (morph == 0.0)
        h = 1.0 / den;
    else if (morph == 0.5)
        h = s / den;
    else
        h = s * s / den;
    return 20.0 * std::log10(std::pow(std::abs(h), sections));
}

double stageGainDb(MorphFilterStage& stage, const MorphSettings& settings, double hz, double rate)
{
    return gainDbAt([&](double x) { return static_cast<double>(stage.processSample(static_cast<float>(x), settings)); },
                    hz, rate);
}

MorphSettings settingsFor(float cutoff, float morph, float gainDb = 0.0f)
{
    MorphSettings s;
    s.cutoff = cutoff;
    s.morph = morph;
    s.gain = gainDb;
    return s;
}
} // namespace

struct ResponseCase
{
    float morph;
    float slope;
    float resonance;
    double toneOverCutoff;
};

class MorphStageResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// A 12 dB section at Q 0.5 is -6 dB at its cutoff in each of its three
// outputs; 24 dB cascades two identical sections (-12 dB). Around the cutoff
// the rendered response follows the warped analogue prototype.
TEST_P(MorphStageResponse, RenderedToneFollowsPrototype)
{
    const auto c = GetParam();
    const double rate = 48000.0, cutoff = 1000.0;
    MorphFilterStage stage;
    stage.sampleRate = rate;
    stage.configure(c.resonance, c.slope);
    const double hz = cutoff * c.toneOverCutoff;
    const int sections = c.slope >= 24.0f ? 2 : 1;
    const double expected = prototypeDb(c.morph, 1.0 / stage.q, hz, cutoff, rate, sections);
    EXPECT_NEAR(stageGainDb(stage, settingsFor(static_cast<float>(cutoff), c.morph), hz, rate), expected, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    MorphFilter, MorphStageResponse,
    ::testing::Values(ResponseCase { 0.0f, 12.0f, 0.0f, 1.0 }, ResponseCase { 0.5f, 12.0f, 0.0f, 1.0 },
                      ResponseCase { 1.0f, 12.0f, 0.0f, 1.0 }, ResponseCase { 0.0f, 24.0f, 0.0f, 1.0 },
                      ResponseCase { 1.0f, 24.0f, 0.0f, 1.0 }, ResponseCase { 0.0f, 12.0f, 0.0f, 4.0 },
                      ResponseCase { 0.0f, 24.0f, 0.0f, 4.0 }, ResponseCase { 1.0f, 12.0f, 0.0f, 0.25 },
                      ResponseCase { 0.5f, 12.0f, 0.0f, 3.0 }, ResponseCase { 0.0f, 12.0f, 40.0f, 1.0 },
                      ResponseCase { 0.5f, 24.0f, 40.0f, 1.0 }));

TEST(MorphFilter, TwelveDbLowPassIsMinusSixAtCutoff)
{
    MorphFilterStage stage;
    stage.sampleRate = 44100.0;
    EXPECT_NEAR(stageGainDb(stage, settingsFor(2000.0f, 0.0f), 2000.0, 44100.0), -6.02, 0.05);
}

TEST(MorphFilter, ConfigureMapsResonanceAndSlope)
{
    MorphFilterStage stage;
    stage.configure(150.0f, 18.0f);
    EXPECT_DOUBLE_EQ(stage.q, 150.0 * 0.01 * 24.5 + 0.5);
    EXPECT_DOUBLE_EQ(stage.k, 1.0 / stage.q);
    EXPECT_FLOAT_EQ(stage.amount1, 1.0f);
    EXPECT_FLOAT_EQ(stage.amount2, 0.5f);

    stage.configure(0.0f, 6.0f);
    EXPECT_FLOAT_EQ(stage.amount1, 0.5f);
    EXPECT_FLOAT_EQ(stage.amount2, 0.0f);

    stage.configure(0.0f, 100.0f);
    EXPECT_FLOAT_EQ(stage.slopeDb, 24.0f);
    stage.configure(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(stage.slopeDb, 0.5f);
}

TEST(MorphFilter, CoefficientsFollowOnlyChanges)
{
    MorphFilterStage stage;
    const auto s = settingsFor(500.0f, 0.0f);
    stage.processSample(0.1f, s);
    stage.processSample(0.1f, s);
    EXPECT_EQ(stage.updateCount, 1);

    stage.configure(0.0f, 12.0f); // unchanged Q and slope
    stage.processSample(0.1f, s);
    EXPECT_EQ(stage.updateCount, 1);

    stage.configure(10.0f, 12.0f);
    stage.processSample(0.1f, s);
    EXPECT_EQ(stage.updateCount, 2);

    stage.sampleRate = 96000.0; // a new rate alone waits for the next change
    stage.processSample(0.1f, s);
    EXPECT_EQ(stage.updateCount, 2);
}

struct LimitCase
{
    double rate;
    float requested;
    double expected;
};

class MorphStageCutoffLimit : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(MorphStageCutoffLimit, CutoffIsHeldWithinLimits)
{
    const auto c = GetParam();
    MorphFilterStage stage;
    stage.sampleRate = c.rate;
    stage.processSample(0.0f, settingsFor(c.requested, 0.0f));
    EXPECT_DOUBLE_EQ(stage.cachedCutoff, c.expected);
}

INSTANTIATE_TEST_SUITE_P(MorphFilter, MorphStageCutoffLimit,
                         ::testing::Values(LimitCase { 44100.0, 30000.0f, 0.45 * 44100.0 },
                                           LimitCase { 96000.0, 30000.0f, 20000.0 },
                                           LimitCase { 22050.0, 20000.0f, 0.45 * 22050.0 },
                                           LimitCase { 32000.0, 20000.0f, 0.45 * 32000.0 },
                                           LimitCase { 44100.0, 5.0f, 20.0 },
                                           LimitCase { 44100.0, std::numeric_limits<float>::quiet_NaN(), 20.0 }));

// Fully open, resonant, steep settings at low rates: the highest allowed
// cutoff must still give a stable filter that rings out after the input stops
// and passes the audio band.
TEST(MorphFilter, StableAtLowSampleRates)
{
    for (double rate : { 22050.0, 32000.0 })
    {
        MorphFilterStage stage;
        stage.sampleRate = rate;
        stage.configure(150.0f, 24.0f);
        const auto s = settingsFor(20000.0f, 0.0f);
        uint32_t seed = 1;
        float y = 0.0f;
        for (int i = 0; i < static_cast<int>(rate) * 2; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            y = stage.processSample(i < static_cast<int>(rate) ? noise * 0.5f : 0.0f, s);
            ASSERT_TRUE(std::isfinite(y)) << "rate " << rate << " sample " << i;
        }
        EXPECT_LT(std::abs(y), 1e-6f) << rate;

        MorphFilterStage open;
        open.sampleRate = rate;
        EXPECT_NEAR(stageGainDb(open, settingsFor(20000.0f, 0.0f), 1000.0, rate), 0.0, 0.1) << rate;
    }
}

TEST(MorphFilter, InputGainInDecibels)
{
    MorphFilterStage stage;
    stage.sampleRate = 96000.0;
    EXPECT_NEAR(stageGainDb(stage, settingsFor(20000.0f, 0.0f, 6.0f), 100.0, 96000.0), 6.0, 0.02);
    EXPECT_DOUBLE_EQ(stage.linearGain, std::pow(10.0, 0.3));
    stage.processSample(0.0f, settingsFor(20000.0f, 0.0f, 0.0f));
    EXPECT_EQ(stage.linearGain, 1.0);
}

TEST(MorphFilter, ResetClearsStatesOnly)
{
    MorphFilterStage stage;
    stage.configure(0.0f, 24.0f);
    for (int i = 0; i < 100; ++i)
        stage.processSample(1.0f, settingsFor(300.0f, 0.3f));
    const double a1 = stage.a1;
    stage.reset();
    EXPECT_EQ(stage.s1a, 0.0);
    EXPECT_EQ(stage.s1b, 0.0);
    EXPECT_EQ(stage.s2a, 0.0);
    EXPECT_EQ(stage.s2b, 0.0);
    EXPECT_EQ(stage.a1, a1);
}

//==============================================================================
TEST(FixedMorphFilter, LowAndHighPassAtCutoff)
{
    for (double morph : { 0.0, 1.0 })
    {
        FixedMorphFilter f;
        f.sampleRate = 48000.0;
        f.cutoff = 3000.0;
        f.morph = morph;
        f.computeCoefficients();
        EXPECT_NEAR(gainDbAt([&](double x) { return f.processSample(x); }, 3000.0, 48000.0), -6.02, 0.05) << morph;
    }
}

TEST(FixedMorphFilter, NearlyZeroSlopePassesInput)
{
    FixedMorphFilter f;
    f.slopeDb = 0.0f;
    f.computeCoefficients();
    EXPECT_EQ(f.processSample(0.37), 0.37);
}

// Owners keep the cutoff at up to 20 kHz; at 22.05 or 32 kHz that lies at or
// beyond Nyquist, so the filter holds it below 0.45 x rate itself.
TEST(FixedMorphFilter, StableWithTwentyKilohertzAtLowRates)
{
    for (double rate : { 22050.0, 32000.0 })
    {
        FixedMorphFilter f;
        f.sampleRate = rate;
        f.cutoff = 20000.0;
        f.computeCoefficients();
        EXPECT_NEAR(gainDbAt([&](double x) { return f.processSample(x); }, 1000.0, rate), 0.0, 0.1) << rate;
        double peak = 0.0;
        for (int i = 0; i < 20000; ++i)
            peak = std::max(peak, std::abs(f.processSample((i & 1) ? 1.0 : -1.0)));
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_LT(peak, 4.0) << rate;
    }
}

// The warp's tangent stays within a few units in the last place of the
// library's over the cutoffs the filters reach (up to 0.45 pi), on both
// sides of pi/4 where it switches to the cotangent of the rest; anything
// beyond takes the library's own.
TEST(MorphFilter, PrewarpTangentFollowsTheLibrarysTangent)
{
    double worst = 0.0;
    for (double x = 1e-5; x <= 1.5; x += 3.7e-5)
        worst = std::max(worst, std::abs(morphfilter::prewarpTan(x) - std::tan(x)) / std::tan(x));
    EXPECT_LT(worst, 1e-15);
    for (const double x : { 0.78539816339744828, 0.78539816339744834, 0.78539816339744839 })
        EXPECT_NEAR(morphfilter::prewarpTan(x), std::tan(x), 5e-16) << x;
    for (const double x : { -0.3, 1.5000001, 3.0, 100.0 })
        EXPECT_EQ(morphfilter::prewarpTan(x), std::tan(x)) << x;
    EXPECT_TRUE(std::isnan(morphfilter::prewarpTan(std::numeric_limits<double>::quiet_NaN())));
}

// Cutoffs worked out many at a time give every coefficient a cutoff update
// gives, bit for bit, whichever side of the series' switch they lie on and
// however many there are (the two-at-a-time loop and its remainder).
TEST(MorphFilter, CoefficientsOfARunMatchOneUpdateEach)
{
    for (const double rate : { 48000.0, 22050.0 })
        for (const float slope : { 6.0f, 12.0f, 18.0f, 24.0f })
        {
            MorphFilterStage stage;
            stage.sampleRate = rate;
            stage.configure(37.0f, slope);
            std::vector<double> fc;
            for (double hz = 20.0; hz <= maxFilterCutoff(rate); hz *= 1.37)
                fc.push_back(morphfilter::limitCutoff(hz, rate));
            fc.push_back(morphfilter::limitCutoff(rate * 0.25, rate)); // exactly pi/4
            fc.push_back(morphfilter::limitCutoff(1e9, rate));
            std::vector<double> rows[6];
            double* pointers[6];
            for (int k = 0; k < 6; ++k)
            {
                rows[k].resize(fc.size());
                pointers[k] = rows[k].data();
            }
            stage.coefficientsFor(fc.data(), static_cast<int>(fc.size()), pointers);
            for (size_t j = 0; j < fc.size(); ++j)
            {
                MorphFilterStage one = stage;
                one.setLimitedCutoff(fc[j]);
                const double expected[6] = { one.a1, one.a2, one.a3, one.b1, one.b2, one.b3 };
                for (int k = 0; k < 6; ++k)
                    ASSERT_EQ(rows[k][j], expected[k]) << rate << " Hz, slope " << slope << ", " << fc[j] << " Hz, row " << k;
            }
        }
}
