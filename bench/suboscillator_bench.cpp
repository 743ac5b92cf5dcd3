#include "engine/ExtraOscNode.h"
#include "engine/MagnetEngine.h"
#include "engine/SubOscNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// Both sub octaves at half mix each with the additive source on (its most
// expensive setting), 440 Hz, one 512-sample block per iteration.
static void runBothOctaves(benchmark::State& state, SubOscNode& sub)
{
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

// One 512-sample sub-block of the sub oscillator with both octave reads and
// the additive source on.
static void BM_SubOscBothReads(benchmark::State& state)
{
    std::vector<float> table(2048);
    for (int i = 0; i < 2048; ++i)
        table[(size_t) i] = (float) std::sin(2.0 * M_PI * i / 2048.0);
    SubOscNode sub;
    sub.prepare(44100.0, 512);
    sub.table = table.data();
    runBothOctaves(state, sub);
}
BENCHMARK(BM_SubOscBothReads);

// The same sub-block with magnets bending both octave reads: every sample
// passes the single-sample force map twice. The argument is the number of
// magnets: of every shape kind, half with an effect, all reaching wide so
// most samples are pulled by several at once.
static void BM_SubOscMagnetForceReads(benchmark::State& state)
{
    const int count = (int) state.range(0);
    std::vector<float> table(2048);
    for (int i = 0; i < 2048; ++i)
        table[(size_t) i] = (float) std::sin(2.0 * M_PI * i / 2048.0);
    auto engine = std::make_unique<MagnetEngine>();
    engine->prepare(44100.0, 512);
    engine->setFrequency(440.0f);
    MagnetState magnets[kNumMagnets];
    const float shapes[] = { 0.0f, 0.5f, -0.5f, -1.0f };
    for (int m = 0; m < count; ++m)
    {
        MagnetState& ms = magnets[m];
        ms.exists = true;
        ms.posX = (float) m / kNumMagnets;
        ms.posY = (float) (m % 3) * 0.4f;
        ms.size = 0.3f;
        ms.force = 0.8f;
        ms.shape = shapes[m % 4];
        ms.resolution = m == 5 ? 0.5f : 0.0f;
        ms.polarity = m == 6 ? 0.4f : 0.0f;
        ms.distortType = m;
        engine->forceMapFx[m] = m % 2 == 0 ? 0.3f : 0.0f;
    }
    engine->magnets = magnets;

    SubOscNode sub;
    sub.prepare(44100.0, 512);
    sub.table = table.data();
    sub.engine = engine.get();
    runBothOctaves(state, sub);
}
BENCHMARK(BM_SubOscMagnetForceReads)->Arg(1)->Arg(8);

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
