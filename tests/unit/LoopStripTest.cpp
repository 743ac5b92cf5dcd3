// The magnet recorder strip against a real processor: the figures and the
// history a tick takes, the pill written back into the loop parameters, the
// play head, the pill and zoom gestures, and what the two views paint.
#include "processor/VeskProcessor.h"
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"
#include "widgets/LoopStrip.h"

#include <cmath>

using vesk::test::coloursNear;
using vesk::test::MouseDriver;
using vesk::test::paintToImage;
using vesk::test::ProcessorTest;
using vesk::test::rawParam;
using MagnetLooper::LoopStrip;

namespace
{
// Each test gets its own prepared processor and a strip of 400 by 60 pixels, so at zoom 1 a pixel
// x stands for x / 400 of the recording: 300 is 0.75, and 4 pixels are 0.01. Tests set the strip's
// fields or the processor's atomics directly, call refresh() as one tick, then read the state
// back. The pointer warps that a zoom gesture asks for are collected in an array instead of moving
// the real pointer.
class LoopStripTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makePreparedProcessor();
        strip = std::make_unique<LoopStrip>();
        strip->setSize(400, 60);
        strip->warpPointer = [this](juce::Point<float> to) { warps.add(to); };
        // With every magnet switched off, a history cell or a painted trace can only come from a
        // magnet the test itself switches on.
        for (auto& m : p().magnets)
            m.exists = false;
    }

    void TearDown() override
    {
        // The strip goes first because refresh() leaves it holding a pointer into the processor's
        // recording, which must not outlive the processor.
        strip.reset();
        ProcessorTest::TearDown();
    }

    VeskProcessor& p() { return *processor; }

    void setPill(float start, float end)
    {
        // The third value makes the pill active. Tests that need an inactive pill assign pills[0]
        // themselves or clear the flag afterwards.
        strip->pills[0] = { start, end, true };
    }

    // A press at x, a drag to (x2, y2), and the release there.
    void drag(float x, float x2, float y = 30.0f, float y2 = 30.0f)
    {
        // Both heights default to 30, so a call that gives only x values is a purely horizontal
        // gesture and cannot be taken for a vertical zoom drag.
        const juce::Point<float> down(x, y), to(x2, y2);
        MouseDriver mouse(*strip);
        mouse.down(down);
        mouse.drag(to);
        mouse.up(to);
    }

    std::unique_ptr<LoopStrip> strip;
    juce::Array<juce::Point<float>> warps;
};
} // namespace

TEST_F(LoopStripTest, RefreshSizesTheHistoryToFourBarsOfTheHostTempo)
{
    struct Case
    {
        float bpm;
        double rate;
        int columns, windowSamples;
    };
    // Four bars are 16 beats: at 120 BPM that is 8 s, giving 8 * 48000 = 384000 samples and 240
    // columns, or 30 columns a second. At 2000 BPM it is 0.48 s, so 14.4 columns become 14 and the
    // window is 23040 samples. At 20 BPM the 48 s would need 1440 columns and 2304000 samples,
    // which stop at 1024 and 384000.
    const Case cases[] = {
        { 120.0f, 48000.0, 240, 384000 },
        { 20.0f, 48000.0, 1024, 384000 },   // both clamped
        { 10.0f, 48000.0, 240, 384000 },    // below 20 BPM counts as 120
        { 240.0f, 44100.0, 120, 176400 },
        { 2000.0f, 48000.0, 14, 23040 },
        { 120.0f, 0.0, 240, 384000 },       // no rate yet: 48 kHz
    };
    for (const auto& c : cases)
    {
        p().hostBpm.store(c.bpm);
        // The rate is set in both places the processor keeps it, so the two cannot disagree within
        // a case, including the one with rate 0.
        p().setRateAndBufferSizeDetails(c.rate, 512);
        p().currentSampleRate = c.rate;
        strip->refresh(p());
        EXPECT_EQ(strip->columns, c.columns) << c.bpm << " " << c.rate;
        EXPECT_EQ(strip->windowSamples, c.windowSamples) << c.bpm << " " << c.rate;
    }
}

TEST_F(LoopStripTest, LiveTicksRecordEveryMagnetIntoTheCellHistory)
{
    // Assigning a default magnet first clears whatever the processor had put in this slot, so only
    // the three values set below differ from the defaults.
    p().magnets[2] = {};
    p().magnets[2].exists = true;
    p().magnets[2].posY = 0.25f;
    p().magnets[2].polarity = 0.9f;

    // A tick on a strip that is not live may still refresh other figures, but it must leave both
    // history counters at 0.
    strip->refresh(p()); // not live: no column
    EXPECT_EQ(strip->filledColumns, 0);
    EXPECT_EQ(strip->writeColumn, 0);

    strip->live = true;
    strip->refresh(p());
    EXPECT_EQ(strip->writeColumn, 1);
    EXPECT_EQ(strip->filledColumns, 1);
    EXPECT_TRUE(strip->cells[0][2].exists);
    EXPECT_FLOAT_EQ(strip->cells[0][2].posY, 0.25f);
    EXPECT_FLOAT_EQ(strip->cells[0][2].polarity, 0.9f);
    // Magnet 3 was switched off in SetUp. Its cell is written as not existing, so absence is
    // recorded as well as presence.
    EXPECT_FALSE(strip->cells[0][3].exists);

    for (int i = 0; i < 1030; ++i)
        strip->refresh(p());
    // 1 + 1030 ticks make 1031 columns. The fill count stops at the ring's capacity of 1024, while
    // the write position wraps and goes on: 1031 % 1024 = 7.
    EXPECT_EQ(strip->filledColumns, 1024);
    EXPECT_EQ(strip->writeColumn, 1031 % 1024);
}

TEST_F(LoopStripTest, RefreshBindsTheRecordingAndCopiesItsCounters)
{
    p().looperSamplesRecorded.store(5000);
    p().looperFrozenWriteHead.store(1234);
    strip->refresh(p());
    // The addresses are compared, not the contents: the strip reads the recording in place. The
    // two counters below are copied by value at the tick, so they stay as they were until the next
    // refresh().
    EXPECT_EQ(strip->recordingY, &p().looperY[0][0]);
    EXPECT_EQ(strip->magnetStates, p().magnets);
    EXPECT_EQ(strip->magRecFlags, p().looperMagRec);
    EXPECT_EQ(strip->samplesRecorded, 5000);
    EXPECT_EQ(strip->frozenWriteHead, 1234);
}

TEST_F(LoopStripTest, TheActiveOrSelectedPillIsWrittenBackIntoTheLoopParameters)
{
    vesk::test::setParam(p(), "looperLoopStart", 0.1f);
    vesk::test::setParam(p(), "looperLoopEnd", 0.9f);

    // This pill differs from the parameters in both edges, so a write that should not happen would
    // show in either check.
    strip->pills[0] = { 0.3f, 0.6f, false };
    strip->refresh(p()); // nothing selected, pill inactive: left alone
    EXPECT_NEAR(rawParam(p(), "looperLoopStart"), 0.1f, 1e-6f);
    EXPECT_NEAR(rawParam(p(), "looperLoopEnd"), 0.9f, 1e-6f);

    strip->pills[0].active = true;
    strip->refresh(p());
    EXPECT_NEAR(rawParam(p(), "looperLoopStart"), 0.3f, 1e-6f);
    EXPECT_NEAR(rawParam(p(), "looperLoopEnd"), 0.6f, 1e-6f);

    // Now the pill is inactive but selected, which shows that selection alone is enough for the
    // write.
    strip->pills[0] = { 0.2f, 0.4f, false };
    strip->selectedPill = 0;
    strip->refresh(p());
    EXPECT_NEAR(rawParam(p(), "looperLoopStart"), 0.2f, 1e-6f);
    EXPECT_NEAR(rawParam(p(), "looperLoopEnd"), 0.4f, 1e-6f);

    // An index the strip has no pill for is no selection.
    strip->selectedPill = 3;
    // With the active flag cleared and the index out of range, neither condition for writing
    // holds. The new start of 0.7 must stay in the strip, and the parameter keeps the 0.2 from the
    // step before.
    strip->pills[0].active = false;
    strip->pills[0].start = 0.7f;
    strip->refresh(p());
    EXPECT_NEAR(rawParam(p(), "looperLoopStart"), 0.2f, 1e-6f);
}

TEST_F(LoopStripTest, AnUnchangedPillIsNotSentToTheHostAgain)
{
    // The listener counts every parameter notification of the processor, whichever parameter it is
    // for, so an unexpected write to another parameter would also raise the count.
    struct Counter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    } counter;
    p().addListener(&counter);
    setPill(0.25f, 0.5f);
    strip->refresh(p());
    // The first tick sends both edges, hence two changes. Later only the end differs and the count
    // rises by one, so each edge is compared with its own parameter before it is sent.
    EXPECT_EQ(counter.changes, 2);
    for (int i = 0; i < 5; ++i)
        strip->refresh(p());
    EXPECT_EQ(counter.changes, 2);
    strip->pills[0].end = 0.75f;
    strip->refresh(p());
    EXPECT_EQ(counter.changes, 3);
    // The counter lives on this function's stack while the processor lives on until TearDown, so
    // it has to be unregistered before the test returns.
    p().removeListener(&counter);
}

TEST_F(LoopStripTest, ThePlayHeadFollowsThePublishedLoopFraction)
{
    setPill(0.5f, 1.0f);
    strip->selectedPill = 0;
    p().looperPlayhead.store(0.25f);
    strip->refresh(p()); // not playing: the head stays
    // A scale of 0 is the state before any playback: the stored fraction of 0.25 has not been
    // taken over.
    EXPECT_EQ(strip->playPosScale, 0);

    p().looperPlayingFlag.store(true);
    strip->refresh(p());
    // The fraction is stored as a whole number of ten-thousandths of the loop, 0.25 * 10000 =
    // 2500. It counts from the start of the pill, so the pill's own place at 0.5 to 1 does not
    // enter into it.
    EXPECT_EQ(strip->playPosScale, 10000);
    EXPECT_EQ(strip->playPos, 2500);

    p().looperPlayhead.store(0.99995f);
    strip->refresh(p());
    // 0.99995 * 10000 is about 9999.5. It must become 9999, because the position has to stay below
    // the scale of 10000.
    EXPECT_EQ(strip->playPos, 9999);
}

TEST_F(LoopStripTest, ActivatingThePillFreezesOnlyAStripWithAHistory)
{
    strip->activatePill(); // no active pill: nothing
    EXPECT_EQ(strip->selectedPill, -1);

    setPill(0.75f, 1.0f);
    strip->live = true;
    // One column is too little history to freeze. The pill is still selected, and the scale is 1
    // rather than 0.
    strip->filledColumns = 1;
    strip->activatePill();
    EXPECT_TRUE(strip->live);
    EXPECT_FALSE(strip->frozen);
    EXPECT_EQ(strip->selectedPill, 0);
    EXPECT_EQ(strip->playPosScale, 1);

    // Over a span of 240 columns the pill from 0.75 to 1 covers columns 180 to 240, so the scale
    // becomes 60. The head is set to 77 beforehand so that its return to 0 can be seen.
    strip->filledColumns = 241;
    strip->playPos = 77;
    strip->activatePill();
    EXPECT_FALSE(strip->live);
    EXPECT_TRUE(strip->frozen);
    EXPECT_TRUE(strip->dirty);
    EXPECT_EQ(strip->playPosScale, 240 - 180);
    EXPECT_EQ(strip->playPos, 0);
}

TEST_F(LoopStripTest, PillHitTestAllowsEightPixelsAroundThePill)
{
    setPill(0.5f, 0.75f);
    // Eight of 400 pixels are 0.02 of the view. At zoom 1 a point 0.018 before the pill hits and
    // one 0.022 before it misses; at zoom 4 the margin in recording units shrinks to 0.005,
    // between the 0.0048 and 0.0052 tried below.
    const float t = 8.0f / 400.0f;
    EXPECT_EQ(strip->loopPillHitTest(0.5f - t * 0.9f), 0);
    EXPECT_EQ(strip->loopPillHitTest(0.75f + t * 0.9f), 0);
    EXPECT_EQ(strip->loopPillHitTest(0.5f - t * 1.1f), -1);
    strip->zoom = 4.0f; // still eight pixels, so a quarter of the span
    EXPECT_EQ(strip->loopPillHitTest(0.5f - t * 0.24f), 0);
    EXPECT_EQ(strip->loopPillHitTest(0.5f - t * 0.26f), -1);
    strip->pills[0].active = false;
    // 0.6 lies well inside the pill, so only the cleared active flag can cause the miss.
    EXPECT_EQ(strip->loopPillHitTest(0.6f), -1);
}

TEST_F(LoopStripTest, DraggingAnEdgeKeepsTheMinimumWidthAndOnlyTheStartEdgeCountsAsMoved)
{
    setPill(0.5f, 0.75f);
    // The end edge at 0.75 is at x = 300. Releasing at 340 puts it at 340 / 400 = 0.85.
    drag(300.0f, 340.0f); // end edge outwards
    EXPECT_FLOAT_EQ(strip->pills[0].end, 0.85f);
    EXPECT_FLOAT_EQ(strip->pills[0].start, 0.5f);
    EXPECT_FALSE(strip->pillMoved);

    // This drag picks the edge up where the previous one left it, at x = 340. The end stops at
    // start + 0.01 = 0.51 instead of crossing over.
    drag(340.0f, 0.0f); // end edge past the start
    EXPECT_FLOAT_EQ(strip->pills[0].end, 0.51f);
    EXPECT_FALSE(strip->pillMoved);
    EXPECT_TRUE(strip->pills[0].active);

    setPill(0.5f, 0.75f);
    // The start edge at x = 200 is pulled far past the end and stops at 0.75 - 0.01 = 0.74. The
    // end does not give way.
    drag(200.0f, 399.0f); // start edge past the end
    EXPECT_FLOAT_EQ(strip->pills[0].start, 0.74f);
    EXPECT_FLOAT_EQ(strip->pills[0].end, 0.75f);
    EXPECT_TRUE(strip->pillMoved);
}

TEST_F(LoopStripTest, DraggingTheWholePillKeepsItsLengthInsideTheRecording)
{
    struct Case
    {
        float toX, start;
    };
    // The grab at x = 250 is 0.625, which is 0.125 after the pill's start. Releasing at 290 is
    // 0.725, so the start becomes 0.6; the other two would leave the recording and stop at 0 and
    // at 1 - 0.3 = 0.7.
    const Case cases[] = { { 290.0f, 0.6f }, { -200.0f, 0.0f }, { 1000.0f, 0.7f } };
    for (const auto& c : cases)
    {
        setPill(0.5f, 0.8f);
        // Without this reset the flag would still be set from the previous case, and the check
        // below would pass without a move.
        strip->pillMoved = false;
        drag(250.0f, c.toX);
        EXPECT_NEAR(strip->pills[0].start, c.start, 1e-6f) << c.toX;
        EXPECT_NEAR(strip->pills[0].end - strip->pills[0].start, 0.3f, 1e-6f) << c.toX;
        EXPECT_TRUE(strip->pillMoved);
    }
}

TEST_F(LoopStripTest, ATinyPillDisappearsOnReleaseAndADoubleClickRemovesThePill)
{
    // Pressed and released without moving, as a pill narrower than an edge
    // drag allows can only be met.
    setPill(0.5f, 0.503f);
    // The pill spans x = 200 to 201.2, so the click at 201 lands on it. Its width of 0.003 is
    // below the 0.01 that edge drags keep.
    MouseDriver(*strip).click({ 201.0f, 30.0f });
    EXPECT_FALSE(strip->pills[0].active);

    setPill(0.2f, 0.6f);
    // The pill spans x = 80 to 240. The first double click, at 20, is well beyond the eight-pixel
    // margin; the second, at 160, is in the middle.
    MouseDriver(*strip).doubleClick({ 20.0f, 30.0f }); // outside the pill
    EXPECT_TRUE(strip->pills[0].active);
    MouseDriver(*strip).doubleClick({ 160.0f, 30.0f });
    EXPECT_FALSE(strip->pills[0].active);
}

TEST_F(LoopStripTest, VerticalDragsZoomWithinOneToThirtyTwoAndKeepThePointerAtItsPressHeight)
{
    strip->zoomCentre = 0.9f;
    const juce::Point<float> down(100.0f, 20.0f);
    MouseDriver mouse(*strip);
    mouse.down(down);
    mouse.drag({ 110.0f, 120.0f }); // 100 px down: one doubling
    EXPECT_NEAR(strip->zoom, 2.0f, 1e-5f);
    // At zoom 2 the view shows half the recording, so its centre must stay between 0.25 and 0.75.
    // The 0.9 set above is pulled back to 0.75.
    EXPECT_NEAR(strip->zoomCentre, 0.75f, 1e-6f); // kept inside the recording
    ASSERT_EQ(warps.size(), 1);
    // The pointer is sent back to the press height of 20 but keeps its new x of 110, so only the
    // vertical part of the movement is undone.
    EXPECT_EQ(warps[0], strip->localPointToGlobal(juce::Point<float>(110.0f, 20.0f)));
    EXPECT_TRUE(strip->dirty);
    EXPECT_TRUE(strip->getMouseCursor() == juce::MouseCursor::NoCursor); // hidden while zooming

    // Up by far more than the way back: the zoom stops at 1.
    mouse.drag({ 110.0f, -2000.0f });
    EXPECT_FLOAT_EQ(strip->zoom, 1.0f);
    // At zoom 1 the view covers the whole recording, which leaves 0.5 as the only possible centre.
    EXPECT_FLOAT_EQ(strip->zoomCentre, 0.5f);
    mouse.up({ 110.0f, -2000.0f });
    EXPECT_TRUE(strip->getMouseCursor() == juce::MouseCursor::NormalCursor);

    mouse.down(down);
    mouse.drag({ 100.0f, 5000.0f });
    EXPECT_FLOAT_EQ(strip->zoom, 32.0f);
    mouse.up({ 100.0f, 5000.0f });

    // Once released, a drag event moves nothing.
    warps.clear();
    mouse.drag({ 100.0f, 50.0f });
    EXPECT_FLOAT_EQ(strip->zoom, 32.0f);
    EXPECT_TRUE(warps.isEmpty());
}

TEST_F(LoopStripTest, ZoomedViewMapsPositionsAroundTheCentre)
{
    strip->zoom = 4.0f;
    strip->zoomCentre = 0.25f;
    // At zoom 4 the view is 0.25 of the recording wide. Centred on 0.25 it runs from 0.125 to
    // 0.375, and its middle maps back to 0.5.
    EXPECT_FLOAT_EQ(strip->viewToRecording(0.0f), 0.125f);
    EXPECT_FLOAT_EQ(strip->viewToRecording(1.0f), 0.375f);
    EXPECT_FLOAT_EQ(strip->recordingToView(0.25f), 0.5f);

    // A pill edge dragged in the zoomed view lands in recording units.
    setPill(0.2f, 0.3f);
    // The press undoes the view mapping to find the end edge: (0.3 - 0.125) * 4 * 400 = 280. The
    // release at 300 is 0.75 of the view, which is 0.125 + 0.75 / 4 = 0.3125 in the recording.
    drag((0.3f - 0.125f) * 4.0f * 400.0f, 300.0f);
    EXPECT_NEAR(strip->pills[0].end, 0.125f + 0.75f / 4.0f, 1e-5f);
}

namespace
{
juce::Colour pixel(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y); }

// Brightest pixel of a column between two rows: where a trace is.
int brightestRow(const juce::Image& image, int x, int from, int to)
{
    // The comparison is strict, so among equally bright rows the topmost wins. An empty range
    // returns -1.
    int best = -1;
    float bright = -1.0f;
    for (int y = from; y <= to; ++y)
        if (image.getPixelAt(x, y).getBrightness() > bright)
        {
            bright = image.getPixelAt(x, y).getBrightness();
            best = y;
        }
    return best;
}
} // namespace

TEST_F(LoopStripTest, CellViewDrawsEachExistingMagnetAtItsHeight)
{
    strip->setSize(200, 50);
    p().magnets[0].exists = true;
    p().magnets[0].polarity = 0.5f;
    p().magnets[1].exists = true;
    p().magnets[1].polarity = 0.0f; // blue
    strip->live = true;
    for (int i = 0; i < 240; ++i)
    {
        p().magnets[0].posY = 0.25f;
        p().magnets[1].posY = 0.75f;
        strip->refresh(p());
    }
    const auto image = paintToImage(*strip);
    // Inside the one-pixel border, 48 of the 50 rows are left, so a height v falls on row floor(48
    // v + 1): 13 for 0.25 and 37 for 0.75.
    const int row0 = (int) std::floor(48.0f * 0.25f + 1.0f), row1 = (int) std::floor(48.0f * 0.75f + 1.0f);
    // The two search ranges leave out the border rows and split the picture in the middle, so each
    // finds the trace of its own magnet.
    EXPECT_EQ(brightestRow(image, 100, 2, 24), row0);
    EXPECT_EQ(brightestRow(image, 100, 26, 47), row1);
    const auto white = pixel(image, 100, row0), blue = pixel(image, 100, row1);
    EXPECT_GT(white.getRed(), 200);
    EXPECT_GT(blue.getBlue(), blue.getRed() + 60);
    // No frozen marker while live.
    EXPECT_FALSE(coloursNear(pixel(image, 3, 3), juce::Colour(0xFFFF5252u), 90));
}

TEST_F(LoopStripTest, WithoutAHistoryOnlyTheBackgroundAndBorderArePainted)
{
    const auto image = paintToImage(*strip);
    EXPECT_TRUE(coloursNear(pixel(image, 200, 30), juce::Colour(0xFF1A1A2Eu), 2));
    EXPECT_TRUE(coloursNear(pixel(image, 200, 0), juce::Colour(0xFF3A3A5Eu), 40));
}

TEST_F(LoopStripTest, RecordingViewDrawsTheRingsWithThePillAndPlayHead)
{
    strip->setSize(200, 50);
    // A recording of 1000 samples: magnet 3 rises from top to bottom.
    constexpr int n = 1000;
    // With 1000 samples and the write head at 500, the recording wraps round the ring's end: the
    // newest sample is at 499 and the oldest is 500 places before index 0.
    p().looperSamplesRecorded.store(n);
    p().looperFrozenWriteHead.store(500);
    // 500 - n + s is negative for the first half of the samples, and % would then give a negative
    // index in C++. Adding the ring length first prevents that.
    for (int s = 0; s < n; ++s)
        p().looperY[3][(500 - n + s + LoopStrip::kRecordingRing) % LoopStrip::kRecordingRing] = (float) s / (float) (n - 1);
    p().magnets[3].exists = true;
    p().magnets[3].polarity = 1.0f; // red
    p().looperMagRec[3].store(true);

    setPill(0.5f, 1.0f);
    strip->frozen = true;
    strip->selectedPill = 0;
    // The head is placed by hand. As the processor is not playing, the refresh() below leaves it
    // where it is.
    strip->playPos = 5000;
    strip->playPosScale = 10000;
    strip->refresh(p());
    const auto image = paintToImage(*strip);

    // Column i shows the sample (1 - i / 199) * 999 steps back from the newest.
    for (int x : { 20, 100, 180 })
    {
        // For x = 100 this gives floor(496.99) = 496 samples back, a value of 503 / 999 = 0.5035
        // and therefore row 25. The check allows one row either way for the line's edge.
        const int back = (int) std::floor((1.0f - (float) x / 199.0f) * 999.0f);
        const float value = (float) (n - 1 - back) / (float) (n - 1);
        const int row = (int) std::floor(48.0f * value + 1.0f);
        EXPECT_NEAR(brightestRow(image, x, 1, 48), row, 1) << x;
        EXPECT_GT(pixel(image, x, row).getRed(), pixel(image, x, row).getBlue() + 60) << x;
    }
    // The play head halfway through the pill: x = 0.75 of the width.
    const auto head = pixel(image, 150, 5), beside = pixel(image, 146, 5);
    // At x = 150 the trace itself is near row 37, so the brightness at row 5 comes from the play
    // head. Four pixels to the left it must already be gone.
    EXPECT_GT(head.getBrightness(), 0.7f);
    EXPECT_LT(beside.getBrightness(), 0.4f);
    // The pill tints its region; outside it the background stays.
    EXPECT_GT(pixel(image, 120, 40).getBrightness(), pixel(image, 80, 40).getBrightness() + 0.05f);
    // The frozen marker in the corner.
    EXPECT_TRUE(coloursNear(pixel(image, 3, 3), juce::Colour(0xFF1A1A2Eu).interpolatedWith(juce::Colour(0xFFFF5252u), 0.5f), 10));
}

TEST_F(LoopStripTest, InInfoModeTheStripAndItsButtonsShowTheirHelpInstead)
{
    vesk::test::InfoHostStub editor;
    // JUCE parents do not own children added this way and detach them when destroyed, so the strip
    // can outlive this local host until TearDown.
    editor.addAndMakeVisible(*strip);
    int clicks = 0;
    strip->cameraButton.onClick = [&] { ++clicks; };
    strip->capRecButton.onClick = [&] { ++clicks; };
    for (juce::Component* c : std::initializer_list<juce::Component*> { &strip->cameraButton, &strip->capRecButton,
                                                                        &strip->retrigButton })
    {
        editor.addAndMakeVisible(c);
        c->setSize(30, 30);
    }
    strip->helpText = "Recorder help";
    strip->cameraButton.helpText = "Camera help";
    strip->capRecButton.helpText = "Capture help";
    strip->retrigButton.helpText = "Retrigger help";
    editor.setInfoMode(true);

    // The strip: help, and no gesture armed.
    setPill(0.2f, 0.6f);
    MouseDriver mouse(*strip);
    mouse.down({ 160.0f, 30.0f });
    EXPECT_EQ(editor.panel.getTarget(), strip.get());
    EXPECT_EQ(editor.panel.title, "Magnet Recorder");
    EXPECT_EQ(editor.panel.description, "Recorder help");
    // Outside info mode this movement would be large enough to shift the pill by 140 pixels or to
    // double the zoom, so the unchanged values show that the press armed neither gesture.
    mouse.drag({ 300.0f, 130.0f });
    EXPECT_FLOAT_EQ(strip->zoom, 1.0f);
    EXPECT_FLOAT_EQ(strip->pills[0].start, 0.2f);
    EXPECT_TRUE(warps.isEmpty());
    mouse.up({ 300.0f, 130.0f });

    struct Case
    {
        juce::Component* button;
        const char* title;
    };
    const Case cases[] = { { &strip->cameraButton, "Resume Recording" }, { &strip->capRecButton, "Playback" },
                           { &strip->retrigButton, "R" } };
    for (const auto& c : cases)
    {
        // Clearing the panel first means that the target and title checked below must come from
        // this case's press.
        editor.panel.dismiss();
        MouseDriver(*c.button).down({ 5.0f, 5.0f });
        EXPECT_EQ(editor.panel.getTarget(), c.button) << c.title;
        EXPECT_EQ(editor.panel.title, c.title);
    }
    // Each of the three buttons has been pressed by now: neither callback ran and the retrigger
    // toggle did not flip.
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(strip->retrigButton.getToggleState());

    // Without help text a control acts as usual, info mode or not.
    strip->cameraButton.helpText = {};
    // There is a press but no release, and the click is still counted: these buttons act on mouse
    // down. Info mode is still on here.
    MouseDriver(strip->cameraButton).down({ 5.0f, 5.0f });
    EXPECT_EQ(clicks, 1);
    editor.setInfoMode(false);
    // This button still has its help text, but with info mode off the press reaches its callback.
    MouseDriver(strip->capRecButton).down({ 5.0f, 5.0f });
    EXPECT_EQ(clicks, 2);
}

TEST_F(LoopStripTest, TheButtonsPaintTheirCamerasAndArrows)
{
    strip->cameraButton.setSize(48, 48);
    strip->capRecButton.setSize(48, 48);
    const auto right = paintToImage(strip->cameraButton), left = paintToImage(strip->capRecButton);
    // The lens points right on one and left on the other (grid x 44 / 4 at
    // y 29, scaled by 0.9 about the centre).
    const auto at = [](float gx, float gy, float originX) {
        // The grid point (originX, 24.5) lands on the centre of the 48-pixel button. With originX
        // 27, grid x 44 gives 24 - 24.3 + 39.6 = 39.3, so pixel 39, and x 4 gives pixel 3. Using
        // 21 for the other camera mirrors this about the centre.
        const float s = 0.9f;
        return juce::Point<int>((int) (24.0f - originX * s + gx * s), (int) (24.0f - 24.5f * s + gy * s));
    };
    const auto rightLens = at(44.0f, 29.0f, 27.0f), rightMirror = at(4.0f, 29.0f, 27.0f);
    const auto leftLens = at(4.0f, 29.0f, 21.0f), leftMirror = at(44.0f, 29.0f, 21.0f);
    EXPECT_GT(right.getPixelAt(rightLens.x, rightLens.y).getBrightness(), 0.9f);
    EXPECT_LT(right.getPixelAt(rightMirror.x, rightMirror.y).getBrightness(), 0.3f);
    EXPECT_GT(left.getPixelAt(leftLens.x, leftLens.y).getBrightness(), 0.9f);
    EXPECT_LT(left.getPixelAt(leftMirror.x, leftMirror.y).getBrightness(), 0.3f);
    // The dot on the body is dark.
    const auto dot = at(23.0f, 28.0f, 27.0f);
    EXPECT_LT(right.getPixelAt(dot.x, dot.y).getBrightness(), 0.2f);

    auto& arrow = strip->forwardButton;
    arrow.setSize(40, 30);
    auto image = paintToImage(arrow);
    EXPECT_GT(image.getPixelAt(20, 15).getBrightness(), 0.8f); // the shaft
    // The pixel at (5, 5) lies off the arrow and shows the plain background, which is what the
    // toggled state brightens below.
    EXPECT_TRUE(coloursNear(image.getPixelAt(5, 5), juce::Colour(0xFF0A0A1Eu), 3));
    arrow.setToggleState(true, juce::dontSendNotification);
    image = paintToImage(arrow);
    EXPECT_TRUE(coloursNear(image.getPixelAt(5, 5), juce::Colour(0xFF0A0A1Eu).brighter(0.15f), 3));
}

TEST_F(LoopStripTest, ALiveStripOfStillMagnetsComesToRestAndAMoveRepaintsOnlyTheNewestColumns)
{
    // JUCE ignores repaint requests of an invisible component, so without this the count of 0
    // expected below would hold for the wrong reason.
    strip->setVisible(true);
    p().magnets[1].exists = true;
    p().magnets[1].posY = 0.4f;
    strip->live = true;
    vesk::test::RepaintCounter counter(*strip);
    // Four bars at 120 BPM are 240 columns; once the history is that long
    // and all alike, a new column alike draws the same picture.
    for (int i = 0; i < 245; ++i)
        strip->refresh(p());
    // The requests made while the history was filling are dropped, so only the one tick below is
    // counted.
    counter.reset();
    const auto before = paintToImage(*strip);
    strip->refresh(p());
    EXPECT_EQ(counter.requestsOf(*strip), 0) << counter.report();

    p().magnets[1].posY = 0.7f;
    strip->refresh(p());
    // This has to stop the test on failure, because the checks after it examine a repaint that
    // would not exist.
    ASSERT_GT(counter.requestsOf(*strip), 0);
    EXPECT_EQ(counter.partialRepaintMismatch(*strip, before), juce::String());
    // The limit is 6000 of the strip's 24000 pixels, so a repaint of the whole strip fails even
    // though its picture would be right.
    EXPECT_LT(counter.entryOf(*strip)->requestedPixels, 400 * 60 / 4) << "the newest history, at the right";
}

TEST_F(LoopStripTest, AFrozenStripRepaintsOnlyWhereThePlayHeadWasAndIs)
{
    strip->setVisible(true);
    p().magnets[1].exists = true;
    for (int i = 0; i < 1000; ++i)
        p().looperY[1][i] = 0.3f + 0.4f * (float) (i % 100) / 100.0f;
    p().looperSamplesRecorded.store(1000);
    p().looperFrozenWriteHead.store(1000);
    strip->frozen = true;
    setPill(0.2f, 0.8f);
    strip->selectedPill = 0;
    p().looperPlayingFlag.store(true);
    p().looperPlayhead.store(0.1f);
    // This tick takes up the recording, the pill and the first head position before counting
    // starts, so the first step finds a settled strip.
    strip->refresh(p());
    vesk::test::RepaintCounter counter(*strip);
    struct Step
    {
        const char* name;
        float playhead;
        bool repaints;
    };
    // The steps build on each other. The pill is 0.6 * 400 = 240 pixels wide: from 0.1 to 0.5 the
    // head moves 96 pixels, from x = 104 to 200, while 0.0001 more is only 0.024 of a pixel.
    const Step steps[] = { { "the head stands", 0.1f, false }, { "the head moves on", 0.5f, true },
                           { "less than a pixel on", 0.5001f, false } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The picture and the counter reset must both come before the new head position is stored
        // and ticked, or the step would be compared with its own result.
        const auto before = paintToImage(*strip);
        counter.reset();
        p().looperPlayhead.store(step.playhead);
        strip->refresh(p());
        EXPECT_EQ(counter.requestsOf(*strip) > 0, step.repaints);
        EXPECT_EQ(counter.partialRepaintMismatch(*strip, before), juce::String());
    }
}
