/*
 * Checks the delay and chorus effects by running whole buffers through real nodes and comparing
 * the samples that come back. A small rig for each effect connects an on/off flag and prepares the
 * node; the chorus rig also binds four parameters in a registry, while the delay tests pass their
 * settings through storeSettings before the first block. Processing is in place, so a test that
 * needs the input afterwards copies it first. Some tests also look inside the engine, at the delay
 * line or a filter cutoff, where the output alone would not show the rule.
 */
#include "engine/ChorusNode.h"
#include "engine/DelayNode.h"

#include "support/EffectTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using vesk::test::EffectTestRig;
namespace target = vesk::modtargets::target;

namespace
{
// The node is given a pointer to the flag, so the flag is declared first and is destroyed after
// the node.
struct DelayRig
{
    std::atomic<bool> flag { true };
    std::unique_ptr<DelayNode> node = std::make_unique<DelayNode>();

    explicit DelayRig(double rate)
    {
        node->enabled = &flag;
        node->prepare(rate, 512);
    }

    // The block length comes from the left buffer, so the right one must be at least as long.
    // Tests pass buffers far longer than the 512 samples given to prepare, so one call can cover
    // seconds of audio.
    void run(std::vector<float>& left, std::vector<float>& right)
    {
        node->processStereo(left.data(), right.data(), static_cast<int>(left.size()));
    }
};

// Index of the first sample whose magnitude exceeds the threshold, -1 if none.
int firstAbove(const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > threshold)
            return static_cast<int>(i);
    return -1;
}

// Covers the half-open range from..to, cut off at the end of the buffer; an empty range gives 0.
float peak(const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to && i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}
} // namespace

struct DelayTimeCase
{
    int division;
    float bpm;
    float extraMs;
    double seconds;
};

class DelayTime : public ::testing::TestWithParam<DelayTimeCase>
{
};

TEST_P(DelayTime, FollowsDivisionTempoAndMilliseconds)
{
    const auto& c = GetParam();
    EXPECT_NEAR(DelayEngine::delaySeconds(c.division, c.bpm, c.extraMs), c.seconds, 1.0e-6);
}

// The tempo gives the seconds per beat, the division scales them and the milliseconds are added:
// division 8 at 90 BPM is 60 / 90 * 0.5 + 0.01 = 0.3433 s. A division past the upper end, such as
// 40, takes the last factor, 2.66667 beats or 1.3333 s at 120 BPM.
INSTANTIATE_TEST_SUITE_P(Cases, DelayTime,
                         ::testing::Values(DelayTimeCase { 11, 120.0f, 0.0f, 0.5 },     // "1/4"
                                           DelayTimeCase { 0, 120.0f, 250.0f, 0.25 },   // milliseconds only
                                           DelayTimeCase { 8, 90.0f, 10.0f, 60.0 / 90.0 * 0.5 + 0.01 },
                                           DelayTimeCase { 16, 60.0f, 0.0f, 6.0 },      // "1/1d"
                                           DelayTimeCase { 3, 120.0f, 0.0f, 0.5 * 0.08333 },
                                           DelayTimeCase { -4, 120.0f, 0.0f, 0.0 },     // nearest end
                                           DelayTimeCase { 40, 120.0f, 0.0f, 0.5 * 2.66667 },
                                           DelayTimeCase { 11, 10.0f, 0.0f, 3.0 }));    // tempo counts as 20

struct DelaySamplesCase
{
    int division;
    float extraMs;
    int samples;
};

class DelaySamples : public ::testing::TestWithParam<DelaySamplesCase>
{
};

// After the smoothed time has settled, an impulse comes back after the delay
// time in samples (limited to two seconds less two samples).
TEST_P(DelaySamples, AnImpulseReturnsAfterTheDelayTime)
{
    const auto& c = GetParam();
    DelayRig r(44100.0);
    // Full mix leaves no dry signal; otherwise the impulse at index 0 would itself be found first.
    // Feedback is 0, so there is a single echo to find.
    r.node->storeSettings(c.division, 0.0f, 1.0f, c.extraMs, 0.0f, 0.0f, 0.0f, 120.0f, nullptr);
    // About 0.9 s of silence lets the delay time glide to its target without putting anything in
    // the line that could be taken for the echo.
    std::vector<float> settle(40000, 0.0f), settleR(40000, 0.0f);
    r.run(settle, settleR);

    // Long enough for the longest case, whose echo is due at sample 88198.
    std::vector<float> left(100000, 0.0f), right(100000, 0.0f);
    left[0] = 1.0f;
    right[0] = 1.0f;
    r.run(left, right);
    // The single-precision glide stops short of the target by less than two
    // samples at the longest times.
    const int found = firstAbove(left, 0.25f);
    EXPECT_GE(found, c.samples - 2);
    EXPECT_LE(found, c.samples);
    EXPECT_EQ(firstAbove(right, 0.25f), found);
}

// Division 8 at 120 BPM is 0.25 s, so with 100 ms added the echo is due at 11025 + 4410 = 15435.
// The limit in the last case is 2 * 44100 - 2 = 88198.
INSTANTIATE_TEST_SUITE_P(Cases, DelaySamples,
                         ::testing::Values(DelaySamplesCase { 11, 0.0f, 22050 },  // 120 BPM "1/4"
                                           DelaySamplesCase { 0, 250.0f, 11025 }, // 250 ms
                                           DelaySamplesCase { 8, 100.0f, 11025 + 4410 },
                                           DelaySamplesCase { 17, 0.0f, 88198 })); // 4 s limited to 2 s

class DelayFeedback : public ::testing::TestWithParam<int>
{
};

TEST_P(DelayFeedback, StaysBoundedAndDecaysAtTooMuchFeedback)
{
    const int32_t mode = GetParam();
    DelayRig r(44100.0);
    r.node->storeSettings(5, 1.2f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 120.0f, &mode); // feedback acts as 0.95

    juce::Random random(11);
    // Twelve seconds, with noise in the first one only; what is heard after that comes from the
    // feedback loop.
    std::vector<float> left(44100 * 12, 0.0f), right(left.size(), 0.0f);
    for (size_t i = 0; i < 44100; ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    r.run(left, right);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        ASSERT_LE(std::abs(left[i]), 4.0f) << i;
    }
    // Compares the second right after the noise with the last one. By feedback alone, 0.95 needs
    // 32 passes to fall below a fifth (0.95^32 is about 0.194). The lower bound on the early peak
    // keeps a silent delay from passing.
    const float early = peak(left, 44100, 2 * 44100);
    const float late = peak(left, 11 * 44100, 12 * 44100);
    EXPECT_GT(early, 0.05f);
    EXPECT_LT(late, 0.2f * early);
    // A bad value could stay in the line without having reached the output yet, so the stored
    // samples are checked too.
    for (float v : r.node->engine.lineLeft)
        ASSERT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(Modes, DelayFeedback, ::testing::Values(0, 1, 2));

TEST(Delay, MixZeroPassesTheInputAndWritesNothing)
{
    DelayRig r(44100.0);
    // The other settings are well away from zero, so a node that still processed the block would
    // change the samples or fill the line.
    r.node->storeSettings(11, 0.9f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 120.0f, nullptr);
    juce::Random random(2);
    std::vector<float> left(2048), right(2048);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() - 0.5f;
        right[i] = random.nextFloat() - 0.5f;
    }
    const auto l0 = left, r0 = right;
    r.run(left, right);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
    // The line stays empty while the mix is 0, so raising the mix later does not bring back audio
    // played before.
    for (float v : r.node->engine.lineLeft)
        ASSERT_EQ(v, 0.0f);
}

TEST(Delay, FeedbackFilterStaysBelowNyquistAtLowSampleRates)
{
    for (double rate : { 22050.0, 32000.0 })
    {
        DelayRig r(rate);
        // High-pass at 5 x 4000 = 20 kHz requested: above Nyquist here.
        r.node->storeSettings(2, 0.95f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 120.0f, nullptr);
        juce::Random random(5);
        std::vector<float> left(static_cast<size_t>(rate) * 3, 0.0f), right(left.size(), 0.0f);
        for (size_t i = 0; i < 2000; ++i)
            left[i] = right[i] = random.nextFloat() - 0.5f;
        r.run(left, right);
        // The cutoff is held at 0.45 of the sample rate: 9922.5 Hz at 22050 and 14400 Hz at 32000,
        // both below half the rate.
        EXPECT_DOUBLE_EQ(r.node->engine.filterLeft.cutoff, 0.45 * rate);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE(std::isfinite(left[i]) && std::abs(left[i]) <= 4.0f) << rate << " " << i;
    }
}

TEST(Delay, OffFlagLeavesTheBlock)
{
    DelayRig r(44100.0);
    r.node->storeSettings(11, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 120.0f, nullptr);
    // Cleared after prepare and storeSettings, so the node has to look at the flag when it
    // processes. With full mix and a delay of 22050 samples, a running effect would have turned
    // this block into silence.
    r.flag = false;
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    r.run(left, right);
    EXPECT_EQ(left, std::vector<float>(64, 0.5f));
}

//==============================================================================
namespace
{
// The node points into the registry held by the rig and at the flag, so both are declared before
// it and outlive it.
struct ChorusRig
{
    EffectTestRig rig;
    std::atomic<bool> flag { true };
    std::unique_ptr<ChorusNode> node = std::make_unique<ChorusNode>();

    ChorusRig(float amount, float detune, float rate, float filter)
    {
        auto& reg = *rig.registry;
        rig.bind(reg.chorusAmt, target::chorusAmt, amount);
        rig.bind(reg.chorusDetune, target::chorusDetune, detune);
        rig.bind(reg.chorusRate, target::chorusRate, rate);
        // The filter setting has two sides, so it is bound with the range -1 to 1.
        rig.bind(reg.chorusFilter, target::chorusFilter, filter, -1.0f, 1.0f);
        node->registry = rig.registry.get();
        node->enabled = &flag;
        node->prepare(44100.0, 512);
    }
};
} // namespace

TEST(Chorus, AmountZeroPassesTheInputUnchanged)
{
    ChorusRig r(0.0f, 0.5f, 0.5f, 0.5f);
    std::vector<float> left(512), right(512);
    for (size_t i = 0; i < 512; ++i)
    {
        left[i] = std::sin(0.01f * static_cast<float>(i));
        right[i] = -left[i];
    }
    const auto l0 = left, r0 = right;
    r.node->processStereo(left.data(), right.data(), 512);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
}

// 3.5 ms at 44100 Hz is 154.35 samples, so interpolation puts 0.65 of the impulse at offset 154
// and 0.35 at 155. The samples before and after must be exactly zero, which also shows that a
// filter setting of 0 does not smear the tap.
TEST(Chorus, DetuneZeroDelaysBothChannelsByThreeAndAHalfMilliseconds)
{
    ChorusRig r(1.0f, 0.0f, 0.5f, 0.0f);
    std::vector<float> left(1000, 0.0f), right(1000, 0.0f);
    left[10] = 1.0f;
    right[10] = 1.0f;
    r.node->processStereo(left.data(), right.data(), 1000);
    // Dry part at half level, the tap 154.35 samples later, split between two samples.
    EXPECT_FLOAT_EQ(left[10], 0.5f);
    for (auto* x : { &left, &right })
    {
        EXPECT_NEAR((*x)[10 + 154], 0.65f, 1.0e-3f);
        EXPECT_NEAR((*x)[10 + 155], 0.35f, 1.0e-3f);
        EXPECT_EQ(peak(*x, 11, 10 + 154), 0.0f);
        EXPECT_EQ(peak(*x, 10 + 156, 1000), 0.0f);
    }
}

TEST(Chorus, LowPassFilterSettingFeedsTheLinesThroughOneHundredHertz)
{
    ChorusRig r(0.5f, 0.3f, 0.3f, -1.0f);
    std::vector<float> left(64, 0.1f), right(64, 0.1f);
    r.node->processStereo(left.data(), right.data(), 64);
    EXPECT_NEAR(r.node->engine.filterHz, 100.0f, 1.0e-3f);
    EXPECT_NEAR(r.node->engine.filterLeft.cachedCutoff, 100.0, 1.0e-3);
}

TEST(Chorus, ModulatedAmountIsReadPerSample)
{
    ChorusRig r(0.0f, 0.0f, 0.5f, 0.0f);
    // Amount 0.5 for the first half of the block, 1 for the second.
    r.rig.modulate(r.rig.registry->chorusAmt, 20, 1.0f, [](int i) { return i < 200 ? 0.5f : 1.0f; });
    std::vector<float> left(400, 0.2f), right(400, 0.2f);
    r.node->processStereo(left.data(), right.data(), 400);
    // Sample 100 comes before the first delayed input at about 154, so only the dry part is left:
    // 0.75 * 0.2 = 0.15. By sample 399 the tap reads the constant 0.2, which gives 0.1 + 0.2 =
    // 0.3.
    EXPECT_NEAR(left[100], 0.75f * 0.2f, 1.0e-6f);      // dry 1 - 0.25; the tap still reads silence
    EXPECT_NEAR(left[399], 0.5f * 0.2f + 0.2f, 1.0e-6f); // dry 1 - 0.5, plus the full tap
    // The router is moved along with each sample, so it ends on the last index of the block.
    EXPECT_EQ(r.rig.router->sampleIndex, 399);
}
