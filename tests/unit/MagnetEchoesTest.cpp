#include "engine/MagnetEchoes.h"
#include "engine/TableOscillator.h"
#include "tests/support/ParameterTreeHost.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "unit/MagnetEngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using magnet_test::EngineRig;

namespace
{
constexpr int N = EngineRig::cycle;

// Renders `cycles` whole cycles of the same input and returns the last.
std::vector<float> renderCycles(EngineRig& rig, const std::vector<float>& input, int cycles)
{
    std::vector<float> out;
    for (int c = 0; c < cycles; ++c)
        out = rig.render(input);
    return out;
}

std::vector<float> scaledSine(float amplitude)
{
    auto s = EngineRig::sine();
    for (float& v : s)
        v *= amplitude / 0.8f;
    return s;
}
} // namespace

//==============================================================================
struct GainCase
{
    float fb;
    bool loop;
    int taken;
    float gains[kMaxDelayTaps];
};

class DelayTapGains : public ::testing::TestWithParam<GainCase>
{
};

TEST_P(DelayTapGains, FollowTheFeedback)
{
    const GainCase c = GetParam();
    float gains[kMaxDelayTaps];
    EXPECT_EQ(delayTapGains(c.fb, c.loop, gains), c.taken);
    for (int j = 0; j < c.taken; ++j)
        EXPECT_NEAR(gains[j], c.gains[j], 1e-6f) << "tap " << j + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DelayTapGains,
    ::testing::Values(
        // min(3.5 / j, 1), negated on odd taps for a positive feedback
        GainCase { 0.5f, false, 7, { -1.0f, 1.0f, -1.0f, 0.875f, -0.7f, 0.5833333f, -0.5f } },
        GainCase { -0.25f, false, 7, { 1.0f, 0.875f, 0.5833333f, 0.4375f, 0.35f, 0.2916667f, 0.25f } },
        // (-fb)^j until it falls below 0.01: the seventh is not taken
        GainCase { 0.5f, true, 6, { -0.5f, 0.25f, -0.125f, 0.0625f, -0.03125f, 0.015625f } },
        GainCase { -0.9f, true, 7, { 0.9f, 0.81f, 0.729f, 0.6561f, 0.59049f, 0.531441f, 0.4782969f } },
        GainCase { 0.05f, true, 1, { -0.05f } }));

TEST(EchoPhaseTerm, StrengthAndShiftFollowThePhase)
{
    struct Case
    {
        float phase, strength, shift;
    };
    const float size = 0.1f;
    for (const Case c : { Case { 0.25f, 0.5f, 0.2f }, Case { -0.25f, 0.5f, -0.2f }, Case { 0.5f, 1.0f, 0.2f },
                          Case { 0.75f, 1.0f, 0.1f }, Case { 1.0f, 1.0f, 0.0f }, Case { -1.0f, 1.0f, 0.0f } })
    {
        const EchoPhaseTerm t = echoPhaseTerm(c.phase, size);
        EXPECT_NEAR(t.strength, c.strength, 1e-6f) << c.phase;
        EXPECT_NEAR(t.shift, c.shift, 1e-6f) << c.phase;
    }
}

//==============================================================================
struct MirrorCase
{
    float phase;
    float strength; // a'
    int shift;      // off, in samples of the 512-sample cycle
};

class MagnetMirror : public ::testing::TestWithParam<MirrorCase>
{
};

// A magnet at 0.5 of size 1/16 on a sine: its bend is lopsided, so the
// reflected copy differs from the bend itself.
TEST_P(MagnetMirror, SubtractsTheReflectedBend)
{
    const MirrorCase c = GetParam();
    EngineRig rig;
    rig.place(0, 0.5f, 0.5f, 1.0f, 0.0625f).phase = c.phase;
    const auto input = scaledSine(0.5f);
    const auto out = renderCycles(rig, input, 3);

    const float* hist = rig.engine->history[0];
    const int X = N / 2;
    bool lopsided = false;
    for (int i = 0; i < N; ++i)
    {
        const int mirror = ((2 * X + c.shift - i) % N + N) % N;
        const float expected = std::clamp(input[static_cast<size_t>(i)] + hist[i] - c.strength * hist[mirror], -1.0f, 1.0f);
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-6f) << "sample " << i;
        lopsided = lopsided || std::fabs(hist[i] - hist[mirror]) > 0.05f;
    }
    EXPECT_TRUE(lopsided);
}

INSTANTIATE_TEST_SUITE_P(Phases, MagnetMirror,
                         ::testing::Values(MirrorCase { 1.0f, 1.0f, 0 },   // the exact mirror image 2x - p
                                           MirrorCase { -1.0f, 1.0f, 0 },
                                           MirrorCase { 0.25f, 0.5f, 64 }, // half strength, 2 x size away
                                           MirrorCase { -0.25f, 0.5f, -64 },
                                           MirrorCase { 0.75f, 1.0f, 32 }));

TEST(MagnetMirror, FreshEvaluationReflectsTheBendOfTheOscillatorsOwnCycle)
{
    // With "phaseDelayFull" the mirror does not read the history but applies
    // the force law at the reflected position to the oscillator's table,
    // here silent: the reflection is the bend of a silent cycle.
    EngineRig silent;
    silent.place(0, 0.5f, 0.5f, 1.0f, 0.0625f).phase = 1.0f;
    renderCycles(silent, EngineRig::constant(0.0f), 2);

    EngineRig rig;
    bool full = true;
    rig.engine->phaseDelayFull = &full;
    rig.place(0, 0.5f, 0.5f, 1.0f, 0.0625f).phase = 1.0f;
    const auto input = scaledSine(0.5f);
    const auto out = renderCycles(rig, input, 2);

    const float* bendOfSilence = silent.engine->history[0];
    const float* hist = rig.engine->history[0];
    for (int i = 0; i < N; ++i)
    {
        const int mirror = (N - i) % N;
        const float expected = std::clamp(input[static_cast<size_t>(i)] + hist[i] - bendOfSilence[mirror], -1.0f, 1.0f);
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-5f) << "sample " << i;
    }
}

//==============================================================================
struct TapCase
{
    const char* what;
    float delay, feedback;
    bool loop, hardWall;
    float gains[kMaxDelayTaps];
};

class MagnetDelayTaps : public ::testing::TestWithParam<TapCase>
{
};

// A narrow magnet at 1/16 (reach 20 samples) on silence bends its centre to
// 0.5; a delay of 0.05 spaces the echoes 64 samples apart, clear of each other
// and of the magnet, so each echo peak is 0.5 x its tap's gain.
TEST_P(MagnetDelayTaps, EchoesLandAlongTheCycleWithTheirGains)
{
    const TapCase c = GetParam();
    // Reading the history, and evaluating the force law afresh on the
    // oscillator's (silent) table, give the same echoes of a silent input.
    for (const bool fresh : { false, true })
    {
        EngineRig rig;
        bool loop = c.loop, wall = c.hardWall, full = fresh;
        rig.engine->delayFeedbackLoop = &loop;
        rig.engine->hardWallEnabled = &wall;
        rig.engine->phaseDelayFull = &full;
        MagnetState& ms = rig.place(0, 0.0625f, 0.5f, 1.0f, 0.04f);
        ms.delay = c.delay;
        ms.feedback = c.feedback;
        const auto out = renderCycles(rig, EngineRig::constant(0.0f), 2);

        const int X = N / 16;
        const int dir = c.delay >= 0.0f ? 1 : -1;
        ASSERT_FLOAT_EQ(out[static_cast<size_t>(X)], 0.5f);
        for (int j = 1; j <= kMaxDelayTaps; ++j)
        {
            const int at = ((X + dir * 64 * j) % N + N) % N;
            EXPECT_NEAR(out[static_cast<size_t>(at)], 0.5f * c.gains[j - 1], 1e-6f)
                << c.what << (fresh ? " (fresh)" : "") << ", tap " << j;
            // Halfway to the next echo nothing sounds.
            const int between = ((at + dir * 32) % N + N) % N;
            if (j < kMaxDelayTaps)
            {
                EXPECT_EQ(out[static_cast<size_t>(between)], 0.0f) << c.what << ", after tap " << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MagnetDelayTaps,
    ::testing::Values(
        TapCase { "positive feedback", 0.05f, 0.5f, false, false, { -1.0f, 1.0f, -1.0f, 0.875f, -0.7f, 0.5833333f, -0.5f } },
        TapCase { "loop mode", 0.05f, 0.5f, true, false, { -0.5f, 0.25f, -0.125f, 0.0625f, -0.03125f, 0.015625f, 0.0f } },
        TapCase { "negative delay and feedback, wrapping", -0.05f, -0.25f, false, false,
                  { 1.0f, 0.875f, 0.5833333f, 0.4375f, 0.35f, 0.2916667f, 0.25f } },
        TapCase { "hard wall keeps echoes inside", 0.05f, 0.5f, false, true,
                  { -1.0f, 1.0f, -1.0f, 0.875f, -0.7f, 0.5833333f, -0.5f } },
        TapCase { "hard wall drops echoes beyond 0", -0.05f, 0.5f, false, true, { 0, 0, 0, 0, 0, 0, 0 } }));

// With "phaseDelayFull" each tap applies the force law afresh to the
// oscillator's own cycle, here a sounding one: on a silent input, a tap's
// echo is its gain times the change the magnet makes to the table's sample
// at the position the tap reads, at the magnet's centre and off it.
TEST(MagnetDelayTaps, FreshTapsBendTheOscillatorsOwnCycle)
{
    EngineRig rig;
    bool full = true;
    rig.engine->phaseDelayFull = &full;
    constexpr int tableSize = TableOscillator::tableSize;
    for (int i = 0; i < tableSize; ++i)
        rig.osc->table[i] = 0.6f * static_cast<float>(std::sin(2.0 * M_PI * i / tableSize + 0.3));
    constexpr float x = 0.0625f, size = 0.0625f, level = 0.5f;
    MagnetState& ms = rig.place(0, x, level, 1.0f, size);
    ms.delay = 0.05f; // taps 64 samples apart, clear of the magnet's 32-sample reach and of each other
    ms.feedback = 0.5f;
    const auto out = renderCycles(rig, EngineRig::constant(0.0f), 2);

    const float gains[kMaxDelayTaps] = { -1.0f, 1.0f, -1.0f, 0.875f, -0.7f, 0.5833333f, -0.5f };
    const int X = N / 16;
    int echoed = 0;
    for (int j = 1; j <= kMaxDelayTaps; ++j)
        for (int off : { 0, 5, -13, 27 })
        {
            // Sample X + 64 j + off reads tap j at x + off / N, on a whole table entry.
            const float position = x + static_cast<float>(off) / N;
            const float raw = rig.osc->table[(X + off) * (tableSize / N)];
            const float change =
                rig.engine->magnetForceAt(0, position, raw, x, size, level, 1.0f, 0.0f, false, false, false);
            const float expected = gains[j - 1] * change;
            EXPECT_NEAR(out[static_cast<size_t>(X + 64 * j + off)], expected, 1e-6f) << "tap " << j << ", off " << off;
            echoed += std::fabs(expected) > 0.01f ? 1 : 0;
        }
    EXPECT_GT(echoed, 20);
}

TEST(MagnetDelayTaps, ShortDelayFadesItsEchoInAndFillsOnlyTheHeadroom)
{
    // Size 0.1 (half size 0.05) with a delay of 0.025: echoes scaled by
    // (0.025 / 0.05)^2 = 0.25, 32 samples apart, overlapping the bend. Loop
    // mode with feedback 0.05 takes only the first tap, gain -0.05.
    EngineRig rig;
    bool loop = true;
    rig.engine->delayFeedbackLoop = &loop;
    MagnetState& ms = rig.place(0, 0.25f, 0.9f, 1.0f, 0.1f);
    ms.delay = 0.025f;
    ms.feedback = 0.05f;
    const auto input = scaledSine(0.5f);
    const auto out = renderCycles(rig, input, 2);

    const float* hist = rig.engine->history[0];
    int echoed = 0;
    for (int i = 0; i < N; ++i)
    {
        const float s = input[static_cast<size_t>(i)] + hist[i];
        const float e = hist[(i - 32 + N) % N] * -0.05f * 0.25f;
        const float expected = std::fabs(e) > 0.00001f ? s + e * std::max(1.0f - std::fabs(s), 0.0f) : s;
        ASSERT_NEAR(out[static_cast<size_t>(i)], std::clamp(expected, -1.0f, 1.0f), 1e-6f) << "sample " << i;
        echoed += std::fabs(e) > 0.00001f ? 1 : 0;
    }
    EXPECT_GT(echoed, 50);
}

TEST(MagnetDelayTaps, WithPhaseTheTapsSpreadAndCarryTheMirrorsCompanion)
{
    // "Phase" 0.25 (a' = 0.5, off = 2 x size = 64 samples) widens the step
    // to 1.5 x 2.5 x 0.05 = 96 samples; every echo of the bend comes with a
    // negative half-size companion 64 samples before it.
    EngineRig rig;
    MagnetState& ms = rig.place(0, 0.0625f, 0.5f, 1.0f, 0.0625f);
    ms.phase = 0.25f;
    ms.delay = 0.05f;
    ms.feedback = 0.5f;
    const auto out = renderCycles(rig, EngineRig::constant(0.0f), 3);

    // Echoes 2 .. 4 and companions 2 .. 5 are the ones no other echo or
    // companion lands on once they wrap round the cycle.
    const float peak = rig.engine->history[0][32];
    const float gains[] = { -1.0f, 1.0f, -1.0f, 0.875f, -0.7f };
    for (int j = 2; j <= 5; ++j)
    {
        if (j <= 4)
        {
            EXPECT_NEAR(out[static_cast<size_t>(32 + 96 * j)], peak * gains[j - 1], 1e-6f) << "echo " << j;
        }
        EXPECT_NEAR(out[static_cast<size_t>(96 * j - 32)], -0.5f * peak * gains[j - 1], 1e-6f) << "companion " << j;
    }
    EXPECT_GT(std::fabs(peak), 0.1f);
}

TEST(MagnetDelayTaps, EchoesAreSpacedInTheViewNotInTheCycle)
{
    // Zoomed in twofold ("zoomX" 0.25) the screen shows the cycle at half
    // its width around the middle, so a step of 2.5 x 0.025 of the screen
    // is 0.125 of the cycle: 64 samples, where the unzoomed view gives 32.
    juce::ScopedJuceInitialiser_GUI juce;
    auto host = std::make_unique<ParameterTreeHost>();
    auto router = std::make_unique<ModRouter>();
    auto registry = std::make_unique<ParamRegistry>();
    registry->prepare(host->parameters, EngineRig::rate, router.get());
    const auto set = [&](const char* id, float v) { host->parameters.getRawParameterValue(id)->store(v); };
    set("zoomX", 0.25f);
    set("magForce0", 1.0f);
    set("magSize0", -0.92f); // size 0.02 of the screen, 0.04 of the cycle
    set("magDelay0", 0.025f);
    set("magFeedback0", 0.5f);

    EngineRig rig;
    rig.engine->registry = registry.get();
    rig.engine->router = router.get();
    rig.engine->routerSampleIndex = &router->sampleIndex;
    rig.place(0, 0.5f, 0.5f, 1.0f, 0.02f);
    const auto out = renderCycles(rig, EngineRig::constant(0.0f), 3);

    ASSERT_NEAR(out[N / 2], 0.5f, 1e-6f);
    const float gains[] = { -1.0f, 1.0f, -1.0f, 0.875f, -0.7f, 0.5833333f, -0.5f };
    for (int j = 1; j <= kMaxDelayTaps; ++j)
        EXPECT_NEAR(out[static_cast<size_t>((N / 2 + 64 * j) % N)], 0.5f * gains[j - 1], 1e-5f) << "tap " << j;
}

TEST(MagnetDelayTaps, ProfilerTimesTheTaps)
{
    // Read from the history sample by sample, and fresh over the stretch.
    for (const bool fresh : { false, true })
    {
        EngineRig rig;
        bool profiling = true, full = fresh;
        rig.engine->profilerEnabled = &profiling;
        rig.engine->phaseDelayFull = &full;
        MagnetState& ms = rig.place(0, 0.25f, 0.5f, 1.0f, 0.1f);
        rig.render(EngineRig::constant(0.0f));
        EXPECT_EQ(rig.engine->timings[5], 0.0f) << fresh; // no echo yet

        ms.delay = 0.05f;
        ms.feedback = 0.5f;
        rig.render(EngineRig::constant(0.0f));
        EXPECT_GT(rig.engine->timings[5], 0.0f) << fresh;
        EXPECT_GE(rig.engine->timings[4], rig.engine->timings[5]) << fresh; // inside the magnet loop's time
    }
}

//==============================================================================
// Fresh echoes read neither the history nor another sample, so the block
// path runs a magnet's taps over the whole stretch, four samples at a time;
// the per-sample path, which a dirty view record forces, runs them one
// sample at a time. Both give the same samples, bit for bit.
struct TapPathCase
{
    const char* what;
    float delay, feedback, polarity;
    bool loop, hardWall, moving;
};

class FreshTapsOverTheStretch : public ::testing::TestWithParam<TapPathCase>
{
};

TEST_P(FreshTapsOverTheStretch, GiveWhatTheySampleBySampleGive)
{
    const TapPathCase c = GetParam();
    juce::ScopedJuceInitialiser_GUI juce;
    struct Bound
    {
        std::unique_ptr<ParameterTreeHost> host = std::make_unique<ParameterTreeHost>();
        std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
        std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();
        EngineRig rig, display;
        bool full = true, loop = false, wall = false;
    };
    std::vector<float> outputs[2];
    for (int perSample = 0; perSample < 2; ++perSample)
    {
        Bound b;
        b.registry->prepare(b.host->parameters, EngineRig::rate, b.router.get());
        const auto set = [&](const char* id, float v) { b.host->parameters.getRawParameterValue(id)->store(v); };
        // Magnet 0 echoes; magnet 1 bends the sample the echoes start from.
        set("magForce0", 0.9f);
        set("magSize0", -0.5f);
        set("magPolarity0", c.polarity);
        set("magDelay0", c.delay);
        set("magFeedback0", c.feedback);
        set("magForce1", -0.7f);
        set("magSize1", -0.3f);
        MagnetEngine& e = *b.rig.engine;
        e.registry = b.registry.get();
        e.router = b.router.get();
        e.routerSampleIndex = &b.router->sampleIndex;
        b.loop = c.loop;
        b.wall = c.hardWall;
        e.phaseDelayFull = &b.full;
        e.delayFeedbackLoop = &b.loop;
        e.hardWallEnabled = &b.wall;
        for (int i = 0; i < TableOscillator::tableSize; ++i)
            b.rig.osc->table[i] = 0.7f * static_cast<float>(std::sin(2.0 * M_PI * i / TableOscillator::tableSize + 0.4))
                                  + 0.2f * static_cast<float>(std::sin(6.0 * M_PI * i / TableOscillator::tableSize));
        b.rig.place(0, 0.3f, 0.6f, 0.9f, 0.125f);
        b.rig.place(1, 0.7f, -0.4f, -0.7f, 0.175f);
        if (c.moving)
        {
            // Magnet 0 follows a trajectory across the cycle and up and down.
            e.trajectoryX = &b.display.engine->positionsX[0][0];
            e.trajectoryY = &b.display.engine->positionsY[0][0];
            for (int i = 0; i < MagnetEngine::trajectoryLength; ++i)
            {
                b.display.engine->positionsX[0][i] = 0.1f + 0.8f * static_cast<float>(i) / MagnetEngine::trajectoryLength;
                b.display.engine->positionsY[0][i] = 0.5f + 0.4f * std::sin(0.01f * static_cast<float>(i));
                b.display.engine->positionsX[1][i] = 0.7f;
                b.display.engine->positionsY[1][i] = 0.7f;
            }
        }
        // Blocks of several lengths, so the four-wide part and its remainder both run.
        double phase = 0.0;
        for (const int n : { 512, 301, 64, 7, 512 })
        {
            if (perSample != 0)
                b.registry->phaseGlobal.markDirty();
            std::vector<float> block(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                block[static_cast<size_t>(i)] = 0.6f * static_cast<float>(std::sin(2.0 * M_PI * (phase + i / double(N))));
            const auto out = b.rig.render(block, phase);
            outputs[perSample].insert(outputs[perSample].end(), out.begin(), out.end());
            phase += static_cast<double>(n) / N;
            phase -= std::floor(phase);
        }
    }

    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    int echoed = 0;
    for (size_t i = 0; i < outputs[0].size(); ++i)
    {
        ASSERT_EQ(std::memcmp(&outputs[0][i], &outputs[1][i], sizeof(float)), 0)
            << c.what << ", sample " << i << ": " << outputs[0][i] << " against " << outputs[1][i];
        echoed += outputs[0][i] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(echoed, 100) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreshTapsOverTheStretch,
    ::testing::Values(TapPathCase { "positive feedback", 0.05f, 0.5f, -1.0f, false, false, false },
                      TapPathCase { "ring profile, loop mode", 0.04f, -0.8f, 0.6f, true, false, false },
                      TapPathCase { "negative delay, wrapping", -0.07f, 0.3f, -1.0f, false, false, false },
                      TapPathCase { "hard wall", 0.05f, 0.5f, 0.2f, false, true, false },
                      TapPathCase { "moving magnet", 0.03f, 0.6f, 1.0f, false, false, true },
                      TapPathCase { "moving magnet, hard wall", -0.03f, 0.6f, -0.4f, false, true, true }));
