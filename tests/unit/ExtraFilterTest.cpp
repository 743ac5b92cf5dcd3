/*
 * Feeds short noise blocks through an ExtraFilterNode and checks the samples together with the
 * filter state left behind. Each test builds its own rig, since that state carries over between
 * calls, and writes knob values straight into the bound atomics before it processes. The last
 * cutoff a filter cached tells which setting the node had reached at the end of the block.
 */
#include "engine/ExtraFilterNode.h"

#include "support/EffectTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using vesk::test::EffectTestRig;
namespace target = vesk::modtargets::target;

namespace
{
// The node holds raw pointers to flag, vowelSet and contrast, so they are declared before it and
// outlive it.
struct ExtraFilterRig
{
    EffectTestRig rig;
    std::atomic<bool> flag { true };
    int32_t vowelSet = 0;
    bool contrast = false;
    std::unique_ptr<ExtraFilterNode> node = std::make_unique<ExtraFilterNode>();
    std::atomic<float>* cutoff;
    std::atomic<float>* dryWet;
    std::atomic<float>* vowel;

    ExtraFilterRig()
    {
        auto& reg = *rig.registry;
        // The address of the bound value is kept so that a test can move the knob after
        // construction.
        cutoff = &rig.bind(reg.efCutoff, target::efCutoff, 0.5f);
        rig.bind(reg.efReso, target::efReso, 0.3f);
        rig.bind(reg.efDrive, target::efDrive, 0.0f, 0.0f, 36.0f);
        rig.bind(reg.efMorph, target::efMorph, 0.0f);
        rig.bind(reg.efSlope, target::efSlope, 0.5f);
        dryWet = &rig.bind(reg.efDryWet, target::efDryWet, 1.0f);
        vowel = &rig.bind(reg.efVowel, target::efVowel, 0.0f);
        rig.bind(reg.efFormantShift, target::efFormantShift, 0.5f);
        node->registry = rig.registry.get();
        node->enabled = &flag;
        node->vowelSet = &vowelSet;
        node->vowelContrast = &contrast;
        node->prepare(44100.0, 512);
    }

    void refresh() { rig.registry->efCutoff.markDirty(); }
};

// A fixed seed makes the block repeatable. nextFloat lies in [0, 1), so 0.25 becomes -0.5 and the
// samples stay within [-1, 1).
std::vector<float> noise(size_t n, int seed)
{
    juce::Random random(seed);
    std::vector<float> v(n);
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}
} // namespace

TEST(ExtraFilter, DryWetZeroEqualsTheInputWhileTheFiltersRun)
{
    ExtraFilterRig r;
    *r.dryWet = 0.0f;
    *r.vowel = 0.5f;
    auto left = noise(512, 1), right = noise(512, 2);
    const auto l0 = left, r0 = right;
    r.node->processStereo(left.data(), right.data(), 512);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
    // A node that skipped its work would also return the input; non-zero state shows that the
    // filters ran.
    EXPECT_NE(r.node->mainLeft.s1b, 0.0);
    EXPECT_NE(r.node->formantRight[2].s1a, 0.0);
}

TEST(ExtraFilter, OffFlagOrNoRegistryLeavesTheBlock)
{
    ExtraFilterRig r;
    auto x = noise(128, 3);
    const auto x0 = x;
    r.flag = false;
    r.node->process(x.data(), 128);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(r.node->mainLeft.s1b, 0.0);
    r.flag = true;
    // With the flag on again, the null registry is the sole reason to leave the block alone.
    r.node->registry = nullptr;
    r.node->process(x.data(), 128);
    EXPECT_EQ(x, x0);
}

TEST(ExtraFilter, FullCutoffIsLimitedBelowNyquist)
{
    ExtraFilterRig r;
    *r.cutoff = 1.0f;
    auto left = noise(64, 4), right = noise(64, 5);
    r.node->processStereo(left.data(), right.data(), 64);
    // Knob 1 asks for 20 x 1000 = 20000 Hz, which is above the limit at this rate.
    EXPECT_DOUBLE_EQ(r.node->mainLeft.cachedCutoff, 0.45 * 44100.0); // 19845 Hz
    EXPECT_DOUBLE_EQ(r.node->mainRight.cachedCutoff, 0.45 * 44100.0);
}

TEST(ExtraFilter, FullSpectrumSetAtVowelOneTunesTheLastRow)
{
    ExtraFilterRig r;
    r.vowelSet = 2;
    *r.vowel = 1.0f;
    auto left = noise(64, 6), right = noise(64, 7);
    r.node->processStereo(left.data(), right.data(), 64);
    EXPECT_NEAR(r.node->formantLeft[0].cachedCutoff, 330.0, 0.01);
    EXPECT_NEAR(r.node->formantLeft[1].cachedCutoff, 1260.0, 0.01);
    EXPECT_NEAR(r.node->formantLeft[2].cachedCutoff, 2530.0, 0.01);

    // With contrast on, set 1 at the middle lands on row 16 instead of row 5.
    r.vowelSet = 1;
    r.contrast = true;
    *r.vowel = 0.5f;
    r.node->processStereo(left.data(), right.data(), 64);
    EXPECT_NEAR(r.node->formantRight[0].cachedCutoff, 330.0, 0.01);
    EXPECT_NEAR(r.node->formantRight[1].cachedCutoff, 1260.0, 0.01);
}

TEST(ExtraFilter, ModulatedCutoffIsReadAtEverySample)
{
    ExtraFilterRig r;
    *r.cutoff = 0.0f;
    // Cutoff knob 0 + i / 1000 along the block: the last sample sets the last cutoff.
    r.rig.modulate(r.rig.registry->efCutoff, 20, 1.0f, [](int i) { return static_cast<float>(i) / 1000.0f; });
    auto left = noise(300, 8), right = noise(300, 9);
    r.node->processStereo(left.data(), right.data(), 300);
    // Sample 299 has knob 0.299, which gives about 157.8 Hz; one read at the start of the block
    // would leave 20 Hz.
    EXPECT_NEAR(r.node->mainLeft.cachedCutoff, 20.0 * std::pow(1000.0, 0.299), 0.01);
    EXPECT_EQ(r.rig.router->sampleIndex, 299);
}

TEST(ExtraFilter, AMonoBufferTakesTheRightResult)
{
    ExtraFilterRig r;
    auto shared = noise(256, 10);
    auto left = shared, right = shared;
    r.node->processStereo(shared.data(), shared.data(), 256);

    // The reference needs a second rig with fresh state, and separate buffers so that neither
    // channel overwrites the other.
    ExtraFilterRig s;
    s.node->processStereo(left.data(), right.data(), 256);
    EXPECT_EQ(shared, right);
}
