/*
 * Calls the callbacks of the editor's magnet buttons and waveform screen directly and checks what
 * reaches the parameters, the processor's magnet records, the router and the slot buttons. A
 * magnet's state lives in several of these at once: an add writes the exists parameter
 * immediately, its record follows when a block runs, and the slot button keeps its own marks.
 * Tests therefore seed one place by hand and look for the effect in another, running a block where
 * the record has to catch up. Route checks go through target indices, which are negative until the
 * processor has been prepared.
 */
#include "EditorMagnetsSupport.h"

#include "processor/VeskFolder.h"

#include <gtest/gtest.h>

#include <vector>

using vesk::test::EditorMagnetsTest;

namespace
{
class EditorMagnetsControlsTest : public EditorMagnetsTest
{
protected:
    // The id must be a registered parameter, because the lookup result is dereferenced at once.
    int registryTarget(const juce::String& id) { return proc().paramRegistry.findByName(id.toRawUTF8())->targetIndex; }

    // Counts the slots of a target that are in use and fed by the given source, so a copied route
    // shows as 1 and a replaced one as 0.
    int usedSlots(int target, int source)
    {
        int n = 0;
        const auto* slots = router().getMappings(target);
        for (int s = 0; s < 8; ++s)
            if (slots[s].used.load() && slots[s].source.load() == source)
                ++n;
        return n;
    }

    // Tests look for this file to tell whether a colour change was written to disk.
    juce::File colourFile() { return getVeskFolder().getChildFile("colours.start"); }
};

// The source used by the route and assignment tests; lfo1Source + 1 serves as a second, distinct
// one.
constexpr int lfo1Source = 2;
} // namespace

TEST_F(EditorMagnetsControlsTest, PlusTakesTheFirstFreeSlotAndSelectsIt)
{
    removeAllMagnets();
    // Leaves slot 2 as the lowest gap, so plus has to fill it and not append after 3. The minus
    // further down then finds 4 as the next free slot.
    addMagnets({ 0, 1, 3 });
    proc().magnets[2].posX = 0.9f; // a stale record from an earlier magnet
    proc().magnets[2].cluster = 1;

    ed().plusButton.onClick();

    EXPECT_EQ(ed().selectedMagnet, 2);
    EXPECT_EQ(normalised(stateId(2, "exists")), 1.0f);
    EXPECT_EQ(normalised(stateId(2, "posX")), 0.5f);
    EXPECT_EQ(normalised(stateId(2, "posY")), 0.5f);
    EXPECT_EQ(normalised("magPolarity2"), 0.0f);
    // The stale position and cluster are reset in the record at once, while exists stays false
    // here until a block has picked up the parameter.
    const auto& m = proc().magnets[2];
    EXPECT_FALSE(m.exists) << "the block brings it into existence";
    EXPECT_EQ(m.posX, 0.5f);
    EXPECT_EQ(m.cluster, -1);
    EXPECT_TRUE(m.speedLR);
    EXPECT_FALSE(m.speedDU);
    EXPECT_EQ(m.colour, 0xFF42A5F5u);
    EXPECT_EQ(m.colour2, 0xFFFF5252u);

    ed().minusButton.onClick();
    EXPECT_EQ(ed().selectedMagnet, 4);
    // Polarity is stored as 0 for a plus magnet and 1 for a minus magnet, in the parameter and in
    // the record alike.
    EXPECT_EQ(normalised("magPolarity4"), 1.0f);
    EXPECT_EQ(proc().magnets[4].polarity, 1.0f);
}

TEST_F(EditorMagnetsControlsTest, PlusWithEveryMagnetInUseChangesNothing)
{
    // Counts on magnet 0 being there already; together with these seven, all eight slots are full.
    addMagnets({ 1, 2, 3, 4, 5, 6, 7 });
    ed().selectMagnet(5);
    // A marker value on the last slot: it would be lost if an add that finds no room reset a
    // magnet anyway.
    setNormalised("magForce7", 0.2f);
    ed().plusButton.onClick();
    ed().minusButton.onClick();
    EXPECT_EQ(ed().selectedMagnet, 5);
    EXPECT_NEAR(normalised("magForce7"), 0.2f, 1e-6);
}

TEST_F(EditorMagnetsControlsTest, AddsBeforeTheNextBlockTakeSeparateSlots)
{
    removeAllMagnets();
    ed().plusButton.onClick();
    setNormalised("magForce0", 0.2f); // the user edits the new magnet at once
    // No block has run, so magnet 0 exists just as a parameter. The search for a free slot has to
    // look there, as the record would still offer slot 0 and the edit above would be overwritten.
    ed().plusButton.onClick();
    EXPECT_EQ(ed().selectedMagnet, 1);
    EXPECT_NEAR(normalised("magForce0"), 0.2f, 1e-6) << "the second add must not reset the first magnet";

    // The empty-slot click and the drop see the pending magnet as well.
    ed().magnetSlots[0].onEmptyClick();
    EXPECT_NEAR(normalised("magForce0"), 0.2f, 1e-6);
    runBlocks(1);
    // Magnets 0 and 1 have had their block, but this add leaves 2 pending again, so the drop that
    // follows has to see the parameter and refuse the slot.
    ed().plusButton.onClick();
    ed().duplicateMagnet(0, 2);
    EXPECT_EQ(ed().selectedMagnet, 2) << "slot 2 was taken by the add, the drop did nothing";
    EXPECT_NE(normalised("magForce2"), 0.2f);

    runBlocks(1);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(proc().magnets[k].exists) << k;
}

TEST_F(EditorMagnetsControlsTest, EmptySlotClickUsesThatSlotEvenWhenLowerOnesAreFree)
{
    removeAllMagnets();
    ed().magnetSlots[5].onEmptyClick();
    EXPECT_EQ(ed().selectedMagnet, 5);
    EXPECT_EQ(normalised(stateId(5, "exists")), 1.0f);
    EXPECT_EQ(normalised(stateId(0, "exists")), 0.0f);
}

TEST_F(EditorMagnetsControlsTest, AddResumesRecordingWhenTheRecorderIsShownAndIdle)
{
    ed().recorderShown = 1;
    // With the recorder on show and nothing recording, an add switches on both the looper's
    // recording flag and the strip's live mark. The second half sets the playing flag, and then
    // both must stay off.
    proc().looperRecording.store(false);
    ed().plusButton.onClick();
    EXPECT_TRUE(proc().looperRecording.load());
    EXPECT_TRUE(ed().loopStrip.live);

    // While the looper plays, an add leaves the looper alone.
    proc().looperRecording.store(false);
    ed().loopStrip.live = false;
    proc().looperPlayingFlag.store(true);
    ed().plusButton.onClick();
    EXPECT_FALSE(proc().looperRecording.load());
    EXPECT_FALSE(ed().loopStrip.live);
}

TEST_F(EditorMagnetsControlsTest, DoubleClickRemovesAndResetsTheMagnet)
{
    addMagnets({ 3 });
    setNormalised("magForce3", 0.1f);
    // The button's own mark is set by hand, so its clearing has to come from the removal.
    ed().magnetSlots[3].occupied = true;
    ed().magnetSlots[3].onDoubleClick();
    EXPECT_EQ(normalised(stateId(3, "exists")), 0.0f);
    EXPECT_FALSE(ed().magnetSlots[3].occupied);
    EXPECT_NEAR(normalised("magForce3"), param("magForce3").getDefaultValue(), 1e-6);
}

TEST_F(EditorMagnetsControlsTest, RemovedOnScreenClearsTheMarksAndMovesTheSelection)
{
    addMagnets({ 2, 5 });
    ed().selectMagnet(5);
    auto& slot = ed().magnetSlots[5];
    slot.cluster = 1;
    slot.muted = slot.anchored = slot.reversed = slot.parked = true;
    setNormalised(stateId(5, "exists"), 0.0f); // the screen wrote it before calling back

    // The exists parameter is already 0, so the callback has the rest to do: clear the button's
    // marks, put the cluster back to -1 and move the selection off the deleted magnet.
    ed().waveformScreen.onMagnetDeleted(5);

    EXPECT_EQ(slot.cluster, -1);
    EXPECT_FALSE(slot.muted || slot.anchored || slot.reversed || slot.parked);
    EXPECT_EQ(ed().selectedMagnet, 2);
    // Parameters hold normalised values, so -1 is passed through the parameter's own conversion
    // before comparing.
    EXPECT_NEAR(normalised(stateId(5, "cluster")), param(stateId(5, "cluster")).convertTo0to1(-1.0f), 1e-6);
}

TEST_F(EditorMagnetsControlsTest, DropOnAnEmptySlotCopiesTheMagnetWithItsRoutes)
{
    removeAllMagnets();
    addMagnets({ 2, 4 });
    // These values go into the record alone and no block runs, so finding them in slot 6 shows
    // that the copy reads the live record for them. The force below is set through its parameter
    // and is copied from there.
    auto& m2 = proc().magnets[2];
    m2.speedDU = true;
    m2.openLR = true;
    m2.muted = true;
    m2.parked = true;
    m2.distortType = 5;
    m2.cluster = 1;
    m2.size = 0.3f;
    m2.posX = 0.2f;
    m2.posY = 0.7f;
    setNormalised("magForce2", 0.3f);
    ASSERT_TRUE(router().addMapping(lfo1Source, registryTarget("magForce2"), 0.4f));
    ASSERT_TRUE(router().addMapping(lfo1Source + 1, registryTarget("magSize6"), 0.5f)); // old route of slot 6
    ed().magnetSlots[2].hasOwnColours = true;
    ed().magnetSlots[2].ownPlus = juce::Colour(0xFF112233);

    ed().magnetSlots[2].onDragRelease(2, 6);

    EXPECT_TRUE(proc().magnets[2].exists) << "the original stays";
    EXPECT_EQ(ed().selectedMagnet, 6);
    EXPECT_EQ(normalised(stateId(6, "exists")), 1.0f);
    EXPECT_NEAR(normalised(stateId(6, "posX")), 0.2f, 1e-6);
    EXPECT_NEAR(normalised(stateId(6, "posY")), 0.7f, 1e-6);
    // Lists the switches that are off as well, since the copy has to write zeros too. speedLR is
    // not set above and still arrives as 1, because it is on for a newly added magnet.
    const std::vector<std::pair<const char*, float>> switches = {
        { "speedLR", 1.0f }, { "speedDU", 1.0f }, { "openLR", 1.0f }, { "openDU", 0.0f },
        { "anchored", 0.0f }, { "reversed", 0.0f }, { "muted", 1.0f }, { "parked", 1.0f },
    };
    for (auto [suffix, value] : switches)
        EXPECT_EQ(normalised(stateId(6, suffix)), value) << suffix;
    EXPECT_NEAR(plain(stateId(6, "distortType")), 5.0f, 1e-4);
    EXPECT_NEAR(plain(stateId(6, "cluster")), 1.0f, 1e-4);
    EXPECT_NEAR(normalised("magForce6"), 0.3f, 1e-6);
    EXPECT_EQ(usedSlots(registryTarget("magForce6"), lfo1Source), 1);
    EXPECT_EQ(usedSlots(registryTarget("magSize6"), lfo1Source + 1), 0) << "the copy's routes replace the slot's old ones";

    const auto& copy = ed().magnetSlots[6];
    EXPECT_TRUE(copy.occupied);
    EXPECT_TRUE(copy.hasOwnColours);
    EXPECT_EQ(copy.ownPlus, juce::Colour(0xFF112233));
    EXPECT_TRUE(copy.muted && copy.parked);
    EXPECT_EQ(copy.cluster, 1);
    EXPECT_FLOAT_EQ(copy.size, 0.3f);

    // Onto an occupied slot: nothing.
    setNormalised("magForce4", 0.9f);
    // Slot 4 holds a magnet, so the drop must be refused: the force of 0.9 survives and the
    // selection stays on the earlier copy.
    ed().magnetSlots[2].onDragRelease(2, 4);
    EXPECT_NEAR(normalised("magForce4"), 0.9f, 1e-6);
    EXPECT_EQ(ed().selectedMagnet, 6);
}

TEST_F(EditorMagnetsControlsTest, ScreenDuplicateCopiesParametersAndRoutesWithoutSelecting)
{
    addMagnets({ 1 });
    ed().selectMagnet(1);
    setNormalised("magBend1", 0.35f);
    ASSERT_TRUE(router().addMapping(lfo1Source, registryTarget("magBend1"), -0.25f));
    proc().magnets[3] = proc().magnets[1]; // the screen copies the record first

    // The record was copied before this call, so the callback adds the parameters and the routes.
    // Unlike a drop between buttons, it must leave the selection on the original.
    ed().waveformScreen.onMagnetDuplicated(1, 3);

    EXPECT_NEAR(normalised("magBend3"), 0.35f, 1e-6);
    EXPECT_EQ(usedSlots(registryTarget("magBend3"), lfo1Source), 1);
    EXPECT_EQ(ed().selectedMagnet, 1);
}

TEST(EditorMagnetsBeforePrepare, DuplicateSkipsRoutesWhileTargetsAreUnbound)
{
    // The home guard and the JUCE initialiser come first, so both are in place before the
    // processor is built and are destroyed after it.
    vesk::test::TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<VeskProcessor>();
    // No prepareToPlay has run, so there is no valid target index to copy routes to. Both ways of
    // duplicating must skip the routes and still write the switches and exists.
    ASSERT_LT(processor->paramRegistry.findByName("magForce0")->targetIndex, 0);
    auto editor = std::make_unique<VeskEditor>(*processor);
    processor->magnets[0].exists = true;
    processor->magnets[0].muted = true;

    editor->duplicateMagnet(0, 5);
    editor->waveformScreen.onMagnetDuplicated(0, 6);

    EXPECT_EQ(processor->parameters.getParameter("mag5_muted")->getValue(), 1.0f);
    EXPECT_EQ(processor->parameters.getParameter("mag5_exists")->getValue(), 1.0f);
    editor.reset();
}

TEST_F(EditorMagnetsControlsTest, SlotIndicesOutsideTheEightAreIgnored)
{
    removeAllMagnets();
    addMagnets({ 1 });
    ed().selectMagnet(1);
    const auto before = proc().magnets[1].colour.get();
    auto& slot = ed().magnetSlots[1];

    // Valid slots are 0 to 7. The calls try 8 as the first index past the end, some further out
    // and some negative, in source and target position; used unchecked, they would index outside
    // the arrays of eight.
    slot.onDragRelease(1, 8);
    slot.onDragRelease(-1, 2);
    slot.onPolarityColours(8, juce::Colours::red, juce::Colours::green, false);
    slot.onPolarityColours(-3, juce::Colours::red, juce::Colours::green, true);
    ed().waveformScreen.onMagnetDeleted(9);
    ed().waveformScreen.onMagnetDuplicated(1, 12);
    ed().waveformScreen.onMagnetCreated(-1);
    ed().waveformScreen.onMagnetSelected(8);

    EXPECT_EQ(ed().selectedMagnet, 1);
    EXPECT_EQ(proc().magnets[1].colour.get(), before);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(normalised(stateId(k, "exists")), k == 1 ? 1.0f : 0.0f) << k;
    // An accepted polarity colour change writes this file, so its absence shows that the rejected
    // ones stopped before saving.
    EXPECT_FALSE(colourFile().existsAsFile());
}

TEST_F(EditorMagnetsControlsTest, ClickWhileAssigningTogglesAPositionModulationSlot)
{
    addMagnets({ 3 });
    ed().selectMagnet(0);
    auto& m = proc().magnets[3];
    m.posX = 0.95f;
    m.posY = 0.4f;
    router().enterAssignMode(lfo1Source);

    // With a source armed, the click adds a position modulation from the magnet's place to a point
    // 0.1 further right, so 0.95 ends at 1.05. Selection and assign mode stay as they were, which
    // lets the second click meet the same source and take the slot away again.
    ed().magnetSlots[3].onSelect();
    // Held by reference, so the checks after the second click see the updated slot.
    const auto& slot = proc().posModSlots[3][0];
    EXPECT_TRUE(slot.active);
    EXPECT_EQ(slot.source, lfo1Source);
    EXPECT_FLOAT_EQ(slot.startX, 0.95f);
    EXPECT_FLOAT_EQ(slot.startY, 0.4f);
    EXPECT_FLOAT_EQ(slot.endX, 1.05f) << "not clamped";
    EXPECT_FLOAT_EQ(slot.endY, 0.4f);
    EXPECT_EQ(ed().selectedMagnet, 0);
    EXPECT_EQ(router().assignSource.load(), lfo1Source);

    ed().magnetSlots[3].onSelect();
    EXPECT_FALSE(slot.active);
    EXPECT_EQ(slot.source, -1);

    // Four slots held by other sources: nothing changes.
    for (int s = 0; s < 4; ++s)
    {
        // The sources become 20 to 23, none equal to the armed source 2, so the click finds
        // neither a slot of its own to switch off nor a free one to take.
        proc().posModSlots[3][s].active = true;
        proc().posModSlots[3][s].source = 20 + s;
    }
    ed().magnetSlots[3].onSelect();
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(proc().posModSlots[3][s].source, 20 + s);
}

TEST_F(EditorMagnetsControlsTest, FlagAndClusterMarksWriteTheirParameters)
{
    addMagnets({ 4 });
    auto& slot = ed().magnetSlots[4];
    // Pointers to members let one loop cover four marks. The flag callbacks take no argument and
    // read the mark from the button, so it has to be set before the call; the cluster callback is
    // handed its value as well.
    struct Case
    {
        bool MagnetNumberButton::*mark;
        std::function<void()> MagnetNumberButton::*callback;
        const char* suffix;
    };
    const std::vector<Case> cases = {
        { &MagnetNumberButton::muted, &MagnetNumberButton::onMuteToggled, "muted" },
        { &MagnetNumberButton::anchored, &MagnetNumberButton::onAnchorToggled, "anchored" },
        { &MagnetNumberButton::reversed, &MagnetNumberButton::onReverseToggled, "reversed" },
        { &MagnetNumberButton::parked, &MagnetNumberButton::onParkToggled, "parked" },
    };
    for (const auto& c : cases)
        for (bool on : { true, false })
        {
            slot.*c.mark = on;
            (slot.*c.callback)();
            EXPECT_EQ(normalised(stateId(4, c.suffix)), on ? 1.0f : 0.0f) << c.suffix;
        }

    slot.cluster = 1;
    slot.onClusterChanged(1);
    EXPECT_NEAR(normalised(stateId(4, "cluster")), param(stateId(4, "cluster")).convertTo0to1(1.0f), 1e-6);
    slot.onClusterChanged(-1);
    EXPECT_NEAR(plain(stateId(4, "cluster")), -1.0f, 1e-4);
}

TEST_F(EditorMagnetsControlsTest, ReversingRecapturesTheMagnetsCapturedLinks)
{
    addMagnets({ 2 });
    setNormalised("magForce2", 0.6f);
    setNormalised("magMacroForce", 0.8f);
    // An entry for magnet 2 with base 0.2 and anchor 0.1. The closing true marks it as captured;
    // the entry in binding 4 has the same values without that mark and must not change.
    auto& captured = proc().magMacroBindings[0].entries[3];
    captured = { true, 2, 1.0f, 0.2f, 0.1f, true };
    auto& notCaptured = proc().magMacroBindings[4].entries[0];
    notCaptured = { true, 2, 1.0f, 0.2f, 0.1f, false };

    ed().magnetSlots[2].reversed = true;
    // Recapturing takes both ends anew: base becomes the force parameter, 0.6, and anchor becomes
    // the force macro moved from 0..1 to -1..1, where 0.8 also gives 0.6.
    ed().magnetSlots[2].onReverseToggled();

    EXPECT_NEAR(captured.base, 0.6f, 1e-6);
    EXPECT_NEAR(captured.anchor, 0.6f, 1e-5) << "2 x 0.8 - 1";
    EXPECT_FLOAT_EQ(notCaptured.base, 0.2f);
    EXPECT_FLOAT_EQ(notCaptured.anchor, 0.1f);
}

TEST_F(EditorMagnetsControlsTest, PolarityColoursForOneOrAllMagnetsAndTheColourFile)
{
    addMagnets({ 1 });
    auto& slots = ed().magnetSlots;
    slots[1].hasOwnColours = true;
    slots[1].ownPlus = juce::Colour(0xFF00FF00);
    slots[6].hasOwnColours = true; // magnet 6 does not exist
    proc().magnets[6].customColours = true;

    // A change to one magnet also refreshes the screen's cluster colours, which is how button 1's
    // green, set above without any callback, gets there.
    slots[0].onPolarityColours(0, juce::Colour(0xFF0000FF), juce::Colour(0xFFFF0000), false);
    EXPECT_TRUE(proc().magnets[0].customColours);
    EXPECT_EQ(proc().magnets[0].colour.get(), 0xFF0000FFu);
    EXPECT_EQ(proc().magnets[0].colour2.get(), 0xFFFF0000u);
    EXPECT_EQ(ed().waveformScreen.clusterColours[1], juce::Colour(0xFF00FF00)) << "button 1's own colour";
    EXPECT_TRUE(colourFile().existsAsFile());

    // The closing true applies the call to all slots and drops their own colours, including slot
    // 6, which has no magnet. The screen's cluster colours stop following button 1's green as
    // well.
    slots[0].onPolarityColours(0, juce::Colours::white, juce::Colours::black, true);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_FALSE(slots[k].hasOwnColours) << k;
        EXPECT_FALSE(proc().magnets[k].customColours) << k;
    }
    EXPECT_EQ(ed().waveformScreen.clusterColours[0], juce::Colour(0xFFBB77FF));
    EXPECT_EQ(ed().waveformScreen.clusterColours[1], juce::Colour(0xFFFF8833));
}

TEST_F(EditorMagnetsControlsTest, ClusterColourGoesToScreenAndButtonsButNotToDisk)
{
    // Cluster colours are shared, so a change made on one button has to reach the screen and all
    // eight buttons. Unlike a polarity colour, it writes no colour file.
    ed().magnetSlots[3].onClusterColour(1, juce::Colour(0xFF123456));
    EXPECT_EQ(ed().waveformScreen.clusterColours[1], juce::Colour(0xFF123456));
    for (auto& slot : ed().magnetSlots)
        EXPECT_EQ(slot.clusterColours[1], juce::Colour(0xFF123456));
    ed().magnetSlots[3].onClusterColour(0, juce::Colour(0xFF654321));
    EXPECT_EQ(ed().waveformScreen.clusterColours[0], juce::Colour(0xFF654321));
    EXPECT_EQ(ed().magnetSlots[7].clusterColours[0], juce::Colour(0xFF654321));
    EXPECT_FALSE(colourFile().existsAsFile());
}

TEST_F(EditorMagnetsControlsTest, FlingMirrorsTheSpeedIntoKnobAndToggles)
{
    addMagnets({ 2 });
    ed().selectMagnet(2);
    proc().magnets[2].speedLR = true;
    proc().magnets[2].speedDU = true;
    // Puts both toggles out of step with the record. No notification is sent, so no click handler
    // can write the false back into the magnet.
    ed().magnetTravel.getButton(0)->setToggleState(false, juce::dontSendNotification);
    ed().magnetTravel.getButton(1)->setToggleState(false, juce::dontSendNotification);

    // The knob runs on the normalised range, so the speed of 3.0 is compared after the parameter's
    // own conversion.
    ed().waveformScreen.onFlickSpeed(3.0f);

    EXPECT_TRUE(ed().magnetTravel.getButton(0)->getToggleState());
    EXPECT_TRUE(ed().magnetTravel.getButton(1)->getToggleState());
    EXPECT_NEAR(ed().selectedMagnetKnobs[1].getValue(), param("magSpeed2").convertTo0to1(3.0f), 1e-6);
}

TEST_F(EditorMagnetsControlsTest, ReleasingADraggedMagnetDropsItsLinksAndPutsEveryMacroToSleep)
{
    auto& b = proc().magMacroBindings[6];
    // Two links in one macro, to magnets 3 and 4, so that dropping the links of one can be told
    // from clearing the whole binding.
    b.entries[0] = { true, 3, 1.0f, 0.5f, 0.0f, true };
    b.entries[1] = { true, 4, 1.0f, 0.5f, 0.0f, true };
    for (auto& binding : proc().magMacroBindings)
        binding.asleep = binding.writing = false;

    // Just the links naming magnet 3 are dropped, but all bindings are put to sleep and marked as
    // writing, even those without a link to it.
    ed().waveformScreen.onMagnetReleased(3);

    EXPECT_FALSE(b.entries[0].used);
    EXPECT_TRUE(b.entries[1].used);
    for (auto& binding : proc().magMacroBindings)
        EXPECT_TRUE(binding.asleep && binding.writing);
}

TEST_F(EditorMagnetsControlsTest, AssignByMagnetDropEndsTheAssignmentEverywhere)
{
    router().enterAssignMode(12);
    // The router's source is one part of assign mode; the blinking arrows and LFO display keep
    // their own state. Each is started by hand, so a drop that cleared the router alone would
    // leave them blinking.
    ed().macroArrow.startBlinking();
    ed().stepSeqArrows[3].startBlinking();
    ed().lfo1.display.setBlinking(true);

    ed().waveformScreen.onPositionModulationSet(0);

    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(ed().macroArrow.blinking);
    EXPECT_FALSE(ed().stepSeqArrows[3].blinking);
    EXPECT_FALSE(ed().lfo1.display.blinking);
}

TEST_F(EditorMagnetsControlsTest, CaptureFinishedRelabelsItsLaneOnly)
{
    auto& lanes = ed().motionRecButtons;
    for (auto& b : lanes)
    {
        // All lanes start switched on with a placeholder label, so a lane changed by mistake shows
        // up.
        b.setToggleState(true, juce::dontSendNotification);
        b.setButtonText("...");
    }
    // The label depends on whether a lane holds a path: lane 2 has one and gets Play, while lane 5
    // has none and goes back to Rec.
    proc().motionLanes[2].setHasPath(true);

    // Index 9 names no lane and must leave all the buttons as they are.
    ed().waveformScreen.onMotionRecorded(9);
    for (auto& b : lanes)
        EXPECT_TRUE(b.getToggleState());

    ed().waveformScreen.onMotionRecorded(2);
    ed().waveformScreen.onMotionRecorded(5);
    EXPECT_FALSE(lanes[2].getToggleState());
    EXPECT_EQ(lanes[2].getButtonText(), "Play");
    EXPECT_EQ(lanes[5].getButtonText(), "Rec");
    EXPECT_TRUE(lanes[4].getToggleState());
}
