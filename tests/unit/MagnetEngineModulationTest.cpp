#include "tests/support/ParameterTreeHost.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "processor/ParameterLayout.h"
#include "unit/MagnetEngineSupport.h"

#include <gtest/gtest.h>

#include <memory>

using magnet_test::EngineRig;

namespace
{
// The instrument's parameter tree on a bare processor, with a router and a
// registry bound to it, and an engine wired as prepareToPlay wires a voice's.
using TreeHost = ParameterTreeHost;

class MagnetEngineModulation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry->prepare(host->parameters, EngineRig::rate, router.get());
        MagnetEngine& e = *rig.engine;
        e.registry = registry.get();
        e.router = router.get();
        e.routerSampleIndex = &router->sampleIndex;
        e.zoomOutRepeat = &zoomOutRepeat;
    }

    void set(const char* id, float value) { host->parameters.getRawParameterValue(id)->store(value); }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TreeHost> host = std::make_unique<TreeHost>();
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();
    EngineRig rig;
    bool zoomOutRepeat = true;
};
} // namespace

TEST_F(MagnetEngineModulation, ZoomedOutWithoutRepeatOnlyTheWindowSounds)
{
    set("zoomX", -0.25f); // o = 0.5
    for (const bool repeat : { false, true })
    {
        zoomOutRepeat = repeat;
        const auto out = rig.render(EngineRig::constant(0.5f));
        int silent = 0;
        for (int i = 0; i < EngineRig::cycle; ++i)
        {
            const float p = static_cast<float>(i) / EngineRig::cycle;
            const bool outside = p < 0.25f || p > 0.75f;
            if (out[static_cast<size_t>(i)] == 0.0f)
                ++silent;
            if (!repeat)
            {
                ASSERT_EQ(out[static_cast<size_t>(i)] == 0.0f, outside) << i;
            }
        }
        if (repeat)
        {
            EXPECT_EQ(silent, 0);
        }
    }
    EXPECT_EQ(rig.osc->zoomParam, &registry->zoomX);
    EXPECT_FLOAT_EQ(rig.engine->zoomOut, 0.5f);
}

TEST_F(MagnetEngineModulation, ModulatedForceIsReadPerSample)
{
    // Force = raw 0 + span 4 x 0.25 x source: the macro row's ramp itself,
    // which starts at 0, so the block value alone would count the magnet idle.
    ASSERT_TRUE(router->addMapping(12, registry->magForce[0].targetIndex, 0.25f));
    for (int i = 0; i < ModRouter::bufferSize; ++i)
        router->sourceBuffers[12][i] = static_cast<float>(i) / EngineRig::cycle;
    set("magForce0", 0.0f);
    set("magSize0", 1.0f); // size 0.5: the whole cycle is within reach
    set("magPolarity0", -1.0f);
    rig.place(0, 0.5f, 1.0f, 0.0f, 0.5f);

    const auto out = rig.render(EngineRig::constant(0.0f));
    for (const int i : { 64, 200, 256, 300, 450 })
    {
        const float p = static_cast<float>(i) / EngineRig::cycle;
        const float u = std::fabs(p - 0.5f) / 0.5f;
        EXPECT_NEAR(out[static_cast<size_t>(i)], p * (1.0f - u) * (1.0f - u), 2e-4f) << i;
    }
    EXPECT_EQ(router->sampleIndex, EngineRig::cycle - 1);
    EXPECT_FLOAT_EQ(rig.magnets[0].size, 0.5f);
}

TEST_F(MagnetEngineModulation, BlockValuesComeFromTheParameters)
{
    set("magForce2", -1.5f);
    set("magSize2", -0.6f);
    set("magPolarity2", 0.0f);
    set("magBend2", 0.25f);
    rig.place(2, 0.5f, 1.0f, 9.0f, 9.0f); // record values are replaced
    rig.engine->noteOn(1.0f);             // marks the records dirty: read per sample until they settle
    rig.render(EngineRig::constant(0.0f));
    EXPECT_FLOAT_EQ(rig.magnets[2].force, -1.5f);
    EXPECT_FLOAT_EQ(rig.magnets[2].size, 0.1f);
    EXPECT_FLOAT_EQ(rig.magnets[2].polarity, 0.5f);
    EXPECT_FLOAT_EQ(rig.magnets[2].bend, 0.25f);
    EXPECT_TRUE(rig.magnets[2].hasBend);
    EXPECT_TRUE(registry->magSpeed[2].dirty.load());
    EXPECT_TRUE(registry->magLeftRight[7].dirty.load());
}

TEST_F(MagnetEngineModulation, DisplayEngineSmoothsTheViewCentre)
{
    rig.engine->isDisplayEngine = true;
    set("centerX", 1.0f);
    rig.render(EngineRig::constant(0.0f));
    EXPECT_FLOAT_EQ(rig.engine->smoothedView[0], 0.3f);
    rig.render(EngineRig::constant(0.0f));
    EXPECT_FLOAT_EQ(rig.engine->smoothedView[0], 0.51f);
    EXPECT_FLOAT_EQ(rig.osc->centre, 0.51f);
}

TEST_F(MagnetEngineModulation, PositionModulationFromAVoiceSourceMovesTheMagnet)
{
    PosModSlot slots[kNumMagnets][kPosModSlotsPerMagnet] {};
    slots[0][1] = PosModSlot { true, 0, 0.0f, 0.0f, 0.25f, 0.0f }; // ENV1 moves x by up to 0.25
    slots[0][2] = PosModSlot { true, 12, 0.0f, 0.0f, 0.5f, 0.0f }; // the macro is shared: not per voice
    rig.engine->posModSlots = &slots[0][0];
    for (int i = 0; i < ModRouter::bufferSize; ++i)
    {
        router->sourceBuffers[0][i] = 1.0f;
        router->sourceBuffers[12][i] = 1.0f;
    }
    MagnetState& ms = rig.place(0, 0.25f, 1.0f, 1.0f, 0.1f);
    auto out = rig.render(EngineRig::constant(0.0f));
    EXPECT_NEAR(out[256], 1.0f, 1e-5f); // at 0.25 + 0.25
    EXPECT_NEAR(out[128], 0.0f, 1e-6f);

    ms.fromInside = true; // held by the mouse: not moved
    out = rig.render(EngineRig::constant(0.0f));
    EXPECT_NEAR(out[128], 1.0f, 1e-5f);
    EXPECT_NEAR(out[256], 0.0f, 1e-6f);
}

TEST_F(MagnetEngineModulation, NegativeNoiseLayerBlendsTheFixedNoiseCycleInBeforeTheMagnets)
{
    set("noiseLayer", -0.5f);
    const auto out = rig.render(EngineRig::constant(0.2f));
    for (const int i : { 0, 100, 333, 511 })
    {
        const int k = static_cast<int>(static_cast<float>(i) / EngineRig::cycle * 2047.0f);
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 0.5f * rig.engine->noiseTable[k] + 0.5f * 0.2f) << i;
    }
    EXPECT_TRUE(rig.engine->gates[6]);
    EXPECT_FALSE(rig.engine->gates[5]);
    // The same noise every time: the cycle repeats exactly.
    EXPECT_EQ(rig.render(EngineRig::constant(0.2f)), out);
}

TEST_F(MagnetEngineModulation, PositiveNoiseLayerIsFreshNoiseAfterTheMagnets)
{
    set("noiseLayer", 1.0f);
    const auto a = rig.render(EngineRig::constant(0.2f));
    const auto b = rig.render(EngineRig::constant(0.2f));
    EXPECT_NE(a, b);
    float lo = 1.0f, hi = -1.0f;
    for (float v : a)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, -0.5f);
    EXPECT_GT(hi, 0.5f);
    EXPECT_TRUE(rig.engine->gates[5]);
}

// The voices of one stretch take an unmodulated magnet's block values from
// the first of them; a new stretch, a routing change, modulation or the end
// of the stretches makes every engine read the parameters itself again.
TEST_F(MagnetEngineModulation, VoicesOfOneStretchShareOnlyUnmodulatedBlockValues)
{
    EngineRig second;
    second.engine->registry = registry.get();
    second.engine->router = router.get();
    second.engine->routerSampleIndex = &router->sampleIndex;
    second.engine->zoomOutRepeat = &zoomOutRepeat;
    rig.place(0, 0.5f, 1.0f, 0.0f, 0.1f);
    second.place(0, 0.5f, 1.0f, 0.0f, 0.1f);
    const auto forceAfter = [](EngineRig& r) {
        r.render(EngineRig::constant(0.0f));
        return r.magnets[0].force;
    };

    router->inStretch = true;
    ++router->stretchSerial;
    set("magForce0", 1.0f);
    EXPECT_FLOAT_EQ(forceAfter(rig), 1.0f);
    set("magForce0", 2.0f); // nothing moves within a stretch; this shows who read
    EXPECT_FLOAT_EQ(forceAfter(second), 1.0f);

    ++router->stretchSerial;
    EXPECT_FLOAT_EQ(forceAfter(second), 2.0f);

    set("magForce0", 3.0f);
    ASSERT_TRUE(router->addMapping(ModRouter::env1, registry->magForce[0].targetIndex, 0.25f));
    std::vector<float> envA(ModRouter::bufferSize, 0.5f), envB(ModRouter::bufferSize, 1.0f);
    router->envBuffers[0] = envA.data();
    const float a = forceAfter(rig);
    router->envBuffers[0] = envB.data();
    const float b = forceAfter(second);
    EXPECT_FLOAT_EQ(b - a, 0.25f * 0.5f * registry->magForce[0].span); // each voice its own envelope
    EXPECT_GT(a, 3.0f);
    router->envBuffers[0] = nullptr;

    router->inStretch = false;
    ASSERT_TRUE(router->removeMapping(ModRouter::env1, registry->magForce[0].targetIndex));
    set("magForce0", 1.5f);
    EXPECT_FLOAT_EQ(forceAfter(rig), 1.5f);
    set("magForce0", 0.5f);
    EXPECT_FLOAT_EQ(forceAfter(second), 0.5f);
}
