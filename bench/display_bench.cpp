// Cost of the display voice's captures inside the real audio block (one
// capture in every block, as with wave followers and no editor), and of one
// magnet interaction step over eight magnets.
#include "engine/MagnetInteraction.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
void setParam(VeskProcessor& p, const char* id, float value)
{
    if (auto* param = p.parameters.getParameter(id))
        param->setValueNotifyingHost(param->convertTo0to1(value));
}

// Arg: 0 no capture, 1 simple capture, 2 full-voice capture, 3 full-voice
// capture with both cluster pictures.
void BM_DisplayCaptureBlock(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    auto p = std::make_unique<VeskProcessor>();
    const int mode = (int) state.range(0);
    setParam(*p, "oscShape", 1.0f);
    setParam(*p, "mag1_exists", 1.0f);
    if (mode == 3)
    {
        setParam(*p, "mag0_cluster", 0.0f);
        setParam(*p, "mag1_cluster", 1.0f);
    }
    p->prepareToPlay(48000.0, 512);
    p->fullVoiceDisplay.store(mode >= 2);
    p->waveFollowerMask.store(mode >= 1 ? 1u : 0u);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 5; ++i)
        p->processBlock(buffer, midi);
    for (auto _ : state)
    {
        p->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
}

void BM_MagnetInteractionStep(benchmark::State& state)
{
    MagnetInteraction interaction;
    bool autoDamp = true;
    interaction.autoDampEnabled = &autoDamp;
    MagnetState magnets[kNumMagnets];
    for (int m = 0; m < kNumMagnets; ++m)
    {
        magnets[m].exists = true;
        magnets[m].posX = 0.1f + 0.1f * (float) m;
        magnets[m].posY = 0.5f + 0.05f * (float) (m % 3);
        magnets[m].polarity = (m % 2) == 0 ? 0.0f : 1.0f;
    }
    for (auto _ : state)
    {
        applyMagnetInteraction(interaction, magnets, kNumMagnets, 0.5f, 0.3f, 1.0f);
        benchmark::DoNotOptimize(magnets[0].velocityX);
    }
}
} // namespace

BENCHMARK(BM_DisplayCaptureBlock)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MagnetInteractionStep);
