/*
 * Measures the effects chain per 512-sample stereo block, with all effects off, with six in a row
 * and with one at a time, and then the freeze buffer's recording and restoring. A ChainBench
 * supplies what the chain reads through pointers: registry parameters bound to fixed values, the
 * vowel settings and a noise block. The cases with effects on go through runChain and differ only
 * in the order string and the vowel value. The freeze cases need no chain and drive a FreezeBuffer
 * directly.
 */
#include "engine/EffectsChain.h"
#include "engine/FreezeBuffer.h"
#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"
#include "modulation/ParamRegistry.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace target = vesk::modtargets::target;

// A chain whose registry records are bound to fixed raw values (no mappings),
// the settings an effect module shows when spawned.
struct ChainBench
{
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();
    // The parameters keep the addresses of these values. A deque leaves existing elements in place
    // when it grows at the end; a vector would have to move them, which atomics do not allow.
    std::deque<std::atomic<float>> raws;
    std::unique_ptr<EffectsChain> chain = std::make_unique<EffectsChain>();
    int32_t vowelSet = 0;
    bool vowelContrast = false;
    int32_t feedbackMode = 2;
    juce::AudioBuffer<float> buffer { 2, 512 };

    // Adds one raw value and binds p to it under target t with the range lo to hi. The value is
    // given in the parameter's own units, such as -0.3 in a range of -1 to 1, not scaled to 0 to
    // 1.
    void bind(ModulatedParam& p, int t, float v, float lo = 0.0f, float hi = 1.0f)
    {
        raws.emplace_back(v);
        p.bind(&raws.back(), 44100.0, t, router.get(), lo, hi);
    }

    // The chain ends up pointing at members of this object (vowelSet, vowelContrast,
    // feedbackMode), so a ChainBench has to stay where it was built.
    explicit ChainBench(float vowel)
    {
        auto& r = *registry;
        bind(r.chorusAmt, target::chorusAmt, 0.5f);
        bind(r.chorusDetune, target::chorusDetune, 0.3f);
        bind(r.chorusRate, target::chorusRate, 0.3f);
        bind(r.chorusFilter, target::chorusFilter, -0.3f, -1.0f, 1.0f);
        bind(r.reverbSize, target::reverbSize, 0.5f);
        bind(r.reverbDamping, target::reverbDamping, -0.3f, -1.0f, 1.0f);
        bind(r.reverbMix, target::reverbMix, 0.3f);
        bind(r.reverbPreDelay, target::reverbPreDelay, 0.1f);
        bind(r.efCutoff, target::efCutoff, 0.6f);
        bind(r.efReso, target::efReso, 0.3f);
        bind(r.efDrive, target::efDrive, 0.0f, 0.0f, 36.0f);
        bind(r.efMorph, target::efMorph, 0.0f);
        bind(r.efSlope, target::efSlope, 0.5f);
        bind(r.efDryWet, target::efDryWet, 1.0f);
        bind(r.efVowel, target::efVowel, vowel);
        bind(r.efFormantShift, target::efFormantShift, 0.5f);
        bind(r.tanhDrive, target::tanhDrive, 0.3f);
        bind(r.tanhMix, target::tanhMix, 1.0f);
        bind(r.mainVol, target::mainVol, 0.5f);
        chain->registry = registry.get();
        chain->vowelSet = &vowelSet;
        chain->vowelContrast = &vowelContrast;
        chain->delay.storeSettings(8, 0.4f, 0.3f, 0.0f, 0.5f, 0.2f, -0.3f, 120.0f, &feedbackMode);
        // The fixed seed gives the same noise, between -0.5 and 0.5, in every run, so timings of
        // different runs are for the same input.
        juce::Random random(1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, random.nextFloat() - 0.5f);
    }

    // Switches on every effect but freeze whatever the letters are; the order string alone sets
    // one case apart from another.
    void only(const char* letters)
    {
        for (int e = 0; e < EffectsChain::numEffects; ++e)
            chain->enabled[e] = e != EffectsChain::freezeEffect;
        chain->setOrder(letters, static_cast<int>(std::strlen(letters)));
    }
};

// One 512-sample stereo block through the given order, every effect in it on.
void runChain(benchmark::State& state, const char* letters, float vowel)
{
    ChainBench b(vowel);
    b.only(letters);
    juce::AudioBuffer<float> work(2, 512);
    for (auto _ : state)
    {
        // process works in place, so each pass starts from a fresh copy; otherwise the effects
        // would be fed their own output again and again. The copy is timed too, but work already
        // has the right size and is not reallocated.
        work.makeCopyOf(b.buffer, true);
        b.chain->process(work);
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

void BM_EffectsChain_AllOff(benchmark::State& state)
{
    // only() is not called, so the enabled flags keep the chain's own defaults. The block is
    // processed in place with no copy, so this time lacks the copy that runChain's cases include.
    ChainBench b(0.0f);
    b.chain->setOrder("CDRF3GZ", 7);
    for (auto _ : state)
    {
        b.chain->process(b.buffer);
        benchmark::DoNotOptimize(b.buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_EffectsChain_AllOff);

void BM_EffectsChain_AllOn(benchmark::State& state) { runChain(state, "FCDR3G", 0.0f); }
BENCHMARK(BM_EffectsChain_AllOn);
// The same six letters as the case above; only the vowel value changes, from 0 to 0.5, so the
// difference between the two is the cost of the vowel setting.
void BM_EffectsChain_AllOnVowel(benchmark::State& state) { runChain(state, "FCDR3G", 0.5f); }
BENCHMARK(BM_EffectsChain_AllOnVowel);
void BM_Effect_Chorus(benchmark::State& state) { runChain(state, "C", 0.0f); }
BENCHMARK(BM_Effect_Chorus);
void BM_Effect_Delay(benchmark::State& state) { runChain(state, "D", 0.0f); }
BENCHMARK(BM_Effect_Delay);
void BM_Effect_Reverb(benchmark::State& state) { runChain(state, "R", 0.0f); }
BENCHMARK(BM_Effect_Reverb);
void BM_Effect_ExtraFilter(benchmark::State& state) { runChain(state, "F", 0.0f); }
BENCHMARK(BM_Effect_ExtraFilter);
void BM_Effect_Saturator(benchmark::State& state) { runChain(state, "3", 0.0f); }
BENCHMARK(BM_Effect_Saturator);

// Recording one 512-sample block into the freeze loop.
void BM_Freeze_PushBlock(benchmark::State& state)
{
    auto freeze = std::make_unique<FreezeBuffer>();
    freeze->prepare(44100.0);
    std::vector<float> l(512, 0.1f), r(512, -0.1f);
    for (auto _ : state)
        freeze->pushBlock(l.data(), r.data(), 512);
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Freeze_PushBlock);

// Restoring the largest loop: decoding both channels on the restoring thread.
void BM_Freeze_LoadFullLoop(benchmark::State& state)
{
    auto freeze = std::make_unique<FreezeBuffer>();
    freeze->prepare(96000.0);
    std::vector<float> samples(FreezeBuffer::capacity, 0.25f);
    // Base64 carries six bits per character, so each four-byte float takes about 5.3 characters.
    // The encoding is done once, outside the timed loop, and both channels share the text.
    const auto text = juce::MemoryBlock(samples.data(), samples.size() * sizeof(float)).toBase64Encoding();
    juce::ValueTree tree("PARAMETERS");
    tree.setProperty("freezeBufL", text, nullptr);
    tree.setProperty("freezeBufR", text, nullptr);
    for (auto _ : state)
        freeze->loadState(tree);
    // Counts the characters decoded for the two channels, not the bytes of audio they yield.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()) * 2);
}
BENCHMARK(BM_Freeze_LoadFullLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
