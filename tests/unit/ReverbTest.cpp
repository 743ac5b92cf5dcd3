/*
 * Feeds impulses, noise and constant signals to the reverb node and checks its decay, delay
 * lengths, filter cutoffs and behaviour at zero mix. ReverbRig binds the four parameters, hands
 * the node its registry and flags, and then prepares it; the tests drive it through impulse() or
 * call processStereo() themselves. Several checks read the engine's own fields after a render, so
 * they depend on its internals as well as on the sound. The last test uses no rig and sets the mix
 * on the engine directly.
 */
#include "engine/ReverbNode.h"

#include "support/EffectTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using vesk::test::EffectTestRig;
namespace target = vesk::modtargets::target;

namespace
{
// The node holds plain pointers to the registry, flag and broken. It is declared last so that it
// is destroyed before them, and the atomic member keeps the rig from being copied or moved, which
// would leave those pointers behind.
struct ReverbRig
{
    EffectTestRig rig;
    std::atomic<bool> flag { true };
    bool broken = false;
    std::unique_ptr<ReverbNode> node = std::make_unique<ReverbNode>();

    // Damping is bound over -1 to 1, the others over the default range of bind(). The bindings and
    // pointers are in place before prepare() runs.
    ReverbRig(float size, float damping, float mix, float preDelay, double rate = 44100.0)
    {
        rig.sampleRate = rate;
        auto& reg = *rig.registry;
        rig.bind(reg.reverbSize, target::reverbSize, size);
        rig.bind(reg.reverbDamping, target::reverbDamping, damping, -1.0f, 1.0f);
        rig.bind(reg.reverbMix, target::reverbMix, mix);
        rig.bind(reg.reverbPreDelay, target::reverbPreDelay, preDelay);
        node->registry = rig.registry.get();
        node->enabled = &flag;
        // The engine gets the address, not the value, so a test can set broken after construction
        // and before it renders.
        node->engine.brokenMode = &broken;
        node->prepare(rate, 512);
    }

    // Impulse response of `seconds`, rendered in blocks of 512.
    void impulse(std::vector<float>& left, std::vector<float>& right, double seconds)
    {
        // 1.5 s at 44.1 kHz gives 66150 samples. The product must be at least 1, because the
        // impulse is written to index 0.
        const size_t n = static_cast<size_t>(seconds * node->engine.sampleRate);
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
        // Unequal levels, so the two channels do not carry the same signal.
        left[0] = 1.0f;
        right[0] = 0.5f;
        for (size_t start = 0; start < n; start += 512)
        {
            // The last block may be short: 12 s is 529200 samples, which is 1033 full blocks and
            // one of 304.
            const int count = static_cast<int>(std::min<size_t>(512, n - start));
            node->processStereo(left.data() + start, right.data() + start, count);
        }
    }
};

// Covers from up to but not including to, cut off at the end of the buffer; a range wholly past
// the end gives 0.
double energy(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}
} // namespace

// Mix is not a field because the test holds it at 1.
struct ReverbCase
{
    float size;
    float damping;
    float preDelay;
    bool broken;
};

class ReverbImpulse : public ::testing::TestWithParam<ReverbCase>
{
};

TEST_P(ReverbImpulse, DecaysAndStaysFinite)
{
    const auto& c = GetParam();
    ReverbRig r(c.size, c.damping, 1.0f, c.preDelay);
    r.broken = c.broken;
    std::vector<float> left, right;
    r.impulse(left, right, 12.0);

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        ASSERT_LT(std::abs(left[i]), 4.0f) << i;
    }
    const size_t second = 44100;
    const double first = energy(left, 0, second) + energy(right, 0, second);
    // The twelfth second against the first. Even at a loop gain of 0.99 with a pass every 115 ms,
    // 11 s hold about 95 passes, which leave roughly 0.15 of the energy, well under the half
    // allowed.
    const double last = energy(left, 11 * second, 12 * second) + energy(right, 11 * second, 12 * second);
    EXPECT_GT(first, 0.0);
    EXPECT_LT(last, 0.5 * first);
}

INSTANTIATE_TEST_SUITE_P(Extremes, ReverbImpulse,
                         ::testing::Values(ReverbCase { 0.0f, 0.0f, 0.0f, false }, ReverbCase { 1.0f, 0.0f, 0.0f, false },
                                           ReverbCase { 1.0f, 1.0f, 1.0f, false }, ReverbCase { 1.0f, -1.0f, 1.0f, false },
                                           ReverbCase { 1.0f, -0.002f, 0.0f, false },
                                           ReverbCase { 0.5f, 0.3f, 0.5f, false },
                                           ReverbCase { 1.0f, 0.0f, 0.0f, true }, ReverbCase { 1.0f, 1.0f, 0.0f, true },
                                           ReverbCase { 1.0f, -1.0f, 1.0f, true }));

TEST(Reverb, SizeSetsHowLongTheTailLasts)
{
    // Loop gain 0.3 at size 0: the energy falls by orders of magnitude every
    // half second; 0.99 at size 1, with a loop pass every 70 to 115 ms, keeps
    // most of it.
    double ratio[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        // The loop index doubles as the size, 0 and then 1.
        ReverbRig r(static_cast<float>(k), 0.0f, 1.0f, 0.0f);
        std::vector<float> left, right;
        r.impulse(left, right, 1.5);
        // Past the first half second the echoes are dense and the tail only decays.
        const double early = energy(left, 22050, 44100) + energy(right, 22050, 44100);
        const double late = energy(left, 44100, 66150) + energy(right, 44100, 66150);
        ratio[k] = late / early;
    }
    EXPECT_LT(ratio[0], 1.0e-4);
    // At gain 0.99 half a second holds about 4 to 7 passes, so the expected ratio is near 0.9 and
    // the bound is generous.
    EXPECT_GT(ratio[1], 0.3);
    EXPECT_LT(ratio[1], 1.0);
}

TEST(Reverb, MixZeroPassesTheInputAndWritesNothing)
{
    ReverbRig r(1.0f, 0.5f, 0.0f, 0.3f);
    juce::Random random(4);
    std::vector<float> left(1024), right(1024);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() - 0.5f;
        right[i] = random.nextFloat() - 0.5f;
    }
    const auto l0 = left, r0 = right;
    r.node->processStereo(left.data(), right.data(), 1024);
    // Exact equality: even a rounding error from scaling the input by 1 and adding a tiny wet part
    // would fail.
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
    // The lines must still hold zeros, so no tail of this input can sound when the mix is raised
    // later.
    for (const auto& line : r.node->engine.line)
        for (float v : line)
            ASSERT_EQ(v, 0.0f);
}

TEST(Reverb, LineLengthsAndPreDelayFollowTheSampleRate)
{
    ReverbRig r(0.5f, 0.0f, 0.5f, 1.0f);
    const auto& e = r.node->engine;
    EXPECT_EQ(e.lineLength[0], 2967);
    EXPECT_EQ(e.lineLength[1], 3664);
    EXPECT_EQ(e.lineLength[2], 4308);
    EXPECT_EQ(e.lineLength[3], 5022);
    // At 44.1 kHz 8820 samples are 200 ms and 11025 are 250 ms, each with one sample added.
    EXPECT_EQ(e.capacity, 1 + 8820);
    EXPECT_EQ(e.preDelayLength, 1 + 11025);

    // A long glide to the full 250 ms pre-delay: limited to 11024 samples.
    std::vector<float> left(44100, 0.0f), right(44100, 0.0f);
    // One call of 44100 samples, although prepare() was told 512, so the node must handle a block
    // longer than announced.
    r.node->processStereo(left.data(), right.data(), 44100);
    EXPECT_NEAR(r.node->engine.smoothedPreDelay, 11024.0f, 0.5f);
}

// The cutoffs are held at 0.45 times the rate: 9922.5 Hz at 22.05 kHz and 3600 Hz at 8 kHz.
TEST(Reverb, DampingFiltersStayBelowNyquistAtLowSampleRates)
{
    // Just below 0 the output low-pass sits at about 20 kHz, above Nyquist at 22.05 kHz.
    ReverbRig r(1.0f, -0.0011f, 1.0f, 0.0f, 22050.0);
    std::vector<float> left, right;
    r.impulse(left, right, 3.0);
    EXPECT_DOUBLE_EQ(r.node->engine.outputFilterLeft.cutoff, 0.45 * 22050.0);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(std::isfinite(left[i]) && std::abs(left[i]) < 4.0f) << i;

    ReverbRig broken(1.0f, 1.0f, 1.0f, 0.0f, 8000.0); // in-loop high-pass at 5 kHz, above 4 kHz Nyquist
    broken.broken = true;
    broken.impulse(left, right, 3.0);
    EXPECT_DOUBLE_EQ(broken.node->engine.lineFilter[0].cutoff, 0.45 * 8000.0);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(std::isfinite(left[i]) && std::abs(left[i]) < 4.0f) << i;
}

// The node is neither bound nor prepared here, so it runs on what its constructor set up plus the
// mix written below.
TEST(Reverb, WithoutARegistryTheStoredSettingsApply)
{
    auto node = std::make_unique<ReverbNode>();
    std::atomic<bool> flag { true };
    node->enabled = &flag;
    node->engine.mix = 0.0f;
    std::vector<float> left(64, 0.25f), right(64, 0.25f);
    node->processStereo(left.data(), right.data(), 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.25f));

    node->engine.mix = 1.0f;
    node->processStereo(left.data(), right.data(), 64);
    // One differing sample is enough to pass.
    EXPECT_NE(left, std::vector<float>(64, 0.25f));
}
