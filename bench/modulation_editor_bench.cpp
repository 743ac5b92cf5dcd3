// The editor's modulation passes: the one-pass arc refresh that follows a
// module's removal (every listed knob visible, each with its target's
// slots half full), and one arm-and-disarm of a source's arrow.
#include "editor/VeskEditor.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using vesk::bench::EditorRig;

void BM_RefreshAllModArcsEveryKnobShown(benchmark::State& state)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& router = rig.processor->modRouter;
    for (int i = 0; i < e.arcKnobCount; ++i)
    {
        auto& knob = *e.arcKnobs[i];
        knob.setVisible(true);
        for (int s = 0; s < 4; ++s)
            router.addMapping((i + s) % ModRouter::numSources, knob.gesture.target, 0.2f);
    }
    for (auto _ : state)
        e.refreshAllModArcs();
    state.counters["knobs"] = e.arcKnobCount;
}
BENCHMARK(BM_RefreshAllModArcsEveryKnobShown)->Unit(benchmark::kMicrosecond);

void BM_AssignToggleArmAndDisarm(benchmark::State& state)
{
    EditorRig rig;
    auto& e = *rig.editor;
    for (auto _ : state)
    {
        e.macroArrow.onClick();
        e.macroArrow.onClick();
    }
}
BENCHMARK(BM_AssignToggleArmAndDisarm)->Unit(benchmark::kMicrosecond);
} // namespace
