// Cost of the voice's filter path per 512-sample sub-block: the vowel filter
// node, the pre-filter and the envelope computer, with settings read once per
// block and, for comparison, with every setting modulated (read per sample).
#include "engine/EnvCompute.h"
#include "engine/FilterNode.h"
#include "engine/PreFilter.h"
#include "tests/support/EngineParams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Length of every timed call and the size handed to prepare. The 2048-sample envelope buffers
// below hold exactly four such blocks, so a running offset of 0, 512, 1024, 1536 and back to 0
// never lets a block run past their end.
constexpr int subBlock = 512;

struct Signal
{
    std::vector<float> left = std::vector<float>(subBlock), right = std::vector<float>(subBlock);

    // The nodes work in place, so the input has to be rewritten before each call, or a block would
    // be filtered again and again. This happens inside the timed loop and adds the same cost to
    // every variant. The sine restarts at phase 0 each time: 512 samples at 0.05 rad are about
    // 4.07 cycles, so the left channel steps from about 0.20 to 0 at each block boundary.
    void refill()
    {
        for (int i = 0; i < subBlock; ++i)
        {
            left[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
            right[static_cast<size_t>(i)] = -left[static_cast<size_t>(i)];
        }
    }
};

// Every modulatable setting of the node carries a mapping of amount 0, so
// its value is unchanged but it is read per sample.
void modulateAll(vesk::test::EngineParams& params, std::initializer_list<ModulatedParam*> records)
{
    for (auto* r : records)
        params.modulate(*r, ModRouter::lfo1, 0.0f, [](int) { return 0.0f; });
}

// Shape of the envelope given to the filter: held is 0.7 throughout, moving is a ramp over the
// whole 2048-sample buffer.
enum Envelope
{
    held,
    moving
};

// The variants share every setting but the vowel amount, the envelope's shape and the modulation,
// so the difference between two results is the cost of the one that changed.
void runFilter(benchmark::State& state, bool vowel, Envelope envelope, bool allModulated)
{
    vesk::test::EngineParams params(48000.0);
    params.set("filterCutoff", 0.8f);
    params.set("filterReso", 0.4f);
    params.set("filterSlope", 1.0f);
    params.set("filterMorph", 0.2f);
    params.set("filterVowel", vowel ? 0.6f : 0.0f);
    auto& r = *params.registry;
    if (allModulated)
        modulateAll(params, { &r.filterCutoff, &r.filterReso, &r.filterDrive, &r.filterMorph, &r.filterSlope,
                              &r.filterDryWet, &r.filterVowel, &r.filterFormantShift });

    std::vector<float> env2(2048);
    // The ramp reaches 0.5 at p = 1024, so the block at offset 512 sees 0.25 rising to just under
    // 0.5. It falls back to 0 when the offset wraps.
    for (size_t p = 0; p < env2.size(); ++p)
        env2[p] = envelope == moving ? static_cast<float>(p) / 2048.0f : 0.7f;
    // The node keeps the addresses of these two, so they are declared before it and outlive it.
    int32_t set = 2;
    bool contrast = false;

    FilterNode node;
    node.prepare(48000.0, subBlock);
    node.registry = params.registry.get();
    node.router = params.router.get();
    node.env2Level = env2.data();
    node.vowelSet = &set;
    node.vowelContrast = &contrast;

    Signal s;
    int offset = 0;
    for (auto _ : state)
    {
        s.refill();
        node.sampleOffset = offset;
        node.processStereo(s.left.data(), s.right.data(), subBlock);
        // Makes the result count as used, so that the compiler cannot drop the work being timed.
        benchmark::DoNotOptimize(s.left.data());
        offset = (offset + subBlock) % 2048;
    }
    // Counts sample frames: a stereo pair is one item.
    state.SetItemsProcessed(state.iterations() * subBlock);
}

void BM_FilterHeldEnvelope(benchmark::State& state) { runFilter(state, false, held, false); }
void BM_FilterMovingEnvelope(benchmark::State& state) { runFilter(state, false, moving, false); }
void BM_FilterVowelHeldEnvelope(benchmark::State& state) { runFilter(state, true, held, false); }
void BM_FilterVowelMovingEnvelope(benchmark::State& state) { runFilter(state, true, moving, false); }
void BM_FilterVowelAllModulated(benchmark::State& state) { runFilter(state, true, moving, true); }

// Same scheme as runFilter, but no envelope buffer is wired here, so no offset has to be kept.
void runPreFilter(benchmark::State& state, bool allModulated)
{
    vesk::test::EngineParams params(48000.0);
    params.set("pfCycleSkip", 0.3f);
    params.set("pfCurvature", 0.4f);
    params.set("pfCutoff", -0.4f);
    params.set("pfReso", 0.5f);
    params.set("pfDryWet", 1.0f);
    auto& r = *params.registry;
    if (allModulated)
        modulateAll(params, { &r.pfCycleSkip, &r.pfCurvature, &r.pfCutoff, &r.pfReso, &r.pfDryWet });

    PreFilter node;
    node.prepare(48000.0, subBlock);
    node.registry = params.registry.get();
    node.router = params.router.get();
    node.setFrequency(220.0f);

    Signal s;
    for (auto _ : state)
    {
        s.refill();
        node.processStereo(s.left.data(), s.right.data(), subBlock);
        benchmark::DoNotOptimize(s.left.data());
    }
    state.SetItemsProcessed(state.iterations() * subBlock);
}

void BM_PreFilter(benchmark::State& state) { runPreFilter(state, false); }
void BM_PreFilterAllModulated(benchmark::State& state) { runPreFilter(state, true); }

void runEnvelopes(benchmark::State& state, float curve)
{
    vesk::test::EngineParams params(48000.0);
    for (const char* id : { "attackCurve", "decayCurve", "releaseCurve", "attackCurve2", "decayCurve2", "releaseCurve2" })
        params.set(id, curve);
    params.set("attack", 2.0f);
    params.set("attack2", 2.0f);
    // Envelopes 3 to 8 take their numbered ids here. They get an attack time and an attack curve,
    // since the loop below keeps restarting the attack.
    for (int n = 3; n <= 8; ++n)
    {
        params.set(("attack" + std::to_string(n)).c_str(), 2.0f);
        params.set(("attackCurve" + std::to_string(n)).c_str(), curve);
    }

    // One buffer for each level and output: rows 0 to 3 serve the first two envelopes, 4 to 9 the
    // extra levels, 10 to 15 the extra outputs. The node holds raw pointers into them, so rows
    // must not be resized afterwards.
    std::vector<std::vector<float>> rows(16, std::vector<float>(2048));
    EnvCompute node;
    node.prepare(48000.0, subBlock);
    node.registry = params.registry.get();
    node.router = params.router.get();
    node.env1Level = rows[0].data();
    node.env2Level = rows[1].data();
    node.env1Out = rows[2].data();
    node.env2Out = rows[3].data();
    for (int k = 0; k < 6; ++k)
    {
        node.extraLevel[k] = rows[static_cast<size_t>(4 + k)].data();
        node.extraOut[k] = rows[static_cast<size_t>(10 + k)].data();
    }

    int offset = 0;
    for (auto _ : state)
    {
        // The first envelope stands for all eight, as they share one attack setting.
        if (node.env1.stage != AdsrEnvelope::attack)
            node.noteOn(1.0f); // keep every envelope ramping
        node.sampleOffset = offset;
        node.process(nullptr, subBlock);
        benchmark::DoNotOptimize(rows[0].data());
        offset = (offset + subBlock) % 2048;
    }
    state.SetItemsProcessed(state.iterations() * subBlock);
}

void BM_EnvComputeLinear(benchmark::State& state) { runEnvelopes(state, 1.0f); }
void BM_EnvComputeCurved(benchmark::State& state) { runEnvelopes(state, 2.5f); }
} // namespace

BENCHMARK(BM_FilterHeldEnvelope);
BENCHMARK(BM_FilterMovingEnvelope);
BENCHMARK(BM_FilterVowelHeldEnvelope);
BENCHMARK(BM_FilterVowelMovingEnvelope);
BENCHMARK(BM_FilterVowelAllModulated);
BENCHMARK(BM_PreFilter);
BENCHMARK(BM_PreFilterAllModulated);
BENCHMARK(BM_EnvComputeLinear);
BENCHMARK(BM_EnvComputeCurved);
