/*
 * Times single oscillator samples along three paths, a voice's node in 512-sample blocks, the fast
 * sine and tanh against the standard ones, and the filling of the magnet curve tables. The
 * oscillator cases share one helper, so only the state they add to it differs. Set-up stays
 * outside the timed loops, except in the table fill, where allocation is part of what is measured.
 */
#include "engine/BufferOscNode.h"
#include "engine/LookupTables.h"
#include "engine/TableOscillator.h"
#include "modulation/ModulatedParam.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<TableOscillator> makeOscillator(int shape)
{
    auto osc = std::make_unique<TableOscillator>();
    osc->setSampleRate(44100.0);
    osc->setFrequency(261.63f);
    osc->setWaveform(shape);
    osc->syncWaveform();
    return osc;
}

// Per-sample cost of the oscillator with no view transform (the common case).
void BM_TableOscillator_Table(benchmark::State& state)
{
    auto osc = makeOscillator(TableOscillator::Saw);
    for (auto _ : state)
        benchmark::DoNotOptimize(osc->nextSample());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableOscillator_Table);

// Buffer mode: reading the magnet engine's cycle of 169 samples (261 Hz).
void BM_TableOscillator_Buffer(benchmark::State& state)
{
    auto osc = makeOscillator(TableOscillator::Buffer);
    std::vector<float> wave(TableOscillator::maxWaveLength);
    // A step of 0.037 radians repeats every 169.8 samples, so the 169 read as one cycle end almost
    // where they began (169 * 0.037 = 6.25, a full turn being 6.28).
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = std::sin(static_cast<float>(i) * 0.037f);
    // The oscillator is given the addresses of this length and of the wave's data, so both locals
    // must outlive the loop.
    int32_t length = 169;
    osc->waveBuffer = wave.data();
    osc->waveLength = &length;
    for (auto _ : state)
        benchmark::DoNotOptimize(osc->nextSample());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableOscillator_Buffer);

// The view transform active (centre, zoom in and warp from block values) and
// an idle phase parameter: the heaviest unmodulated path.
void BM_TableOscillator_View(benchmark::State& state)
{
    auto osc = makeOscillator(TableOscillator::Sine);
    std::atomic<float> raw { 0.1f };
    ModulatedParam phase, centre;
    // Both parameters read the same raw 0.1 and get no router, so no mapping can move them.
    phase.bind(&raw, 44100.0, -1, nullptr, 0.0f, 1.0f);
    centre.bind(&raw, 44100.0, -1, nullptr, -1.0f, 1.0f);
    osc->phaseParam = &phase;
    osc->centreParam = &centre;
    osc->centre = 0.3f;
    osc->zoomFactor = 0.7f;
    osc->warpStrength = 2.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(osc->nextSample());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableOscillator_View);

// The node as a voice runs it: a 512-sample sub-block, router index included.
void BM_BufferOscNode_SubBlock(benchmark::State& state)
{
    BufferOscNode node;
    int routerIndex = 0;
    float record[BufferOscNode::phaseRecordLength];
    node.sampleIndexOut = &routerIndex;
    node.phaseRecord = record;
    node.osc.setWaveform(TableOscillator::Saw);
    node.setFrequency(261.63f);
    float buffer[512];
    for (auto _ : state)
    {
        node.process(buffer, 512);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_BufferOscNode_SubBlock);

// Function is a template argument so that the call can be inlined. from must be negative and step
// positive: x climbs to -from and starts over, so -20 with a step of 0.0123 takes about 3250 calls
// per pass.
template <float (*Function)(float)>
void sweep(benchmark::State& state, float from, float step)
{
    float x = from, sum = 0.0f;
    for (auto _ : state)
    {
        sum += Function(x);
        x += step;
        if (x > -from)
            x = from;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

float stdSin(float x) { return std::sin(x); }
float stdTanh(float x) { return std::tanh(x); }
float tableSin(float x) { return fastSin(x); }
float tableTanh(float x) { return fastTanh(x); }

void BM_FastSin(benchmark::State& state) { sweep<tableSin>(state, -20.0f, 0.0123f); }
void BM_StdSin(benchmark::State& state) { sweep<stdSin>(state, -20.0f, 0.0123f); }
void BM_FastTanh(benchmark::State& state) { sweep<tableTanh>(state, -8.0f, 0.00371f); }
void BM_StdTanh(benchmark::State& state) { sweep<stdTanh>(state, -8.0f, 0.00371f); }
BENCHMARK(BM_FastSin);
BENCHMARK(BM_StdSin);
BENCHMARK(BM_FastTanh);
BENCHMARK(BM_StdTanh);

// The start-up fill of the four magnet curve tables (16.8 MB), into fresh
// arrays so page faults are counted as at start-up.
void BM_FillMagnetCurveTables(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Plain new leaves the floats uninitialised, so the fill is the first to write them;
        // make_unique would zero them and take the page faults before the fill.
        std::unique_ptr<float[]> a(new float[curveTableEntries]), b(new float[curveTableEntries]),
            c(new float[curveTableEntries]), d(new float[curveTableEntries]);
        fillMagnetCurveTables(a.get(), b.get(), c.get(), d.get());
        benchmark::DoNotOptimize(a.get());
        benchmark::DoNotOptimize(d.get());
    }
}
BENCHMARK(BM_FillMagnetCurveTables)->Unit(benchmark::kMillisecond);
} // namespace
