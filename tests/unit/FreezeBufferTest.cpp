/*
 * Tests FreezeBuffer, which records a stereo signal into a ring whose length follows the host's
 * tempo, signature and loop, and once frozen plays that ring back in step with the song position.
 * Each block goes through updateTransport() with a fake play head first; its result sends the
 * block to pushBlock() when false or to renderFrozen() when true. The test signal can be computed
 * from a sample index, so playback is checked against a formula. Other tests set the loop length,
 * positions and frozen flag directly, pass state through a ValueTree, restore from a second thread
 * during playback, or check the Base64 float decoder.
 */
#include "engine/FreezeBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A host whose transport the test sets directly.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    // The position is in quarter notes. Looping and loop points are left as they are, so loop()
    // may be called before or after this. The signature goes back to 4/4 on every call, so a test
    // that wants another one has to set it afterwards.
    void set(double ppq, bool playingNow, double tempo = 120.0)
    {
        info.setPpqPosition(ppq);
        info.setIsPlaying(playingNow);
        info.setBpm(tempo);
        info.setTimeSignature(TimeSignature { 4, 4 });
    }

    void loop(double startPpq, double endPpq)
    {
        info.setIsLooping(true);
        info.setLoopPoints(LoopPoints { startPpq, endPpq });
    }

    // Public so that tests can put in values set() does not offer, such as a numerator of 0 or a
    // loop end that is not a number.
    PositionInfo info;
};

// The recorded test signal: a distinct value for every absolute sample, and
// the right channel differs from the left.
float signalLeft(int64_t k) { return static_cast<float>(k % 100000) * 1.0e-4f + 0.25f; }
// The left signal is at least 0.25, so the right is at most -0.25: swapped channels differ in
// sign, and neither can be mistaken for the 0 of a cleared buffer.
float signalRight(int64_t k) { return -signalLeft(k); }

// At a rate of 1000 and 120 BPM a quarter note is 500 samples and a 4/4 bar 2000, which is where
// many of the expected numbers below come from.
std::unique_ptr<FreezeBuffer> preparedBuffer(double rate)
{
    auto freeze = std::make_unique<FreezeBuffer>();
    freeze->prepare(rate);
    return freeze;
}

// Records `blocks` blocks of `blockSize` samples while the host plays and
// loops, starting at song sample `firstSample`.
void recordWhilePlaying(FreezeBuffer& freeze, FakePlayHead& host, int64_t firstSample, int blocks, int blockSize,
                        double rate)
{
    std::vector<float> l(static_cast<size_t>(blockSize)), r(static_cast<size_t>(blockSize));
    for (int b = 0; b < blocks; ++b)
    {
        const int64_t start = firstSample + static_cast<int64_t>(b) * blockSize;
        host.set(static_cast<double>(start) / rate * 2.0, true); // 120 BPM: two quarter notes a second
        // This has to come before pushBlock(), because it moves the write position to the host's
        // place in the loop. A failing ASSERT leaves only this helper, and the calling test goes
        // on.
        ASSERT_FALSE(freeze.updateTransport(&host));
        for (int i = 0; i < blockSize; ++i)
        {
            l[static_cast<size_t>(i)] = signalLeft(start + i);
            r[static_cast<size_t>(i)] = signalRight(start + i);
        }
        freeze.pushBlock(l.data(), r.data(), blockSize);
    }
}
} // namespace

struct LoopLengthCase
{
    float bpm;
    int numerator;
    int bars;
    double rate;
    int expected;
};

class FreezeLoopLength : public ::testing::TestWithParam<LoopLengthCase>
{
};

TEST_P(FreezeLoopLength, FollowsTempoSignatureAndBars)
{
    const auto& c = GetParam();
    FreezeBuffer freeze;
    // prepare() is not called, so the length has to come from these four values alone. Example: 5
    // bars of 4 quarter notes at 20 BPM are 20 x 3 s = 60 s, and at 96 kHz that is 5760000
    // samples.
    freeze.sampleRate = c.rate;
    freeze.bpm = c.bpm;
    freeze.timeSigNumerator = c.numerator;
    freeze.bars = c.bars;
    freeze.updateLoopLength();
    EXPECT_EQ(freeze.loopLength.load(), c.expected);
}

// The last two rows reach the limits. 12 bars of 12 quarter notes at 3 s each last 432 s, or
// 41472000 samples, which is cut to the capacity; 2 s at a rate of 1.0e-6 would round to no
// samples and is raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreezeLoopLength,
    ::testing::Values(LoopLengthCase { 120.0f, 4, 4, 44100.0, 352800 },   // 4 x 4 x 0.5 s
                      LoopLengthCase { 120.0f, 4, 0, 44100.0, 22050 },    // bars 0: a quarter bar
                      LoopLengthCase { 120.0f, 0, 4, 44100.0, 88200 },    // numerator 0 counts as 1
                      LoopLengthCase { 10.0f, 4, 1, 44100.0, 529200 },    // tempo 10 counts as 20
                      LoopLengthCase { 20.0f, 4, 5, 96000.0, 5760000 },   // within the capacity
                      LoopLengthCase { 20.0f, 12, 12, 96000.0, FreezeBuffer::capacity },
                      LoopLengthCase { 120.0f, 4, 1, 1.0e-6, 1 }));      // never below one sample

TEST(FreezeBufferTransport, HostLoopSetsTheBarsAndSurvivesANumeratorOfZero)
{
    auto freeze = preparedBuffer(1000.0);
    FakePlayHead host;
    host.set(0.0, true);
    host.loop(0.0, 8.0); // two bars of 4/4
    EXPECT_FALSE(freeze->updateTransport(&host));
    EXPECT_EQ(freeze->bars.load(), 2);
    EXPECT_EQ(freeze->loopLength.load(), 4000); // 2 bars x 2 s at 1 kHz

    host.info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 0, 4 });
    EXPECT_FALSE(freeze->updateTransport(&host));
    EXPECT_EQ(freeze->bars.load(), 8); // 8 quarter notes over a numerator counted as 1
    // Eight bars of one quarter note last as long as two bars of four, so the length in samples
    // does not move although the bar count does.
    EXPECT_EQ(freeze->loopLength.load(), 4000);
}

TEST(FreezeBufferTransport, NotLoopingMeansFourBarsAndNoPlayHeadKeepsTheLoop)
{
    auto freeze = preparedBuffer(1000.0);
    FakePlayHead host;
    host.set(3.0, true);
    freeze->updateTransport(&host);
    EXPECT_EQ(freeze->bars.load(), 4);
    EXPECT_EQ(freeze->loopLength.load(), 8000);

    // Changed by hand so that a recomputation would show: four bars at 60 BPM would be 16000
    // samples, so 8000 proves the length was left alone.
    freeze->bpm = 60.0f;
    EXPECT_FALSE(freeze->updateTransport(nullptr));
    EXPECT_EQ(freeze->loopLength.load(), 8000); // recomputed only from a host position
    // Unlike the length, the position and the playing flag are not kept from the earlier call;
    // without a play head they read as 0 and stopped.
    EXPECT_EQ(freeze->hostPpq, 0.0);
    EXPECT_FALSE(freeze->hostPlaying);
}

TEST(FreezeBufferTransport, NonFiniteHostValuesAreRefused)
{
    auto freeze = preparedBuffer(1000.0);
    FakePlayHead host;
    // Each bad value is replaced on its own: the tempo reads 120, the position 0, and the loop
    // without a usable end counts as four bars, 16 x 500 = 8000 samples.
    host.set(std::numeric_limits<double>::quiet_NaN(), true, std::numeric_limits<double>::infinity());
    host.info.setIsLooping(true);
    host.info.setLoopPoints(juce::AudioPlayHead::LoopPoints { 0.0, std::numeric_limits<double>::quiet_NaN() });
    EXPECT_FALSE(freeze->updateTransport(&host));
    EXPECT_EQ(freeze->bpm.load(), 120.0f);
    EXPECT_EQ(freeze->hostPpq, 0.0);
    EXPECT_EQ(freeze->loopLength.load(), 8000);
    // Converting a NaN to an integer is undefined in C++, so an index worked out from the raw
    // position could be anything. It has to lie inside the loop.
    EXPECT_GE(freeze->writePos.load(), 0);
    EXPECT_LT(freeze->writePos.load(), freeze->loopLength.load());
}

TEST(FreezeBufferTransport, WritePositionOfAHostManyHoursInDoesNotOverflow)
{
    auto freeze = preparedBuffer(96000.0);
    FakePlayHead host;
    host.loop(0.0, 4.0);          // one bar: 2 s = 192000 samples
    host.set(100000.5, true);     // 50000.25 s: 4.8e9 samples, beyond 32 bits
    EXPECT_FALSE(freeze->updateTransport(&host));
    EXPECT_EQ(freeze->loopLength.load(), 192000);
    // 50000.25 s modulo the 2 s loop leaves 0.25 s. Had the 4800024000 samples been reduced to 32
    // bits before wrapping, they would have become 505056704 and landed at 96704.
    EXPECT_EQ(freeze->writePos.load(), 24000); // 0.25 s into the loop
    // The position is published as a fraction of the loop, 24000 / 192000, and also while
    // recording.
    EXPECT_FLOAT_EQ(freeze->playPosition.load(), 0.125f);
}

// pushSample() is the reference here: two buffers start from the same state and get the same
// signal, one in blocks and one sample by sample, and must agree on position and contents. With
// length 50, start 7 and a block of 512, the position after the first block is (7 + 512) % 50 =
// 19, and only the block's last 50 samples survive.
TEST(FreezeBufferRing, BlocksLandWhereSampleBySamplePushesWould)
{
    const struct
    {
        int32_t length;
        int block;
        int32_t start; // write position before the first block
        bool mono;
    } cases[] = {
        { 1000, 64, 0, false },
        { 1000, 333, 990, false },  // wraps inside a block
        { 50, 512, 7, false },      // a block longer than the loop wraps many times
        { 1, 17, 0, true },
        { 700, 2048, 5000, false }, // a position outside the loop starts over at 0
    };
    auto byBlock = preparedBuffer(1000.0);
    auto bySample = preparedBuffer(1000.0);
    // Runs on across blocks and cases, 14870 samples in all and so below the 100000 after which
    // the signal repeats. A sample left over from an earlier block therefore never equals the one
    // that should have replaced it.
    int64_t k = 0;
    for (const auto& c : cases)
    {
        for (auto* f : { byBlock.get(), bySample.get() })
        {
            // Clears the channels and the positions, so the length and start of the case must be
            // stored after it.
            f->reset();
            f->loopLength.store(c.length);
            f->writePos.store(c.start);
        }
        std::vector<float> l(static_cast<size_t>(c.block)), r(static_cast<size_t>(c.block));
        for (int b = 0; b < 5; ++b)
        {
            for (int i = 0; i < c.block; ++i, ++k)
            {
                l[static_cast<size_t>(i)] = signalLeft(k);
                r[static_cast<size_t>(i)] = signalRight(k);
            }
            // A null right channel means mono: the left signal goes into both channels, as the
            // reference does by passing the left sample twice.
            byBlock->pushBlock(l.data(), c.mono ? nullptr : r.data(), c.block);
            for (int i = 0; i < c.block; ++i)
                bySample->pushSample(l[static_cast<size_t>(i)], c.mono ? l[static_cast<size_t>(i)] : r[static_cast<size_t>(i)]);
            ASSERT_EQ(byBlock->writePos.load(), bySample->writePos.load()) << c.length << " block " << b;
        }
        for (int32_t i = 0; i < c.length; ++i)
        {
            ASSERT_EQ(byBlock->left[static_cast<size_t>(i)], bySample->left[static_cast<size_t>(i)]) << c.length << " at " << i;
            ASSERT_EQ(byBlock->right[static_cast<size_t>(i)], bySample->right[static_cast<size_t>(i)]) << c.length << " at " << i;
        }
        // The storage is longer than the loop. This is the first index past it, still 0 from
        // reset(), and the signal itself is never 0.
        EXPECT_EQ(byBlock->left[static_cast<size_t>(c.length)], 0.0f) << "nothing lands past the loop";
    }
}

TEST(FreezeBufferPlayback, RecordedLoopPlaysBackLockedToTheSongPosition)
{
    constexpr double rate = 1000.0;
    constexpr int block = 100;
    auto freeze = preparedBuffer(rate);
    FakePlayHead host;
    host.loop(0.0, 4.0); // loop of one bar = 2000 samples
    // 20 blocks of 100 fill the loop exactly once from song sample 0, so a sample's index in the
    // ring equals its place in the host's loop.
    recordWhilePlaying(*freeze, host, 0, 20, block, rate);
    ASSERT_EQ(freeze->loopLength.load(), 2000);

    // Only sets the request; the next updateTransport() acts on it and returns true from then on.
    freeze->frozen = true;
    juce::AudioBuffer<float> out(2, block);
    // Freeze right after the recording (song sample 2000), play on, then
    // jump back and forth: every output sample is the one recorded at the
    // same place in the host's loop.
    for (int64_t start : { int64_t { 2000 }, int64_t { 2100 }, int64_t { 2200 }, int64_t { 7300 }, int64_t { 150 } })
    {
        host.set(static_cast<double>(start) / rate * 2.0, true);
        ASSERT_TRUE(freeze->updateTransport(&host));
        out.clear();
        freeze->renderFrozen(out);
        for (int i = 0; i < block; ++i)
        {
            // Song sample 7300 falls on 1300. The start at 150 lies before the freeze point, so
            // its offset of -1850 has to wrap forward into the loop instead of giving a negative
            // index.
            const int64_t inLoop = (start + i) % 2000;
            // Compared exactly, which leaves no room for interpolation, gain or a fade at the
            // loop's edges.
            ASSERT_EQ(out.getSample(0, i), signalLeft(inLoop)) << "start " << start << " sample " << i;
            ASSERT_EQ(out.getSample(1, i), signalRight(inLoop)) << "start " << start << " sample " << i;
        }
    }
    // Both reference values date from the first frozen block at song sample 2000, which is quarter
    // note 4.0 and the loop's start. The later jumps must not move them.
    EXPECT_EQ(freeze->loopStartBufPos.load(), 0);
    EXPECT_DOUBLE_EQ(freeze->freezePpq.load(), 4.0);
    // The last block began at 150 and had 100 samples, so the published position is the one after
    // the block's last sample.
    EXPECT_FLOAT_EQ(freeze->playPosition.load(), 250.0f / 2000.0f);
}

TEST(FreezeBufferPlayback, FreezingWithAStoppedHostHoldsThenPlaysFromTheSongPosition)
{
    constexpr double rate = 1000.0;
    auto freeze = preparedBuffer(rate);
    FakePlayHead host;
    host.loop(0.0, 4.0);
    recordWhilePlaying(*freeze, host, 0, 20, 100, rate);

    freeze->frozen = true;
    host.set(4.0, false); // stopped at song sample 2000, right after the recording
    EXPECT_TRUE(freeze->updateTransport(&host));

    // 4.5 quarter notes are 250 samples past the point where the host stood when the freeze took
    // hold.
    host.set(4.5, true); // play from song sample 2250
    ASSERT_TRUE(freeze->updateTransport(&host));
    juce::AudioBuffer<float> out(1, 50); // one channel: left only
    freeze->renderFrozen(out);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(out.getSample(0, i), signalLeft(250 + i));

    // Unfreezing resumes recording at once.
    freeze->frozen = false;
    host.set(1.0, true);
    EXPECT_FALSE(freeze->updateTransport(&host));
    EXPECT_FALSE(freeze->playing);
    // Recording goes on at the host's own place in the loop, 1.0 x 500 samples, without waiting
    // for the loop to come round.
    EXPECT_EQ(freeze->writePos.load(), 500);
}

TEST(FreezeBufferPlayback, RestoredIndicesOutsideTheLoopAreClamped)
{
    auto freeze = preparedBuffer(1000.0);
    juce::ValueTree tree("PARAMETERS");
    tree.setProperty("freezeActive", true, nullptr);
    // The bar count fixes the range of the indices: one bar is 2000 samples, so 1.0e12 is brought
    // down to the last index, 1999, and -5 up to 0.
    tree.setProperty("freezeBars", 1, nullptr);
    tree.setProperty("freezeLoopStartBufPos", 1.0e12, nullptr);
    tree.setProperty("freezeWritePos", -5, nullptr);
    tree.setProperty("freezePpq", std::numeric_limits<double>::quiet_NaN(), nullptr);
    freeze->loadState(tree);

    EXPECT_EQ(freeze->loopLength.load(), 2000);
    EXPECT_EQ(freeze->loopStartBufPos.load(), 1999);
    EXPECT_EQ(freeze->writePos.load(), 0);
    EXPECT_EQ(freeze->freezePpq.load(), 0.0);

    FakePlayHead host;
    // About 5.0e11 samples at this rate, again beyond 32 bits, measured from a restored reference
    // of 0.
    host.set(1.0e9, true); // far into the song
    ASSERT_TRUE(freeze->updateTransport(&host));
    juce::AudioBuffer<float> out(2, 64);
    freeze->renderFrozen(out);
    EXPECT_GE(freeze->playPosition.load(), 0.0f);
    EXPECT_LT(freeze->playPosition.load(), 1.0f);
}

TEST(FreezeBufferState, RoundTripIsExact)
{
    constexpr double rate = 1000.0;
    auto freeze = preparedBuffer(rate);
    FakePlayHead host;
    host.loop(0.0, 8.0); // two bars
    recordWhilePlaying(*freeze, host, 0, 40, 100, rate);
    freeze->frozen = true;
    // Freezes away from the loop's start, at sample 650, so the saved reference is not 0. As 1.3
    // has no exact binary form, a rounded copy in the saved state would show.
    host.set(1.3, true);
    ASSERT_TRUE(freeze->updateTransport(&host));

    juce::ValueTree saved("PARAMETERS");
    freeze->saveState(saved);
    ASSERT_TRUE(saved.hasProperty("freezeBufL"));
    ASSERT_TRUE(saved.hasProperty("freezeBufR"));

    // A fresh buffer that has not been prepared allocates its channels itself.
    FreezeBuffer restored;
    // Set by hand because loadState() works out the loop length from the restored bars and this
    // rate.
    restored.sampleRate = rate;
    restored.loadState(saved);
    ASSERT_TRUE(restored.hasChannels());

    // Saving the restored buffer and comparing whole trees covers every saved property, including
    // those this test does not name.
    juce::ValueTree again("PARAMETERS");
    restored.saveState(again);
    EXPECT_TRUE(again.isEquivalentTo(saved));
    for (size_t i = 0; i < 4000; ++i)
    {
        ASSERT_EQ(restored.left[i], freeze->left[i]);
        ASSERT_EQ(restored.right[i], freeze->right[i]);
    }

    // It resumes playback at the stored start with the stored reference.
    host.set(1.3, true);
    ASSERT_TRUE(restored.updateTransport(&host));
    juce::AudioBuffer<float> a(2, 100), b(2, 100);
    // Both buffers move to 2.0, which is 350 samples past the reference at 1.3, and have to render
    // the same samples from there.
    host.set(2.0, true);
    freeze->updateTransport(&host);
    restored.updateTransport(&host);
    freeze->renderFrozen(a);
    restored.renderFrozen(b);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.getSample(1, i), b.getSample(1, i));
}

TEST(FreezeBufferState, WithoutChannelDataTheContentsStay)
{
    auto freeze = preparedBuffer(1000.0);
    freeze->left[10] = 0.5f;
    juce::ValueTree tree("PARAMETERS");
    tree.setProperty("freezeWritePos", 123, nullptr);
    freeze->loadState(tree);
    EXPECT_EQ(freeze->left[10], 0.5f);
    // The position is taken even without channel data, while the absent active flag and bar count
    // come out as false and 4.
    EXPECT_EQ(freeze->writePos.load(), 123);
    EXPECT_FALSE(freeze->frozen.load());
    EXPECT_EQ(freeze->bars.load(), 4);
}

TEST(FreezeBufferState, ChannelsOfDifferentLengthsCopyByTheirOwnLength)
{
    auto freeze = preparedBuffer(1000.0);
    // The 7s mark what must stay untouched. Three floats on the left leave indices 3 and 4 at 7,
    // and five on the right leave index 5 at 7.
    std::fill(freeze->left.begin(), freeze->left.begin() + 10, 7.0f);
    std::fill(freeze->right.begin(), freeze->right.begin() + 10, 7.0f);

    const float three[3] = { 1.0f, 2.0f, 3.0f };
    const float five[5] = { -1.0f, -2.0f, -3.0f, -4.0f, -5.0f };
    juce::ValueTree tree("PARAMETERS");
    tree.setProperty("freezeBufL", juce::MemoryBlock(three, sizeof(three)).toBase64Encoding(), nullptr);
    tree.setProperty("freezeBufR", juce::MemoryBlock(five, sizeof(five)).toBase64Encoding(), nullptr);
    freeze->loadState(tree);

    EXPECT_EQ(std::vector<float>(freeze->left.begin(), freeze->left.begin() + 5),
              (std::vector<float> { 1.0f, 2.0f, 3.0f, 7.0f, 7.0f }));
    EXPECT_EQ(std::vector<float>(freeze->right.begin(), freeze->right.begin() + 6),
              (std::vector<float> { -1.0f, -2.0f, -3.0f, -4.0f, -5.0f, 7.0f }));
}

TEST(FreezeBufferState, ResetClearsPositionsAndChannels)
{
    auto freeze = preparedBuffer(1000.0);
    FakePlayHead host;
    host.loop(0.0, 4.0);
    recordWhilePlaying(*freeze, host, 0, 5, 100, 1000.0);
    freeze->reset();
    EXPECT_EQ(freeze->writePos.load(), 0);
    EXPECT_EQ(freeze->loopStartBufPos.load(), 0);
    EXPECT_FALSE(freeze->playing);
    // Equal only if the whole channel is 0, including the 500 samples just recorded.
    EXPECT_EQ(std::count(freeze->left.begin(), freeze->left.end(), 0.0f), FreezeBuffer::capacity);
}

TEST(FreezeBufferThreads, RestoresWhileTheAudioThreadPlaysKeepEveryIndexInTheLoop)
{
    auto freeze = preparedBuffer(1000.0);
    std::atomic<bool> done { false };
    std::thread restorer([&]
    {
        const float data[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        const auto text = juce::MemoryBlock(data, sizeof(data)).toBase64Encoding();
        for (int i = 0; !done.load(); ++i)
        {
            juce::ValueTree tree("PARAMETERS");
            tree.setProperty("freezeActive", i % 2 == 0, nullptr);
            // Bar counts from 0 to 4, with the frozen flag changing on every pass, alter the loop
            // length and the mode while the other thread plays or records.
            tree.setProperty("freezeBars", i % 5, nullptr);
            tree.setProperty("freezeLoopStartBufPos", i * 7919, nullptr);
            tree.setProperty("freezeWritePos", i * 104729, nullptr);
            tree.setProperty("freezeBufL", text, nullptr);
            tree.setProperty("freezeBufR", text, nullptr);
            freeze->loadState(tree);
        }
    });

    FakePlayHead host;
    host.loop(0.0, 4.0);
    juce::AudioBuffer<float> out(2, 64);
    std::vector<float> in(64, 0.1f);
    int firstBadBlock = -1;
    for (int block = 0; block < 4000 && firstBadBlock < 0; ++block)
    {
        // 0.128 quarter notes are 64 samples at 1 kHz, one block, so the song moves on without
        // gaps. On every third block the host is stopped.
        host.set(block * 0.128, block % 3 != 0);
        if (freeze->updateTransport(&host))
            freeze->renderFrozen(out);
        else
            freeze->pushBlock(in.data(), nullptr, 64);
        const float p = freeze->playPosition.load();
        // Written as a negated range test so that a NaN, which fails every comparison, counts as
        // bad too.
        if (!(p >= 0.0f && p <= 1.0f))
            firstBadBlock = block;
    }
    // Join before judging, so a failure reports instead of aborting.
    done = true;
    restorer.join();
    EXPECT_EQ(firstBadBlock, -1);
}

TEST(FreezeBase64, DecodesWhatTheFrameworkEncodes)
{
    juce::Random random(7);
    for (int count : { 0, 1, 2, 3, 17, 1000 })
    {
        std::vector<float> values(static_cast<size_t>(count));
        for (auto& v : values)
            v = random.nextFloat() * 2.0f - 1.0f;
        const auto text = juce::MemoryBlock(values.data(), values.size() * sizeof(float)).toBase64Encoding();

        // Four floats more than the text holds, so the decoder has to stop at the announced size
        // and not at the room it was given.
        std::vector<float> decoded(static_cast<size_t>(count) + 4, 99.0f);
        // The result counts floats, while the size inside the text counts bytes; an empty block
        // gives 0.
        EXPECT_EQ(decodeFloatsFromBase64(text, decoded.data(), count + 4), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(decoded[static_cast<size_t>(i)], values[static_cast<size_t>(i)]);
        EXPECT_EQ(decoded[static_cast<size_t>(count)], 99.0f); // nothing beyond the announced size
    }
}

TEST(FreezeBase64, CapsAtTheStorageAndRefusesTextWithoutASize)
{
    const float four[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    const auto text = juce::MemoryBlock(four, sizeof(four)).toBase64Encoding();
    float dest[3] = { 0.0f, 0.0f, 9.0f };
    // The text holds four floats but only two are allowed. The 9 behind them shows a write past
    // the limit.
    EXPECT_EQ(decodeFloatsFromBase64(text, dest, 2), 2);
    EXPECT_EQ(dest[0], 1.0f);
    EXPECT_EQ(dest[1], 2.0f);
    EXPECT_EQ(dest[2], 9.0f);

    EXPECT_EQ(decodeFloatsFromBase64("no size here", dest, 3), 0);
    // A negative size is refused like a missing one, before it can serve as a length.
    EXPECT_EQ(decodeFloatsFromBase64("-40.AAAA", dest, 3), 0);
    EXPECT_EQ(dest[2], 9.0f);

    // Announced but missing bytes decode as 0, as the framework's decoder does.
    float tail[2] = { 5.0f, 5.0f };
    // Eight announced bytes are two floats, so the result follows the announced size and not the
    // data present.
    EXPECT_EQ(decodeFloatsFromBase64("8.", tail, 2), 2);
    EXPECT_EQ(tail[0], 0.0f);
    EXPECT_EQ(tail[1], 0.0f);
}
