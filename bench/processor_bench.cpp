// The whole audio block of the real processor with held notes. Real-time
// load is the time per block over the block's 10.67 ms at 48 kHz.
#include "processor/VeskProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
struct BenchEnvironment
{
    BenchEnvironment()
    {
        home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vesk-bench-home", "", false);
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~BenchEnvironment() { home.deleteRecursively(); }
    juce::File home;
};

void BM_ProcessBlock(benchmark::State& state)
{
    static BenchEnvironment env;
    juce::ScopedJuceInitialiser_GUI init;
    auto p = std::make_unique<VeskProcessor>();
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    p->prepareToPlay(rate, block);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const int notes = (int) state.range(0);
    for (int i = 0; i < notes; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(1, 36 + (i * 7) % 60, 0.8f), 0);
    p->processBlock(buffer, midi);
    for (int i = 0; i < 20; ++i) // past the attack, into the held part
    {
        midi.clear();
        p->processBlock(buffer, midi);
    }

    for (auto _ : state)
    {
        midi.clear();
        p->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
}
} // namespace

BENCHMARK(BM_ProcessBlock)->Arg(0)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
