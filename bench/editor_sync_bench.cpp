// The editor's whole-state work: one timer tick with every module shown and
// all eight magnets placed, the full re-read of every control, and a state
// applied through the editor (the largest kind: every magnet, modules,
// mappings and a full recorder loop).
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
struct SyncRig : vesk::bench::EditorRig
{
    SyncRig() : EditorRig(processorOnly)
    {
        auto& p = *processor;
        for (int m = 0; m < 8; ++m)
        {
            const juce::String prefix = "mag" + juce::String(m) + "_";
            for (const auto& [id, value] : { std::pair { prefix + "exists", 1.0f }, std::pair { prefix + "posX", 0.1f + 0.1f * (float) m },
                                             std::pair { prefix + "posY", 0.5f } })
                if (auto* param = p.parameters.getParameter(id))
                    param->setValueNotifyingHost(param->convertTo0to1(value));
            p.magnets[m].exists = true;
            p.posModSlots[m][0] = { true, 2, 0.0f, 0.0f, 0.1f, 0.1f };
        }
        // Mappings on many knobs, so every marker has work to do.
        for (int t = 0; t < 256; t += 3)
            p.modRouter.addMapping(t % 2 == 0 ? 2 : 13, t, 0.2f);
        for (auto& ring : p.looperY)
            for (int i = 0; i < VeskProcessor::kLooperLength; ++i)
                ring[i] = 0.5f + 0.4f * std::sin((float) i * 0.001f);
        p.looperSamplesRecorded.store(VeskProcessor::kLooperLength);
        p.looperFrozenWriteHead.store(0);
        p.looperCaptured.store(true);
        p.setModuleOrder(vesk::bench::everyModuleOrder, vesk::bench::everyModuleIndices);
    }
};

void BM_EditorTickEveryModuleEightMagnets(benchmark::State& state)
{
    SyncRig rig;
    VeskEditor editor(*rig.processor);
    editor.runTick(); // builds every module of the order
    for (auto _ : state)
    {
        editor.lastTickMs = 0.0; // never the light tick
        editor.runTick();
    }
    state.counters["modules"] = editor.spawnOrder.count;
}
BENCHMARK(BM_EditorTickEveryModuleEightMagnets)->Unit(benchmark::kMicrosecond);

void BM_EditorSyncAll(benchmark::State& state)
{
    SyncRig rig;
    VeskEditor editor(*rig.processor);
    editor.runTick();
    for (auto _ : state)
        editor.syncAll();
}
BENCHMARK(BM_EditorSyncAll)->Unit(benchmark::kMicrosecond);

void BM_EditorApplyLargestState(benchmark::State& state)
{
    SyncRig rig;
    VeskEditor editor(*rig.processor);
    editor.runTick();
    const auto tree = rig.processor->getFullState();
    for (auto _ : state)
        editor.applyStateToEditor(tree);
}
BENCHMARK(BM_EditorApplyLargestState)->Unit(benchmark::kMillisecond);
} // namespace
