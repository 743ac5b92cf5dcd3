// The module grid's costs: one layout pass with every module shown, and
// spawning then removing one module of every kind.
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Fixes the editor at one large size, so both benchmarks lay out the same area.
struct ModulesRig : vesk::bench::EditorRig
{
    ModulesRig() { editor->setSize(1600, 1400); }
};

using Single = void (VeskEditor::*)();
// Every single kind that lives in the grid (the oscilloscope is a desktop
// window of its own).
const Single singleSpawns[] = {
    &VeskEditor::spawnChorus, &VeskEditor::spawnSaturator, &VeskEditor::spawnDelay, &VeskEditor::spawnReverb,
    &VeskEditor::spawnExtraFilter, &VeskEditor::spawnMainVol, &VeskEditor::spawnActionFormula,
    &VeskEditor::spawnRecorder, &VeskEditor::spawnMacro, &VeskEditor::spawnMono, &VeskEditor::spawnMagAbsolute,
    &VeskEditor::spawnMagZoom, &VeskEditor::spawnMacroMacro, &VeskEditor::spawnHardWall, &VeskEditor::spawnNormalize,
    &VeskEditor::spawnUnison, &VeskEditor::spawnSettingsButton, &VeskEditor::spawnSaveLoadPanel,
    &VeskEditor::spawnCpuMeter, &VeskEditor::spawnFreeze,
};
// Holds the same twenty kinds as singleSpawns, in the same order. A kind added to one list has to
// be added to the other, or it would stay in the grid after each pass of the spawn-and-remove
// benchmark.
const Single singleDespawns[] = {
    &VeskEditor::despawnChorus, &VeskEditor::despawnSaturator, &VeskEditor::despawnDelay, &VeskEditor::despawnReverb,
    &VeskEditor::despawnExtraFilter, &VeskEditor::despawnMainVol, &VeskEditor::despawnActionFormula,
    &VeskEditor::despawnRecorder, &VeskEditor::despawnMacro, &VeskEditor::despawnMono, &VeskEditor::despawnMagAbsolute,
    &VeskEditor::despawnMagZoom, &VeskEditor::despawnMacroMacro, &VeskEditor::despawnHardWall,
    &VeskEditor::despawnNormalize, &VeskEditor::despawnUnison, &VeskEditor::despawnSettingsButton,
    &VeskEditor::despawnSaveLoadPanel, &VeskEditor::despawnCpuMeter, &VeskEditor::despawnFreeze,
};

void BM_ResizedEveryModuleShown(benchmark::State& state)
{
    ModulesRig rig;
    auto& e = *rig.editor;
    for (auto spawn : singleSpawns)
        (e.*spawn)();
    // Seven further kinds are requested eight times each, which makes 56 calls on top of the 20
    // single ones. The "modules" counter reports how many the editor actually lists.
    for (int i = 0; i < 8; ++i)
    {
        e.spawnLfo(-1);
        e.spawnEnv(-1);
        e.spawnStepSeq(-1);
        e.spawnWaveFollower(-1);
        e.spawnExtraOsc(-1);
        e.spawnSource();
        e.spawnMotionLane();
    }
    state.counters["modules"] = e.spawnOrder.count;
    state.counters["rows"] = e.grid.rows;
    for (auto _ : state)
    {
        // Calls resized() directly, since JUCE skips it when setSize is given the size the
        // component already has.
        e.resized();
        benchmark::DoNotOptimize(e.dropZone.rows.data());
    }
}
BENCHMARK(BM_ResizedEveryModuleShown)->Unit(benchmark::kMicrosecond);

// Every iteration has to remove what it spawned. Anything left behind would make later iterations
// work on a fuller grid, and the mean time would then depend on the iteration count.
void BM_SpawnAndRemoveEveryKindOnce(benchmark::State& state)
{
    ModulesRig rig;
    auto& e = *rig.editor;
    for (auto _ : state)
    {
        for (auto spawn : singleSpawns)
            (e.*spawn)();
        e.spawnLfo(-1);
        e.spawnEnv(-1);
        e.spawnStepSeq(-1);
        e.spawnWaveFollower(-1);
        e.spawnExtraOsc(-1);
        e.spawnSource();
        e.spawnMotionLane();
        // Removal runs in spawn order, so the oldest modules go first while the later ones are
        // still in the grid. The kinds that take an index follow, each removed at index 0.
        for (auto despawn : singleDespawns)
            (e.*despawn)();
        e.despawnLfo(0);
        e.despawnEnv(0);
        e.despawnStepSeq(0);
        e.despawnWaveFollower(0);
        e.despawnExtraOsc(0);
        e.despawnSource(0);
        e.despawnMotionLane();
        benchmark::DoNotOptimize(e.spawnOrder.count);
    }
}
BENCHMARK(BM_SpawnAndRemoveEveryKindOnce)->Unit(benchmark::kMillisecond);
} // namespace
