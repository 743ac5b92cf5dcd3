// Real-time load of the reference patches, in 512-sample and in 64-sample
// blocks, and the cost of saving and restoring the largest state a user can
// make. Load is the CPU time per 512 samples over their length at 48 kHz
// (10.67 ms), in percent of one core ("load%").
#include "bench/patches/ReferencePatches.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void setLoad(benchmark::State& state)
{
    const double blockSeconds = block / rate;
    state.counters["load%"] = benchmark::Counter(blockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate
                                                                         | benchmark::Counter::kInvert);
}

// Plays `notes` held notes of a patch in blocks of `size` samples; each
// iteration renders 512 samples, so the load compares across block sizes.
void playHeld(benchmark::State& state, int patchIndex, int notes, int size)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    const auto& patch = patchIndex < 0 ? vesk::patches::plainPatch()
                                       : vesk::patches::referencePatches()[(size_t) patchIndex];
    state.SetLabel(patch.name);
    auto p = std::make_unique<VeskProcessor>();
    p->prepareToPlay(rate, size);
    const auto error = vesk::patches::applyReferencePatch(*p, patch, rate, size);
    if (error.isNotEmpty())
        state.SkipWithError(error.toRawUTF8());

    juce::AudioBuffer<float> buffer(2, size);
    juce::MidiBuffer midi;
    for (int i = 0; i < notes; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(i), 0.8f), 0);
    p->processBlock(buffer, midi);
    for (int i = 0; i < 20 * block / size; ++i) // past the attack, into the held part
    {
        midi.clear();
        p->processBlock(buffer, midi);
    }
    for (auto _ : state)
    {
        for (int done = 0; done < block; done += size)
        {
            midi.clear();
            p->processBlock(buffer, midi);
            benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
        }
    }
    setLoad(state);
}

// Args: patch number (-1 plain, 0 init, 1 rich, 2 heavy), held notes.
void BM_ReferencePatch(benchmark::State& state)
{
    playHeld(state, (int) state.range(0), (int) state.range(1), block);
}

// The same in the 64-sample blocks of live playing, where the work done once
// per block weighs eight times as much.
void BM_ReferencePatchSmallBlocks(benchmark::State& state)
{
    playHeld(state, (int) state.range(0), (int) state.range(1), 64);
}

// A full looper recording of every magnet and a frozen four-bar loop.
void fillLargestState(VeskProcessor& p)
{
    for (int m = 0; m < kNumMagnets; ++m)
        if (auto* exists = p.parameters.getParameter("mag" + juce::String(m) + "_exists"))
            exists->setValueNotifyingHost(1.0f);
    p.prepareToPlay(rate, block);
    {
        // The magnet records follow their parameters in the audio block.
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
    }
    p.looperSamplesRecorded = VeskProcessor::kLooperLength;
    p.looperWriteHead = 0;
    p.looperFrozenWriteHead = 0;
    p.looperCaptured.store(true);
    p.loopStart = 0.0f;
    p.loopEnd = 1.0f;
    for (int m = 0; m < kNumMagnets; ++m)
        for (int i = 0; i < VeskProcessor::kLooperLength; ++i)
        {
            p.looperX[m][i] = std::fmod(0.001f * (float) i + 0.1f * (float) m, 1.0f);
            p.looperY[m][i] = std::fmod(0.0007f * (float) i + 0.05f * (float) m, 1.0f);
        }
    auto& freeze = p.effectsChain.freeze.freezeBuffer;
    const int length = 4 * 4 * (int) (rate / 2.0); // four 4/4 bars at 120 BPM
    for (int i = 0; i < length; ++i)
    {
        freeze.left[(size_t) i] = std::sin(0.01f * (float) i);
        freeze.right[(size_t) i] = std::cos(0.013f * (float) i);
    }
    freeze.loopLength.store(length);
    freeze.writePos.store(length);
    freeze.frozen.store(true);
}

void BM_SaveLargestState(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    auto p = std::make_unique<VeskProcessor>();
    fillLargestState(*p);
    size_t bytes = 0;
    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        p->getStateInformation(blob);
        bytes = blob.getSize();
        benchmark::DoNotOptimize(blob.getData());
    }
    state.counters["MB"] = (double) bytes / 1.0e6;
}

void BM_RestoreLargestState(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    auto source = std::make_unique<VeskProcessor>();
    fillLargestState(*source);
    juce::MemoryBlock blob;
    source->getStateInformation(blob);
    source.reset();

    auto p = std::make_unique<VeskProcessor>();
    p->prepareToPlay(rate, block);
    for (auto _ : state)
    {
        p->setStateInformation(blob.getData(), (int) blob.getSize());
        benchmark::DoNotOptimize(p->looperSamplesRecorded);
    }
    state.counters["MB"] = (double) blob.getSize() / 1.0e6;
}
} // namespace

BENCHMARK(BM_ReferencePatch)
    ->ArgNames({ "patch", "notes" })
    ->ArgsProduct({ { -1, 0, 1, 2 }, { 0, 1, 16, 64 } })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferencePatchSmallBlocks)
    ->ArgNames({ "patch", "notes" })
    ->ArgsProduct({ { -1, 0, 1, 2 }, { 1, 16, 64 } })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveLargestState)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RestoreLargestState)->Unit(benchmark::kMillisecond)->Iterations(5);
