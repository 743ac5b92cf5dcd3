// The audio block of the real processor, rendered offline.
#include "engine/SynthVoice.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <algorithm>

using vesk::test::setParam;

using vesk::test::NoteEvent;
using vesk::test::ProcessorTest;
using vesk::test::renderProcessor;

namespace
{
double midiHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}
} // namespace

TEST_F(ProcessorTest, WithoutNotesTheOutputIsSilent)
{
    processor = makeProcessor();
    processor->prepareToPlay(48000.0, 512);
    const auto out = renderProcessor(*processor, 48000, 512, {});
    EXPECT_EQ(vesk::test::peak(out.left), 0.0f);
    EXPECT_EQ(vesk::test::peak(out.right), 0.0f);
}

TEST_F(ProcessorTest, HeldNoteSoundsAtItsPitchAndDecaysAfterRelease)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        processor = makeProcessor();
        setParam(*processor, "oscShape", 1.0f); // sine
        processor->prepareToPlay(rate, 512);
        const int note = 57; // 220 Hz
        // Two seconds in all, with the release halfway, which leaves a full second for the note to
        // fade.
        const int total = (int) rate * 2;
        const int release = (int) rate;
        const auto out = renderProcessor(*processor, total, 512, { { 0, note, true }, { release, note, false } });

        ASSERT_TRUE(vesk::test::allFinite(out.left));
        ASSERT_TRUE(vesk::test::allFinite(out.right));
        const float held = vesk::test::peak(out.left, (size_t) (rate * 0.3), (size_t) (rate * 0.9));
        EXPECT_GT(held, 0.01f) << rate;

        const double expectedPeriod = rate / midiHz(note);
        // At 48 kHz the period is about 218.2 samples and the bounds are 152 and 283. Twice the
        // period, where a sine repeats as well, lies outside them.
        const double period = vesk::test::estimatePeriod(out.left, (size_t) (rate * 0.5), 4096,
                                                         (int) (expectedPeriod * 0.7), (int) (expectedPeriod * 1.3));
        EXPECT_NEAR(period, expectedPeriod, expectedPeriod * 0.005) << rate;

        // Release 0.3 s: well below the held level a second later.
        const float tail = vesk::test::peak(out.left, (size_t) (total - rate * 0.1));
        EXPECT_LT(tail, held * 0.01f) << rate;
        // Destroys this processor before the next one is made. Assigning alone would keep both
        // alive for a moment.
        processor.reset();
    }
}

TEST_F(ProcessorTest, OutputStageRampsTheGainAndBlocksDc)
{
    processor = makeProcessor();
    processor->prepareToPlay(44100.0, 64);
    // Set after prepareToPlay, so the block has to ramp from the starting gain of 0.5 instead of
    // beginning at the new value.
    setParam(*processor, "gain", 1.0f);
    processor->paramRegistry.gain.markDirty();

    const int n = 64;
    juce::AudioBuffer<float> buffer(2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample(c, i, 1.0f);
    processor->applyOutputStage(buffer);

    float xPrev = 0.0f, yPrev = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The ramp divides by n, not n - 1: the last sample has a gain of 0.5 + 63 * 0.5 / 64,
        // about 0.992, and the full value is stored for the next block.
        const float x = 0.5f + (float) i * (1.0f - 0.5f) / (float) n;
        // The DC blocker passes the change in its input plus 0.9993 of its last output. Starting
        // from rest, the first output is 0.5 and the second 0.0078 + 0.49965, about 0.5075. Both
        // channels see the same input, so one reference serves both.
        const float y = x - xPrev + 0.9993f * yPrev;
        xPrev = x;
        yPrev = y;
        ASSERT_NEAR(buffer.getSample(0, i), y, 1e-6f) << i;
        ASSERT_NEAR(buffer.getSample(1, i), y, 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(processor->outputGain, 1.0f);

    // A buffer flagged clear is not scaled, but the gain state still moves.
    setParam(*processor, "gain", 0.2f);
    juce::AudioBuffer<float> silent(2, n);
    silent.clear();
    processor->applyOutputStage(silent);
    EXPECT_FLOAT_EQ(processor->outputGain, 0.2f);
}

// Silence after sound still carries the blocker's decaying tail; once the
// blocker is at rest, silence stays exact silence and the next sound starts
// from rest on each side.
TEST_F(ProcessorTest, DcBlockerTailOutlastsTheSoundAndRestsAfterIt)
{
    processor = makeProcessor();
    processor->prepareToPlay(44100.0, 64);
    auto& p = *processor;
    juce::ScopedNoDenormals noDenormals; // as in processBlock: the tail ends in zeros, not in subnormals
    const int n = 64;
    juce::AudioBuffer<float> buffer(2, n);
    auto block = [&](float left, float right) {
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample(0, i, left);
            buffer.setSample(1, i, right);
        }
        p.applyOutputStage(buffer);
    };

    block(1.0f, 0.0f);
    block(0.0f, 0.0f);
    // At a steady gain g, the block of ones lets the output sink to about 0.957 g. The input then
    // drops by g, which puts the first silent sample near -0.044 g.
    EXPECT_LT(buffer.getSample(0, 0), 0.0f) << "the left side falls back through its tail";
    EXPECT_LT(buffer.getSample(0, n - 1), 0.0f);
    EXPECT_EQ(buffer.getSample(1, n - 1), 0.0f);
    // By decay alone the tail needs about 120,000 samples, near 1,900 blocks of 64, to fall below
    // the smallest normal float. The limit of 4000 leaves room and still ends the test if the tail
    // does not stop.
    for (int b = 0; b < 4000 && p.dcPrevOutput[0] != 0.0f; ++b)
        block(0.0f, 0.0f);
    ASSERT_EQ(p.dcPrevOutput[0], 0.0f) << "the tail ends in exact zeros";
    block(0.0f, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(buffer.getSample(c, i), 0.0f);

    block(0.0f, 0.25f);
    const float gain = p.outputGain;
    // Only the right side gets sound, so the left has to stay at exact zero: each channel keeps
    // its own blocker state. On the right, the constant input gives 0.25 times the gain, then
    // 0.9993 of that.
    EXPECT_EQ(buffer.getSample(0, 5), 0.0f);
    EXPECT_NEAR(buffer.getSample(1, 0), 0.25f * gain, 1e-7f);
    EXPECT_NEAR(buffer.getSample(1, 1), 0.25f * gain * 0.9993f, 1e-7f);
}

TEST_F(ProcessorTest, ScopeRingWrapsAround)
{
    processor = makeProcessor();
    processor->prepareToPlay(44100.0, 512);
    processor->scopeOpen = true;
    // Eight places before the end of a 2048-sample ring: 16 more samples give 2056, which wraps to
    // 8.
    processor->scopeWritePos = 2040;
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    // Writing a sample, even a zero, drops the cleared flag that JUCE keeps on the buffer, so this
    // block does not count as flagged silence.
    buffer.setSample(0, 0, 0.0f);
    processor->applyOutputStage(buffer);
    EXPECT_EQ(processor->scopeWritePos.load(), 8);
}

TEST_F(ProcessorTest, BlocksAfterARestoreAreSilentAndHoldTheirNotes)
{
    processor = makeProcessor();
    processor->prepareToPlay(44100.0, 512);
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    // Restoring even the processor's own state arms the mute, which the check below expects to
    // last four blocks.
    processor->setStateInformation(state.getData(), (int) state.getSize());
    ASSERT_EQ(processor->restoreMuteBlocks.load(), 4);

    // A note in each of the four muted blocks sounds only once they are over.
    std::vector<NoteEvent> events;
    for (int b = 0; b < 4; ++b)
        events.push_back({ b * 512 + 10, 60 + b, true });
    const auto muted = renderProcessor(*processor, 512 * 4, 512, events);
    EXPECT_EQ(vesk::test::peak(muted.left), 0.0f);
    EXPECT_EQ(processor->restoreMuteBlocks.load(), 0);
    // The notes must be kept back, not started and silenced: a voice already running here would be
    // past its attack when the sound returns.
    for (auto* v : processor->voices)
        EXPECT_FALSE(v != nullptr && v->isVoiceActive()) << v->voiceIndex;

    // This block carries no events, so the notes that sound in it can only be the ones held over
    // from the mute.
    renderProcessor(*processor, 512, 512, {});
    std::vector<int> playing;
    for (auto* v : processor->voices)
        if (v != nullptr && !v->isDisplayVoice && v->isVoiceActive())
            playing.push_back(v->getCurrentlyPlayingNote());
    // Which voice takes which note does not matter here, so the notes are sorted before they are
    // compared.
    std::sort(playing.begin(), playing.end());
    EXPECT_EQ(playing, (std::vector<int> { 60, 61, 62, 63 }));
}

TEST_F(ProcessorTest, LongHostBlocksRenderLikeShortOnes)
{
    // The same notes through 4096-sample blocks and through 1024-sample blocks.
    const std::vector<NoteEvent> events = { { 3000, 60, true }, { 7000, 64, true }, { 15000, 60, false } };
    // Each run gets a processor of its own, so no voice or filter state passes from one to the
    // other. The total of 24576 samples is 6 blocks of 4096 or 24 of 1024, so both runs end on a
    // block boundary.
    auto renderWith = [&](int blockSize) {
        auto p = makeProcessor();
        p->prepareToPlay(44100.0, blockSize);
        return renderProcessor(*p, 8192 * 3, blockSize, events);
    };
    const auto longBlocks = renderWith(4096);
    const auto shortBlocks = renderWith(1024);
    ASSERT_TRUE(vesk::test::allFinite(longBlocks.left));
    // Two silent renders would also match, so the comparison counts only once there is sound.
    ASSERT_GT(vesk::test::peak(longBlocks.left), 0.0f);
    float worst = 0.0f;
    for (size_t i = 0; i < longBlocks.left.size(); ++i)
        worst = std::max(worst, std::abs(longBlocks.left[i] - shortBlocks.left[i]));
    EXPECT_LT(worst, 1e-4f);
}

TEST_F(ProcessorTest, MagnetSpeedScaleFollowsItsCurve)
{
    processor = makeProcessor();
    processor->prepareToPlay(44100.0, 256);
    // The three points rule out a straight line, whose middle would be 5.01 and not 1.
    for (auto [x, expected] : { std::pair { 0.0f, 0.02f }, std::pair { 0.5f, 1.0f }, std::pair { 1.0f, 10.0f } })
    {
        setParam(*processor, "magSp", x);
        // The scale is read after a rendered block, so that the new parameter value has passed
        // through the audio block.
        renderProcessor(*processor, 256, 256, {});
        EXPECT_NEAR(processor->magnetSpeedScale, expected, 1e-5f) << x;
    }
}

TEST_F(ProcessorTest, HostTempoReachesTheLfos)
{
    struct FixedHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(bpm);
            info.setIsPlaying(true);
            info.setPpqPosition(0.0);
            return info;
        }
        double bpm = 90.0;
    };

    // Two tempos, so that a fixed default cannot pass both. One beat lasts 60000 / 120 = 500 ms in
    // the first run and about 666.7 ms in the second.
    for (double bpm : { 120.0, 90.0 })
    {
        processor = makeProcessor();
        FixedHead head;
        head.bpm = bpm;
        processor->setPlayHead(&head);
        processor->prepareToPlay(44100.0, 512);
        setParam(*processor, "lfo1Depth", 1.0f); // a silent LFO does not run its clock
        processor->lfos[0].syncBeats = 1.0;
        renderProcessor(*processor, 2048, 512, {});
        EXPECT_FLOAT_EQ(processor->hostBpm.load(), (float) bpm);
        EXPECT_NEAR(processor->lfos[0].syncPeriodMs, 60000.0 / bpm, 1e-6);
        // The play head is a local of this loop and the processor holds a plain pointer to it, so
        // the pointer is cleared before the head goes out of scope.
        processor->setPlayHead(nullptr);
        processor.reset();
    }
}

TEST_F(ProcessorTest, SubOctaveReplacesTheVoiceAtFullSubMix)
{
    processor = makeProcessor();
    setParam(*processor, "oscShape", 1.0f); // sine
    setParam(*processor, "subMix", 1.0f);
    setParam(*processor, "subFullQuality", 0.0f);
    const double rate = 48000.0;
    processor->prepareToPlay(rate, 512);
    const int note = 69; // 440 Hz: the sub octave is 220 Hz
    const auto out = renderProcessor(*processor, (int) rate, 512, { { 0, note, true } });
    ASSERT_TRUE(vesk::test::allFinite(out.left));
    // Measured from half a second in, so the onset of the note affects neither the level nor the
    // period.
    ASSERT_GT(vesk::test::peak(out.left, 24000), 0.01f);
    const double expected = rate / 220.0;
    // The sub octave's period is 48000 / 220, about 218.2 samples. The bounds are 174 and 261, and
    // the tolerance of 1% is about 2.2 samples.
    const double period = vesk::test::estimatePeriod(out.left, 24000, 4096, (int) (expected * 0.8), (int) (expected * 1.2));
    EXPECT_NEAR(period, expected, expected * 0.01);
}
