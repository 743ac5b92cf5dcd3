// What a colour edit and a "Load Init" cost on the message thread: one group
// colour with its scheme write, a whole scheme load, and the reset itself.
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
        editor = std::make_unique<VeskEditor>(*processor);
    }
    juce::ScopedJuceInitialiser_GUI init;
    std::unique_ptr<VeskProcessor> processor;
    std::unique_ptr<VeskEditor> editor;
};

// The "Filter" group (eight knobs) recoloured, then the knob's save hook.
void BM_GroupColourWithSchemeWrite(benchmark::State& state)
{
    EditorRig rig;
    auto& knob = rig.editor->mainKnobs[2];
    juce::uint32 argb = 0xFF000000;
    for (auto _ : state)
    {
        knob.onGroupColour(juce::Colour(++argb));
        knob.onColourChanged();
    }
}
BENCHMARK(BM_GroupColourWithSchemeWrite)->Unit(benchmark::kMicrosecond);

void BM_ColourSchemeLoad(benchmark::State& state)
{
    EditorRig rig;
    rig.editor->saveColoursToDisk();
    for (auto _ : state)
        rig.editor->paletteBrowser.loadColours();
}
BENCHMARK(BM_ColourSchemeLoad)->Unit(benchmark::kMicrosecond);

void BM_LoadInit(benchmark::State& state)
{
    EditorRig rig;
    for (auto _ : state)
        rig.editor->loadInitState();
}
BENCHMARK(BM_LoadInit)->Unit(benchmark::kMillisecond);
} // namespace
