// The editor's magnet-macro write-back: one pass with eight magnets and all
// fourteen macros moving, so every binding links, captures and writes.
#include "editor/MagnetTables.h"
#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void BM_MagnetMacroPassEightMagnetsFourteenMacros(benchmark::State& state)
{
    vesk::bench::EditorRig rig;
    auto& processor = rig.processor;
    auto& editor = rig.editor;
    for (int m = 0; m < magnets::numMagnets; ++m)
        editor->addMagnetAt(m, 0.0f);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);

    juce::AudioProcessorParameter* macros[magnets::numMagnetKnobs] = {};
    for (int j = 0; j < magnets::numMagnetKnobs; ++j)
        macros[j] = processor->parameters.getParameter(magnets::magnetKnobRows[j].macroId);

    // A triangle between 0.2 and 0.8 in steps larger than the wake threshold,
    // so no binding ever settles.
    float v = 0.5f, step = 0.02f;
    for (auto _ : state)
    {
        v += step;
        if (v > 0.8f || v < 0.2f)
            step = -step;
        for (auto* macro : macros)
            macro->setValueNotifyingHost(v);
        editor->writeBackMagnetMacros();
    }
}
BENCHMARK(BM_MagnetMacroPassEightMagnetsFourteenMacros)->Unit(benchmark::kMicrosecond);
} // namespace
