#include "engine/MagnetEngine.h"
#include "modulation/ParamRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// An engine holding only what the force map reads: eight magnet records, no
// registry unless a test gives it one.
struct ForceMapRig
{
    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    MagnetState magnets[kNumMagnets];

    ForceMapRig()
    {
        engine->prepare(44100.0, 512);
        engine->setFrequency(441.0f);
        engine->magnets = magnets;
    }

    // A magnet with force 1 and a parabolic profile, pulling towards `level`.
    MagnetState& place(int m, float x, float size, float level)
    {
        MagnetState& ms = magnets[m];
        ms.exists = true;
        ms.posX = x;
        ms.posY = (1.0f - level) * 0.5f;
        ms.size = size;
        ms.force = 1.0f;
        ms.polarity = ms.shape = ms.resolution = 0.0f;
        return ms;
    }

    float at(float s, float p, bool wrap = true) const { return engine->applyMagnetForces(s, p, wrap); }
};

constexpr float kSamples[] = { -0.7f, 0.0f, 0.3f, 1.2f };
} // namespace

TEST(MagnetForceMapTest, SampleUnchangedWithoutAnActingMagnet)
{
    struct Case
    {
        const char* name;
        void (*setUp)(ForceMapRig&);
    };
    const Case cases[] = {
        { "no magnet", [](ForceMapRig&) {} },
        { "muted", [](ForceMapRig& r) { r.place(0, 0.5f, 0.2f, 1.0f).muted = true; } },
        { "force below 0.001", [](ForceMapRig& r) { r.place(0, 0.5f, 0.2f, 1.0f).force = 0.0009f; } },
        { "out of reach", [](ForceMapRig& r) { r.place(0, 0.2f, 0.1f, 1.0f); } },
        { "no records", [](ForceMapRig& r) { r.place(0, 0.5f, 0.2f, 1.0f); r.engine->magnets = nullptr; } },
    };
    for (const auto& c : cases)
    {
        ForceMapRig rig;
        c.setUp(rig);
        for (float s : kSamples)
            EXPECT_EQ(rig.at(s, 0.5f), s) << c.name << " s=" << s;
    }
}

TEST(MagnetForceMapTest, MagnetCentreTurnsSampleIntoItsTargetLevel)
{
    struct Case
    {
        float posY;
        bool openDU;
        float target;
    };
    // Plain: 1 - 2 y. Opened up/down: 1 - 4 (y - 0.25), folded into [-1, 1].
    const Case cases[] = {
        { 0.0f, false, 1.0f }, { 0.25f, false, 0.5f }, { 0.8f, false, -0.6f },
        { 0.0f, true, 0.0f },  { 0.25f, true, 1.0f },  { 0.8f, true, -0.8f },
    };
    for (const auto& c : cases)
        for (float s : kSamples)
        {
            ForceMapRig rig;
            MagnetState& ms = rig.place(2, 0.3f, 0.1f, 0.0f);
            ms.posY = c.posY;
            ms.openDU = c.openDU;
            EXPECT_NEAR(rig.at(s, 0.3f), c.target, 1e-6f) << c.posY << " " << c.openDU << " s=" << s;
        }
}

TEST(MagnetForceMapTest, PullFollowsProfileAndResolution)
{
    // Half-way out of a 0.1 reach (d = 0.5): the parabolic profile is 0.25.
    struct Case
    {
        float resolution;
        float amount;
    };
    const Case cases[] = {
        { 0.0f, 0.25f },
        { 1.0f, 1.0f },                 // one step: full pull anywhere in reach
        { 0.5f, 4.0f / 16.5f },         // steps of 1 / 16.5
    };
    for (const auto& c : cases)
    {
        ForceMapRig rig;
        rig.place(0, 0.5f, 0.1f, 1.0f).resolution = c.resolution;
        const float s = -0.2f;
        EXPECT_NEAR(rig.at(s, 0.55f), s + (1.0f - s) * c.amount, 1e-5f) << c.resolution;
    }
}

TEST(MagnetForceMapTest, WrapReachesAcrossTheCycleEnd)
{
    ForceMapRig rig;
    rig.place(0, 0.95f, 0.1f, 1.0f);
    // d = 0.07 / 0.1 across the end: profile (1 - 0.7)^2.
    EXPECT_NEAR(rig.at(0.0f, 0.02f, true), 0.09f, 1e-5f);
    EXPECT_EQ(rig.at(0.0f, 0.02f, false), 0.0f);
    // A phase that rounded up to 1 is the cycle's start.
    EXPECT_NEAR(rig.at(0.0f, 1.02f, true), 0.09f, 1e-5f);

    // Without wrap only a reach beyond 0.93 gets there.
    rig.magnets[0].size = 0.94f;
    const float d = 0.93f / 0.94f;
    EXPECT_NEAR(rig.at(0.0f, 0.02f, false), (1.0f - d) * (1.0f - d), 1e-5f);
}

TEST(MagnetForceMapTest, MagnetZoomWidensTheReach)
{
    ForceMapRig rig;
    auto registry = std::make_unique<ParamRegistry>();
    rig.engine->registry = registry.get();
    rig.place(0, 0.25f, 0.1f, 1.0f);
    EXPECT_EQ(rig.at(0.0f, 0.15f), 0.0f);

    // magZoom 0.5 doubles the layout about the centre: x = 0, reach 0.2.
    registry->magZoom.value = 0.5f;
    EXPECT_NEAR(rig.at(0.0f, 0.15f), 0.0625f, 1e-5f); // d = 0.75
    EXPECT_NEAR(rig.at(0.0f, 0.0f), 1.0f, 1e-6f);
}

TEST(MagnetForceMapTest, EffectIsWindowedOverTheReach)
{
    // At the centre the window is the effect amount; clip is tanh(D x C) with
    // C = 0.1 / size x (19 |v| + 1).
    struct Case
    {
        float amount;
        float expected;
    };
    const float C = 0.1f / 0.5f * (19.0f * 0.25f + 1.0f);
    const float pulled = 0.5f; // force 0.5 from 0 towards 1
    const Case cases[] = {
        // Positive: the pulled sample is blended towards its clipped self.
        { 0.25f, pulled + 0.25f * (std::tanh(pulled * C) - pulled) },
        // Negative: a clipped sine of the position (1 at p = 0.25) is added.
        { -0.25f, pulled + 0.25f * std::tanh(1.0f * C) },
    };
    for (const auto& c : cases)
    {
        ForceMapRig rig;
        rig.place(0, 0.25f, 0.5f, 1.0f).force = 0.5f;
        rig.engine->forceMapFx[0] = c.amount;
        EXPECT_NEAR(rig.at(0.0f, 0.25f), c.expected, 2e-3f) << c.amount;

        // At the edge of the reach the window closes.
        EXPECT_NEAR(rig.at(0.0f, 0.7499f), 0.0f, 1e-3f) << c.amount;
    }
}

TEST(MagnetForceMapTest, EveryEffectTypeStaysFinite)
{
    for (int type = 0; type < 12; ++type)
        for (float amount : { -1.0f, 1.0f })
        {
            ForceMapRig rig;
            MagnetState& ms = rig.place(0, 0.5f, 0.05f, -1.0f);
            ms.distortType = type;
            rig.engine->forceMapFx[0] = amount;
            for (int i = 0; i < 64; ++i)
            {
                const float p = 0.45f + 0.1f * (float) i / 64.0f;
                const float out = rig.at(0.9f, p);
                ASSERT_TRUE(std::isfinite(out)) << type << " " << amount << " " << p;
                ASSERT_LE(std::fabs(out), 64.0f) << type << " " << amount << " " << p;
            }
        }
}
