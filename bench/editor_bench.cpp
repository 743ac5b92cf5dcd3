// The editor's fixed costs: building it with every control, one full paint at
// the default size, and one timer tick with no module shown.
#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct EditorRig
{
    EditorRig()
    {
        vesk::bench::usePrivateHome();
        processor = std::make_unique<VeskProcessor>();
        processor->prepareToPlay(48000.0, 512);
    }
    juce::ScopedJuceInitialiser_GUI init;
    std::unique_ptr<VeskProcessor> processor;
};

void BM_EditorConstruction(benchmark::State& state)
{
    EditorRig rig;
    for (auto _ : state)
    {
        auto editor = std::make_unique<VeskEditor>(*rig.processor);
        benchmark::DoNotOptimize(editor.get());
        editor.reset();
    }
}
BENCHMARK(BM_EditorConstruction)->Unit(benchmark::kMillisecond);

void BM_EditorFullPaintDefaultSize(benchmark::State& state)
{
    EditorRig rig;
    VeskEditor editor(*rig.processor);
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        editor.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
}
BENCHMARK(BM_EditorFullPaintDefaultSize)->Unit(benchmark::kMillisecond);

void BM_EditorTimerTickNoModules(benchmark::State& state)
{
    EditorRig rig;
    VeskEditor editor(*rig.processor);
    editor.runTick(); // the first tick's module rebuild is not part of it
    for (auto _ : state)
        editor.runTick(); // off the desktop the timer's own entry returns at once
}
BENCHMARK(BM_EditorTimerTickNoModules);
} // namespace
