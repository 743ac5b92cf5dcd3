// The magnet looper's share of an audio block: recording eight magnets'
// trajectories into the rings, and playing all eight back (interpolated, at a
// speed other than the recorded one), one 512-sample block per iteration.
#include "engine/MagnetEngine.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Needs JUCE initialised by the caller. One block is processed before the magnets are switched on
// and the first voice's trajectories are filled.
std::unique_ptr<VeskProcessor> makeLooperProcessor()
{
    auto p = std::make_unique<VeskProcessor>();
    p->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    p->processBlock(buffer, midi);
    for (int m = 0; m < kNumMagnets; ++m)
        p->magnets[m].exists = true;
    auto* engine = p->voices[0]->magnetEngine;
    for (int m = 0; m < kNumMagnets; ++m)
        for (int i = 0; i < MagnetEngine::trajectoryLength; ++i)
        {
            // Each path stays between 0.1 and 0.9. Magnet m runs 100 * m samples ahead, so magnet
            // 7 leads magnet 0 by 0.7 rad in X, and no two magnets record the same motion.
            engine->positionsX[m][i] = 0.5f + 0.4f * std::sin(0.001f * (float) (i + 100 * m));
            engine->positionsY[m][i] = 0.5f + 0.4f * std::cos(0.0013f * (float) (i + 100 * m));
        }
    return p;
}

void BM_MagnetLooperRecord(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    // Declared before the processor so that it is destroyed after it.
    juce::ScopedJuceInitialiser_GUI init;
    auto p = makeLooperProcessor();
    p->looperRecording.store(true);
    for (auto _ : state)
    {
        p->runMagnetLooper(512);
        benchmark::DoNotOptimize(p->looperX[7][0]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

void BM_MagnetLooperPlay(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    auto p = makeLooperProcessor();
    p->looperRecording.store(true);
    // Fills the rings with 200 * 512 = 102400 samples before timing starts, so playback has
    // recorded motion to read.
    for (int b = 0; b < 200; ++b) // about two seconds of motion
        p->runMagnetLooper(512);
    p->looperRecording.store(false);
    // Copied once recording has stopped, so it holds the head's final position.
    p->looperFrozenWriteHead.store(p->looperWriteHead.load());
    for (int m = 0; m < kNumMagnets; ++m)
    {
        p->looperMagRec[m].store(true);
        p->looperRecSpeed[m].store(0.4f);
        p->paramRegistry.magSpeed[m].value = 0.3f;
    }
    // Raised last, when every magnet already has its recorded flag and speed.
    p->looperPlayingFlag.store(true);
    p->looperPingPongFlag = true;
    auto* engine = p->voices[0]->magnetEngine;
    for (auto _ : state)
    {
        p->runMagnetLooper(512);
        // Playback writes into the voice's trajectories, so the last magnet's last sample of the
        // block is the value kept alive.
        benchmark::DoNotOptimize(engine->positionsX[7][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

BENCHMARK(BM_MagnetLooperRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MagnetLooperPlay)->Unit(benchmark::kMicrosecond);
