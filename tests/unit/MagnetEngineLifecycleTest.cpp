#include "engine/MagnetProfile.h"
#include "unit/MagnetEngineSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using magnet_test::EngineRig;

TEST(MagnetProfile, ShapesFollowTheirCurves)
{
    // Parabolic fall: (1 - u)^2.
    EXPECT_FLOAT_EQ(magnetProfile(0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(magnetProfile(0.5f, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(magnetProfile(1.0f, 0.0f), 0.0f);
    // Flat top: 1 while a = 1 - (1 - u)^2 < 0.999, i.e. u below about 0.968.
    EXPECT_FLOAT_EQ(magnetProfile(0.96f, 1.0f), 1.0f);
    EXPECT_LT(magnetProfile(0.99f, 1.0f), 1.0f);
    EXPECT_GT(magnetProfile(0.99f, 1.0f), 0.0f);
    // Sharp peak: b^8 at shape -1; b^4.5 interpolated at -0.5.
    const float b = 0.7f * 0.7f;
    EXPECT_NEAR(magnetProfile(0.3f, -1.0f), std::pow(b, 8.0f), 1e-6f);
    EXPECT_NEAR(magnetProfile(0.3f, -0.5f), std::pow(b, 4.0f) + (std::pow(b, 5.0f) - std::pow(b, 4.0f)) * 0.5f, 1e-6f);
    // Beyond the reach, and distances that are not numbers, give nothing.
    EXPECT_EQ(magnetProfile(1.5f, -1.0f), 0.0f);
    EXPECT_EQ(magnetProfile(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(magnetProfile(0.2f, std::numeric_limits<float>::quiet_NaN())));
}

TEST(MagnetProfile, CurvesStartAtOneAndEndAtZeroAndReadInsideTheTable)
{
    float curve[magnetProfileTableSize];
    for (const float shape : { -1.0f, -0.37f, 0.0f, 0.0005f, 0.5f, 1.0f })
    {
        fillMagnetProfileCurve(curve, shape);
        EXPECT_EQ(curve[0], 1.0f) << shape;
        EXPECT_EQ(curve[magnetProfileTableSize - 1], 0.0f) << shape;
        for (const float u : { 0.1f, 0.33f, 0.5f, 0.9f })
            EXPECT_NEAR(readMagnetProfileCurve(curve, u), magnetProfile(u, shape), shape > 0.4f ? 2e-2f : 1e-3f)
                << shape << " " << u;
    }
    fillMagnetProfileCurve(curve, 0.0f);
    // Just below 1 the read stays inside the table; at and past the edge 0.
    EXPECT_NEAR(readMagnetProfileCurve(curve, 0.99999994f), 0.0f, 1e-6f);
    EXPECT_EQ(readMagnetProfileCurve(curve, 1.0f), 0.0f);
    EXPECT_EQ(readMagnetProfileCurve(curve, -3.0f), 1.0f);
    EXPECT_EQ(readMagnetProfileCurve(curve, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(MagnetEngineLifecycle, NoiseTableIsTheSameGeneratorAtEveryRate)
{
    MagnetEngine a, b;
    a.prepare(44100.0, 512);
    b.prepare(96000.0, 64);
    uint32_t x = 12345u * 1664525u + 1013904223u;
    const float first = 2.0f * (static_cast<float>(x & 0x7FFFFFFFu) / 2147483648.0f) - 1.0f;
    EXPECT_EQ(a.noiseTable[0], first);
    for (int i = 0; i < MagnetEngine::noiseTableSize; ++i)
    {
        ASSERT_EQ(a.noiseTable[i], b.noiseTable[i]);
        ASSERT_GE(a.noiseTable[i], -1.0f);
        ASSERT_LT(a.noiseTable[i], 1.0f);
    }
    a.prepare(22050.0, 512);
    EXPECT_EQ(a.noiseTable[100], b.noiseTable[100]);
    EXPECT_NEAR(a.autoZoom.smoothingCoeff, 1.0f - std::exp(-1.0f / (0.05f * 22050.0f)), 1e-9f);
}

TEST(MagnetEngineLifecycle, NoteOnClearsWaveAndHistoryButKeepsLongLivedState)
{
    EngineRig rig;
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.2f).shape = 0.3f;
    rig.render(EngineRig::sine());
    MagnetEngine& e = *rig.engine;
    ASSERT_NE(e.history[0][256], 0.0f);
    e.rngState = 777u;
    e.harmonicGain[3] = 2.5f;
    e.autoZoom.gain = 3.0f;
    const float curveEntry = e.profileCurves[0][100];

    e.noteOn(0.8f);
    EXPECT_EQ(e.history[0][256], 0.0f);
    EXPECT_EQ(e.wave[256], 0.0f);
    EXPECT_EQ(e.rngState, 777u);
    EXPECT_EQ(e.harmonicGain[3], 2.5f);
    EXPECT_EQ(e.autoZoom.gain, 3.0f);
    EXPECT_EQ(e.profileCurves[0][100], curveEntry);
    EXPECT_EQ(e.profileShape[0], 0.3f);
    EXPECT_EQ(e.detunePhaseA, -1.0);
    EXPECT_EQ(e.fmPhase, 0.0);
}

TEST(MagnetEngineLifecycle, ResetZeroesMotionAndClearsTheWave)
{
    MagnetEngine lone;
    lone.wave[5] = 0.5f;
    lone.reset(); // no records bound: only the wave
    EXPECT_EQ(lone.wave[5], 0.0f);

    EngineRig rig;
    rig.magnets[4].motionX = 0.2f;
    rig.magnets[4].motionY = -0.1f;
    rig.magnets[4].velocityX = 0.3f;
    rig.engine->wave[7] = 1.0f;
    rig.engine->reset();
    EXPECT_EQ(rig.magnets[4].motionX, 0.0f);
    EXPECT_EQ(rig.magnets[4].motionY, 0.0f);
    EXPECT_EQ(rig.magnets[4].velocityX, 0.3f);
    EXPECT_EQ(rig.engine->wave[7], 0.0f);
}

TEST(MagnetEngineLifecycle, FirstBlockComputesTheProfileEvenForShapeZero)
{
    EngineRig rig;
    for (float s : rig.engine->profileShape)
        EXPECT_EQ(s, -999.0f);
    rig.place(6, 0.5f, 1.0f, 1.0f, 0.2f);
    rig.render(EngineRig::constant(0.0f));
    EXPECT_EQ(rig.engine->profileShape[6], 0.0f);
    EXPECT_EQ(rig.engine->profileCurves[6][0], 1.0f);
    EXPECT_FLOAT_EQ(rig.engine->profileCurves[6][51], magnetProfile(51.0f / 255.0f, 0.0f));
    EXPECT_EQ(rig.engine->profileShape[5], -999.0f); // absent magnets are left alone
}

TEST(MagnetEngineLifecycle, StereoPassRunsTheMonoPathAndFeedsTheSubSource)
{
    EngineRig rig;
    rig.place(0, 0.5f, 1.0f, 1.0f, 0.2f);
    auto left = EngineRig::sine(256);
    std::vector<float> right(256, 9.0f);
    rig.osc->phase = 255.0 / EngineRig::cycle;
    rig.engine->processStereo(left.data(), right.data(), 256);
    EXPECT_EQ(left, right);
    EXPECT_NE(left, EngineRig::sine(256));
    EXPECT_EQ(rig.engine->subSourceCount, 256);
    EXPECT_EQ(rig.engine->subSourceBuffer[200], left[200]);
}

TEST(MagnetEngineLifecycle, ForceAtAPositionMatchesThePass)
{
    EngineRig rig;
    MagnetState& ms = rig.place(1, 0.4f, -0.5f, 0.8f, 0.1f);
    ms.polarity = 0.3f;
    ms.bend = 0.4f;
    ms.resolution = 0.2f;
    const auto input = EngineRig::sine();
    const auto out = rig.render(input);
    for (const int i : { 180, 200, 205, 230 })
    {
        const float p = static_cast<float>(i) / EngineRig::cycle;
        const float change = rig.engine->magnetForceAt(1, p, input[static_cast<size_t>(i)], 0.4f, 0.1f, -0.5f, 0.8f,
                                                        0.0f, false, false, false);
        EXPECT_NEAR(change, out[static_cast<size_t>(i)] - input[static_cast<size_t>(i)], 1e-6f) << i;
    }
    // Absent magnets and vanishing sizes reach nothing.
    EXPECT_EQ(rig.engine->magnetForceAt(2, 0.4f, 0.0f, 0.4f, 0.1f, 1.0f, 1.0f, 0.0f, false, false, false), 0.0f);
    EXPECT_EQ(rig.engine->magnetForceAt(1, 0.4f, 0.0f, 0.4f, 0.0001f, 1.0f, 1.0f, 0.0f, false, false, false), 0.0f);
    EXPECT_EQ(rig.engine->magnetForceAt(9, 0.4f, 0.0f, 0.4f, 0.1f, 1.0f, 1.0f, 0.0f, false, false, false), 0.0f);
}

TEST(MagnetEngineLifecycle, CurveTableReadsStayInsideTheTable)
{
    constexpr int rows = 513, columns = 2049;
    std::vector<float> table(static_cast<size_t>(rows * columns));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            table[static_cast<size_t>(i * columns + j)] = static_cast<float>(i) * 10000.0f + static_cast<float>(j);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(sampleCurveTable(table.data(), 0.0f, 0.5f), 256.0f * 10000.0f + 1024.0f);
    EXPECT_EQ(sampleCurveTable(table.data(), 1.0f, 1.0f), 512.0f * 10000.0f + 2048.0f);
    EXPECT_EQ(sampleCurveTable(table.data(), 5.0f, 7.0f), 512.0f * 10000.0f + 2048.0f);
    EXPECT_EQ(sampleCurveTable(table.data(), -5.0f, -7.0f), 0.0f);
    EXPECT_EQ(sampleCurveTable(table.data(), nan, nan), 0.0f);
    EXPECT_EQ(sampleCurveTable(table.data(), inf, -inf), 512.0f * 10000.0f);
    EXPECT_NEAR(sampleCurveTable(table.data(), 0.0f, 0.25f + 0.5f / 2048.0f), 256.0f * 10000.0f + 512.5f, 0.01f);
}
