/*
 * Checks how an effects chain turns a string of letters into a run order and applies that order to
 * audio blocks. Letters go in through setOrder, flags in enabled decide which listed effects act,
 * and process changes the buffer in place, so tests copy the input first when they compare against
 * it. ChainRig supplies a chain whose pointers and parameters are already wired. The later tests
 * cover work that waits for the next process call, namely handing pointers to the nodes and
 * resetting the delay, and order changes made from a second thread.
 */
#include "engine/EffectsChain.h"

#include "support/EffectTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using vesk::test::EffectTestRig;
namespace target = vesk::modtargets::target;

namespace
{
// Dereferences every entry below getOrderCount() unchecked, so it relies on the chain holding no
// null in that range.
std::vector<std::string> orderNames(const EffectsChain& chain)
{
    std::vector<std::string> names;
    for (int i = 0; i < chain.getOrderCount(); ++i)
        names.push_back(chain.getOrderEntry(i)->getName().toStdString());
    return names;
}

// Samples lie from -1 up to just under 1. The same seed gives the same noise again, so a failing
// block can be reproduced.
void fillNoise(juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random(seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
}

// A chain on the heap (it holds several delay lines), wired to a registry
// whose effect parameters sit at their defaults.
struct ChainRig
{
    // Declared before the chain, so it is destroyed after it and the registry outlives the chain's
    // raw pointer to it.
    EffectTestRig rig;
    std::unique_ptr<EffectsChain> chain = std::make_unique<EffectsChain>();
    int32_t vowelSet = 0;
    bool vowelContrast = false;

    // The chain ends up holding the addresses of this object's vowelSet and vowelContrast, so a
    // rig must stay where it was built.
    ChainRig()
    {
        auto& r = *rig.registry;
        rig.bind(r.chorusAmt, target::chorusAmt, 0.5f);
        rig.bind(r.chorusDetune, target::chorusDetune, 0.3f);
        rig.bind(r.chorusRate, target::chorusRate, 0.3f);
        rig.bind(r.chorusFilter, target::chorusFilter, 0.0f, -1.0f, 1.0f);
        rig.bind(r.reverbSize, target::reverbSize, 0.5f);
        rig.bind(r.reverbDamping, target::reverbDamping, 0.0f, -1.0f, 1.0f);
        rig.bind(r.reverbMix, target::reverbMix, 0.3f);
        rig.bind(r.reverbPreDelay, target::reverbPreDelay, 0.0f);
        rig.bind(r.efCutoff, target::efCutoff, 0.5f);
        rig.bind(r.efReso, target::efReso, 0.0f);
        rig.bind(r.efDrive, target::efDrive, 0.0f, 0.0f, 36.0f);
        rig.bind(r.efMorph, target::efMorph, 0.0f);
        rig.bind(r.efSlope, target::efSlope, 0.5f);
        rig.bind(r.efDryWet, target::efDryWet, 1.0f);
        rig.bind(r.efVowel, target::efVowel, 0.0f);
        rig.bind(r.efFormantShift, target::efFormantShift, 0.5f);
        rig.bind(r.tanhDrive, target::tanhDrive, 0.0f);
        rig.bind(r.tanhMix, target::tanhMix, 1.0f);
        rig.bind(r.mainVol, target::mainVol, 1.0f);
        chain->registry = rig.registry.get();
        chain->vowelSet = &vowelSet;
        chain->vowelContrast = &vowelContrast;
        chain->delay.storeSettings(5, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 120.0f, nullptr);
    }

    // Sets the flags only; an effect must also be in the current order to run.
    void enableAll()
    {
        for (auto& flag : chain->enabled)
            flag = true;
    }
};
} // namespace

TEST(EffectsChainOrder, StartsAsFilterChorusDelayReverbFreezeSaturatorVolume)
{
    auto chain = std::make_unique<EffectsChain>();
    EXPECT_EQ(orderNames(*chain), (std::vector<std::string> { "ExtraFilter", "Chorus", "Delay", "Reverb", "Freeze",
                                                              "TanhComp", "Main Vol" }));
    EXPECT_EQ(chain->count, 7);
    for (const auto& flag : chain->enabled)
        EXPECT_FALSE(flag.load());
}

// The length travels apart from the letters, so a case can pass fewer than the string has, zero,
// or a negative count.
struct OrderCase
{
    std::string letters;
    int length;
    std::vector<std::string> expected;
};

class EffectsChainOrderStrings : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(EffectsChainOrderStrings, ListTheNamedEffects)
{
    const auto& c = GetParam();
    auto chain = std::make_unique<EffectsChain>();
    chain->setOrder(c.letters.c_str(), c.length);
    EXPECT_EQ(orderNames(*chain), c.expected);
}

// Repeats are kept and the list stops at eight entries, so ten C's give eight Chorus. Unknown
// letters take no place: in "SLG6NE3ZQ" only G, 3 and Z name effects. Length 2 of "CDR" drops the
// R, and a length of 0 or -3 gives an empty order.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffectsChainOrderStrings,
    ::testing::Values(
        OrderCase { "CDRF3GZ", 7, { "Chorus", "Delay", "Reverb", "ExtraFilter", "TanhComp", "Main Vol", "Freeze" } },
        OrderCase { "CCCCCCCCCC", 10, std::vector<std::string>(8, "Chorus") },
        OrderCase { "ABEHKLMNOPQ", 11, {} },
        OrderCase { "CDR", 0, {} },
        OrderCase { "CDR", -3, {} },
        OrderCase { "CDR", 2, { "Chorus", "Delay" } },
        // A whole module order: the effect letters in their places, the rest skipped.
        OrderCase { "SLG6NE3ZQ", 9, { "Main Vol", "TanhComp", "Freeze" } }));

// Saturation is not linear, so swapping it with the doubling volume shows. For 0.3, "3G" gives 2 x
// tanh(0.3), about 0.583, while "G3" gives tanh(0.6), about 0.537.
TEST(EffectsChainOrder, TheOrderDecidesTheResult)
{
    ChainRig r;
    r.chain->enabled[EffectsChain::saturatorEffect] = true;
    r.chain->enabled[EffectsChain::mainVolumeEffect] = true;
    constexpr float c = 0.3f; // drive 0 (k = 1), mix 1, main volume 1 (x 2)

    struct Case
    {
        const char* letters;
        float expected;
    };
    // One chain serves all cases, so each setOrder must replace the previous list entirely. "33"
    // runs the same node twice in one block, and the empty order must leave 0.3 as it was.
    for (const Case& k : { Case { "3G", 2.0f * std::tanh(c) }, Case { "G3", std::tanh(2.0f * c) },
                           Case { "33", std::tanh(std::tanh(c)) }, Case { "3", std::tanh(c) },
                           Case { "", c } })
    {
        r.chain->setOrder(k.letters, static_cast<int>(std::strlen(k.letters)));
        juce::AudioBuffer<float> buffer(2, 64);
        // A constant block keeps the expected value simple: the saturator's blend with the next
        // sample, spelled out in the mono test, reduces to tanh(c) when both are equal.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), c, 64);
        r.chain->process(buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_FLOAT_EQ(buffer.getSample(ch, i), k.expected) << k.letters << " ch " << ch << " i " << i;
    }
}

TEST(EffectsChainFlags, AllOffPassesTheBlockBitIdentical)
{
    ChainRig r;
    r.chain->prepare(44100.0, 512);
    // Only the first eight letters fit, and "CDRFZ3GC" already contains all seven effects.
    r.chain->setOrder("CDRFZ3GCDR", 10); // every effect listed
    juce::AudioBuffer<float> buffer(2, 512), original(2, 512);
    for (int block = 0; block < 4; ++block)
    {
        fillNoise(buffer, block);
        original.makeCopyOf(buffer);
        r.chain->process(buffer);
        // Comparing bytes is stricter than comparing floats, which would accept -0 in place of 0.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(std::memcmp(buffer.getReadPointer(ch), original.getReadPointer(ch), 512 * sizeof(float)), 0);
    }
}

// The opposite of the all-off case: the flag is on but the letter is missing. Main volume at 1
// doubles samples, so a run would be visible.
TEST(EffectsChainFlags, AnEffectLeftOutOfTheOrderDoesNotProcess)
{
    ChainRig r;
    r.chain->enabled[EffectsChain::mainVolumeEffect] = true;
    r.chain->setOrder("CDR", 3);
    juce::AudioBuffer<float> buffer(2, 32);
    fillNoise(buffer, 3);
    juce::AudioBuffer<float> original;
    original.makeCopyOf(buffer);
    r.chain->process(buffer);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(buffer.getSample(0, i), original.getSample(0, i));
}

// Running the volume twice over the single channel would give a factor of 4 instead of 2, and the
// saturation would be applied twice as well.
TEST(EffectsChainMono, AOneChannelBlockIsProcessedOnce)
{
    ChainRig r;
    r.enableAll();
    r.chain->enabled[EffectsChain::freezeEffect] = false;
    r.chain->setOrder("3G", 2);
    juce::AudioBuffer<float> mono(1, 256);
    // Neighbouring samples differ, so the saturator's use of the following sample affects the
    // result.
    for (int i = 0; i < 256; ++i)
        mono.setSample(0, i, 0.4f * std::sin(0.05f * static_cast<float>(i)));
    juce::AudioBuffer<float> expected;
    expected.makeCopyOf(mono);
    r.chain->process(mono);
    for (int i = 0; i < 256; ++i)
    {
        const float x = expected.getSample(0, i);
        // The last sample has no successor and stands in for it, so its result is plain tanh(x).
        const float next = i + 1 < 256 ? expected.getSample(0, i + 1) : x;
        // Mean of the tanh at the midpoint to the next sample and the tanh at the sample itself.
        const float saturated = (std::tanh(0.5f * (x + next)) + std::tanh(x)) * 0.5f;
        ASSERT_FLOAT_EQ(mono.getSample(0, i), 2.0f * saturated) << i;
    }
}

TEST(EffectsChainPointers, NodesReceiveTheRegistryAtTheNextBlock)
{
    auto chain = std::make_unique<EffectsChain>();
    chain->prepare(44100.0, 64); // as the processor does: prepare first, pointers after
    EffectTestRig rig;
    int32_t vowelSet = 3;
    bool contrast = true;
    chain->registry = rig.registry.get();
    chain->vowelSet = &vowelSet;
    chain->vowelContrast = &contrast;
    // Setting the chain's own pointer does not reach the nodes; process passes it on, even with
    // every effect off.
    EXPECT_EQ(chain->chorus.registry, nullptr);

    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    chain->process(buffer);
    // clear() marks the buffer as silent, and JUCE skips work such as applyGain while that mark
    // stands. Taking write access in process must drop it.
    EXPECT_FALSE(buffer.hasBeenCleared());
    for (ParamRegistry* held : { chain->chorus.registry, chain->reverb.registry, chain->extraFilter.registry,
                                 chain->saturator.registry, chain->mainVolume.registry })
        EXPECT_EQ(held, rig.registry.get());
    // Addresses are compared, not values, so the filter reads the owner's variable and sees later
    // changes to it.
    EXPECT_EQ(chain->extraFilter.vowelSet, &vowelSet);
    EXPECT_EQ(chain->extraFilter.vowelContrast, &contrast);
}

// The reset has two halves: the freeze loop is emptied inside resetAll, the delay lines at the
// start of the next process call.
TEST(EffectsChainReset, IsCarriedOutByTheNextBlock)
{
    ChainRig r;
    r.chain->prepare(1000.0, 100);
    r.chain->enabled[EffectsChain::delayEffect] = true;
    r.chain->setOrder("D", 1);

    juce::AudioBuffer<float> buffer(2, 100);
    fillNoise(buffer, 9);
    r.chain->process(buffer);
    // A marker written straight into the loop, so the check after resetAll has something to see
    // disappear.
    r.chain->freeze.freezeBuffer.left[5] = 1.0f;

    r.chain->resetAll();
    // The freeze loop is cleared at once, on the calling thread.
    EXPECT_EQ(r.chain->freeze.freezeBuffer.left[5], 0.0f);
    // The delay line still holds the noise until the audio thread takes the request.
    EXPECT_NE(std::count(r.chain->delay.engine.lineLeft.begin(), r.chain->delay.engine.lineLeft.end(), 0.0f),
              static_cast<long>(r.chain->delay.engine.lineLeft.size()));

    // With silence going in, any sound coming out could only be noise left in the delay lines.
    buffer.clear();
    r.chain->process(buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 100; ++i)
            ASSERT_NEAR(buffer.getSample(ch, i), 0.0f, 1.0e-15f); // only the lines' anti-denormal offset
}

TEST(EffectsChainThreads, OrderChangesWhileBlocksRunNeverExposeAHole)
{
    ChainRig r;
    r.enableAll();
    // resetAll clears the freeze loop on the thread that calls it, here the editor thread, while
    // blocks run on this one.
    r.chain->enabled[EffectsChain::freezeEffect] = false;

    std::atomic<bool> done { false };
    std::thread editor([&]
    {
        const char* orders[] = { "CDRF3GZ", "", "GGGGGGGGGG", "F", "Z3" };
        for (int i = 0; !done.load(); ++i)
        {
            const char* o = orders[i % 5];
            r.chain->setOrder(o, static_cast<int>(std::strlen(o)));
            // 64 and 5 share no factor, so the resets move through all the orders: i = 0 follows
            // the first, 64 the fifth, 128 the fourth.
            if (i % 64 == 0)
                r.chain->resetAll();
        }
    });

    juce::AudioBuffer<float> buffer(2, 64);
    for (int block = 0; block < 3000; ++block)
    {
        fillNoise(buffer, block);
        r.chain->process(buffer);
        // Checked on the thread that runs process while the other keeps replacing the order, with
        // lists from empty to longer than the limit.
        ASSERT_GE(r.chain->count, 0);
        ASSERT_LE(r.chain->count, EffectsChain::maxOrder);
        for (int i = 0; i < r.chain->count; ++i)
            ASSERT_NE(r.chain->order[i], nullptr);
    }
    // Must come before join, since the editor loop ends only once it reads this flag.
    done = true;
    editor.join();
}
