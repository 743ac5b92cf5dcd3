// One 512-sample block of the magnet engine, as a voice runs it.
//
//   BM_MagnetEngineBlock/M      M plain magnets (force, size, shape), records only
//   BM_MagnetEngineShaped/M     M magnets with polarity, phase blend, resolution,
//                               unfold and bend, following the display engine's
//                               trajectories as every sounding voice does
//   BM_MagnetEngineModulated/M  the shaped case through the parameter registry,
//                               with an LFO on every magnet's force, so those
//                               records are read per sample
//
// The "ns_per_sample" counter is the time per output sample (printed in seconds
// with an SI prefix, "25.1n" meaning 25.1 ns).

#include "tests/support/ParameterTreeHost.h"
#include "engine/MagnetEngine.h"
#include "engine/TableOscillator.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// An engine with all it points to. The engine keeps raw pointers to the oscillator, the display
// engine's trajectories and the magnets array inside this object, so a Rig must stay where it was
// built: moving it would leave the engine pointing at the old array.
struct Rig
{
    std::unique_ptr<MagnetEngine> display = std::make_unique<MagnetEngine>();
    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    std::unique_ptr<TableOscillator> osc = std::make_unique<TableOscillator>();
    MagnetState magnets[kNumMagnets];
    std::vector<float> input = std::vector<float>(blockSize);
    std::vector<float> buffer = std::vector<float>(blockSize);

    // count must not exceed kNumMagnets, as it indexes the magnets array directly.
    Rig(int count, bool shaped)
    {
        engine->prepare(44100.0, blockSize);
        engine->setFrequency(220.0f);
        engine->oscillator = osc.get();
        engine->magnets = magnets;
        for (int m = 0; m < count; ++m)
        {
            MagnetState& ms = magnets[m];
            ms.exists = true;
            // Every magnet gets different values, spread over the range: magnet 0 sits at (0.06,
            // 0.2) with force 0.4, magnet 7 at (0.90, 0.69) with force 1.1.
            ms.posX = 0.06f + 0.12f * static_cast<float>(m);
            ms.posY = 0.2f + 0.07f * static_cast<float>(m);
            ms.force = 0.4f + 0.1f * static_cast<float>(m);
            ms.size = 0.08f + 0.01f * static_cast<float>(m);
            ms.shape = -0.5f + 0.15f * static_cast<float>(m);
            if (shaped)
            {
                ms.polarity = 0.3f;
                ms.phase = 0.2f;
                ms.resolution = 0.5f;
                ms.unfold = 0.25f;
                ms.bend = 0.4f;
            }
        }
        if (shaped)
        {
            // The first element's address stands for the whole table, whose rows, one per magnet,
            // lie one after another.
            engine->trajectoryX = &display->positionsX[0][0];
            engine->trajectoryY = &display->positionsY[0][0];
            for (int m = 0; m < kNumMagnets; ++m)
                for (int i = 0; i < MagnetEngine::trajectoryLength; ++i)
                {
                    // A slow drift in X, about 0.005 over one block, so the followed position
                    // differs from sample to sample. Rows of magnets beyond count are filled too,
                    // from their default positions.
                    display->positionsX[m][i] = magnets[m].posX + 0.00001f * static_cast<float>(i);
                    display->positionsY[m][i] = magnets[m].posY;
                }
        }
        // 0.0313 rad per sample is about 219.7 Hz at 44100 Hz, close to the 220 Hz the engine is
        // set to.
        for (int i = 0; i < blockSize; ++i)
            input[static_cast<size_t>(i)] = 0.8f * std::sin(0.0313f * static_cast<float>(i));
    }

    // Runs one block from the same input, copied afresh because process overwrites its buffer. The
    // oscillator is not run, so its phase is moved on by hand: 512 * 220 / 44100 is about 2.554
    // cycles, which wraps to 0.554 after the first block. The copy and the phase step are part of
    // the measured time.
    void block()
    {
        buffer = input;
        osc->phase = std::fmod(osc->phase + blockSize * (220.0 / 44100.0), 1.0);
        engine->process(buffer.data(), blockSize);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
};

// The instrument's parameter tree on a bare processor.
using TreeHost = ParameterTreeHost;

// The rate flag divides the sample count by the elapsed time and the invert flag turns that into
// seconds per sample: 1000 blocks in 12.8 ms are 512000 samples, hence 25 ns. Call it after the
// timed loop, when the iteration count is final.
void report(benchmark::State& state)
{
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MagnetEngineBlock(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        rig.block();
    report(state);
}

void BM_MagnetEngineShaped(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        rig.block();
    report(state);
}
} // namespace

void BM_MagnetEngineModulated(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // This, the host, the router and the registry are declared before the rig, whose engine points
    // at the last two, so they are destroyed after it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto host = std::make_unique<TreeHost>();
    auto router = std::make_unique<ModRouter>();
    auto registry = std::make_unique<ParamRegistry>();
    registry->prepare(host->parameters, 44100.0, router.get());

    Rig rig(count, true);
    rig.engine->registry = registry.get();
    rig.engine->router = router.get();
    rig.engine->routerSampleIndex = &router->sampleIndex;
    for (int m = 0; m < count; ++m)
    {
        const juce::String n(m);
        const MagnetState& ms = rig.magnets[m];
        host->parameters.getRawParameterValue("magForce" + n)->store(ms.force);
        // The size and polarity parameters use another scale than MagnetState, so the values are
        // converted: size 0.08 is stored as -0.68, and polarity 0.3 on the next line as -0.4.
        host->parameters.getRawParameterValue("magSize" + n)->store(ms.size * 4.0f - 1.0f);
        host->parameters.getRawParameterValue("magPolarity" + n)->store(ms.polarity * 2.0f - 1.0f);
        host->parameters.getRawParameterValue("magShape" + n)->store(ms.shape);
        host->parameters.getRawParameterValue("magPhase" + n)->store(ms.phase);
        host->parameters.getRawParameterValue("magResolution" + n)->store(ms.resolution);
        host->parameters.getRawParameterValue("magUnfold" + n)->store(ms.unfold);
        host->parameters.getRawParameterValue("magBend" + n)->store(ms.bend);
        // Source 2 is the buffer filled just below, so the two numbers must agree.
        router->addMapping(2, registry->magForce[m].targetIndex, 0.05f);
    }
    // One cycle takes about 2094 samples, so the force keeps moving throughout a 512-sample block.
    for (int i = 0; i < ModRouter::bufferSize; ++i)
        router->sourceBuffers[2][i] = std::sin(0.003f * static_cast<float>(i));
    // Sent once the parameters, the mappings and the source are in place, and outside the timed
    // loop.
    rig.engine->noteOn(1.0f);
    for (auto _ : state)
        rig.block();
    report(state);
}

// The argument is the magnet count, so comparing 1 with 8 separates the cost per magnet from the
// fixed cost of a block.
BENCHMARK(BM_MagnetEngineBlock)->Arg(1)->Arg(8);
BENCHMARK(BM_MagnetEngineShaped)->Arg(1)->Arg(8);
BENCHMARK(BM_MagnetEngineModulated)->Arg(1)->Arg(8);
