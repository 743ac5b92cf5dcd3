// The display voice through the real audio block: one-cycle pictures on
// request, the full-voice capture with its raw and cluster pictures, the
// cycle variation and the wave followers, and the envelope sources.
#include "engine/SynthVoice.h"
#include "processor/VeskProcessor.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vesk::test::setParam;

using vesk::test::ProcessorTest;

namespace
{
constexpr double kTwoPi = 6.283185307179586;

void renderBlock(VeskProcessor& p, int n = 256)
{
    juce::AudioBuffer<float> buffer(2, n);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
}

// The newest picture of display buffer k, empty when none arrived since the last pull.
std::vector<float> pull(VeskProcessor& p, int k)
{
    std::vector<float> out(DisplaySnapshotBuffer::capacity);
    out.resize((size_t) p.displayBuffers[k].pull(out.data(), DisplaySnapshotBuffer::capacity));
    return out;
}

void drain(VeskProcessor& p)
{
    for (int k = 0; k < 5; ++k)
        pull(p, k);
}

// A processor playing a plain sine cycle, no magnets, no request pending.
void prepareSine(VeskProcessor& p, double rate)
{
    setParam(p, "oscShape", 1.0f);
    setParam(p, "mag0_exists", 0.0f);
    p.prepareToPlay(rate, 256);
    renderBlock(p); // the request raised at construction
    drain(p);
}

// Sample i of a sine cycle at the pictures' 65.41 Hz; the oscillator
// advances its phase before it reads, so sample 0 is one step in.
float displaySine(size_t i, double rate)
{
    return (float) std::sin(kTwoPi * 65.41 * (double) (i + 1) / rate);
}

float maxDeviationFromSine(const std::vector<float>& x, double rate)
{
    float worst = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max(worst, std::abs(x[i] - displaySine(i, rate)));
    return worst;
}
} // namespace

TEST_F(ProcessorTest, CaptureRequestYieldsExactlyOneCycleInDisplayBufferZero)
{
    struct Case
    {
        double rate;
        size_t length;
    };
    for (const Case c : { Case { 44100.0, 674 }, Case { 8000.0, 122 }, Case { 48000.0, 733 }, Case { 192000.0, 2048 } })
    {
        SCOPED_TRACE(c.rate);
        processor = makeProcessor();
        auto& p = *processor;
        prepareSine(p, c.rate);

        // Without a request nothing arrives, however many blocks run.
        for (int b = 0; b < 5; ++b)
            renderBlock(p);
        EXPECT_TRUE(pull(p, 0).empty());

        // One request, one block (the display voice renders twice in it), one picture.
        p.captureRequested.store(true);
        renderBlock(p);
        EXPECT_FALSE(p.captureRequested.load());
        const auto picture = pull(p, 0);
        ASSERT_EQ(picture.size(), c.length);
        EXPECT_LT(maxDeviationFromSine(picture, c.rate), 0.01f);
        EXPECT_TRUE(pull(p, 0).empty());
        renderBlock(p);
        EXPECT_TRUE(pull(p, 0).empty());
        // Before an editor exists only buffer 0 is fed.
        for (int k = 1; k < 4; ++k)
            EXPECT_TRUE(pull(p, k).empty()) << k;
        processor.reset();
    }
}

TEST_F(ProcessorTest, SuccessivePicturesShowTheCycleSkipPattern)
{
    struct Case
    {
        float skip;
        const char* pattern; // per picture: '-' whole, 'e' end blanked, 's' start blanked, '0' all blank
    };
    const Case cases[] = { { 0.5f, "e-e-e-" }, { -0.5f, "s-s-s-" }, { 2.0f, "0-00-0" }, { 0.0f, "------" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.skip);
        processor = makeProcessor();
        auto& p = *processor;
        setParam(p, "pfCycleSkip", c.skip);
        prepareSine(p, 44100.0);
        // prepareSine's first capture counted as picture one of the pattern; start afresh.
        p.voices[0]->skipCounters[0] = 0;

        for (const char* k = c.pattern; *k != 0; ++k)
        {
            p.captureRequested.store(true);
            renderBlock(p);
            const auto x = pull(p, 0);
            ASSERT_EQ(x.size(), 674u);
            auto peakOf = [&](size_t from, size_t to) {
                float m = 0.0f;
                for (size_t i = from; i < to; ++i)
                    m = std::max(m, std::abs(x[i]));
                return m;
            };
            const float first = peakOf(0, 337), second = peakOf(337, 674);
            SCOPED_TRACE(k - c.pattern);
            EXPECT_EQ(first == 0.0f, *k == 's' || *k == '0');
            EXPECT_EQ(second == 0.0f, *k == 'e' || *k == '0');
            if (*k == '-')
            {
                EXPECT_GT(std::min(first, second), 0.9f);
            }
        }
    }
}

TEST_F(ProcessorTest, FullVoiceCaptureFeedsTheRawCycleTheVariationAndTheWaveFollowers)
{
    processor = makeProcessor();
    auto& p = *processor;
    setParam(p, "centerY", 0.5f);
    prepareSine(p, 44100.0);
    p.fullVoiceDisplay.store(true);
    p.waveFollowers[0] = WaveFollower {};
    p.waveFollowerMask.store(1u);

    renderBlock(p); // without an editor the wave follower asks for the capture itself
    const auto raw = pull(p, 1);
    const auto picture = pull(p, 0);
    ASSERT_EQ(raw.size(), 674u);
    ASSERT_EQ(picture.size(), 674u);

    // Raw cycle: the sine lifted by the vertical centre, 0.5 x + 0.5 above
    // the axis and 1.5 x + 0.5 below it.
    for (size_t i = 0; i < raw.size(); i += 37)
    {
        const float s = displaySine(i, 44100.0);
        EXPECT_NEAR(raw[i], s >= 0.0f ? 0.5f * s + 0.5f : 1.5f * s + 0.5f, 0.01f) << i;
    }

    // The variation the pre-filters read is the picture's total variation.
    float variation = 0.0f;
    for (size_t k = 1; k < picture.size(); ++k)
        variation += std::abs(picture[k] - picture[k - 1]);
    EXPECT_FLOAT_EQ(p.displayCycleVariation, variation);
    EXPECT_GT(variation, 1.0f);

    // First capture after a reset: the level starts at the variation itself.
    float v = 0.0f;
    for (size_t j = 64; j < picture.size(); j += 64)
        v += std::abs(picture[j] - picture[j - 64]);
    const auto& wf = p.waveFollowers[0];
    EXPECT_FLOAT_EQ(wf.level, v);
    EXPECT_FLOAT_EQ(wf.minVariation, v);
    EXPECT_FLOAT_EQ(wf.maxVariation, v);
    EXPECT_FLOAT_EQ(wf.target, 0.5f);
    EXPECT_EQ(wf.rampStep, 90);

    // A louder cycle: the level ramps towards it over 90 captures, so the
    // target jumps up and then settles back to 0.5.
    setParam(p, "oscShape", 4.0f); // square
    p.wireVoiceOscillators(4);
    renderBlock(p);
    const auto square = pull(p, 0);
    ASSERT_EQ(square.size(), 674u);
    float v2 = 0.0f;
    for (size_t j = 64; j < square.size(); j += 64)
        v2 += std::abs(square[j] - square[j - 64]);
    ASSERT_GT(std::abs(v2 - v), 0.01f);
    const float level = v + (v2 - v) / 90.0f;
    EXPECT_NEAR(wf.level, level, 1e-5f);
    EXPECT_EQ(wf.rampStep, 1);
    EXPECT_NEAR(wf.target, std::clamp(v2 / level * 0.5f, 0.0f, 1.0f), 1e-5f);
    for (int b = 0; b < 95; ++b)
        renderBlock(p);
    EXPECT_NEAR(wf.level, v2, 1e-5f);
    EXPECT_NEAR(wf.target, 0.5f, 1e-5f);
}

TEST_F(ProcessorTest, ClusterPicturesShowEachClusterAloneAndTheMainPictureTheRest)
{
    processor = makeProcessor();
    auto& p = *processor;
    setParam(p, "oscShape", 1.0f);
    setParam(p, "mag0_exists", 1.0f);
    setParam(p, "mag0_cluster", 0.0f);
    setParam(p, "magForce0", 2.0f);
    setParam(p, "magSize0", 0.0f);
    p.prepareToPlay(44100.0, 256);
    p.fullVoiceDisplay.store(true);
    renderBlock(p);
    drain(p);

    p.captureRequested.store(true);
    renderBlock(p);
    const auto main = pull(p, 0), cluster0 = pull(p, 2), cluster1 = pull(p, 3);
    ASSERT_EQ(main.size(), 674u);
    ASSERT_EQ(cluster0.size(), 674u);
    ASSERT_EQ(cluster1.size(), 674u);
    // The only magnet sits in cluster 0: the main picture and cluster 1's are the plain sine.
    EXPECT_LT(maxDeviationFromSine(main, 44100.0), 0.01f);
    EXPECT_LT(maxDeviationFromSine(cluster1, 44100.0), 0.01f);
    EXPECT_GT(maxDeviationFromSine(cluster0, 44100.0), 0.1f);

    // Switched off, the cluster buffers receive nothing and the main picture bends.
    p.clusterViewEnabled.store(false);
    p.captureRequested.store(true);
    renderBlock(p);
    EXPECT_TRUE(pull(p, 2).empty());
    EXPECT_TRUE(pull(p, 3).empty());
    const auto bent = pull(p, 0);
    ASSERT_EQ(bent.size(), 674u);
    EXPECT_GT(maxDeviationFromSine(bent, 44100.0), 0.1f);
}

TEST_F(ProcessorTest, DisplayVoiceLendsTheNewestRenderedVoicesEnvelopes)
{
    processor = makeProcessor();
    auto& p = *processor;
    p.prepareToPlay(44100.0, 256);
    renderBlock(p);
    auto* display = p.voices[0];
    auto* older = p.voices[3];
    auto* newer = p.voices[5];
    older->env1Out[0] = 0.25f;
    older->extraOut[5][0] = 0.75f;
    newer->env1Out[0] = 0.5f;

    struct Case
    {
        int newerSamples, olderSamples;
        SynthVoice* expected; // null: the router's buffers stay as they were
    };
    const Case cases[] = { { 10, 10, newer }, { 0, 10, older }, { 0, 0, nullptr } };
    for (const auto& c : cases)
    {
        float marker[2048] = {};
        for (auto*& b : p.modRouter.envBuffers)
            b = marker;
        p.modRouter.setSourceValue(0, -1.0f);
        p.activeVoiceList[0] = older;
        p.activeVoiceList[1] = newer;
        p.activeVoiceCount = 2;
        older->samplesSinceStart = c.olderSamples;
        newer->samplesSinceStart = c.newerSamples;

        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        display->renderNextBlock(buffer, 0, 64);

        EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0f);
        if (c.expected == nullptr)
        {
            for (auto* b : p.modRouter.envBuffers)
                EXPECT_EQ(b, marker);
            EXPECT_EQ(p.modRouter.getSourceValue(0), -1.0f);
            continue;
        }
        EXPECT_EQ(p.modRouter.envBuffers[0], c.expected->env1Out);
        EXPECT_EQ(p.modRouter.envBuffers[7], c.expected->extraOut[5]);
        EXPECT_EQ(p.modRouter.getSourceValue(0), c.expected->env1Out[0]);
        EXPECT_EQ(p.modRouter.getSourceValue(19), c.expected->extraOut[5][0]);
    }
    p.activeVoiceCount = 0;
}
