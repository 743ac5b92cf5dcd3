// The heaviest per-sample paths of the magnet engine: every magnet with its
// echoes and an effect, one 512-sample block as a voice runs it (following
// the display engine's trajectories, parameters through the registry).
//
//   BM_MagnetHeavyPatch/F       eight magnets, each with "Phase" (mirror), a
//                               delay with feedback (seven taps) and the
//                               "Harm Filter" effect; F = 1 evaluates the
//                               taps afresh ("phaseDelayFull") instead of
//                               reading the history
//   BM_MagnetEffectType/T       eight magnets carrying effect type T, no echoes
//   BM_MagnetEchoesOnly         eight magnets with mirror and delay taps, no effect
//   BM_MagnetOutputShaping      eight magnets plus straighten, an anchor, two
//                               clusters, centre and zoom in Y and the automatic zoom
//
// The "ns_per_sample" counter is the time per output sample (printed in
// seconds with an SI prefix, "25.1n" meaning 25.1 ns).

#include "tests/support/ParameterTreeHost.h"
#include "engine/MagnetEngine.h"
#include "engine/TableOscillator.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;

struct Patch
{
    float phase = 0.0f, delay = 0.0f, feedback = 0.0f, fx = 0.0f;
    int type = 0;
    bool fresh = false;
    bool shaping = false;
};

struct HeavyRig
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<ParameterTreeHost> host = std::make_unique<ParameterTreeHost>();
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();
    std::unique_ptr<MagnetEngine> display = std::make_unique<MagnetEngine>();
    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    std::unique_ptr<TableOscillator> osc = std::make_unique<TableOscillator>();
    MagnetState magnets[kNumMagnets];
    bool fresh = false, loop = false, autoZoom = false;
    RelaxedAtomic<float> zoomFactor { 1.0f }, zoomOffset { 0.0f };
    std::vector<float> input = std::vector<float>(blockSize);
    std::vector<float> buffer = std::vector<float>(blockSize);

    void set(const juce::String& id, float v) { host->parameters.getRawParameterValue(id)->store(v); }

    explicit HeavyRig(const Patch& patch)
    {
        registry->prepare(host->parameters, 44100.0, router.get());
        MagnetEngine& e = *engine;
        e.prepare(44100.0, blockSize);
        e.setFrequency(220.0f);
        e.oscillator = osc.get();
        e.magnets = magnets;
        e.registry = registry.get();
        e.router = router.get();
        e.routerSampleIndex = &router->sampleIndex;
        fresh = patch.fresh;
        e.phaseDelayFull = &fresh;
        e.delayFeedbackLoop = &loop;
        autoZoom = patch.shaping;
        e.autoZoomEnabled = &autoZoom;
        e.autoZoomFactorOut = &zoomFactor;
        e.autoZoomOffsetOut = &zoomOffset;
        e.trajectoryX = &display->positionsX[0][0];
        e.trajectoryY = &display->positionsY[0][0];

        for (int m = 0; m < kNumMagnets; ++m)
        {
            MagnetState& ms = magnets[m];
            ms.exists = true;
            ms.posX = 0.06f + 0.12f * static_cast<float>(m);
            ms.posY = 0.2f + 0.07f * static_cast<float>(m);
            ms.distortType = patch.type;
            const juce::String n(m);
            set("magForce" + n, 0.4f + 0.1f * static_cast<float>(m));
            set("magSize" + n, -0.6f + 0.04f * static_cast<float>(m));
            set("magShape" + n, -0.5f + 0.15f * static_cast<float>(m));
            set("magPhase" + n, patch.phase);
            set("magDelay" + n, patch.delay);
            set("magFeedback" + n, patch.feedback);
            set("magFx" + n, patch.fx);
            for (int i = 0; i < MagnetEngine::trajectoryLength; ++i)
            {
                display->positionsX[m][i] = ms.posX + 0.00001f * static_cast<float>(i);
                display->positionsY[m][i] = ms.posY;
            }
        }
        if (patch.shaping)
        {
            magnets[0].cluster = 0;
            magnets[1].cluster = 1;
            magnets[7].anchored = true;
            set("straighten", 0.3f);
            set("centerY", 0.1f);
            set("zoomY", 0.2f);
        }
        for (int i = 0; i < blockSize; ++i)
            input[static_cast<size_t>(i)] = 0.8f * std::sin(0.0313f * static_cast<float>(i));
        e.noteOn(1.0f);
    }

    void block()
    {
        buffer = input;
        osc->phase = std::fmod(osc->phase + blockSize * (220.0 / 44100.0), 1.0);
        engine->process(buffer.data(), blockSize);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
};

void run(benchmark::State& state, const Patch& patch)
{
    HeavyRig rig(patch);
    for (int i = 0; i < 4; ++i) // the histories fill over the first cycles
        rig.block();
    for (auto _ : state)
        rig.block();
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MagnetHeavyPatch(benchmark::State& state)
{
    Patch p;
    p.phase = 0.3f;
    p.delay = 0.05f;
    p.feedback = 0.5f;
    p.fx = 0.8f;
    p.type = 10;
    p.fresh = state.range(0) != 0;
    run(state, p);
}

void BM_MagnetEffectType(benchmark::State& state)
{
    Patch p;
    p.fx = 0.8f;
    p.type = static_cast<int>(state.range(0));
    run(state, p);
}

void BM_MagnetEchoesOnly(benchmark::State& state)
{
    Patch p;
    p.phase = 0.3f;
    p.delay = 0.05f;
    p.feedback = 0.5f;
    run(state, p);
}

void BM_MagnetOutputShaping(benchmark::State& state)
{
    Patch p;
    p.shaping = true;
    run(state, p);
}
} // namespace

BENCHMARK(BM_MagnetHeavyPatch)->Arg(0)->Arg(1);
BENCHMARK(BM_MagnetEffectType)->DenseRange(0, 11);
BENCHMARK(BM_MagnetEchoesOnly);
BENCHMARK(BM_MagnetOutputShaping);
