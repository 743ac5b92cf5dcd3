/*
 * Checks which magnet the editor's controls act on, and how that changes with selecting, grouping,
 * adding, removing and resetting. The selected magnet is one number that the edit knobs, slots,
 * toggles, FX text and waveform screen all follow. The group is held in the editor and mirrored in
 * the screen and the slots, so the tests read all three copies. Existence is held in a parameter
 * and reaches the processor's record with the next block, which is why tests that read the record
 * run one first.
 */
#include "EditorMagnetsSupport.h"

#include "editor/MagnetTables.h"

#include <gtest/gtest.h>

#include <vector>

using vesk::test::EditorMagnetsTest;

namespace
{
class EditorMagnetsSelectionTest : public EditorMagnetsTest
{
};

// Resets a knob as the user would. The fixed size makes (30, 30) its centre, wherever the layout
// had put it.
void doubleClickReset(KnobController& knob)
{
    knob.setSize(60, 60);
    vesk::test::MouseDriver(knob).doubleClick({ 30.0f, 30.0f });
}
} // namespace

TEST_F(EditorMagnetsSelectionTest, SelectingRetargetsTheEditKnobsButtonsTogglesAndFxText)
{
    addMagnets({ 0, 3 });
    // Gives every knob its own value, 0.05 for knob 0 and 0.83 for knob 13, so an edit knob tied
    // to the wrong parameter is noticed.
    for (int k = 0; k < magnets::numMagnetKnobs; ++k)
        setNormalised(juce::String(magnets::magnetKnobRows[k].base) + "3", 0.05f + 0.06f * static_cast<float>(k));
    // The switches and the type are set in the record alone, so the toggles and the FX text can
    // only be right if selecting reads them from there.
    auto& m3 = proc().magnets[3];
    m3.speedLR = false;
    m3.speedDU = true;
    m3.openLR = true;
    m3.openDU = false;
    m3.distortType = 4;

    ed().selectMagnet(3);

    EXPECT_EQ(ed().selectedMagnet, 3);
    EXPECT_EQ(ed().waveformScreen.selectedMagnet, 3);
    // Compares addresses: the screen must hold magnet 3's own position parameters, not merely
    // equal values.
    EXPECT_EQ(ed().waveformScreen.editedLeftRight, &param("magLeftRight3"));
    EXPECT_EQ(ed().waveformScreen.editedUpDown, &param("magUpDown3"));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ed().magnetSlots[k].selected, k == 3) << k;
    for (int k = 0; k < magnets::numMagnetKnobs; ++k)
    {
        const auto id = juce::String(magnets::magnetKnobRows[k].base) + "3";
        auto& knob = ed().selectedMagnetKnobs[k];
        EXPECT_NEAR(knob.getValue(), normalised(id), 1e-6) << id;
        EXPECT_EQ(knob.gesture.target, proc().paramRegistry.findByName(id.toRawUTF8())->targetIndex) << id;
    }
    // In button order: speed L/R, speed D/U, open L/R, open D/U. The all-magnet toggles show the
    // edited magnet's switches too.
    const bool expected[4] = { false, true, true, false };
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(ed().magnetTravel.getButton(t)->getToggleState(), expected[t]) << t;
        EXPECT_EQ(ed().allMagnetTravel.getButton(t)->getToggleState(), expected[t]) << t;
    }
    EXPECT_TRUE(ed().selectedMagnetKnobs[magnets::leftRightKnob].face.wrap);
    EXPECT_FALSE(ed().selectedMagnetKnobs[magnets::upDownKnob].face.wrap);
    EXPECT_EQ(ed().magnetFxButton.getButtonText(), "FM");
}

// The screen writes the edited magnet's position parameters when a magnet is
// drawn or grabbed; pointing them at another magnet would move that one to
// the pointer instead.
TEST_F(EditorMagnetsSelectionTest, AMagnetDrawnOrGrabbedOnTheScreenMovesOnlyItself)
{
    // The screen needs a real size, because the click positions below are fractions of its width
    // and height.
    ed().setSize(800, 700);
    auto& screen = ed().waveformScreen;
    ASSERT_FALSE(screen.getLocalBounds().isEmpty());
    runBlocks(1);
    ASSERT_TRUE(proc().magnets[0].exists) << "a fresh patch starts with magnet 0 in the middle";
    const float x0 = proc().magnets[0].posX, y0 = proc().magnets[0].posY;

    vesk::test::MouseDriver mouse(screen);
    // Lies 0.2 of the width and 0.15 of the height away from the middle, so the click lands on
    // empty screen and draws a magnet instead of grabbing magnet 0.
    const juce::Point<float> drawnAt(0.3f * (float) screen.getWidth(), 0.35f * (float) screen.getHeight());
    mouse.click(drawnAt);
    ASSERT_EQ(ed().selectedMagnet, 1);
    runBlocks(1);
    ASSERT_TRUE(proc().magnets[1].exists);
    const float x1 = proc().magnets[1].posX, y1 = proc().magnets[1].posY;
    EXPECT_LT(x1, 0.45f) << "the drawn magnet stays where it was drawn";
    EXPECT_LT(y1, 0.45f);
    // Magnet 0 has not been touched yet, so it must match exactly. After the grabs below its
    // position has been written again, and 0.01 is allowed.
    EXPECT_FLOAT_EQ(proc().magnets[0].posX, x0) << "and the other one where it was";
    EXPECT_FLOAT_EQ(proc().magnets[0].posY, y0);

    // Grabbing each in turn, without moving, leaves both in place.
    const juce::Point<float> middle((float) screen.getWidth() * x0, (float) screen.getHeight() * y0);
    // Each click changes the edited magnet, so the position parameters have to be switched over
    // before the grab writes to them. In the wrong order the magnet edited before would jump to
    // the pointer.
    for (auto at : { middle, drawnAt, middle })
    {
        mouse.click(at);
        runBlocks(1);
    }
    EXPECT_NEAR(proc().magnets[0].posX, x0, 0.01f);
    EXPECT_NEAR(proc().magnets[0].posY, y0, 0.01f);
    EXPECT_NEAR(proc().magnets[1].posX, x1, 0.01f);
    EXPECT_NEAR(proc().magnets[1].posY, y1, 0.01f);
}

TEST_F(EditorMagnetsSelectionTest, IndicesOutsideTheEightSlotsChangeNothing)
{
    addMagnets({ 2 });
    ed().selectMagnet(2);
    // Remembered to show that a refused index does not leave the knobs half retargeted.
    const int target = ed().selectedMagnetKnobs[0].gesture.target;
    for (int bad : { 8, -1, 100 })
    {
        ed().selectMagnet(bad);
        EXPECT_EQ(ed().selectedMagnet, 2) << bad;
        EXPECT_TRUE(ed().magnetSlots[2].selected) << bad;
        EXPECT_EQ(ed().selectedMagnetKnobs[0].gesture.target, target) << bad;
    }
}

// Type 15 is held to the last entry, 11, and -2 to the first, 0, before it picks a name. The later
// cases select magnet 1 again, so selecting the magnet already edited must still refresh the text.
TEST_F(EditorMagnetsSelectionTest, FxTextClampsTheStoredType)
{
    const std::vector<std::pair<int, const char*>> cases = { { 15, "Odd/Even" }, { -2, "Clip" }, { 9, "Vowel" } };
    for (auto [type, text] : cases)
    {
        proc().magnets[1].distortType = type;
        ed().selectMagnet(1);
        EXPECT_EQ(ed().magnetFxButton.getButtonText(), text) << type;
    }
}

TEST_F(EditorMagnetsSelectionTest, MagnetControlsShowOnlyWhileAMagnetExists)
{
    EXPECT_TRUE(ed().selectedMagnetKnobs[0].isVisible()) << "a fresh patch has magnet 0";
    removeAllMagnets();
    // Called by hand because the magnets were removed through their parameters. The plus button
    // and removeMagnet below update the controls themselves.
    ed().updateMagnetControlsVisibility();
    EXPECT_FALSE(ed().selectedMagnetKnobs[0].isVisible());
    EXPECT_FALSE(ed().magnetFxButton.isVisible());
    EXPECT_FALSE(ed().magnetTravel.isVisible());

    // They follow the add at once, before the block brings the record about.
    ed().plusButton.onClick();
    for (auto& knob : ed().selectedMagnetKnobs)
        EXPECT_TRUE(knob.isVisible());
    EXPECT_TRUE(ed().magnetFxButton.isVisible());
    EXPECT_TRUE(ed().magnetTravel.isVisible());
    // Not the edited magnet's own controls: left alone.
    EXPECT_TRUE(ed().allMagnetTravel.isVisible());

    // And the removal of the last magnet.
    runBlocks(1);
    ed().removeMagnet(0);
    EXPECT_FALSE(ed().selectedMagnetKnobs[13].isVisible());
    EXPECT_FALSE(ed().magnetFxButton.isVisible());
}

// Starting with an empty group and magnet 2 edited, adding 5 gives the group { 2, 5 }. The edited
// magnet stays in as long as another member is left.
TEST_F(EditorMagnetsSelectionTest, ShiftClicksBuildAndEmptyTheGroup)
{
    addMagnets({ 0, 2, 5 });
    ed().selectMagnet(2);

    // Shift-clicking another magnet with an empty group takes the edited one in too.
    ed().toggleMagnetGroup(5);
    for (int k = 0; k < 8; ++k)
    {
        const bool member = k == 2 || k == 5;
        EXPECT_EQ(ed().magnetGroup[k], member) << k;
        EXPECT_EQ(ed().waveformScreen.groupSelection[k], member) << k;
        EXPECT_EQ(ed().magnetSlots[k].grouped, member) << k;
    }
    EXPECT_EQ(ed().selectedMagnet, 2);

    // The edited magnet cannot leave a group that still has members.
    ed().toggleMagnetGroup(2);
    EXPECT_TRUE(ed().magnetGroup[2]);

    // A plain click clears the group before selecting.
    ed().magnetSlotClicked(0);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_FALSE(ed().magnetGroup[k]) << k;
        EXPECT_FALSE(ed().magnetSlots[k].grouped) << k;
    }
    EXPECT_EQ(ed().selectedMagnet, 0);
}

// With the edited magnet as its only member, a group can be emptied by a second shift-click,
// unlike one that has other members.
TEST_F(EditorMagnetsSelectionTest, ShiftClickOnTheOnlyGroupedMagnetEmptiesTheGroup)
{
    addMagnets({ 3 });
    ed().selectMagnet(3);
    ed().toggleMagnetGroup(3);
    ASSERT_TRUE(ed().magnetGroup[3]);
    ed().toggleMagnetGroup(3);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_FALSE(ed().magnetGroup[k]);
        EXPECT_FALSE(ed().waveformScreen.groupSelection[k]);
        EXPECT_FALSE(ed().magnetSlots[k].grouped);
    }
}

TEST_F(EditorMagnetsSelectionTest, EditKnobMovesTheGroupButNotBelowTheThreshold)
{
    addMagnets({ 1, 3, 5 });
    // Magnet 6 gets the same start value but stays out of the group, so a write to every magnet
    // would show.
    for (int m : { 1, 3, 5, 6 })
        setNormalised("magForce" + juce::String(m), 0.5f);
    ed().selectMagnet(3);
    ed().toggleMagnetGroup(1);
    ed().toggleMagnetGroup(5);

    auto& force = ed().selectedMagnetKnobs[0];
    // The knob moves from 0.5 to 0.6, and the step of 0.1 is passed on to magnets 1 and 5.
    force.setValue(0.6, true);
    EXPECT_NEAR(normalised("magForce3"), 0.6f, 1e-4);
    EXPECT_NEAR(normalised("magForce1"), 0.6f, 1e-4);
    EXPECT_NEAR(normalised("magForce5"), 0.6f, 1e-4);
    EXPECT_NEAR(normalised("magForce6"), 0.5f, 1e-6) << "not grouped";

    // A step of 0.00005 is too small to be passed on. The 2e-5 tolerance below is tight enough to
    // tell 0.60005 from 0.6, which proves that the edited magnet itself was written.
    force.setValue(0.60005, true);
    EXPECT_NEAR(normalised("magForce3"), 0.60005f, 2e-5);
    EXPECT_NEAR(normalised("magForce1"), 0.6f, 1e-6);
    EXPECT_NEAR(normalised("magForce5"), 0.6f, 1e-6);
}

// The step is added to the stored value and then limited: 0.95 + 0.1 stops at 1, and 1 - 0.1 gives
// 0.9. The 0.05 that was cut off is not remembered, so moving back does not return to 0.95.
TEST_F(EditorMagnetsSelectionTest, GroupMembersClampAndLoseTheOvershoot)
{
    ed().selectedMagnet = 0;
    ed().magnetGroup[0] = ed().magnetGroup[4] = true;
    // Group members need not exist as magnets.
    setNormalised("magSize4", 0.95f);
    setNormalised("magSize0", 0.3f);
    ed().applyToOtherMagnets("magSize", 0.1f);
    EXPECT_NEAR(normalised("magSize4"), 1.0f, 1e-6);
    ed().applyToOtherMagnets("magSize", -0.1f);
    EXPECT_NEAR(normalised("magSize4"), 0.9f, 1e-5);
    EXPECT_NEAR(normalised("magSize0"), 0.3f, 1e-6) << "the edited magnet is written by its own knob only";
}

TEST_F(EditorMagnetsSelectionTest, RemovingTheEditedMagnetSelectsTheNearestBelowThenAbove)
{
    struct Case
    {
        std::vector<int> existing;
        int edited;
        int removed;
        int expected;
    };
    // In order: a neighbour below, a neighbour above, no magnet left so the selection stays, and a
    // removal that does not concern the edited magnet.
    const std::vector<Case> cases = {
        { { 0, 3 }, 3, 3, 0 },
        { { 3, 6 }, 3, 3, 6 },
        { { 3 }, 3, 3, 3 },
        { { 1, 4 }, 1, 4, 1 }, // not the edited magnet: selection stays
    };
    for (const auto& c : cases)
    {
        // Starts each case from empty slots, because addMagnets only adds to what is already
        // there.
        removeAllMagnets();
        addMagnets(c.existing);
        ed().selectMagnet(c.edited);

        ed().removeMagnet(c.removed);
        EXPECT_EQ(normalised(stateId(c.removed, "exists")), 0.0f);
        EXPECT_EQ(ed().selectedMagnet, c.expected) << "removed " << c.removed;
    }
}

// Resetting this macro does more than restore the default: it also zeroes velocity and motion in
// the records, so the magnets stop. Slots without a magnet keep both their value and their link.
TEST_F(EditorMagnetsSelectionTest, SpeedMacroResetStopsExistingMagnetsAndDropsOnlyTheirLinks)
{
    addMagnets({ 1, 2 });
    setNormalised("magSpeed1", 0.9f);
    setNormalised("magSpeed2", 0.8f);
    setNormalised("magSpeed6", 0.7f); // magnet 6 does not exist
    for (int m : { 1, 2 })
    {
        proc().magnets[m].velocityX = 0.3f;
        proc().magnets[m].velocityY = -0.2f;
        proc().magnets[m].motionX = 0.1f;
        proc().magnets[m].motionY = 0.1f;
    }
    // A reference, so the checks at the end read the live entries. The first two values of an
    // entry are its used flag and its target magnet.
    auto& links = proc().magMacroBindings[magnets::speedKnob].entries;
    links[0] = { true, 2, 1.0f, 0.4f, 0.2f, true };
    links[1] = { true, 6, 1.0f, 0.4f, 0.2f, true };

    doubleClickReset(ed().allMagnetKnobs[magnets::speedKnob].knob);

    const float speedDefault = param("magSpeed1").getDefaultValue();
    for (int m : { 1, 2 })
    {
        EXPECT_NEAR(normalised("magSpeed" + juce::String(m)), speedDefault, 1e-6) << m;
        EXPECT_EQ(proc().magnets[m].velocityX, 0.0f);
        EXPECT_EQ(proc().magnets[m].velocityY, 0.0f);
        EXPECT_EQ(proc().magnets[m].motionX, 0.0f);
        EXPECT_EQ(proc().magnets[m].motionY, 0.0f);
    }
    EXPECT_NEAR(normalised("magSpeed6"), 0.7f, 1e-6);
    EXPECT_FALSE(links[0].used);
    // A dropped link has its target set to -1 as well, so it no longer names a magnet.
    EXPECT_EQ(links[0].target, -1);
    EXPECT_TRUE(links[1].used) << "magnet 6 does not exist: its link stays";
}

TEST_F(EditorMagnetsSelectionTest, MacroResetShowsTheEditedMagnetsValueNotMagnetZeros)
{
    // Magnet 0 absent with a stored value far from the default; magnet 2 edited.
    removeAllMagnets();
    // If the reset refreshed the edit knob from magnet 0, it would show 0.95 instead of magnet 2's
    // default.
    setNormalised("magForce0", 0.95f);
    addMagnets({ 2 });
    setNormalised("magForce2", 0.1f);
    ed().selectMagnet(2);

    doubleClickReset(ed().allMagnetKnobs[0].knob);

    EXPECT_NEAR(normalised("magForce2"), param("magForce2").getDefaultValue(), 1e-6);
    EXPECT_NEAR(ed().selectedMagnetKnobs[0].getValue(), normalised("magForce2"), 1e-6);
    EXPECT_NEAR(normalised("magForce0"), 0.95f, 1e-6);
}

TEST_F(EditorMagnetsSelectionTest, MacroResetWithoutAProcessorDoesNothing)
{
    addMagnets({ 1 });
    setNormalised("magForce1", 0.9f);
    auto& group = ed().allMagnetKnobs[0];
    // The reset is called directly with no processor bound; it must return without writing, which
    // leaves the 0.9 in place.
    group.boundProcessor = nullptr;
    ed().resetMagnetParamKnob(group);
    EXPECT_NEAR(normalised("magForce1"), 0.9f, 1e-6);
}
