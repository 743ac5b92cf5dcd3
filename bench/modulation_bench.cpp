/*
 * Times the small modulation operations that run very often: finding a parameter by name, reading
 * a modulated value for each sample, and passing a block through the display snapshot buffer. Each
 * benchmark builds its own objects before the timed loop, so construction is not measured and no
 * state is shared between them.
 */
#include "modulation/DisplaySnapshotBuffer.h"
#include "modulation/ModulatedParam.h"
#include "modulation/ParamRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void BM_FindByNameFixedId(benchmark::State& state)
{
    auto registry = std::make_unique<ParamRegistry>();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry->findByName("filterCutoff"));
}
BENCHMARK(BM_FindByNameFixedId);

void BM_FindByNameFamilyId(benchmark::State& state)
{
    auto registry = std::make_unique<ParamRegistry>();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry->findByName("magFeedback7"));
}
BENCHMARK(BM_FindByNameFamilyId);

void BM_FindByNameMiss(benchmark::State& state)
{
    auto registry = std::make_unique<ParamRegistry>();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry->findByName("lfo1Speed"));
}
BENCHMARK(BM_FindByNameMiss);

// One block of per-sample reads of a record, with 0, 1 or 3 mappings.
void BM_SampleReadsPerBlock(benchmark::State& state)
{
    auto router = std::make_unique<ModRouter>();
    std::atomic<float> raw { 0.3f };
    ModulatedParam p;
    // The record keeps using raw and router, so both are declared before it and outlive it. The 7
    // is its target index and has to match the one given to addMapping below.
    p.bind(&raw, 48000.0, 7, router.get(), 0.0f, 1.0f);
    // Sources 2, 3 and 4 are used for three mappings, so each one is a separate route to the same
    // target.
    for (int i = 0; i < state.range(0); ++i)
        router->addMapping(2 + i, 7, 0.1f);
    // Called once ahead of the loop, so the timing covers the per-sample reads alone.
    p.getBlockValue();
    constexpr int blockSize = 512;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int s = 0; s < blockSize; ++s)
            sum += p.getSampleValueAt(s);
        // Consuming the sum stops the compiler from dropping the reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_SampleReadsPerBlock)->Arg(0)->Arg(1)->Arg(3);

void BM_SnapshotPushPull(benchmark::State& state)
{
    auto buffer = std::make_unique<DisplaySnapshotBuffer>();
    std::vector<float> in(DisplaySnapshotBuffer::capacity, 0.5f), out(DisplaySnapshotBuffer::capacity);
    for (auto _ : state)
    {
        buffer->push(in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(buffer->pull(out.data(), static_cast<int>(out.size())));
    }
}
BENCHMARK(BM_SnapshotPushPull);
} // namespace
