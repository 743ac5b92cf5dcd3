/*
 * Drives the waveform screen with simulated mouse gestures and checks what reaches the magnet
 * records, the parameters and the callbacks. A typical test places magnets with addMagnet, turns
 * view fractions into pixels with at, sends press, dragTo and release, and then reads the results.
 * The screen writes positions to the record and to the parameters at once, but existence goes to
 * the parameter alone and reaches the record when a processed block copies it. Gesture speed is
 * judged against clockMs, which the tests advance by hand before a drag or release, so timing does
 * not depend on the machine.
 */
#include "WaveformScreenSupport.h"

#include "modulation/DebugLog.h"
#include "support/RenderSupport.h"
#include "widgets/InfoButton.h"
#include "widgets/InfoPanel.h"

using namespace vesk::test;

namespace
{
juce::String n(int i)
{
    return juce::String(i);
}

// The shift flag alone names no button, so the left button flag is added to make the press a
// shifted left click.
juce::ModifierKeys shiftLeft()
{
    return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
}
} // namespace

TEST_F(ScreenTest, ClickOnEmptySpaceCreatesAMagnet)
{
    std::vector<juce::String> calls;
    screen->onMagnetCreated = [&](int m) {
        calls.push_back("created " + n(m));
        // The record is written before its parameters.
        EXPECT_FLOAT_EQ(normalised("mag" + n(m) + "_exists"), 0.0f);
    };
    // Magnet 0 takes the first slot and lies away from the click, so the new magnet must land in
    // slot 1.
    addMagnet(0, 0.2f, 0.2f);
    press(at(0.5f, 0.5f));
    ASSERT_EQ(screen->grabbedMagnet, 1);
    auto& m = processor->magnets[1];
    EXPECT_FLOAT_EQ(m.posX, 0.5f);
    EXPECT_FLOAT_EQ(m.posY, 0.5f);
    EXPECT_FLOAT_EQ(m.size, 0.1f);
    EXPECT_FLOAT_EQ(m.polarity, 0.0f);
    EXPECT_FALSE(m.exists); // the screen never sets it
    EXPECT_EQ(calls, std::vector<juce::String> { "created 1" });
    EXPECT_EQ(selected.back(), 1);
    EXPECT_FLOAT_EQ(normalised("mag1_exists"), 1.0f);
    EXPECT_FLOAT_EQ(normalised("mag1_posX"), 0.5f);
    EXPECT_FLOAT_EQ(normalised("mag1_posY"), 0.5f);
    EXPECT_FLOAT_EQ(normalised("magPolarity1"), 0.0f);
    // These two parameters run from -1 to 1 where positions run from 0 to 1: 2 * 0.5 - 1 gives 0.
    EXPECT_NEAR(value("magLeftRight1"), 0.0f, 1e-6f);
    EXPECT_NEAR(value("magUpDown1"), 0.0f, 1e-6f);
    release(at(0.5f, 0.5f));
    runBlock();
    EXPECT_TRUE(m.exists);
    // After the block the record holds what came back through the parameters, hence the wider
    // tolerance than for the direct write above.
    EXPECT_NEAR(m.posX, 0.5f, 1e-4f);

    // The right button makes a magnet of the other polarity.
    press(at(0.8f, 0.25f), rightButton());
    release(at(0.8f, 0.25f));
    EXPECT_FLOAT_EQ(processor->magnets[2].polarity, 1.0f);
    EXPECT_FLOAT_EQ(normalised("magPolarity2"), 1.0f);
    EXPECT_NEAR(processor->magnets[2].posX, 0.8f, 1e-5f);
    EXPECT_NEAR(processor->magnets[2].posY, 0.25f, 1e-5f);
}

TEST_F(ScreenTest, NoCreationWithEveryslotInUse)
{
    for (int m = 0; m < kNumMagnets; ++m)
        addMagnet(m, 0.05f + 0.12f * (float) m, 0.1f, 0.01f);
    int created = 0;
    screen->onMagnetCreated = [&](int) { ++created; };
    // The magnets all sit in a row at height 0.1, so this press hits none of them and would create
    // one if a slot were free.
    press(at(0.5f, 0.8f));
    EXPECT_EQ(screen->grabbedMagnet, -1);
    EXPECT_EQ(created, 0);
}

TEST_F(ScreenTest, CreationFollowsTheZoomWindow)
{
    // zoomX = 0.5: the window 0.375..0.625 fills 20 %..80 % of the width.
    processor->viewZoomX.store(0.5f);
    struct Case
    {
        float screenX, posX;
    };
    // Inside the window, 0.35 is a quarter of the way from 0.2 to 0.8, and 0.375 + 0.25 * 0.25
    // gives 0.4375. In the left margin, 0..0.2 shows 0..0.375, so 0.1 gives 0.1875. No block runs
    // between cases, so slot 0 still counts as free and is used each time.
    for (Case c : { Case { 0.5f, 0.5f }, Case { 0.1f, 0.1875f }, Case { 0.9f, 0.8125f }, Case { 0.35f, 0.4375f } })
    {
        press(at(c.screenX, 0.5f));
        EXPECT_NEAR(processor->magnets[0].posX, c.posX, 1e-5f) << c.screenX;
        release(at(c.screenX, 0.5f));
    }
}

TEST_F(ScreenTest, RightClickOrDoubleClickDeletes)
{
    addMagnet(0, 0.3f, 0.5f);
    addMagnet(1, 0.7f, 0.5f);
    std::vector<int> deleted;
    screen->onMagnetDeleted = [&](int m) { deleted.push_back(m); };
    // The right button creates on empty space but deletes on a body, so the hit test decides which
    // of the two happens.
    press(at(0.3f, 0.5f), rightButton());
    release(at(0.3f, 0.5f));
    EXPECT_FLOAT_EQ(normalised("mag0_exists"), 0.0f);
    EXPECT_TRUE(processor->magnets[0].exists); // until the processor copies the parameter
    runBlock();
    EXPECT_FALSE(processor->magnets[0].exists);

    mouse->doubleClick(at(0.7f, 0.5f));
    EXPECT_FLOAT_EQ(normalised("mag1_exists"), 0.0f);
    // One report per deletion, in the order of the gestures.
    EXPECT_EQ(deleted, (std::vector<int> { 0, 1 }));
    // A double click on empty space does nothing.
    mouse->doubleClick(at(0.5f, 0.2f));
    EXPECT_EQ(deleted.size(), 2u);
}

TEST_F(ScreenTest, EdgeRingResizes)
{
    addMagnet(0, 0.5f, 0.5f, 0.05f); // radius 30 px
    const auto centre = at(0.5f, 0.5f);
    // With a radius of 30 px, a press 25 px out falls on the ring, so it starts a resize and not a
    // move.
    press(centre + juce::Point<float>(25.0f, 0.0f));
    ASSERT_EQ(screen->grabbedMagnet, 0);
    ASSERT_TRUE(screen->resizing);
    EXPECT_EQ(selected.back(), 0);

    // The size follows the pointer's distance from the centre, not the length or direction of the
    // drag: 30 px is again 0.05, though the pointer went from the right side to below.
    dragTo(centre + juce::Point<float>(0.0f, 30.0f));
    EXPECT_FLOAT_EQ(processor->magnets[0].size, 0.05f);
    // The parameter spans -1 to 1 over sizes up to 0.5, so 0.05 is a tenth of the way and gives 2
    // * 0.1 - 1 = -0.8.
    EXPECT_NEAR(value("magSize0"), -0.8f, 1e-5f);
    dragTo(centre);
    // Distance 0 stops at the smallest size, 0.01. The 400 px below would be about 0.67 and stop
    // at the largest, 0.5.
    EXPECT_FLOAT_EQ(processor->magnets[0].size, 0.01f);
    dragTo(centre + juce::Point<float>(400.0f, 0.0f));
    EXPECT_FLOAT_EQ(processor->magnets[0].size, 0.5f);
    release(centre);
    EXPECT_FALSE(screen->resizing);

    // The right button on the ring deletes instead.
    press(centre + juce::Point<float>(25.0f, 0.0f), rightButton());
    EXPECT_FLOAT_EQ(normalised("mag0_exists"), 0.0f);
}

TEST_F(ScreenTest, QuickReleaseAfterADragFlicks)
{
    addMagnet(0, 0.3f, 0.5f);
    float flickSpeed = -1.0f;
    // A negative start value, which no speed can have, shows whether the release wrote anything.
    processor->flickSpeed.store(-1.0f);
    screen->onFlickSpeed = [&](float v) { flickSpeed = v; };
    press(at(0.3f, 0.5f));
    EXPECT_TRUE(processor->magnets[0].fromInside); // held while grabbed
    for (int k = 1; k <= 24; ++k)
    {
        clockMs += 10.0;
        dragTo(at(0.3f + 0.01f * (float) k, 0.5f));
    }
    // The steps are all 0.01 to the right, so after 24 of them the velocity has settled at 0.01
    // across and 0 down.
    EXPECT_NEAR(screen->velocity[0], 0.01f, 1e-5f);
    EXPECT_NEAR(screen->velocity[1], 0.0f, 1e-6f);
    // A wait of 100 ms before letting go still counts as a flick; the next test shows that 151 ms
    // does not.
    clockMs += 100.0;
    release(at(0.54f, 0.5f));

    EXPECT_NEAR(flickSpeed, 0.05f, 1e-4f);
    EXPECT_NEAR(value("magSpeed0"), 0.05f, 1e-4f);
    // The direction is stored as a unit vector, apart from the speed, so a purely horizontal flick
    // gives exactly (1, 0) however fast it was.
    EXPECT_NEAR(value("mag0_dirX"), 1.0f, 1e-4f);
    EXPECT_NEAR(value("mag0_dirY"), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(normalised("mag0_speedLR"), 1.0f);
    // Both axis switches go on even though this flick has no vertical part.
    EXPECT_FLOAT_EQ(normalised("mag0_speedDU"), 1.0f);
    EXPECT_NEAR(processor->magnets[0].dirX, 1.0f, 1e-4f);
    EXPECT_TRUE(processor->magnets[0].speedDU);
    // The processor's own value is a tenth of the speed reported to the callback and the
    // parameter, 0.005 against 0.05.
    EXPECT_NEAR(processor->flickSpeed.load(), 0.005f, 1e-4f);
    EXPECT_FALSE(processor->magnets[0].fromInside);
}

TEST_F(ScreenTest, NoFlickAfterAPauseOrWhileParkedOrPaused)
{
    struct Case
    {
        const char* name;
        double wait;
        bool parked, paused;
    };
    for (const Case& c : { Case { "late", 151.0, false, false }, Case { "parked", 10.0, true, false },
                           Case { "paused", 10.0, false, true } })
    {
        SCOPED_TRACE(c.name);
        addMagnet(0, 0.3f, 0.5f);
        // The cases share one fixture, so speed and switch are put back first; otherwise a value
        // left by an earlier case could decide the checks below.
        setValue("magSpeed0", 0.0f);
        setNormalised("mag0_speedDU", 0.0f);
        processor->magnets[0].parked = c.parked;
        processor->magnets[0].speedDU = false;
        processor->magnetsPaused = c.paused;
        int flicks = 0;
        screen->onFlickSpeed = [&](float) { ++flicks; };
        press(at(0.3f, 0.5f));
        for (int k = 1; k <= 10; ++k)
        {
            clockMs += 10.0;
            dragTo(at(0.3f + 0.02f * (float) k, 0.5f));
        }
        // Only the first case waits too long. The other two let go after 10 ms, soon enough to
        // flick, so there the parked or paused flag alone must prevent it.
        clockMs += c.wait;
        release(at(0.5f, 0.5f));
        EXPECT_EQ(flicks, 0);
        EXPECT_FLOAT_EQ(normalised("mag0_speedDU"), 0.0f);
        EXPECT_FALSE(processor->magnets[0].speedDU);
        processor->magnetsPaused = false;
    }
}

TEST_F(ScreenTest, ResizeReleasedQuicklyDoesNotFlick)
{
    addMagnet(0, 0.2f, 0.5f);
    addMagnet(1, 0.7f, 0.5f, 0.05f);
    int flicks = 0;
    screen->onFlickSpeed = [&](float) { ++flicks; };
    // A fast drag of magnet 0 that flicks...
    press(at(0.2f, 0.5f));
    for (int k = 1; k <= 10; ++k)
    {
        clockMs += 10.0;
        dragTo(at(0.2f + 0.02f * (float) k, 0.5f));
    }
    release(at(0.4f, 0.5f));
    ASSERT_EQ(flicks, 1);
    // ...leaves no velocity behind for the next press on magnet 1's edge.
    clockMs += 20.0;
    press(at(0.7f, 0.5f) + juce::Point<float>(25.0f, 0.0f));
    ASSERT_TRUE(screen->resizing);
    // No time passes between this press and release, so any velocity kept from the first drag
    // would count as a flick of magnet 1.
    release(at(0.7f, 0.5f) + juce::Point<float>(25.0f, 0.0f));
    EXPECT_EQ(flicks, 1);
    EXPECT_NEAR(value("magSpeed1"), 0.0f, 1e-6f);
}

TEST_F(ScreenTest, ShiftClickDuplicatesAndDragsTheCopy)
{
    // Magnet 2, at 0.5, is the only one with polarity 0.8 and gets its own cluster below, so the
    // copy's values show which magnet it came from. Slots 0 to 4 are taken, which makes 5 the
    // first free one.
    for (int m = 0; m < 5; ++m)
        addMagnet(m, 0.1f + 0.2f * (float) m, 0.5f, 0.05f, m == 2 ? 0.8f : 0.0f);
    processor->magnets[2].cluster = 1;

    // Without the editor's duplication callback nothing happens at all.
    press(at(0.5f, 0.5f), shiftLeft());
    // The press does not fall back to grabbing the original either.
    EXPECT_EQ(screen->grabbedMagnet, -1);
    release(at(0.5f, 0.5f));

    std::vector<std::pair<int, int>> copies;
    screen->onMagnetDuplicated = [&](int from, int to) { copies.emplace_back(from, to); };
    press(at(0.5f, 0.5f), shiftLeft());
    EXPECT_EQ(copies, (std::vector<std::pair<int, int>> { { 2, 5 } }));
    EXPECT_EQ(screen->grabbedMagnet, 5);
    EXPECT_EQ(selected.back(), 5);
    EXPECT_FLOAT_EQ(processor->magnets[5].polarity, 0.8f);
    EXPECT_EQ(processor->magnets[5].cluster, 1);
    EXPECT_FLOAT_EQ(normalised("mag5_exists"), 1.0f);
    // The copy starts exactly on top of the original and is already grabbed, so the drag that
    // follows moves it and not magnet 2.
    EXPECT_FLOAT_EQ(normalised("mag5_posX"), 0.5f);
    dragTo(at(0.6f, 0.3f));
    release(at(0.6f, 0.3f));
    EXPECT_NEAR(processor->magnets[5].posX, 0.6f, 1e-5f);
    EXPECT_NEAR(processor->magnets[5].posY, 0.3f, 1e-5f);
    EXPECT_NEAR(processor->magnets[2].posX, 0.5f, 1e-5f); // the original stays
}

TEST_F(ScreenTest, GroupMovesTogetherAndStopsAtTheEdge)
{
    addMagnet(0, 0.3f, 0.5f, 0.03f);
    addMagnet(1, 0.5f, 0.4f, 0.03f);
    addMagnet(2, 0.95f, 0.6f, 0.03f);
    addMagnet(3, 0.7f, 0.8f, 0.03f); // not in the group
    for (int m : { 0, 1, 2 })
        screen->groupSelection[m] = true;
    // Pressing one member holds them all: fromInside is set on the whole group for the length of
    // the drag and cleared again on release.
    press(at(0.3f, 0.5f));
    for (int m : { 0, 1, 2 })
        EXPECT_TRUE(processor->magnets[m].fromInside) << m;
    EXPECT_FALSE(processor->magnets[3].fromInside);
    dragTo(at(0.35f, 0.5f));
    dragTo(at(0.4f, 0.5f));
    // The grabbed magnet moves by 0.1 over two drags and the others get the same shift: 0.5
    // becomes 0.6, while 0.95 would become 1.05 and stops at 1.
    EXPECT_NEAR(processor->magnets[0].posX, 0.4f, 1e-5f);
    EXPECT_NEAR(processor->magnets[1].posX, 0.6f, 1e-5f);
    EXPECT_NEAR(processor->magnets[1].posY, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(processor->magnets[2].posX, 1.0f); // clamped at the box edge
    EXPECT_NEAR(processor->magnets[3].posX, 0.7f, 1e-5f);
    // The partners' parameters follow their records: 2 * 0.6 - 1 gives 0.2, and the clamped magnet
    // reads 1.
    EXPECT_NEAR(value("magLeftRight1"), 0.2f, 1e-4f);
    EXPECT_NEAR(value("magLeftRight2"), 1.0f, 1e-4f);
    release(at(0.4f, 0.5f));
    for (int m : { 0, 1, 2 })
        EXPECT_FALSE(processor->magnets[m].fromInside) << m;

    // A press outside the group drops the group selection.
    press(at(0.7f, 0.8f));
    EXPECT_FALSE(screen->groupSelection[0]);
    release(at(0.7f, 0.8f));
}

TEST_F(ScreenTest, PositionModulationByDrag)
{
    // startX is the start expected in the slot, restX the place where the magnet itself is left
    // after the release.
    struct Case
    {
        int source;
        float startX, restX;
    };
    // The callback outlives the loop (the removal click below reports too).
    int finished = -1;
    screen->onPositionModulationSet = [&finished](int m) { finished = m; };
    // LFO1 swings around the middle of the drag; ENV1 starts where the drag began.
    for (Case c : { Case { 2, 0.4f, 0.4f }, Case { 0, 0.2f, 0.2f } })
    {
        SCOPED_TRACE(c.source);
        // Slots are emptied and the magnet is put back for each case, because the first one leaves
        // slot 0 filled and the magnet at 0.4.
        for (auto& slot : processor->posModSlots[0])
            slot = PosModSlot {};
        addMagnet(0, 0.2f, 0.5f);
        finished = -1;
        // Assign mode has to be on before the press, since the press decides whether the drag sets
        // a modulation range or just moves the magnet.
        processor->modRouter.enterAssignMode(c.source);
        press(at(0.2f, 0.5f));
        EXPECT_TRUE(screen->assigningPosition);
        dragTo(at(0.4f, 0.5f));
        dragTo(at(0.6f, 0.5f));
        release(at(0.6f, 0.5f));
        processor->modRouter.exitAssignMode();

        const auto& slot = processor->posModSlots[0][0];
        EXPECT_TRUE(slot.active);
        EXPECT_EQ(slot.source, c.source);
        EXPECT_NEAR(slot.startX, c.startX, 1e-5f);
        EXPECT_NEAR(slot.startY, 0.5f, 1e-5f);
        EXPECT_NEAR(slot.endX, 0.6f, 1e-5f);
        EXPECT_NEAR(processor->magnets[0].posX, c.restX, 1e-5f);
        EXPECT_NEAR(value("magLeftRight0"), 2.0f * c.restX - 1.0f, 1e-4f);
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(screen->grabbedMagnet, -1);
        EXPECT_FALSE(screen->assigningPosition);
        EXPECT_FALSE(processor->magnets[0].fromInside);
    }

    // A click that hardly moves removes the armed source's slot.
    processor->magnets[0].posX = 0.2f;
    processor->modRouter.enterAssignMode(0);
    press(at(0.2f, 0.5f));
    release(at(0.2f, 0.5f));
    processor->modRouter.exitAssignMode();
    EXPECT_FALSE(processor->posModSlots[0][0].active);
    // A source of -1 marks the slot as free again.
    EXPECT_EQ(processor->posModSlots[0][0].source, -1);
}

TEST_F(ScreenTest, PositionModulationDragReleasesTheWholeGroup)
{
    addMagnet(0, 0.2f, 0.5f, 0.03f);
    addMagnet(1, 0.6f, 0.3f, 0.03f);
    addMagnet(2, 0.8f, 0.7f, 0.03f);
    screen->groupSelection[0] = screen->groupSelection[1] = screen->groupSelection[2] = true;
    processor->modRouter.enterAssignMode(2);
    press(at(0.2f, 0.5f));
    // An assertion, because if the press had not held all three, the release check at the end
    // would pass without testing anything.
    for (int m : { 0, 1, 2 })
        ASSERT_TRUE(processor->magnets[m].fromInside) << m;
    dragTo(at(0.3f, 0.5f));
    release(at(0.3f, 0.5f));
    processor->modRouter.exitAssignMode();
    // Held members would never move again under the processor.
    for (int m : { 0, 1, 2 })
        EXPECT_FALSE(processor->magnets[m].fromInside) << m;
}

TEST_F(ScreenTest, SlotsMoveAlongWithADraggedMagnet)
{
    addMagnet(0, 0.2f, 0.5f);
    // A reference into the processor, so the checks after the drag read the live slot. It is
    // deliberately the second slot, with slot 0 left free.
    auto& slot = processor->posModSlots[0][1];
    slot.active = true;
    slot.source = 3;
    slot.startX = 0.2f;
    slot.startY = 0.5f;
    slot.endX = 0.35f;
    slot.endY = 0.4f;
    press(at(0.2f, 0.5f));
    dragTo(at(0.6f, 0.3f));
    release(at(0.6f, 0.3f));
    // The drag shifts the magnet by +0.4 and -0.2, and both ends of the slot get the same shift:
    // the end goes from (0.35, 0.4) to (0.75, 0.2), which keeps the swing's length and direction.
    EXPECT_NEAR(slot.startX, 0.6f, 1e-5f);
    EXPECT_NEAR(slot.startY, 0.3f, 1e-5f);
    EXPECT_NEAR(slot.endX, 0.75f, 1e-5f);
    EXPECT_NEAR(slot.endY, 0.2f, 1e-5f);
    EXPECT_FALSE(processor->posModSlots[0][0].active); // free slots untouched
}

TEST_F(ScreenTest, MotionLaneRecordsTheDragAndReturnsToItsBase)
{
    addMagnet(0, 0.3f, 0.5f);
    auto rec = screen->motionRecordings;
    toggleMotionRecord(rec, 2, true);
    int recorded = -1;
    screen->onMotionRecorded = [&](int lane) { recorded = lane; };
    press(at(0.3f, 0.5f));
    const float xs[] = { 0.32f, 0.36f, 0.41f, 0.45f, 0.5f };
    const float ys[] = { 0.5f, 0.48f, 0.45f, 0.45f, 0.4f };
    auto& lane = processor->motionLanes[2];
    for (int k = 0; k < 5; ++k)
    {
        // Each drag event adds one entry to the path, the first included. That first entry is 0,
        // as the base already is the first dragged point; across, the rest are 0.04, 0.05, 0.04
        // and 0.05, which lead from 0.32 to 0.5.
        dragTo(at(xs[k], ys[k]));
        ASSERT_EQ(lane.pathX.size(), (size_t) k + 1);
        // Base plus the sums of the deltas retrace the dragged positions.
        EXPECT_NEAR(lane.baseX + lane.pathX.sum(), xs[k], 1e-5f);
        EXPECT_NEAR(lane.baseY + lane.pathY.sum(), ys[k], 1e-5f);
    }
    EXPECT_EQ(lane.mag, 0);
    EXPECT_EQ(processor->motionRecordingDragMagnet.load(), 0);
    // The base is the first dragged position, 0.32, and not the press at 0.3.
    EXPECT_NEAR(lane.baseX, 0.32f, 1e-5f);
    release(at(0.5f, 0.4f));

    EXPECT_EQ(recorded, 2);
    EXPECT_TRUE(lane.hasPathNow());
    EXPECT_FALSE(lane.recording);
    EXPECT_EQ(processor->motionRecordingMagnet.load(), -1);
    // The release puts the magnet back on the base, in the record and in the parameter, although
    // the pointer let go at (0.5, 0.4).
    EXPECT_NEAR(processor->magnets[0].posX, 0.32f, 1e-5f);
    EXPECT_NEAR(processor->magnets[0].posY, 0.5f, 1e-5f);
    EXPECT_NEAR(value("magLeftRight0"), 2.0f * 0.32f - 1.0f, 1e-4f);
}

TEST_F(ScreenTest, MotionLaneBaseOutsideTheBoxIsClamped)
{
    addMagnet(0, 0.95f, 0.5f);
    auto rec = screen->motionRecordings;
    toggleMotionRecord(rec, 0, true);
    press(at(0.95f, 0.5f));
    dragTo(at(1.1f, 0.5f)); // the recording starts outside the box
    dragTo(at(0.9f, 0.5f));
    dragTo(at(0.7f, 0.5f));
    release(at(0.7f, 0.5f));
    // The lane keeps its true start of about 1.1, as the deltas are counted from there; only the
    // place where the magnet comes to rest is limited to the box.
    EXPECT_GT(processor->motionLanes[0].baseX, 1.0f);
    EXPECT_FLOAT_EQ(processor->magnets[0].posX, 1.0f);
}

TEST_F(ScreenTest, InfoModeShowsTheHelpInsteadOfCreating)
{
    InfoButton button;
    InfoPanel panel;
    screen->info.button = &button;
    screen->info.panel = &panel;
    screen->helpText = "The cycle and its magnets.";
    button.isOn = true;
    press(at(0.5f, 0.5f));
    release(at(0.5f, 0.5f));
    EXPECT_EQ(panel.getTarget(), screen.get());
    EXPECT_EQ(panel.title, "Waveform Display");
    // Both are checked because the screen writes the parameter only, and no block has run that
    // could copy it to the record.
    EXPECT_FALSE(processor->magnets[0].exists || normalised("mag0_exists") > 0.5f);

    button.isOn = false;
    // The same click with the button off creates the magnet, so it was info mode that held it back
    // before.
    press(at(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(normalised("mag0_exists"), 1.0f);
    release(at(0.5f, 0.5f));
}

TEST_F(ScreenTest, MagnetMadeOnTheScreenMakesTheHeldNoteSound)
{
    // Root mean square of the samples from index from to the end. from must be below the size, or
    // the division is by zero.
    auto rms = [](const std::vector<float>& x, size_t from) {
        double sum = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt(sum / (double) (x.size() - from));
    };
    const int note = 57; // 220 Hz
    const int blocks = 60;
    // Renders 60 blocks of 512 samples and returns the left channel. The note starts in the first
    // block of the first call and gets no note-off, so a second call continues the same held note.
    auto play = [&](bool first) {
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            if (first && b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
            processor->processBlock(buffer, midi);
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        return left;
    };

    // The patch without magnets is silent.
    const auto before = play(true);
    // Only the second half is measured, which leaves out the start of the note. The added 1e-12
    // keeps log10 finite for pure silence, giving -240 dB.
    EXPECT_LT(20.0 * std::log10(rms(before, before.size() / 2) + 1e-12), -80.0);

    // A click on the screen creates a magnet; the next blocks bend the cycle.
    press(at(0.5f, 0.3f));
    release(at(0.5f, 0.3f));
    const auto after = play(false);
    ASSERT_TRUE(processor->magnets[0].exists);
    const double level = 20.0 * std::log10(rms(after, after.size() / 2) + 1e-12);
    EXPECT_GT(level, -40.0);
    const double period = estimatePeriod(after, after.size() / 2, 4096, 100, 400);
    // A semitone at 220 Hz is about 13 Hz, so a tolerance of 2 Hz still catches a wrong note.
    EXPECT_NEAR(sampleRate / period, 220.0, 2.0);
}

TEST_F(ScreenTest, GrabAndFlickLinesWhenTheCategoryIsOn)
{
    auto& log = DebugLog::getInstance();
    // The log is shared by the whole process: its folder must exist before anything is written,
    // and old lines are cleared so that the searches below see this gesture alone.
    log.getLogFile().getParentDirectory().createDirectory();
    log.clear();
    log.setCategoryEnabled("drag", true);
    addMagnet(0, 0.3f, 0.5f);
    press(at(0.3f, 0.5f));
    for (int k = 1; k <= 10; ++k)
    {
        clockMs += 10.0;
        dragTo(at(0.3f + 0.02f * (float) k, 0.5f));
    }
    // Letting go with no wait after the last drag makes this a flick, which the last two expected
    // lines need.
    release(at(0.5f, 0.5f));
    // Buffered lines must reach the file before it is read, and the category is switched off again
    // so that later tests do not log.
    log.flush();
    log.setCategoryEnabled("drag", false);
    const auto text = log.getLogFile().loadFileAsString();
    EXPECT_TRUE(text.contains("[drag] GRAB mag[0] screenPos=(0.300,0.500) bufPos=(0.300,0.500)")) << text;
    EXPECT_TRUE(text.contains("[drag] DRAG CHAIN screen=")) << text;
    EXPECT_TRUE(text.contains("[drag] FLICK mag[0] vel=(")) << text;
    EXPECT_TRUE(text.contains("[drag] SPEED SET param=magSpeed0 speedVal=")) << text;
}

TEST_F(ScreenTest, NewMagnetAppearsUnderThePointerInEveryView)
{
    struct Case
    {
        const char* name;
        float zoomY, centreY, centreX, warpX, zoomX, magCentre, magZoom, phase;
        juce::Point<float> click;
    };
    // The two zoomX cases at 0.5 click on either side of a border: 0.45 lies in the magnified
    // window, which fills 0.2..0.8 of the width, and 0.1 in the compressed margin.
    const Case cases[] = {
        { "plain", 0, 0, 0, 0, 0, 0, 0, 0, { 0.3f, 0.7f } },
        { "zoomY in", 0.3f, 0, 0, 0, 0, 0, 0, 0, { 0.6f, 0.35f } },
        { "zoomY in, outer zone", 0.3f, 0, 0, 0, 0, 0, 0, 0, { 0.6f, 0.1f } },
        { "zoomY out", -0.3f, 0, 0, 0, 0, 0, 0, 0, { 0.6f, 0.62f } },
        { "centreY", 0, 0.4f, 0, 0, 0, 0, 0, 0, { 0.4f, 0.6f } },
        { "centreX", 0, 0, 0.4f, 0, 0, 0, 0, 0, { 0.7f, 0.5f } },
        { "warpX", 0, 0, 0, 0.5f, 0, 0, 0, 0, { 0.3f, 0.5f } },
        { "zoomX in", 0, 0, 0, 0, 0.5f, 0, 0, 0, { 0.45f, 0.5f } },
        { "zoomX in, margin", 0, 0, 0, 0, 0.5f, 0, 0, 0, { 0.1f, 0.5f } },
        { "zoomX out", 0, 0, 0, 0, -0.25f, 0, 0, 0, { 0.4f, 0.5f } },
        { "magnet view", 0, 0, 0, 0, 0, 0.3f, 0.2f, 0, { 0.35f, 0.5f } },
        { "phase", 0, 0, 0, 0, 0, 0, 0, 0.25f, { 0.2f, 0.5f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All eight settings are written for each case, so none carries over from the one before.
        setValue("zoomY", c.zoomY);
        setValue("centerY", c.centreY);
        processor->viewCentreX.store(c.centreX);
        processor->viewWarpX.store(c.warpX);
        processor->viewZoomX.store(c.zoomX);
        processor->magCenterValue.store(c.magCentre);
        processor->magZoomValue.store(c.magZoom);
        processor->viewPhase.store(c.phase);
        const auto p = at(c.click.x, c.click.y);
        press(p);
        ASSERT_EQ(screen->grabbedMagnet, 0);
        // The press turns pixels into a stored position and this call turns that position back
        // into pixels. A view setting handled in only one direction would draw the marker away
        // from the pointer.
        const auto marker = screen->magnetScreenPosition(0);
        EXPECT_NEAR(marker.x, p.x, 0.5f);
        EXPECT_NEAR(marker.y, p.y, 0.5f);
        release(p);
    }
}

TEST_F(ScreenTest, HitTestsPickTheNearestBodyAndTheEdgeRing)
{
    addMagnet(0, 0.40f, 0.5f, 0.05f);
    addMagnet(1, 0.46f, 0.5f, 0.05f);
    // Between the two, nearer to magnet 1.
    EXPECT_EQ(screen->hitTestMagnet(at(0.44f, 0.5f)), 1);
    EXPECT_EQ(screen->hitTestMagnet(at(0.415f, 0.5f)), 0);
    EXPECT_EQ(screen->hitTestMagnet(at(0.9f, 0.5f)), -1);
    // A small magnet still takes presses within 12 px.
    addMagnet(2, 0.8f, 0.2f, 0.001f);
    // Size 0.001 is a radius of only 0.6 px, so the 12 px minimum alone decides between 11 and 13.
    EXPECT_EQ(screen->hitTestMagnet(at(0.8f, 0.2f) + juce::Point<float>(11.0f, 0.0f)), 2);
    EXPECT_EQ(screen->hitTestMagnet(at(0.8f, 0.2f) + juce::Point<float>(13.0f, 0.0f)), -1);
    // The ring: within 8 px of the radius and beyond half of it; the last
    // magnet wins where rings overlap.
    EXPECT_EQ(screen->hitTestMagnetEdge(at(0.40f, 0.5f) + juce::Point<float>(0.0f, -28.0f)), 0);
    // Six pixels is less than half the radius of 30, so this is the body and not the ring.
    EXPECT_EQ(screen->hitTestMagnetEdge(at(0.40f, 0.5f) + juce::Point<float>(-6.0f, 0.0f)), -1);
    // At 0.43 the pointer is equally far from both centres and lies on both rings, so the higher
    // index decides.
    EXPECT_EQ(screen->hitTestMagnetEdge(at(0.43f, 0.5f) + juce::Point<float>(0.0f, -26.0f)), 1);
    // A magnet at the left edge is hit through its wrapped copy at the right.
    addMagnet(3, 0.01f, 0.8f, 0.05f);
    // The copy of magnet 3 sits at 1.01, just 0.01 beyond the click.
    EXPECT_EQ(screen->hitTestMagnet(at(1.0f, 0.8f)), 3);
}

TEST_F(ScreenTest, AMovingMagnetGrabbedAndReleasedStaysWhereItWasLetGo)
{
    struct Case
    {
        const char* name;
        bool withGroupPartner, paused;
    };
    for (const Case c : { Case { "alone", false, false }, Case { "with a group partner", true, false },
                          Case { "while magnets are paused", false, true } })
    {
        SCOPED_TRACE(c.name);
        addMagnet(0, 0.5f, 0.5f);
        addMagnet(1, 0.6f, 0.7f);
        screen->groupSelection[1] = c.withGroupPartner;
        screen->groupSelection[0] = c.withGroupPartner;
        // Both travel left and right with their speed on, away from their knobs.
        setValue("magSpeed0", 0.3f);
        setValue("magSpeed1", 0.3f);
        runBlocks(12);
        const float x0 = processor->magnets[0].posX, partnerX = processor->magnets[1].posX;
        // The drag must start with the magnet away from its knob's place; otherwise a release that
        // forgot this offset would go unnoticed.
        ASSERT_GT(std::abs(processor->magnets[0].motionX), 0.05f) << "the magnet has moved off its knob's place";
        if (c.paused)
        {
            setNormalised("magnetsPaused", 1.0f);
            runBlock();
        }

        // The magnet is grabbed where it has travelled to, as its starting place at 0.5 may be
        // empty by now.
        press(at(x0, 0.5f));
        ASSERT_EQ(screen->grabbedMagnet, 0);
        for (int k = 1; k <= 10; ++k)
        {
            clockMs += 10.0;
            dragTo(at(x0 + (0.3f - x0) * (float) k / 10.0f, 0.5f));
        }
        clockMs += 200.0; // a slow release: no flick
        release(at(0.3f, 0.5f));
        const float partnerLetGo = processor->magnets[1].posX;
        if (c.paused)
        {
            // Paused, it keeps its speed: unpaused, it travels on from there.
            setNormalised("magnetsPaused", 0.0f);
            runBlock();
            // One block of travel at the kept speed is allowed for here, so the tolerance is ten
            // times that of the unpaused check.
            EXPECT_NEAR(processor->magnets[0].posX, 0.3f, 0.02f);
            setValue("magSpeed0", 0.0f);
        }
        runBlocks(20);

        if (!c.paused)
        {
            // Before the grab, 12 blocks carried the magnet more than 0.05 from its knob. Staying
            // within 0.002 over 20 blocks shows that the release ended that travel.
            EXPECT_NEAR(processor->magnets[0].posX, 0.3f, 0.002f);
        }
        if (c.withGroupPartner)
        {
            // The partner gets the same shift as the grabbed magnet, 0.3 - x0, counted from where
            // it had travelled to and not from its knob.
            EXPECT_NEAR(partnerLetGo, partnerX + 0.3f - x0, 0.002f) << "the partner moves with the grabbed one";
            EXPECT_NEAR(processor->magnets[1].posX, partnerLetGo, 0.002f);
        }
        screen->groupSelection[0] = screen->groupSelection[1] = false;
    }
}
