// The magnet motion of one 512-sample block, and the magnet engine's stereo
// stage in its costlier modes.
//
//   BM_MagnetTrajectories/M/A  M magnets travelling by speed (their speed knob
//                              modulated, so it is read per sample); A = 1 with
//                              the interaction on, which adds the eight Action
//                              sources
//   BM_MagnetStereoOctave      a voice in octave mode: two magnets in each of
//                              the two clusters shape both octave copies
//   BM_MagnetStereoLayer       a layer voice with the detuned reads and the
//                              audio-rate pan
//
// "ns_per_sample" is the time per block sample (printed in seconds with an SI
// prefix, "25.1n" meaning 25.1 ns).

#include "tests/support/ParameterTreeHost.h"
#include "engine/MagnetEngine.h"
#include "engine/MagnetTrajectories.h"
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

// The counter is handed the total number of samples, 512 per iteration. kIsRate with kInvert turns
// that into elapsed time divided by samples, so 1000 iterations taking 12.8 ms give 12.8 ms /
// 512000 = 25 ns.
void report(benchmark::State& state)
{
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Members are destroyed in reverse order, so the registry goes before the router and parameter
// tree it was prepared with, and JUCE is initialised before any of them and shut down after them.
struct Params
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<ParameterTreeHost> host = std::make_unique<ParameterTreeHost>();
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();

    Params() { registry->prepare(host->parameters, 44100.0, router.get()); }
    // Stores straight into the raw atomic, with no range conversion and no listener calls, so v is
    // in the parameter's own units. The ID has to exist, because the returned pointer is used
    // unchecked.
    void set(const juce::String& id, float v) { host->parameters.getRawParameterValue(id)->store(v); }
};

// The engine is given raw pointers to magnets, mode12 and negFM, so the rig has to stay where it
// was built. A benchmark sets up its voice by writing these members after construction.
struct StereoRig
{
    Params params;
    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    std::unique_ptr<TableOscillator> osc = std::make_unique<TableOscillator>();
    MagnetState magnets[kNumMagnets];
    bool mode12 = false, negFM = false;
    std::vector<float> input = std::vector<float>(blockSize);
    std::vector<float> left = std::vector<float>(blockSize), right = std::vector<float>(blockSize);

    StereoRig()
    {
        engine->prepare(44100.0, blockSize);
        engine->setFrequency(220.0f);
        engine->oscillator = osc.get();
        engine->magnets = magnets;
        engine->registry = params.registry.get();
        engine->router = params.router.get();
        engine->routerSampleIndex = &params.router->sampleIndex;
        engine->octaveMode12 = &mode12;
        engine->octNegFM = &negFM;
        // Fills the table with one sine cycle: entry i holds the sine at i / tableSize of a turn.
        for (int i = 0; i < TableOscillator::tableSize; ++i)
            osc->table[i] = std::sin(6.2831853f * static_cast<float>(i) / TableOscillator::tableSize);
        // A step of 0.0313 rad per sample is close to 220 Hz at 44.1 kHz, matching the engine's
        // frequency.
        for (int i = 0; i < blockSize; ++i)
            input[static_cast<size_t>(i)] = 0.8f * std::sin(0.0313f * static_cast<float>(i));
    }

    // processStereo works in place, so both channels are refilled first; otherwise each iteration
    // would process the previous one's output. The sizes match, so the copies reuse their storage,
    // but their time is part of the measurement.
    void block()
    {
        left = input;
        right = input;
        // Moves the phase on by one block, 512 * 220 / 44100 = 2.554 cycles, and keeps the
        // fraction: from 0 it goes to about 0.554.
        osc->phase = std::fmod(osc->phase + blockSize * (220.0 / 44100.0), 1.0);
        engine->processStereo(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
};
} // namespace

void BM_MagnetTrajectories(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool action = state.range(1) != 0;
    Params params;
    auto engine = std::make_unique<MagnetEngine>();
    MagnetState magnets[kNumMagnets];
    PosModSlot slots[kNumMagnets][kPosModSlotsPerMagnet];
    engine->prepare(44100.0, blockSize);
    engine->magnets = magnets;
    engine->registry = params.registry.get();
    engine->router = params.router.get();
    // The engine takes the two-dimensional array as a flat pointer, where magnet m's slots start
    // at m * kPosModSlotsPerMagnet.
    engine->posModSlots = &slots[0][0];
    engine->isDisplayEngine = true;
    engine->contactRadius = 0.3f;
    engine->actionDepth = 1.0f;
    engine->actionSlew = 0.0005f;
    // The count must not exceed kNumMagnets, the size of both arrays. Speeds and directions differ
    // per magnet: speed runs from 0.3 to 0.65 over eight magnets, and odd ones also set speedDU.
    for (int m = 0; m < count; ++m)
    {
        magnets[m].exists = true;
        magnets[m].speedDU = (m % 2) == 1;
        params.set("magSpeed" + juce::String(m), 0.3f + 0.05f * static_cast<float>(m));
        params.set("magLeftRight" + juce::String(m), -0.9f + 0.2f * static_cast<float>(m));
        params.router->addMapping(ModRouter::lfo1, params.registry->magSpeed[m].targetIndex, 0.1f);
    }
    // The source needs changing values for the mapping to have something to read per sample. At
    // 0.003 rad per sample, the first 512 entries rise from 0 to nearly 1.
    for (int i = 0; i < ModRouter::bufferSize; ++i)
        params.router->sourceBuffers[ModRouter::lfo1][i] = std::sin(0.003f * static_cast<float>(i));
    // Nothing is reset between iterations, so each call continues from the engine state the last
    // one left.
    for (auto _ : state)
    {
        updateMagnetTrajectories(*engine, blockSize, action);
        benchmark::DoNotOptimize(engine->positionsX[0]);
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_MagnetStereoOctave(benchmark::State& state)
{
    StereoRig rig;
    rig.mode12 = true;
    rig.params.set("panSplit", 0.4f);
    rig.params.set("oct2Up", -0.3f);
    // m / 2 puts magnets 0 and 1 in cluster 0, and 2 and 3 in cluster 1. Spacing the positions
    // keeps the four from coinciding.
    for (int m = 0; m < 4; ++m)
    {
        MagnetState& ms = rig.magnets[m];
        ms.exists = true;
        ms.cluster = m / 2;
        ms.posX = 0.15f + 0.2f * static_cast<float>(m);
        ms.posY = 0.2f + 0.15f * static_cast<float>(m);
        ms.size = 0.1f;
    }
    for (auto _ : state)
        rig.block();
    report(state);
}

void BM_MagnetStereoLayer(benchmark::State& state)
{
    StereoRig rig;
    rig.engine->layerVoice = true;
    rig.params.set("pan12", 0.6f);
    rig.params.set("pan12Detune", 0.5f);
    rig.magnets[0].exists = true;
    rig.magnets[0].posX = 0.3f;
    rig.magnets[0].posY = 0.2f;
    // The note starts once the layer flag, parameters and magnet are in place, and outside the
    // timed loop.
    rig.engine->noteOn(1.0f);
    for (auto _ : state)
        rig.block();
    report(state);
}

BENCHMARK(BM_MagnetTrajectories)->Args({ 1, 0 })->Args({ 8, 0 })->Args({ 8, 1 });
BENCHMARK(BM_MagnetStereoOctave);
BENCHMARK(BM_MagnetStereoLayer);
