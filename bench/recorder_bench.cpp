// Cost of the magnet recorder strip on the message thread: one tick's
// refresh, and a paint of either view with and without rebuilding the
// dotted traces (eight magnets, a strip of 600 x 80).
#include "processor/VeskProcessor.h"
#include "widgets/LoopStrip.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
struct StripRig
{
    StripRig()
    {
        vesk::bench::usePrivateHome();
        p = std::make_unique<VeskProcessor>();
        p->setRateAndBufferSizeDetails(48000.0, 512);
        p->prepareToPlay(48000.0, 512);
        for (int k = 0; k < kNumMagnets; ++k)
        {
            p->magnets[k].exists = true;
            p->magnets[k].polarity = (float) k / 7.0f;
            p->looperMagRec[k].store(true);
        }
        strip.setSize(600, 80);
        image = juce::Image(juce::Image::ARGB, 600, 80, true);
    }

    // A full cell history of moving magnets.
    void fillHistory()
    {
        strip.live = true;
        for (int t = 0; t < 1024; ++t)
        {
            for (int k = 0; k < kNumMagnets; ++k)
                p->magnets[k].posY = 0.5f + 0.4f * std::sin(0.05f * (float) t + (float) k);
            strip.refresh(*p);
        }
    }

    // A captured recording of four bars at 120 BPM.
    void fillRecording()
    {
        for (int k = 0; k < kNumMagnets; ++k)
            for (int s = 0; s < VeskProcessor::kLooperLength; ++s)
                p->looperY[k][s] = 0.5f + 0.4f * std::sin(0.0003f * (float) s + (float) k);
        p->looperSamplesRecorded.store(VeskProcessor::kLooperLength);
        p->looperFrozenWriteHead.store(1000);
        strip.pills[0] = { 0.5f, 1.0f, true };
        strip.frozen = true;
        strip.selectedPill = 0;
        strip.playPosScale = 10000;
        strip.refresh(*p);
    }

    void paint()
    {
        juce::Graphics g(image);
        strip.paint(g);
    }

    juce::ScopedJuceInitialiser_GUI init;
    std::unique_ptr<VeskProcessor> p;
    MagnetLooper::LoopStrip strip;
    juce::Image image;
};

// Arg 0: live, a column per tick; 1: frozen, the pill written back into the
// two loop parameters and the play head followed.
void BM_LoopStripRefresh(benchmark::State& state)
{
    StripRig rig;
    rig.fillHistory();
    if (state.range(0) == 1)
    {
        rig.fillRecording();
        rig.strip.live = false;
        rig.p->looperPlayingFlag.store(true);
    }
    float head = 0.0f;
    for (auto _ : state)
    {
        head = head < 0.99f ? head + 0.001f : 0.0f;
        rig.p->looperPlayhead.store(head);
        rig.strip.refresh(*rig.p);
        benchmark::DoNotOptimize(rig.strip.writeColumn);
    }
}
BENCHMARK(BM_LoopStripRefresh)->Arg(0)->Arg(1);

// Arg 0: cell view, 1: recording view. Arg 1: rebuild the traces every paint
// (as every tick does while live or frozen) or only draw the lines.
void BM_LoopStripPaint(benchmark::State& state)
{
    StripRig rig;
    if (state.range(0) == 0)
        rig.fillHistory();
    else
        rig.fillRecording();
    const bool rebuild = state.range(1) != 0;
    for (auto _ : state)
    {
        rig.strip.dirty = rebuild;
        rig.paint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoopStripPaint)->Args({ 0, 0 })->Args({ 0, 1 })->Args({ 1, 0 })->Args({ 1, 1 })->Unit(benchmark::kMicrosecond);
} // namespace
