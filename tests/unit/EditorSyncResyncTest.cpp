/*
 * Checks how the editor re-reads its controls from parameters and from the modulation router,
 * without a restore. A test typically sets parameters, calls syncAll or one of its narrower
 * companions, then reads the controls; the call has to come after the change. EditorTest supplies
 * the editor and its processor. The later tests follow the other direction and the side paths: a
 * rewired magnet knob that writes to a whole group, a recolour that travels through the message
 * loop, and the clearing of modulation markers.
 */
#include "support/EditorFixture.h"
#include "support/StateSupport.h"

#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::EditorTest;
using vesk::test::HostGestureCounter;
using vesk::test::rawParam;
using vesk::test::setParam;

namespace
{
// Adds nothing to EditorTest; it gives these tests a suite name of their own.
class EditorSyncResyncTest : public EditorTest
{
};

// What a re-read leaves on screen, to see that a second one changes nothing.
std::vector<double> snapshot(VeskEditor& e)
{
    // Everything is flattened into doubles, so two snapshots compare with a plain ==. The order of
    // the pushes has to be the same in both, and it is, because both walk the same tables.
    std::vector<double> values;
    for (const auto& row : synctables::resyncRows())
        if (auto* knob = e.resyncKnob(row.knob))
            values.push_back(knob->getValue());
    values.push_back(e.octaveDisplay.getValue());
    values.push_back(e.delayTimeDisplay.getValue());
    for (auto& d : e.stepSeqDisplays)
        values.push_back(d.stepCount);
    for (juce::Button* b : { static_cast<juce::Button*>(&e.autoZoomButton), static_cast<juce::Button*>(&e.pauseButton),
                             static_cast<juce::Button*>(&e.loopStrip.forwardButton), static_cast<juce::Button*>(&e.loopStrip.backwardButton) })
        values.push_back(b->getToggleState() ? 1.0 : 0.0);
    values.push_back(e.loopStrip.selectedPill);
    return values;
}
} // namespace

TEST_F(EditorSyncResyncTest, NormalisedKnobsFollowTheRangesOwnMappingSoASkewedParameterSitsRight)
{
    struct Case
    {
        const char* id;
        float plain;
    };
    // Cycle Skip and the envelope times are skewed; a linear reading would
    // put their knobs elsewhere than the knobs' own drags do.
    const Case cases[] = { { "pfCycleSkip", 0.3f }, { "attack", 1.2f }, { "release2", 0.05f }, { "filterCutoff", 0.4f } };
    for (const auto& c : cases)
    {
        setParam(proc(), c.id, c.plain);
        // The parameter's own range does the expected conversion, skew included.
        const auto range = proc().parameters.getParameterRange(c.id);
        // A knob of the test's own with the range 0 to 1, which is what makes the sync use the
        // normalised value.
        KnobController knob;
        knob.setRange(0.0, 1.0, 0.0);
        editor->syncKnobFromParameter(knob, c.id, VeskEditor::ResyncVariant::fullResync);
        // The expectation is built from the value read back, not from c.plain, so a parameter that
        // snaps to steps does not upset it.
        EXPECT_NEAR(knob.getValue(), range.convertTo0to1(rawParam(proc(), c.id)), 1e-6) << c.id;
        EXPECT_NEAR(knob.getValue(), normalised(c.id), 1e-6) << c.id;
    }
    // At least one of them really is skewed, or the case proves nothing.
    const auto attack = proc().parameters.getParameterRange("attack");
    // Places 1.2 in the attack range once with the skew and once as a plain fraction; the two must
    // be more than 0.05 apart.
    ASSERT_GT(std::abs(attack.convertTo0to1(1.2f) - (1.2f - attack.start) / (attack.end - attack.start)), 0.05f);
}

// With a knob range of -1 to 1 the plain value 0.5 has to land on 0.5. Spread over the knob's
// range as a fraction it would end up at -1 + 0.5 x 2 = 0.
TEST_F(EditorSyncResyncTest, KnobsWithTheirOwnRangeTakeTheLinearReading)
{
    setParam(proc(), "lfo1Depth", 0.5f);
    KnobController knob;
    knob.setRange(-1.0, 1.0, 0.0);
    editor->syncKnobFromParameter(knob, "lfo1Depth", VeskEditor::ResyncVariant::fullResync);
    EXPECT_NEAR(knob.getValue(), 0.5, 1e-6);
}

// A missing parameter leaves the knob's value at 0.25 in both variants. The restore also wipes the
// arcs and the colour count, which would otherwise show the modulation of the previous state; the
// full resync leaves them.
TEST_F(EditorSyncResyncTest, AnUnknownIdClearsTheArcsOnlyInTheRestoreVariant)
{
    for (auto variant : { VeskEditor::ResyncVariant::restore, VeskEditor::ResyncVariant::fullResync })
    {
        KnobController knob;
        knob.setRange(0.0, 1.0, 0.25);
        // Leftovers of an earlier modulation, planted so that there is something to clear.
        knob.face.arcs[1].active = true;
        knob.face.sourceColourCount = 2;
        editor->syncKnobFromParameter(knob, "noSuchParameter", variant);
        const bool restore = variant == VeskEditor::ResyncVariant::restore;
        EXPECT_EQ(knob.face.arcs[1].active, !restore);
        EXPECT_EQ(knob.face.sourceColourCount, restore ? 0 : 2);
        EXPECT_DOUBLE_EQ(knob.getValue(), 0.25);
    }
}

TEST_F(EditorSyncResyncTest, SyncAllTellsTheHostNothingAndASecondCallChangesNothing)
{
    setParam(proc(), "chorusAmt", 0.7f); // chorus not shown: its knobs follow all the same
    setParam(proc(), "octaveShift", -2.0f);
    setParam(proc(), "magnetsPaused", 1.0f);
    setParam(proc(), "stepSeq4StepCount", 7.0f);
    setParam(proc(), "looperLoopStart", 0.2f);
    setParam(proc(), "looperLoopEnd", 0.6f);
    // Target 13 is the chorus amount, whose knob has to show this mapping as an arc afterwards.
    proc().modRouter.addMapping(2, 13, 0.5f);

    // Attached after the parameters are set, because those changes do reach listeners. From here
    // on the count has to stay 0: a re-read that wrote back would look like an edit to the host.
    HostGestureCounter counter;
    proc().addListener(&counter);
    editor->syncAll();
    const auto first = snapshot(*editor);
    editor->syncAll();
    proc().removeListener(&counter);

    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(snapshot(*editor), first);
    EXPECT_NEAR(editor->chorusKnobs[0].getValue(), normalised("chorusAmt"), 1e-6);
    // Counted after two calls: one mapping has to give exactly one arc, so the second call must
    // replace the first arc and not add another.
    int arcs = 0;
    for (const auto& arc : editor->chorusKnobs[0].face.arcs)
        arcs += arc.active ? 1 : 0;
    EXPECT_EQ(arcs, 1) << "the arcs come back from the router";
    EXPECT_EQ(editor->octaveDisplay.getValue(), -2);
    EXPECT_TRUE(editor->pauseButton.getToggleState());
    EXPECT_EQ(editor->stepSeqDisplays[4].stepCount, 7);
}

TEST_F(EditorSyncResyncTest, StepSequencerRowsShowCountAndNoteSync)
{
    struct Case
    {
        float count;
        const char* countText;
        int shownSteps;
        float noteSync;
        const char* syncText;
        bool speedEnabled;
    };
    // A count of 16 reads as a bare "*", others carry their number, and 0 is raised to 1 step. The
    // note value is matched with some slack: 0.505 still counts as 0.5 and reads "1/8", while 0.7
    // fits nothing and reads "?". The speed knob is enabled at note sync 0 alone.
    const Case cases[] = {
        { 16.0f, "*", 16, 0.5f, "1/8", false },
        { 5.0f, "*5", 5, 0.505f, "1/8", false },
        { 0.0f, "*1", 1, 0.7f, "?", false },
        { 12.0f, "*12", 12, 0.0f, "\xe2\x99\xa9", true },
    };
    for (const auto& c : cases)
    {
        setParam(proc(), "stepSeq3StepCount", c.count);
        setParam(proc(), "stepSeq3NoteSyncBeat", c.noteSync);
        if (rawParam(proc(), "stepSeq3StepCount") != c.count || std::abs(rawParam(proc(), "stepSeq3NoteSyncBeat") - c.noteSync) > 1e-4f)
            continue; // outside the parameter's range: not a state the tree can hold
        editor->syncAll();
        auto& row = editor->stepSeqButtons[3];
        EXPECT_EQ(row.stepCountButton.getButtonText(), c.countText) << c.count;
        EXPECT_EQ(editor->stepSeqDisplays[3].stepCount, c.shownSteps) << c.count;
        // The last label has bytes outside ASCII, so the text has to be decoded as UTF-8 before
        // the comparison.
        EXPECT_EQ(row.noteValueButton.getButtonText(), juce::String::fromUTF8(c.syncText)) << c.noteSync;
        EXPECT_EQ(editor->stepSeqSpeedKnobs[3].isEnabled(), c.speedEnabled) << c.noteSync;
    }
}

// Retrigger is set to the opposite of what the per-note button shows. A sync that derived the
// button's visibility from retrigger would flip it in both passes; only the toggle state may
// follow.
TEST_F(EditorSyncResyncTest, TheFullResyncLeavesPerNoteShownOrHiddenAsItIs)
{
    auto& row = editor->stepSeqButtons[1];
    for (const bool shown : { false, true })
    {
        row.perNoteButton.setVisible(shown);
        setParam(proc(), "stepSeq1Retrig", shown ? 0.0f : 1.0f);
        editor->syncAll();
        EXPECT_EQ(row.retrigButton.getToggleState(), !shown);
        EXPECT_EQ(row.perNoteButton.isVisible(), shown);
    }
}

TEST_F(EditorSyncResyncTest, DelayDisplayAndRecorderButtonsFollowTheirParameters)
{
    // The parameter is a position in a list of note values, and the display turns it into text: 18
    // is "1/1t", 3 is "1/32t" and 0 reads "0".
    const std::pair<float, const char*> delays[] = { { 18.0f, "1/1t" }, { 0.0f, "0" }, { 3.0f, "1/32t" } };
    for (const auto& [value, text] : delays)
    {
        setParam(proc(), "delayTime", value);
        editor->syncAll();
        EXPECT_EQ(editor->delayTimeDisplay.text, text) << value;
    }
    struct Direction
    {
        bool forward, pingPong, forwardLit, backwardLit;
    };
    // Without ping-pong one button is lit, chosen by the direction. With ping-pong both are lit,
    // even though the forward flag is off in that case.
    for (const auto& d : { Direction { false, false, false, true }, Direction { true, false, true, false },
                           Direction { false, true, true, true } })
    {
        setParam(proc(), "looperPlayDirFwd", d.forward ? 1.0f : 0.0f);
        setParam(proc(), "looperPingPong", d.pingPong ? 1.0f : 0.0f);
        editor->syncAll();
        EXPECT_EQ(editor->loopStrip.forwardButton.getToggleState(), d.forwardLit);
        EXPECT_EQ(editor->loopStrip.backwardButton.getToggleState(), d.backwardLit);
    }
}

TEST_F(EditorSyncResyncTest, LoopPillComesFromTheLoopPointParameters)
{
    setParam(proc(), "looperLoopStart", 0.25f);
    setParam(proc(), "looperLoopEnd", 0.75f);
    editor->syncAll();
    EXPECT_TRUE(editor->loopStrip.pills[0].active);
    EXPECT_FLOAT_EQ(editor->loopStrip.pills[0].start, 0.25f);
    EXPECT_EQ(editor->loopStrip.selectedPill, 0);

    // Moves the end to 0.0005 after the start, too short for a loop. The pill is active from the
    // sync above, so this also checks that a sync can switch it off again.
    setParam(proc(), "looperLoopEnd", 0.2505f);
    editor->syncAll();
    EXPECT_FALSE(editor->loopStrip.pills[0].active);
    EXPECT_EQ(editor->loopStrip.selectedPill, -1);
}

TEST_F(EditorSyncResyncTest, RecorderRecordingFlagIsSetOnlyWhileTheRecorderIsShown)
{
    // With playing at 0, a shown recorder counts as recording. The flag starts as false so that a
    // change by the sync would be seen.
    setParam(proc(), "looperPlaying", 0.0f);
    proc().looperRecording.store(false);
    editor->syncAll();
    EXPECT_FALSE(proc().looperRecording.load()) << "a hidden recorder leaves the flag alone";

    // The same sync with the same parameters now sets the flag; being shown is the sole
    // difference.
    editor->spawnRecorder();
    editor->syncAll();
    EXPECT_TRUE(proc().looperRecording.load());
    EXPECT_TRUE(editor->loopStrip.live);
}

TEST_F(EditorSyncResyncTest, TargetsNameTheParameterOfTheRoutersOwnNumbering)
{
    // Magnet targets start at 256 and take 15 numbers per magnet: 300 is 256 + 2 x 15 + 14, so it
    // belongs to magnet 2. The last three targets name no parameter and must give an empty text,
    // negative and far too large numbers included.
    const std::pair<int, const char*> cases[] = {
        { 31, "lfo2Speed" }, { 59, "macro1" }, { 7, "filterCutoff" }, { 256, "magForce0" }, { 300, "magFeedback2" },
        { 60, "delayTime" }, { 399, "" }, { -1, "" }, { 4000, "" },
    };
    for (const auto& [target, id] : cases)
        EXPECT_EQ(editor->parameterIdForTarget(target), id) << target;
}

TEST_F(EditorSyncResyncTest, DisplayModulationShowsRangeTicksAndTheModulatedValue)
{
    auto& display = editor->delayTimeDisplay;
    setParam(proc(), "delayTime", 9.0f);
    editor->syncAll();
    ASSERT_EQ(display.getValue(), 9);
    const int target = display.gesture.target;
    ASSERT_GE(target, 0);
    const int source = ModRouter::lfoSource(0);
    // An amount of 0.2 reaches 4 steps to either side of 9, so the range row runs from 5 to 13.
    proc().modRouter.addMapping(source, target, 0.2f);

    // The source value moves just the preview: at 1 it stands at the upper end, 13, and at 0 it
    // stays on 9. The range is the same in both passes.
    for (const auto& [sourceValue, expected] : { std::pair { 1.0f, 13 }, std::pair { 0.0f, 9 } })
    {
        proc().modRouter.sourceValues[source].store(sourceValue);
        editor->refreshDisplayButtonModulation(display, false);
        EXPECT_TRUE(display.rangeRows[0].active);
        EXPECT_EQ(display.rangeRows[0].lo, 5);
        EXPECT_EQ(display.rangeRows[0].hi, 13);
        EXPECT_FALSE(display.rangeRows[1].active);
        EXPECT_EQ(display.previewValue, expected) << sourceValue;
    }
    // Without a mapping the preview goes back to its "none" value and does not stay on the last
    // number.
    proc().modRouter.clearTarget(target);
    editor->refreshDisplayButtonModulation(display, false);
    EXPECT_EQ(display.previewValue, DisplayButton::kNoPreview);
}

TEST_F(EditorSyncResyncTest, RewiredMagnetKnobMovesTheGroupByTheSameStep)
{
    setParam(proc(), "magForce3", 0.0f);
    setParam(proc(), "magForce1", 0.0f);
    const float startOf5 = 0.95f;
    // Set in normalised terms, unlike setParam, because the group step is measured in them. At
    // 0.95 a step of 0.1 would reach 1.05.
    proc().parameters.getParameter("magForce5")->setValueNotifyingHost(startOf5);
    editor->selectedMagnet = 3;
    editor->magnetGroup[1] = editor->magnetGroup[3] = editor->magnetGroup[5] = true;
    auto& knob = editor->selectedMagnetKnobs[0];
    editor->rewireModulationRoute(knob, "magForce", 3);
    // 256 + 15 x 3 = 301: the force is the first of magnet 3's numbers, and the knob now modulates
    // that target.
    EXPECT_EQ(knob.gesture.target, 256 + 15 * 3);

    const float before1 = normalised("magForce1"), before3 = normalised("magForce3");
    // The second argument sends the change on, so the knob writes its own parameter and then moves
    // the rest of the group.
    knob.setValue(knob.getValue() + 0.1, true);
    EXPECT_NEAR(normalised("magForce3") - before3, 0.1f, 1e-3f);
    EXPECT_NEAR(normalised("magForce1") - before1, normalised("magForce3") - before3, 1e-4f);
    EXPECT_FLOAT_EQ(normalised("magForce5"), 1.0f) << "held at the end of the range";
    // Magnet 0 is outside the group and has to keep its default.
    EXPECT_FLOAT_EQ(normalised("magForce0"), proc().parameters.getParameter("magForce0")->getDefaultValue());

    const float now1 = normalised("magForce1");
    knob.setValue(knob.getValue() + 0.00005, true);
    EXPECT_FLOAT_EQ(normalised("magForce1"), now1) << "a step below the threshold moves no other magnet";
}

// The base name and the magnet number are joined into an ID. If no such parameter exists, neither
// target nor value may change, or the knob would edit one parameter while showing another.
TEST_F(EditorSyncResyncTest, RewiringToAMissingParameterKeepsTheKnobAsItWas)
{
    auto& knob = editor->selectedMagnetKnobs[0];
    const int target = knob.gesture.target;
    const double value = knob.getValue();
    editor->rewireModulationRoute(knob, "noSuchBase", 2);
    EXPECT_EQ(knob.gesture.target, target);
    EXPECT_DOUBLE_EQ(knob.getValue(), value);
}

TEST_F(EditorSyncResyncTest, DelayRecolourArrivesThroughTheMessageLoopAndNotAfterTheEditorIsGone)
{
    editor->postDelayDisplayRecolour(juce::Colour(0xFF123456));
    // The call just queues the change; the colour must still be the old one until the messages are
    // run.
    EXPECT_NE(editor->delayTimeDisplay.captionColour, juce::Colour(0xFF123456));
    ASSERT_TRUE(vesk::test::drainMessages());
    EXPECT_EQ(editor->delayTimeDisplay.captionColour, juce::Colour(0xFF123456));
    EXPECT_EQ(editor->delayTimeDisplay.textColour, juce::Colour(0xFF123456));

    // The fixture's editor is released first, since the helper works with an editor of its own on
    // the same processor.
    editor.reset();
    // The recolour is queued on an editor that is then closed, and the message is delivered
    // afterwards. It has to notice that its editor is gone; a write into the old memory would show
    // up as touched bytes.
    const auto touched = vesk::test::bytesTouchedAfterClosing(
        proc(), [](VeskEditor& doomed) { doomed.postDelayDisplayRecolour(juce::Colour(0xFF654321)); },
        [] { EXPECT_TRUE(vesk::test::drainMessages()); });
    EXPECT_EQ(touched, 0u) << "the recolour reached the closed editor";
}

TEST_F(EditorSyncResyncTest, ClearingTheModulationDisplayTouchesOnlyVisibleKnobsAndCountsThem)
{
    auto& shown = editor->mainKnobs[2];
    auto& hidden = editor->chorusKnobs[1];
    ASSERT_TRUE(shown.isVisible());
    ASSERT_FALSE(hidden.isVisible());
    // Both knobs get the same leftovers, so that visibility is what separates them.
    for (auto* knob : { &shown, &hidden })
    {
        knob->face.liveValue = 0.4f;
        knob->face.sourceColourCount = 3;
        knob->face.arcs[0].active = true;
    }
    int counter = 0;
    editor->clearKnobModulationDisplay(shown, counter);
    editor->clearKnobModulationDisplay(hidden, counter);
    // The counter is passed by reference through both calls and went up once, for the visible
    // knob.
    EXPECT_EQ(counter, 1);
    // A live value of -1 means that no marker is drawn.
    EXPECT_FLOAT_EQ(shown.face.liveValue, -1.0f);
    EXPECT_EQ(shown.face.sourceColourCount, 0);
    EXPECT_FALSE(shown.face.arcs[0].active);
    EXPECT_FLOAT_EQ(hidden.face.liveValue, 0.4f);
    EXPECT_EQ(hidden.face.sourceColourCount, 3);
}
