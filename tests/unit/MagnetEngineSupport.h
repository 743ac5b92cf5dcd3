#pragma once

#include "engine/MagnetEngine.h"
#include "engine/TableOscillator.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "tests/support/ParameterTreeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace magnet_test
{
// An engine on a 512-sample cycle (86.1328125 Hz at 44100 Hz, so sample i of
// a block starting at phase 0 sits exactly at phase i / 512), bound to its
// own oscillator and eight magnet records, without registry or router: the
// records then carry the values the engine uses.
struct EngineRig
{
    static constexpr int cycle = 512;
    static constexpr double rate = 44100.0;

    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    std::unique_ptr<TableOscillator> osc = std::make_unique<TableOscillator>();
    MagnetState magnets[kNumMagnets];

    EngineRig()
    {
        engine->prepare(rate, 512);
        engine->setFrequency(static_cast<float>(rate / cycle));
        engine->oscillator = osc.get();
        engine->magnets = magnets;
    }

    MagnetState& place(int m, float x, float level, float force, float size)
    {
        MagnetState& ms = magnets[m];
        ms.exists = true;
        ms.posX = x;
        ms.posY = (1.0f - level) * 0.5f;
        ms.force = force;
        ms.size = size;
        return ms;
    }

    // Runs one block whose first sample sits at phase `startPhase` (the
    // oscillator has already advanced over the block, as in a voice).
    std::vector<float> render(std::vector<float> buffer, double startPhase = 0.0)
    {
        const int n = static_cast<int>(buffer.size());
        osc->phase = startPhase + static_cast<double>(n - 1) / cycle;
        engine->process(buffer.data(), n);
        return buffer;
    }

    static std::vector<float> constant(float v, int n = cycle) { return std::vector<float>(static_cast<size_t>(n), v); }

    static std::vector<float> sine(int n = cycle)
    {
        std::vector<float> b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            b[static_cast<size_t>(i)] = 0.8f * static_cast<float>(std::sin(2.0 * M_PI * i / cycle));
        return b;
    }
};

// The force law with shape, polarity, phase, resolution, unfold, bend and
// absolute mix at 0: the sample moves towards the level by force x (1 - u)^2.
inline float expectedPull(float input, float phase, float x, float size, float level, float force, bool wrap = true)
{
    float d = std::fabs(phase - x);
    if (wrap && d > 0.5f)
        d = 1.0f - d;
    const float u = d / size;
    if (u >= 1.0f)
        return input;
    return input + (level - input) * force * (1.0f - u) * (1.0f - u);
}

// The rig bound to a real parameter tree, registry and router, for tests of
// what the engine reads per block or per sample from its parameters.
class RegistryEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry->prepare(host->parameters, EngineRig::rate, router.get());
        rig.engine->registry = registry.get();
        rig.engine->router = router.get();
        rig.engine->routerSampleIndex = &router->sampleIndex;
    }

    void set(const juce::String& id, float value) { host->parameters.getRawParameterValue(id)->store(value); }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ParameterTreeHost> host = std::make_unique<ParameterTreeHost>();
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();
    EngineRig rig;
};
} // namespace magnet_test
