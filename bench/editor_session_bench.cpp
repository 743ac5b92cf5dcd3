// The editor's costs in a full session with the "rich" patch playing four
// notes: building the editor with every module, a whole repaint at the
// default size with every module shown (software renderer), the timer tick
// with every module shown while the patch's eight magnets move (with the heap
// allocations it makes), and the audio thread's load with the editor closed
// and open.
//
// "Every module shown": every kind and every instance is spawned through the
// editor's own restore pass, as a saved session with all of them would be.
#include "bench/patches/ReferencePatches.h"
#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <thread>


namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct RichRig
{
    explicit RichRig(bool everyModule)
    {
        vesk::bench::usePrivateHome();
        processor = std::make_unique<VeskProcessor>();
        processor->prepareToPlay(rate, block);
        error = vesk::patches::applyReferencePatch(*processor, *vesk::patches::findReferencePatch("rich"), rate, block);
        if (everyModule)
            processor->setModuleOrder(vesk::bench::everyModuleOrder, vesk::bench::everyModuleIndices);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(i), 0.8f), 0);
        render(midi);
        midi.clear();
        for (int i = 0; i < 20; ++i) // into the held part
            render(midi);
    }

    void render(juce::MidiBuffer& midi)
    {
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }

    // An editor whose first tick has spawned the modules of the order.
    std::unique_ptr<VeskEditor> openEditor()
    {
        auto editor = std::make_unique<VeskEditor>(*processor);
        editor->runTick();
        return editor;
    }

    juce::ScopedJuceInitialiser_GUI init;
    std::unique_ptr<VeskProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::String error;
};

int shownControls(VeskEditor& editor)
{
    int shown = 0;
    for (auto* child : editor.grid.getChildren())
        if (child != &editor.dropZone && child->isVisible() && !child->getBounds().isEmpty())
            ++shown;
    return shown;
}

void BM_EditorConstructionEveryModule(benchmark::State& state)
{
    RichRig rig(true);
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    for (auto _ : state)
    {
        auto editor = rig.openEditor();
        benchmark::DoNotOptimize(editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["modules"] = static_cast<double>(rig.openEditor()->spawnOrder.count);
}
BENCHMARK(BM_EditorConstructionEveryModule)->Unit(benchmark::kMillisecond);

void BM_EditorFullPaintEveryModule(benchmark::State& state)
{
    RichRig rig(true);
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    auto editor = rig.openEditor();
    editor->runTick();
    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
    state.counters["controls"] = shownControls(*editor);
    state.counters["width"] = editor->getWidth();
    state.counters["height"] = editor->getHeight();
}
BENCHMARK(BM_EditorFullPaintEveryModule)->Unit(benchmark::kMillisecond);

// The first paint of a fresh editor, which also draws every knob's still
// layers into their images: what opening the window costs after construction.
void BM_EditorFirstPaintEveryModule(benchmark::State& state)
{
    RichRig rig(true);
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    for (auto _ : state)
    {
        state.PauseTiming();
        auto editor = rig.openEditor();
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        state.ResumeTiming();
        {
            juce::Graphics g(image);
            editor->paintEntireComponent(g, true);
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorFirstPaintEveryModule)->Unit(benchmark::kMillisecond);

// The editor's own tick with every module shown while the magnets move: an
// audio block (untimed) moves them before each tick. The tick is always the
// full one (a slow tick makes the next one light).
void BM_EditorTickEveryModuleEightMovingMagnets(benchmark::State& state)
{
    RichRig rig(true);
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    auto editor = rig.openEditor();
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i) // past the first ticks' one-off work
    {
        rig.render(midi);
        editor->runTick();
    }
    long allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.render(midi);
        editor->lastTickMs = 0.0;
        state.ResumeTiming();
        vesk::test::ThreadAllocationCount counting;
        editor->runTick();
        allocations += counting.count();
    }
    state.counters["allocs/tick"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["controls"] = shownControls(*editor);
}
BENCHMARK(BM_EditorTickEveryModuleEightMovingMagnets)->Unit(benchmark::kMicrosecond);

// One frame at the editor's 30 Hz: the tick, then the message loop for the
// rest of the frame, where every widget timer fires as it would in a window
// (their repaints stay unpainted: the editor is off screen; the paint is
// measured above). The CPU column is the message thread's work in a frame.
void BM_EditorFrameOfTicksEveryModuleEightMovingMagnets(benchmark::State& state)
{
    RichRig rig(true);
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    auto editor = rig.openEditor();
    juce::MidiBuffer midi;
    auto* messages = juce::MessageManager::getInstance();
    messages->runDispatchLoopUntil(200); // past the delayed relayout
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 3; ++i) // a frame's worth of audio
            rig.render(midi);
        state.ResumeTiming();
        editor->runTick();
        messages->runDispatchLoopUntil(33);
    }
}
BENCHMARK(BM_EditorFrameOfTicksEveryModuleEightMovingMagnets)->Unit(benchmark::kMicrosecond)->Iterations(60);

// The "rich" patch's four held notes on an audio thread of their own, one
// 512-sample block every 10.67 ms as a host would ask. Arg 0: the editor
// closed, the message loop idling (it was open once before the notes: until
// an editor has spawned the extra oscillators' modules their voices keep the
// default waveform, so a processor that never had an editor plays a
// different sound); 1: the editor open on this (the message) thread, which
// runs its tick, a full repaint and the message loop every frame; 2: the
// editor open but never ticked or painted, which leaves only what the audio
// block does for an open editor. The time is the audio thread's CPU time per
// block; "load%" is that time against the block's length.
void BM_RichPatchAudioThreadWithEditor(benchmark::State& state)
{
    RichRig rig(false);
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    std::unique_ptr<VeskEditor> editor = rig.openEditor();
    juce::Image image;
    if (state.range(0) == 0)
        editor.reset();
    else
        image = juce::Image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    auto* messages = juce::MessageManager::getInstance();
    constexpr int blocksPerRound = 96; // about a second
    const auto blockLength = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(block / rate));
    double totalCpu = 0.0;
    long totalBlocks = 0;
    for (auto _ : state)
    {
        std::atomic<bool> done { false };
        double roundCpu = 0.0;
        std::thread audio([&] {
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            for (int b = 0; b < blocksPerRound; ++b)
            {
                const double start = vesk::bench::threadCpuSeconds();
                rig.render(midi);
                roundCpu += vesk::bench::threadCpuSeconds() - start;
                next += blockLength;
                std::this_thread::sleep_until(next);
            }
            done = true;
        });
        while (!done)
        {
            if (editor != nullptr && state.range(0) == 1)
            {
                editor->lastTickMs = 0.0;
                editor->runTick();
                juce::Graphics g(image);
                editor->paintEntireComponent(g, true);
            }
            messages->runDispatchLoopUntil(33);
        }
        audio.join();
        state.SetIterationTime(roundCpu / blocksPerRound);
        totalCpu += roundCpu;
        totalBlocks += blocksPerRound;
    }
    state.counters["load%"] = 100.0 * totalCpu / static_cast<double>(totalBlocks) / (block / rate);
}
BENCHMARK(BM_RichPatchAudioThreadWithEditor)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
} // namespace
