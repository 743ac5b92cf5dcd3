#include "engine/BufferOscNode.h"
#include "engine/EnvCompute.h"
#include "engine/EnvelopeNode.h"
#include "engine/MagnetEngine.h"
#include "engine/Synth.h"
#include "engine/SynthVoice.h"
#include "modulation/MagnetState.h"
#include "modulation/ModRouter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A synthesiser whose voices run their chains with the nodes' default
// settings (no parameter registry): the cost of the render itself.
struct BenchSynth
{
    BenchSynth()
    {
        router = std::make_unique<ModRouter>();
        synth = std::make_unique<Synth>();
        synth->prepare(44100.0, 512);
        for (int i = 0; i < synth->getNumVoices(); ++i)
        {
            auto& v = *synth->getSynthVoice(i);
            v.modRouter = router.get();
            auto& env = *v.envCompute;
            env.router = v.isDisplayVoice ? nullptr : router.get();
            env.env1Level = v.env1Level;
            env.env2Level = v.env2Level;
            env.env1Out = v.env1Out;
            env.env2Out = v.env2Out;
            for (int k = 0; k < SynthVoice::kNumExtraEnvelopes; ++k)
            {
                env.extraLevel[k] = v.extraLevel[k];
                env.extraOut[k] = v.extraOut[k];
            }
            v.envelopeNode->levelBuffer = v.env1Level;
            v.envelopeNode->envelope = &env.env1;
            v.magnetEngine->oscillator = &v.bufferOsc->osc;
            v.magnetEngine->magnets = magnets;
            v.bufferOsc->sampleIndexOut = &router->sampleIndex;
            v.bufferOsc->osc.setWaveform(3);
        }
    }

    void play(int notes)
    {
        for (int k = 0; k < notes; ++k)
            synth->noteOn(1, 48 + k, 0.8f);
    }

    MagnetState magnets[kNumMagnets];
    std::unique_ptr<ModRouter> router;
    std::unique_ptr<Synth> synth;
};

// Voices sounding a held note, one 512-sample block through the framework.
void BM_SynthRender(benchmark::State& state)
{
    BenchSynth bench;
    const int notes = (int) state.range(0);
    bench.play(notes);
    juce::AudioBuffer<float> out(2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        out.clear();
        bench.synth->renderNextBlock(out, midi, 0, 512);
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * 512 * notes);
    state.SetLabel("items = voice samples");
}
BENCHMARK(BM_SynthRender)->Arg(1)->Arg(8)->Arg(16);

// The same voice rendered as a host block that MIDI events split into eight
// stretches: the cost of many short calls.
void BM_VoiceRenderSplitBlock(benchmark::State& state)
{
    BenchSynth bench;
    bench.play(1);
    auto* v = bench.synth->getSynthVoice(1);
    juce::AudioBuffer<float> out(2, 512);
    for (auto _ : state)
    {
        out.clear();
        for (int part = 0; part < 8; ++part)
            v->renderNextBlock(out, part * 64, 64);
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_VoiceRenderSplitBlock);
} // namespace
