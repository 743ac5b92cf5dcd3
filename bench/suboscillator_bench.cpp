#include "engine/ExtraOscNode.h"
#include "engine/SubOscNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// One 512-sample sub-block of the sub oscillator with both octave reads and
// the additive source on (its most expensive setting).
static void BM_SubOscBothReads(benchmark::State& state)
{
    std::vector<float> table(2048);
    for (int i = 0; i < 2048; ++i)
        table[(size_t) i] = (float) std::sin(2.0 * M_PI * i / 2048.0);
    SubOscNode sub;
    sub.prepare(44100.0, 512);
    sub.table = table.data();
    sub.subMix = 0.5f;
    sub.sub2Mix = 0.5f;
    sub.subSource = 0.5f;
    sub.setFrequency(440.0f);
    float l[512] {}, r[512] {};
    for (auto _ : state)
    {
        sub.processStereo(l, r, 512);
        benchmark::DoNotOptimize(l);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_SubOscBothReads);

// One 512-sample sub-block of an extra oscillator with FM and feedback.
static void BM_ExtraOscFmFeedback(benchmark::State& state)
{
    ExtraOscNode eo;
    eo.prepare(44100.0, 512);
    eo.shape = 1;
    eo.level = 0.5f;
    eo.fm = -0.5f;
    float mod[512];
    for (int i = 0; i < 512; ++i)
        mod[i] = std::sin(0.05f * (float) i);
    eo.modulator = mod;
    float l[512] {}, r[512] {};
    for (auto _ : state)
    {
        eo.processStereo(l, r, 512);
        benchmark::DoNotOptimize(l);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ExtraOscFmFeedback);
