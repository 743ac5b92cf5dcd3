// Cost of the oscilloscope on the message thread: one capture of the ring
// (copy, peak, trigger, 1024 interpolated samples) and one paint of the
// trace at the window's 400 x 200.
#include "processor/VeskProcessor.h"
#include "widgets/OscilloscopeDisplay.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
struct ScopeRig
{
    ScopeRig()
    {
        vesk::bench::usePrivateHome();
        p = std::make_unique<VeskProcessor>();
        for (int i = 0; i < VeskProcessor::kScopeLength; ++i)
            p->scopeRing[i] = 0.5f * std::sin(0.031f * (float) i) + 0.2f * std::sin(0.17f * (float) i);
        display = std::make_unique<OscilloscopeDisplay>(*p);
        display->setSize(400, 200);
        display->capture();
        image = juce::Image(juce::Image::ARGB, 400, 200, true);
    }

    juce::ScopedJuceInitialiser_GUI init;
    std::unique_ptr<VeskProcessor> p;
    std::unique_ptr<OscilloscopeDisplay> display;
    juce::Image image;
};

void BM_OscilloscopeCapture(benchmark::State& state)
{
    ScopeRig rig;
    for (auto _ : state)
    {
        rig.display->capture();
        benchmark::DoNotOptimize(rig.display->trace.getRawDataPointer());
    }
}
BENCHMARK(BM_OscilloscopeCapture)->Unit(benchmark::kMicrosecond);

void BM_OscilloscopePaint(benchmark::State& state)
{
    ScopeRig rig;
    for (auto _ : state)
    {
        juce::Graphics g(rig.image);
        rig.display->paint(g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OscilloscopePaint)->Unit(benchmark::kMicrosecond);
} // namespace
