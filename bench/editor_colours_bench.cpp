// What a colour edit and a "Load Init" cost on the message thread: one group
// colour with its scheme write, a whole scheme load, and the reset itself.
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using vesk::bench::EditorRig;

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
