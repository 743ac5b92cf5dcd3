// The recorder's six commands against a real processor: what each writes
// into the looper fields and parameters and what it leaves the strip, the
// capture's bar phase from the position the audio block published, and the
// loop-length menu through its seam.
#include "processor/VeskProcessor.h"
#include "support/RenderSupport.h"
#include "support/InterfaceFixture.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"
#include "widgets/LoopStrip.h"
#include "widgets/RecorderCommands.h"

#include <cmath>

using MagnetLooper::LoopStrip;
using MagnetLooper::RecorderCommands;
using vesk::test::ProcessorTest;
using vesk::test::rawParam;
using vesk::test::setParam;

namespace
{
// A host transport that also notes whether anybody asks it outside the
// audio block.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    // Returns nothing without a position, and leaves the BPM unset without a tempo, so the two
    // gaps a host can leave are tested apart. The method is const, hence the mutable counter.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!insideBlock)
            ++askedOutsideBlock;
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setPpqPosition(ppq);
        if (hasTempo)
            info.setBpm(120.0);
        return info;
    }

    bool hasPosition = true, hasTempo = true, insideBlock = false;
    double ppq = 0.0;
    mutable int askedOutsideBlock = 0;
};

// Builds a prepared processor, a strip and the commands that join them. install() gives the
// strip's buttons their handlers, so tests may press a button or call the command directly.
class RecorderCommandsTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makePreparedProcessor();
        strip = std::make_unique<LoopStrip>();
        strip->setSize(400, 60);
        commands = std::make_unique<RecorderCommands>(*processor, *strip);
        commands->install();
        // Forward is lit from the start because a capture with both arrows off plays backwards.
        strip->forwardButton.setToggleState(true, juce::dontSendNotification);
        // Magnets 0 and 2 alone exist, so a capture that marked each magnet as recorded, or none,
        // would be noticed.
        for (int k = 0; k < kNumMagnets; ++k)
            p().magnets[k].exists = k == 0 || k == 2;
    }

    void TearDown() override
    {
        // The commands go first because they were built on references to the strip and the
        // processor.
        commands.reset();
        strip.reset();
        ProcessorTest::TearDown();
    }

    VeskProcessor& p() { return *processor; }

    // A recording of n samples, as the looper leaves it, and a strip that
    // has shown it for a few ticks.
    void recorded(int n, int writeHead = 1000)
    {
        p().looperRecording.store(true);
        p().looperSamplesRecorded.store(n);
        p().looperWriteHead.store(writeHead);
        strip->live = true;
        for (int i = 0; i < 10; ++i)
            strip->refresh(p());
    }

    // One audio block with the host transport attached.
    void renderWith(TestPlayHead& head)
    {
        p().setPlayHead(&head);
        // The flag is up just for the render, so a command that asks the play head later raises
        // askedOutsideBlock.
        head.insideBlock = true;
        vesk::test::renderProcessor(p(), 512, 512, {});
        head.insideBlock = false;
    }

    std::unique_ptr<LoopStrip> strip;
    std::unique_ptr<RecorderCommands> commands;
};
} // namespace

TEST_F(RecorderCommandsTest, ResumeRecordingGoesLiveFromAnyStateAndKeepsThePill)
{
    // Each field starts out opposite to what going live should leave, apart from the pill, which
    // has to survive with its bounds.
    strip->pills[0] = { 0.5f, 1.0f, true };
    strip->frozen = true;
    strip->selectedPill = 0;
    strip->playPos = 40;
    strip->playPosScale = 100;
    p().looperCaptured.store(true);
    setParam(p(), "looperPlaying", 1.0f);
    for (auto& m : p().magnets)
        m.looperPlayback = true;

    // Calling the handler directly runs it at once, whereas triggerClick goes through the message
    // queue and needs draining.
    strip->cameraButton.onClick();

    EXPECT_TRUE(strip->live);
    EXPECT_FALSE(strip->frozen);
    EXPECT_TRUE(strip->dirty);
    EXPECT_EQ(strip->selectedPill, -1);
    EXPECT_EQ(strip->playPos, 0);
    EXPECT_EQ(strip->playPosScale, 0);
    EXPECT_TRUE(strip->pills[0].active);
    EXPECT_FLOAT_EQ(strip->pills[0].start, 0.5f);
    EXPECT_TRUE(p().looperRecording.load());
    EXPECT_FALSE(p().looperCaptured.load());
    EXPECT_FLOAT_EQ(rawParam(p(), "looperPlaying"), 0.0f);
    for (auto& m : p().magnets)
        EXPECT_FALSE(m.looperPlayback);
}

TEST_F(RecorderCommandsTest, CaptureWithoutTwoRecordedSamplesDoesNothing)
{
    // One sample is just below the minimum of two. The click must leave the recorder live, with no
    // pill and no playback.
    recorded(1);
    strip->capRecButton.onClick();
    EXPECT_TRUE(p().looperRecording.load());
    EXPECT_FALSE(p().looperCaptured.load());
    EXPECT_TRUE(strip->live);
    EXPECT_FALSE(strip->pills[0].active);
    EXPECT_FLOAT_EQ(rawParam(p(), "looperPlaying"), 0.0f);
}

TEST_F(RecorderCommandsTest, CaptureFreezesTheRecordingIntoALoopOfTheBarLength)
{
    struct Case
    {
        int sixteenths;
        float start;
    };
    // The recording counts as 64 sixteenths, so the start is 1 - sixteenths / 64: 16 gives 0.75
    // and 1 gives 0.984375. 128 would give -1 and is held at 0, and a length of 0 takes the whole
    // recording.
    const Case cases[] = { { 16, 0.75f }, { 1, 0.984375f }, { 128, 0.0f }, { 0, 0.0f }, { 64, 0.0f } };
    for (const auto& c : cases)
    {
        // Goes live again before each case, because capturing an already captured loop takes
        // another path that leaves the pill where it is.
        commands->resumeRecording();
        recorded(20000, 777);
        p().looperBars.store(c.sixteenths);
        // Speeds are set just before the capture, which has to copy them per magnet into
        // looperRecSpeed.
        p().paramRegistry.magSpeed[0].value = 0.3f;
        p().paramRegistry.magSpeed[2].value = 0.6f;
        // Raised so that the check below shows the capture clearing it; a new loop counts as not
        // yet moved by hand.
        strip->pillMoved = true;

        commands->captureLoop();

        EXPECT_FALSE(p().looperRecording.load()) << c.sixteenths;
        EXPECT_TRUE(p().looperCaptured.load());
        EXPECT_EQ(p().looperFrozenWriteHead.load(), 777);
        EXPECT_FLOAT_EQ(p().looperRecSpeed[0].load(), 0.3f);
        EXPECT_FLOAT_EQ(p().looperRecSpeed[2].load(), 0.6f);
        for (int k = 0; k < kNumMagnets; ++k)
            EXPECT_EQ(p().looperMagRec[k].load(), k == 0 || k == 2) << k;

        EXPECT_TRUE(strip->pills[0].active);
        EXPECT_FLOAT_EQ(strip->pills[0].start, c.start) << c.sixteenths;
        EXPECT_FLOAT_EQ(strip->pills[0].end, 1.0f);
        EXPECT_NEAR(rawParam(p(), "looperLoopStart"), c.start, 1e-6f);
        EXPECT_FLOAT_EQ(rawParam(p(), "looperLoopEnd"), 1.0f);
        EXPECT_FALSE(strip->pillMoved);
        EXPECT_FALSE(strip->live);
        EXPECT_TRUE(strip->frozen);
        EXPECT_EQ(strip->selectedPill, 0);
        EXPECT_FLOAT_EQ(rawParam(p(), "looperPlaying"), 1.0f);
    }
}

TEST_F(RecorderCommandsTest, CaptureDirectionFollowsTheArrowButtons)
{
    struct Case
    {
        bool fwd, bwd;
        // Expected direction of each magnet, 1 or -1. The two floats after it are the parameters
        // that have to agree with it; both arrows lit means forward with ping-pong.
        int dir;
        float dirFwd, pingPong;
    };
    // With both arrows off the capture plays backwards.
    const Case cases[] = {
        { true, false, 1, 1.0f, 0.0f },
        { false, true, -1, 0.0f, 0.0f },
        { true, true, 1, 1.0f, 1.0f },
        { false, false, -1, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        commands->resumeRecording();
        recorded(5000);
        strip->forwardButton.setToggleState(c.fwd, juce::dontSendNotification);
        strip->backwardButton.setToggleState(c.bwd, juce::dontSendNotification);
        commands->captureLoop();
        EXPECT_FLOAT_EQ(rawParam(p(), "looperPlayDirFwd"), c.dirFwd) << c.fwd << c.bwd;
        EXPECT_FLOAT_EQ(rawParam(p(), "looperPingPong"), c.pingPong) << c.fwd << c.bwd;
        for (auto& d : p().looperMagnetDir)
            EXPECT_EQ(d.load(), c.dir) << c.fwd << c.bwd;
    }
}

TEST_F(RecorderCommandsTest, DirectionButtonsSetDirectionAndPingPong)
{
    struct Case
    {
        // Chooses which command is called. In these rows it matters just when both arrows are lit:
        // forward then gives 1 and backward gives -1, with ping-pong on in both. Both arrows off
        // means forward here, unlike in a capture.
        bool forwardClicked, fwd, bwd;
        int dir;
        float pingPong;
    };
    const Case cases[] = {
        { true, false, false, 1, 0.0f }, // both off: forward, whichever was clicked
        { false, false, false, 1, 0.0f },
        { true, false, true, -1, 0.0f },
        { false, false, true, -1, 0.0f },
        { true, true, true, 1, 1.0f },
        { false, true, true, -1, 1.0f },
        { false, true, false, 1, 0.0f },
    };
    for (const auto& c : cases)
    {
        strip->forwardButton.setToggleState(c.fwd, juce::dontSendNotification);
        strip->backwardButton.setToggleState(c.bwd, juce::dontSendNotification);
        if (c.forwardClicked)
            commands->setForwardDirection();
        else
            commands->setBackwardDirection();
        const auto tag = ::testing::Message() << c.forwardClicked << c.fwd << c.bwd;
        EXPECT_FLOAT_EQ(rawParam(p(), "looperPlayDirFwd"), c.dir > 0 ? 1.0f : 0.0f) << tag;
        EXPECT_FLOAT_EQ(rawParam(p(), "looperPingPong"), c.pingPong) << tag;
        for (auto& d : p().looperMagnetDir)
            EXPECT_EQ(d.load(), c.dir) << tag;
    }
}

TEST_F(RecorderCommandsTest, ClickingTheArrowButtonsRunsTheirCommands)
{
    // With forward switched off first, the click leaves backward as the one lit arrow, and the
    // direction becomes -1 without ping-pong.
    strip->forwardButton.setToggleState(false, juce::dontSendNotification);
    strip->backwardButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    EXPECT_TRUE(strip->backwardButton.getToggleState());
    EXPECT_EQ(p().looperMagnetDir[3].load(), -1);

    // Each click flips the setting, so the parameter goes to 1 and then back to 0.
    strip->retrigButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    EXPECT_FLOAT_EQ(rawParam(p(), "looperNoteRetrig"), 1.0f);
    strip->retrigButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    EXPECT_FLOAT_EQ(rawParam(p(), "looperNoteRetrig"), 0.0f);
}

TEST_F(RecorderCommandsTest, CaptureStartsInStepWithTheHostBarFromThePublishedPosition)
{
    TestPlayHead head;
    head.ppq = 5.0; // one beat into the second 4-beat loop
    renderWith(head);

    recorded(20001); // N = 20000
    p().looperBars.store(16);
    commands->captureLoop();
    // The loop is the last quarter of the 20000 steps between samples, so L is 20000 - 15000 =
    // 5000. Sixteen sixteenths are 4 beats, and beat 5 lies 1 beat into them, so playback starts
    // at a quarter of L, sample 1250.
    const int L = 20000 - (int) std::floor(20000.0 * 0.75);
    for (auto& pos : p().looperPlayPos)
        EXPECT_NEAR(pos.load(), 0.25 * L, 1e-9);
    // The command took the position the block left, never the play head.
    EXPECT_EQ(head.askedOutsideBlock, 0);
}

TEST_F(RecorderCommandsTest, CaptureStartsAtZeroWhenTheHostGaveNoTempoOrPosition)
{
    TestPlayHead head;
    head.ppq = 3.0;
    for (int variant = 0; variant < 2; ++variant)
    {
        // Variant 0 gives a position without a tempo, variant 1 a tempo setting but no position at
        // all. Either gap has to lead to a start at 0.
        head.hasTempo = variant == 1 ? true : false;
        head.hasPosition = variant == 0;
        renderWith(head);
        commands->resumeRecording();
        recorded(20001);
        // A value other than 0, so the zeros below must have been written by the capture.
        for (auto& pos : p().looperPlayPos)
            pos.store(99.0);
        commands->captureLoop();
        for (auto& pos : p().looperPlayPos)
            EXPECT_EQ(pos.load(), 0.0) << variant;
    }
    EXPECT_EQ(head.askedOutsideBlock, 0);
}

TEST_F(RecorderCommandsTest, TheBlockPublishesTheLastHostPosition)
{
    TestPlayHead head;
    // A position before the start of the song is negative and has to be published unchanged, not
    // raised to 0.
    head.ppq = -2.5;
    renderWith(head);
    EXPECT_DOUBLE_EQ(p().hostPpqPosition.load(), -2.5);
    EXPECT_TRUE(p().hostPositionHasTempo.load());

    head.hasTempo = false;
    renderWith(head);
    EXPECT_FALSE(p().hostPositionHasTempo.load());

    // Without a play head the block must reset both values, or a later capture would line up with
    // a position that is no longer current.
    p().setPlayHead(nullptr);
    vesk::test::renderProcessor(p(), 512, 512, {});
    EXPECT_FALSE(p().hostPositionHasTempo.load());
    EXPECT_DOUBLE_EQ(p().hostPpqPosition.load(), 0.0);
}

TEST_F(RecorderCommandsTest, ASecondCaptureCommitsOverdubbedMagnetsAndMovesNothing)
{
    recorded(20000);
    commands->captureLoop();
    // Stands for a pill the user has dragged. From here on the loop is already captured, so the
    // second capture may add magnets but must not rebuild the pill.
    strip->pills[0] = { 0.4f, 0.9f, true };
    for (auto& pos : p().looperPlayPos)
        pos.store(123.0);
    p().magnets[5].exists = true; // appeared while the loop plays
    p().paramRegistry.magSpeed[5].value = 0.8f;
    const int frozenHead = p().looperFrozenWriteHead.load();
    // Moves the write head on by 50, so a capture that froze the head again would be noticed.
    p().looperWriteHead.store(frozenHead + 50);

    commands->captureLoop();

    EXPECT_TRUE(p().looperMagRec[5].load());
    EXPECT_FLOAT_EQ(p().looperRecSpeed[5].load(), 0.8f);
    // Magnet 4 does not exist in this test, so committing the new magnet 5 must not mark it too.
    EXPECT_FALSE(p().looperMagRec[4].load());
    EXPECT_FLOAT_EQ(strip->pills[0].start, 0.4f);
    EXPECT_FLOAT_EQ(strip->pills[0].end, 0.9f);
    EXPECT_EQ(p().looperFrozenWriteHead.load(), frozenHead);
    for (auto& pos : p().looperPlayPos)
        EXPECT_EQ(pos.load(), 123.0);
}

TEST_F(RecorderCommandsTest, LoopLengthMenuTicksTheCurrentLengthAndAppliesTheChoice)
{
    // Collects the menus the code opens, so the test can look at them and answer with an item id.
    vesk::test::MenuCapture menus;
    // Eight sixteenths are half a bar, so the entry "1/2" is the one to be ticked.
    p().looperBars.store(8);
    strip->lengthButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].options.getTargetComponent(), &strip->lengthButton);

    juce::StringArray texts, ticked;
    for (juce::PopupMenu::MenuItemIterator it(menus.shown[0].menu); it.next();)
    {
        texts.add(juce::String(it.getItem().itemID) + " " + it.getItem().text);
        if (it.getItem().isTicked)
            ticked.add(it.getItem().text);
    }
    EXPECT_EQ(texts.joinIntoString(","), "1 4 bars,2 2 bars,3 1 bar,4 1/2,5 1/4,6 1/8,7 1/16");
    EXPECT_EQ(ticked.joinIntoString(","), "1/2");

    // Item 3 is one bar, stored as 16 sixteenths. The button shows the short label "1", not the
    // menu text "1 bar".
    ASSERT_TRUE(menus.choose(3));
    EXPECT_FLOAT_EQ(rawParam(p(), "looperBarLength"), 16.0f);
    EXPECT_EQ(strip->lengthButton.getButtonText(), "1");

    // Dismissed: nothing changes.
    strip->lengthButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    ASSERT_TRUE(menus.choose(0));
    EXPECT_FLOAT_EQ(rawParam(p(), "looperBarLength"), 16.0f);

    // The strip went away before the menu answered: ignored.
    strip->lengthButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    // Both objects are destroyed while the menu is still open, so its answer must notice that they
    // are gone. Item 7 would store a sixteenth, yet the parameter stays at 16.
    commands.reset();
    strip.reset();
    ASSERT_TRUE(menus.choose(7));
    EXPECT_FLOAT_EQ(rawParam(p(), "looperBarLength"), 16.0f);
}

TEST_F(RecorderCommandsTest, LoopLengthResizesTheSelectedPillOfAFrozenStrip)
{
    struct Case
    {
        bool frozen, moved;
        int id;
        float start, end;
    };
    // Item 3 is 16 of 64 sixteenths, a length of 0.25: 0.75 to 1 when anchored at the end, 0.2 to
    // 0.45 when the start is kept. Item 1 has length 1, which does not fit after 0.2, so the start
    // moves to 0.
    const Case cases[] = {
        { true, false, 3, 0.75f, 1.0f },  // re-anchored at the end of the recording
        { true, true, 3, 0.2f, 0.45f },   // keeps its start
        { true, true, 1, 0.0f, 1.0f },    // too long to keep its start
        { false, false, 3, 0.2f, 0.3f },  // not frozen: the pill stays
        { true, false, 0, 0.2f, 0.3f },   // ids outside the menu are ignored
        { true, false, 8, 0.2f, 0.3f },
    };
    for (const auto& c : cases)
    {
        // Known values to begin with; an id outside the menu has to leave both the 64 and the "4"
        // in place.
        setParam(p(), "looperBarLength", 64.0f);
        strip->lengthButton.setButtonText("4");
        strip->pills[0] = { 0.2f, 0.3f, true };
        strip->selectedPill = 0;
        strip->frozen = c.frozen;
        strip->pillMoved = c.moved;
        commands->setLoopLength(c.id);
        const auto tag = ::testing::Message() << c.frozen << c.moved << c.id;
        EXPECT_NEAR(strip->pills[0].start, c.start, 1e-6f) << tag;
        EXPECT_NEAR(strip->pills[0].end, c.end, 1e-6f) << tag;
        const bool valid = c.id >= 1 && c.id <= 7;
        // Ids count from 1 and the table from 0, hence the id - 1. An unfrozen strip still takes
        // the new length and label, and just its pill stays as it was.
        EXPECT_FLOAT_EQ(rawParam(p(), "looperBarLength"), valid ? (float) MagnetLooper::loopLengthTable[c.id - 1].sixteenths : 64.0f) << tag;
        EXPECT_EQ(strip->lengthButton.getButtonText(), valid ? MagnetLooper::loopLengthTable[c.id - 1].label : "4") << tag;
        // The loop parameters are compared just where the pill was resized, since they have to
        // follow its new bounds.
        if (c.frozen && valid)
        {
            EXPECT_NEAR(rawParam(p(), "looperLoopStart"), c.start, 1e-6f) << tag;
            EXPECT_NEAR(rawParam(p(), "looperLoopEnd"), c.end, 1e-6f) << tag;
        }
    }
}
