// Real-time load of the reference patches, in 512-sample and in 64-sample
// blocks, "rich" also restored from its saved state as a host reopens a
// session, the slowest block of "rich" starting 64 notes over its first
// second, and the cost of saving and restoring the largest state a user can
// make. Load is the CPU time per 512 samples over their length at 48 kHz
// (10.67 ms), in percent of one core ("load%").
#include "bench/patches/ReferencePatches.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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

// A prepared processor playing a reference patch (-1 plain, 0 init, 1 rich,
// 2 heavy); `restored` saves the patched state and restores it into a fresh
// processor, which then plays what a host that reopens the session plays.
std::unique_ptr<VeskProcessor> patchedProcessor(benchmark::State& state, int patchIndex, int size, bool restored)
{
    const auto& patch = patchIndex < 0 ? vesk::patches::plainPatch()
                                       : vesk::patches::referencePatches()[(size_t) patchIndex];
    state.SetLabel(std::string(patch.name) + (restored ? ", restored" : ""));
    auto p = std::make_unique<VeskProcessor>();
    p->prepareToPlay(rate, size);
    const auto error = vesk::patches::applyReferencePatch(*p, patch, rate, size);
    if (error.isNotEmpty())
        state.SkipWithError(error.toRawUTF8());
    if (restored)
    {
        juce::MemoryBlock saved;
        p->getStateInformation(saved);
        p = std::make_unique<VeskProcessor>();
        p->setStateInformation(saved.getData(), (int) saved.getSize());
        p->prepareToPlay(rate, size);
        // Past the silent blocks that follow a restore.
        juce::AudioBuffer<float> buffer(2, size);
        juce::MidiBuffer none;
        for (int i = 0; i < VeskProcessor::kRestoreMuteBlocks; ++i)
            p->processBlock(buffer, none);
    }
    return p;
}

// Plays `notes` held notes of a patch in blocks of `size` samples; each
// iteration renders 512 samples, so the load compares across block sizes.
void playHeld(benchmark::State& state, int patchIndex, int notes, int size, bool restored = false)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    auto p = patchedProcessor(state, patchIndex, size, restored);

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

// "rich" restored from its state, held notes in 512- (Args: notes) or
// 64-sample blocks: the figures a host's meter shows for a reopened session.
void BM_RichRestored(benchmark::State& state) { playHeld(state, 1, (int) state.range(0), block, true); }
void BM_RichRestoredSmallBlocks(benchmark::State& state) { playHeld(state, 1, (int) state.range(0), 64, true); }

// "rich" restored, 64 notes started one after another over the first second
// in 64-sample blocks, from a fresh processor each iteration: the slowest
// block of that first pass in percent of its length ("worst%"), the thread's
// CPU time per block, and the mean load over the second ("load%").
void BM_RichFirstPass(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    constexpr int size = 64;
    const int blocks = (int) rate / size;
    double worst = 0.0, total = 0.0;
    int64_t rendered = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = patchedProcessor(state, 1, size, true);
        juce::AudioBuffer<float> buffer(2, size);
        juce::MidiBuffer midi;
        state.ResumeTiming();
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            for (int i = 0; i < 64; ++i)
            {
                const int at = (int) (rate * i / 64.0);
                if (at >= b * size && at < (b + 1) * size)
                    midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(i), 0.8f), at - b * size);
            }
            const double before = vesk::bench::threadCpuSeconds();
            p->processBlock(buffer, midi);
            const double used = vesk::bench::threadCpuSeconds() - before;
            worst = std::max(worst, used / (size / rate));
            total += used;
            benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
        }
        rendered += blocks;
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.counters["worst%"] = worst * 100.0;
    state.counters["load%"] = rendered > 0 ? total / ((double) rendered * size / rate) * 100.0 : 0.0;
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
BENCHMARK(BM_RichRestored)->ArgName("notes")->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichRestoredSmallBlocks)->ArgName("notes")->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RichFirstPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveLargestState)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RestoreLargestState)->Unit(benchmark::kMillisecond)->Iterations(5);
