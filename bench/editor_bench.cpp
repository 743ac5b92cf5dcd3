// The editor's fixed costs: building it with every control, one full paint at
// the default size, and one timer tick with no module shown.
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using vesk::bench::EditorRig;

void BM_EditorConstruction(benchmark::State& state)
{
    EditorRig rig(EditorRig::processorOnly);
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
    EditorRig rig(EditorRig::processorOnly);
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
    EditorRig rig(EditorRig::processorOnly);
    VeskEditor editor(*rig.processor);
    editor.runTick(); // the first tick's module rebuild is not part of it
    for (auto _ : state)
        editor.runTick(); // off the desktop the timer's own entry returns at once
}
BENCHMARK(BM_EditorTimerTickNoModules);
} // namespace
