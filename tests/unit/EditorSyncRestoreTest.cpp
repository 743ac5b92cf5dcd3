/*
 * Checks what an open editor and its processor look like after a saved state has been restored
 * into them. A state can arrive by two roads: as a binary blob loaded into the processor, where it
 * waits behind the stateRestored flag until an editor tick picks it up, or as a tree handed
 * straight to applyStateToEditor. Most tests build a state, change the live values so they differ
 * from it, send it down one or both roads and compare spawn order, visibility and parameters.
 * Later tests cover quiet removal of modules, reopening an editor without telling the host
 * anything, and equal sound after a second save.
 */
#include "support/EditorFixture.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"

#include "editor/VeskEditor.h"
#include "engine/ExtraOscNode.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vesk::test::HostGestureCounter;
using vesk::test::InterfaceTest;
using vesk::test::rawParam;
using vesk::test::setParam;

namespace
{
// Builds on InterfaceTest because the tests here decide for themselves when an editor is opened,
// closed or put on another processor.
class EditorSyncRestoreTest : public InterfaceTest
{
protected:
    // The caller owns the editor and has to destroy it before p, as JUCE expects of an editor and
    // its processor. Without the tick, a test would look at an editor whose stored modules are not
    // yet on screen.
    std::unique_ptr<VeskEditor> open(VeskProcessor& p)
    {
        auto editor = std::make_unique<VeskEditor>(p);
        editor->runTick(); // the first tick builds the modules of the stored order
        return editor;
    }

    // Prepared with the fixture's rate and block size, so it can render straight away. It starts
    // with default parameters, so a non-default value found in it after a restore came from the
    // state.
    static std::unique_ptr<VeskProcessor> freshProcessor()
    {
        auto p = std::make_unique<VeskProcessor>();
        p->prepareToPlay(sampleRate, blockSize);
        return p;
    }

    // A state holding `order` and `extraIdx`, taken from the fixture's processor.
    juce::ValueTree stateWithOrder(const juce::String& order, const juce::String& extraIdx)
    {
        // This changes the fixture's processor too, not just the returned tree: after the call its
        // own module order is the one passed in. The other values in the state are whatever the
        // processor holds at that moment, so set the parameters before calling.
        proc().setModuleOrder(order, extraIdx);
        return proc().getFullState();
    }

    // Gives the order as code plus instance index, joined by commas: two LFOs at 0 and 1 read
    // "L0,L1". Codes may be digits themselves, so "61" is code 6 with index 1.
    static juce::String orderText(const VeskEditor& e)
    {
        juce::StringArray entries;
        // The first count entries are the live ones; the rest of the arrays is left unread.
        for (int i = 0; i < e.spawnOrder.count; ++i)
            entries.add(juce::String::charToString(e.spawnOrder.codes[i]) + juce::String(e.spawnOrder.indices[i]));
        return entries.joinIntoString(",");
    }
};

// Names the way a state reaches the editor, so one test body can run over both.
enum class Road
{
    timer,
    editor
};

// Both branches end with the editor already updated, so callers can check it at once. On the timer
// road p has to be the processor e was opened on, since the tick is what links the two.
void restoreThrough(Road road, VeskProcessor& p, VeskEditor& e, const juce::ValueTree& state)
{
    if (road == Road::timer)
    {
        // A deep copy, so the caller's tree stays as it was for a second restore, as in the magnet
        // test below.
        auto copy = state.createCopy();
        juce::MemoryBlock blob;
        // createXml may return null, and the blob then stays empty. copyXmlToBinary wraps the text
        // in JUCE's own binary form.
        if (auto xml = copy.createXml())
            juce::AudioProcessor::copyXmlToBinary(*xml, blob);
        vesk::test::loadBlob(p, blob);
        // Loading the blob leaves the editor's controls alone; this tick is where they take the
        // new state.
        e.runTick();
    }
    else
    {
        e.applyStateToEditor(state);
    }
}
} // namespace

// The chorus, an LFO and a sequencer are on screen when the restore arrives. Taking them down and
// spawning them again must not write over the values and the mapping that the restore has just
// brought.
TEST_F(EditorSyncRestoreTest, ATimerRestoreWhileTheModuleIsShownKeepsItsRestoredValues)
{
    auto editor = open(proc());
    editor->spawnChorus();
    editor->spawnLfo(0);
    editor->spawnStepSeq(2);
    ASSERT_NE(editor->chorusShown, 0);

    setParam(proc(), "chorusAmt", 0.7f);
    setParam(proc(), "stepVal2_4", 0.9f);
    proc().modRouter.addMapping(ModRouter::lfoSource(2), 13, 0.4f); // LFO3 on the chorus amount
    // Taken while the amount is 0.7. The live value then drops to 0.1, so finding 0.7 later proves
    // that it came from the state.
    const auto state = stateWithOrder("C,L,Q", "-1,0,2");
    setParam(proc(), "chorusAmt", 0.1f);

    restoreThrough(Road::timer, proc(), *editor, state);
    // One more tick after the restoring one, to catch a late write that would undo the restored
    // values.
    editor->runTick();

    EXPECT_FLOAT_EQ(rawParam(proc(), "chorusAmt"), 0.7f);
    // The step is checked in the running sequencer and again as a parameter below, because the two
    // are stored separately and could drift apart.
    EXPECT_FLOAT_EQ(proc().stepSeqSources[2].steps[4], 0.9f);
    EXPECT_FLOAT_EQ(rawParam(proc(), "stepVal2_4"), 0.9f);
    const auto* slots = proc().modRouter.getMappings(13);
    ASSERT_NE(slots, nullptr);
    EXPECT_TRUE(slots[0].isUsed() && slots[0].getSource() == ModRouter::lfoSource(2)) << "the LFO's mapping survives";
    EXPECT_NE(editor->chorusShown, 0);
    // The knob works in 0 to 1, so it is compared with the parameter's normalised getValue and not
    // with the plain 0.7.
    EXPECT_NEAR(editor->chorusKnobs[0].getValue(), proc().parameters.getParameter("chorusAmt")->getValue(), 1e-6);
}

TEST_F(EditorSyncRestoreTest, BothRoadsRebuildTheStoredOrderWithItsInstances)
{
    // The editor of one pass is destroyed at the end of the loop body, before the next pass opens
    // its own on the same processor.
    for (auto road : { Road::timer, Road::editor })
    {
        auto editor = open(proc());
        editor->spawnReverb(); // not in the stored order: gone afterwards
        // stateWithOrder runs as an argument, thus after spawnReverb, and overwrites the
        // processor's order with one that has no reverb in it.
        restoreThrough(road, proc(), *editor, stateWithOrder("L,L,C", "0,1,-1"));
        // The stored index -1 of the chorus comes back as instance 0, hence "C0".
        EXPECT_EQ(orderText(*editor), "L0,L1,C0") << (road == Road::timer ? "timer" : "editor");
        EXPECT_EQ(editor->spawnedLfoCount, 2);
        EXPECT_EQ(editor->reverbShown, 0);
        // Strip 1 is visible and strip 2 is not: the stored indices 0 and 1 decide which strips
        // appear.
        EXPECT_TRUE(editor->lfoStrips[1].speedKnob.isVisible());
        EXPECT_FALSE(editor->lfoStrips[2].speedKnob.isVisible());
    }
}

// Traces "?,Q,,C" with no indices: "?" is no known code and the third entry is empty, so both are
// dropped without leaving a gap. Q and C have no index and take instance 0, which gives "Q0,C0".
TEST_F(EditorSyncRestoreTest, UnknownCodesAreSkippedAndAMissingIndexTakesTheLowestFreeInstance)
{
    auto editor = open(proc());
    restoreThrough(Road::editor, proc(), *editor, stateWithOrder("?,Q,,C", ""));
    EXPECT_EQ(orderText(*editor), "Q0,C0");
}

TEST_F(EditorSyncRestoreTest, TheTimerFallsBackToTheStatePropertyWhenTheProcessorCopyIsEmpty)
{
    auto editor = open(proc());
    // With both strings of the processor emptied, the tick has just the properties of the
    // parameter tree to go by.
    proc().procOrder = {};
    proc().procExtraIdx = {};
    proc().parameters.state.setProperty("spawnOrder", "D,N", nullptr);
    proc().parameters.state.setProperty("spawnExtraIdx", "-1,4", nullptr);
    // Raised by hand in place of a blob load, so that the next tick takes the restore path.
    proc().stateRestored.store(true);
    editor->runTick();
    EXPECT_EQ(orderText(*editor), "D0,N4");

    // The rebuilt layout has persisted itself into the copy again.
    EXPECT_EQ(proc().procOrder, "D,N");
    // The rebuild has refilled these strings. Left in place, "D,N" would be found first and the
    // empty property would not be reached.
    proc().procOrder = {};
    proc().procExtraIdx = {};
    // Now both sources are empty, which has to mean "no modules" and not "keep the present ones".
    // The index property still says "-1,4" and must have no effect without codes.
    proc().parameters.state.setProperty("spawnOrder", "", nullptr);
    proc().stateRestored.store(true);
    editor->runTick();
    EXPECT_EQ(editor->spawnOrder.count, 0);
    EXPECT_EQ(editor->delayShown, 0);
}

// An empty order is a valid state in its own right: the chorus shown before the restore has to go
// on both roads.
TEST_F(EditorSyncRestoreTest, AStateWithoutModulesLeavesNoneOfThePreviousOnes)
{
    for (auto road : { Road::timer, Road::editor })
    {
        auto editor = open(proc());
        editor->spawnChorus();
        proc().setModuleOrder("C", "-1");
        auto empty = proc().getFullState();
        // The properties are set to empty text, not removed, so the state carries them and says
        // explicitly that there are no modules.
        empty.setProperty("spawnOrder", "", nullptr);
        empty.setProperty("spawnExtraIdx", "", nullptr);
        restoreThrough(road, proc(), *editor, empty);
        EXPECT_EQ(editor->spawnOrder.count, 0);
        EXPECT_EQ(editor->chorusShown, 0);
        // The processor's copy has to be empty as well, because the next editor opened on it
        // builds its modules from the stored order.
        EXPECT_EQ(proc().procOrder, "");
    }
}

// The roads differ on purpose in one point: the timer keeps magnet 3 selected, while
// applyStateToEditor goes back to magnet 0. They agree on another: neither may leave the restoring
// flag or the layout suspension on once it returns.
TEST_F(EditorSyncRestoreTest, TheEditorRoadSelectsMagnetZeroAndClearsItsFlagsTheTimerKeepsTheEditedMagnet)
{
    auto editor = open(proc());
    const auto state = stateWithOrder("C", "-1");

    editor->selectedMagnet = 3;
    restoreThrough(Road::timer, proc(), *editor, state);
    EXPECT_EQ(editor->selectedMagnet, 3);
    EXPECT_FALSE(proc().restoring.load());
    EXPECT_FALSE(editor->isLayoutSuspended());

    restoreThrough(Road::editor, proc(), *editor, state);
    EXPECT_EQ(editor->selectedMagnet, 0);
    EXPECT_FALSE(proc().restoring.load());
    EXPECT_FALSE(editor->isLayoutSuspended());
}

// A load that arrives while the window is hidden is postponed, not lost: stateRestored stays true
// until a tick runs with the editor counted as showing.
TEST_F(EditorSyncRestoreTest, AHiddenEditorLeavesTheRestoreWaitingAndItsControlsAlone)
{
    auto editor = open(proc());
    setParam(proc(), "chorusAmt", 0.6f);
    const auto blob = vesk::test::saveBlob(proc());
    setParam(proc(), "chorusAmt", 0.0f);
    // Brings the knob to the live 0.0, so the value remembered next differs from the 0.6 in the
    // blob and an early update would be noticed.
    editor->syncAll();
    const double shown = editor->chorusKnobs[0].getValue();

    vesk::test::loadBlob(proc(), blob);
    editor->tickForTest(); // the window is not showing
    EXPECT_TRUE(proc().stateRestored.load());
    EXPECT_DOUBLE_EQ(editor->chorusKnobs[0].getValue(), shown);

    editor->runTick(); // the first tick once it shows
    // The tick that handles the restore also lowers the flag, so the same state is not applied
    // again on later ticks.
    EXPECT_FALSE(proc().stateRestored.load());
    EXPECT_NEAR(editor->chorusKnobs[0].getValue(), proc().parameters.getParameter("chorusAmt")->getValue(), 1e-6);
}

TEST_F(EditorSyncRestoreTest, TheTimerTakesTheLoopPillFromTheParameters)
{
    auto editor = open(proc());
    // The first loop is 0.0005 long, below the 0.001 limit, and gives an inactive pill with
    // selection -1. The second is 0.5 long and gives an active pill 0. In this order the second
    // pass also shows that the pill comes back after having been off.
    const std::pair<float, float> loops[] = { { 0.3f, 0.3005f }, { 0.25f, 0.75f } };
    for (const auto& [start, end] : loops)
    {
        setParam(proc(), "looperLoopStart", start);
        setParam(proc(), "looperLoopEnd", end);
        restoreThrough(Road::timer, proc(), *editor, proc().getFullState());
        const bool valid = end - start > 0.001f;
        EXPECT_EQ(editor->loopStrip.pills[0].active, valid) << end - start;
        EXPECT_EQ(editor->loopStrip.selectedPill, valid ? 0 : -1);
    }
}

// The state is made on the fixture's processor and applied to an editor on a fresh one, so the
// settings checked below have to travel through the tree.
TEST_F(EditorSyncRestoreTest, TheEditorRoadShowsMagnetsShapesOscillatorsAndStopsEveryIndicator)
{
    vesk::test::placeMagnet(proc(), 4, 0.3f, 0.6f);
    setParam(proc(), "magPolarity4", 1.0f);
    setParam(proc(), "mag4_muted", 1.0f);
    setParam(proc(), "lfo2Waveform", 3.0f);
    setParam(proc(), "lfo1Retrig", 1.0f);
    setParam(proc(), "eoShape1", 5.0f);
    setParam(proc(), "eoOctave1", -2.0f);
    setParam(proc(), "octaveShift", 2.0f);
    const auto state = proc().getFullState();

    // Declared before the editor, so it is destroyed after it.
    auto other = freshProcessor();
    VeskEditor editor(*other);
    editor.runTick();
    // Three indicators are set blinking beforehand, each of another kind: a single arrow, one
    // arrow out of an array, and an LFO display.
    editor.macroArrow.startBlinking();
    editor.stepSeqArrows[6].startBlinking();
    editor.lfo2.display.setBlinking(true);

    editor.applyStateToEditor(state);

    EXPECT_TRUE(editor.magnetSlots[4].occupied);
    EXPECT_TRUE(editor.magnetSlots[4].muted);
    EXPECT_FALSE(editor.magnetSlots[3].occupied);
    // applyStateToEditor carries the state into the editor's processor as well: the magnet there
    // takes its polarity, not just the slot on screen.
    EXPECT_FLOAT_EQ(other->magnets[4].polarity, 1.0f);
    EXPECT_EQ(editor.magnetSlots[4].modArcs.count, 1);
    EXPECT_FALSE(editor.macroArrow.blinking);
    EXPECT_FALSE(editor.stepSeqArrows[6].blinking);
    EXPECT_FALSE(editor.lfo2.display.blinking);
    EXPECT_EQ(editor.lfo2.display.shape, LfoWaveform::Square);
    EXPECT_TRUE(editor.lfo1.buttonSlot.retrigButton.getToggleState());
    EXPECT_TRUE(editor.lfo1.buttonSlot.perVoiceButton.isVisible()) << "the slot applies its visibility rule";
    EXPECT_EQ(editor.extraOscPanels[1].waveformSelector.shape, 5);
    EXPECT_EQ(editor.extraOscPanels[1].octaveButton.getValue(), -2);
    EXPECT_EQ(editor.octaveDisplay.getValue(), 2);
}

namespace
{
// A session with something of every kind the state carries.
void buildRichSession(VeskProcessor& p)
{
    // Taken into the voices and sequencers by the restore inside the filler.
    setParam(p, "stepVal4_9", 0.15f);
    setParam(p, "stepSeq4StepCount", 9.0f);
    setParam(p, "extraOsc2Blend", 0.6f);
    setParam(p, "eoShape3", 2.0f);
    // The filler runs in the middle: the settings above it pass through its restore, while the
    // magnet, loop, mappings and order below are added to the finished result.
    vesk::test::fillRichState(p, 4000);
    vesk::test::placeMagnet(p, 5, 0.6f, 0.2f);
    setParam(p, "magForce5", 0.8f);
    setParam(p, "looperLoopStart", 0.4f);
    setParam(p, "looperLoopEnd", 0.9f);
    p.modRouter.addMapping(20 + 4, 7, 0.3f);  // step sequencer 5 on the cutoff
    p.modRouter.addMapping(ModRouter::lfoSource(3), 85 + 5, 0.2f);
    p.setModuleOrder("M,Q,L,C,E,H,D", "0,4,0,0,1,0,0");
}

// Both renders get this same list, so a difference in sound can come from nothing but the two
// restored states.
const std::vector<vesk::test::NoteEvent> notes = { { 0, 48, true }, { 3000, 55, true }, { 20000, 48, false } };
} // namespace

TEST_F(EditorSyncRestoreTest, ARichSessionSurvivesARestoreWithTheEditorOpenOrOpenedAfter)
{
    buildRichSession(proc());
    {
        // Saved as a session is: after an editor has shown its modules, whose
        // spawns switch their features on.
        auto first = open(proc());
        first->runTick();
    }
    // Blob and tree are taken back to back from the same processor: the blob is what gets loaded,
    // the tree is what the result is compared with.
    const auto blob = vesk::test::saveBlob(proc());
    const auto saved = proc().getFullState();

    // In the first pass the editor exists when the blob arrives; in the second it is built on an
    // already restored processor, without the tick that open would add.
    for (bool openDuringRestore : { true, false })
    {
        auto restored = freshProcessor();
        std::unique_ptr<VeskEditor> editor;
        if (openDuringRestore)
            editor = open(*restored);
        vesk::test::loadBlob(*restored, blob);
        if (!openDuringRestore)
            editor = std::make_unique<VeskEditor>(*restored);
        editor->runTick();
        editor->runTick();

        EXPECT_EQ(orderText(*editor), "M0,Q4,L0,C0,E1,H0,D0");
        const auto again = restored->getFullState();
        // An empty text means that no difference was found. The editor's layout is left out on
        // both sides.
        EXPECT_EQ(vesk::test::differenceBetween(vesk::test::withoutEditorLayout(saved), vesk::test::withoutEditorLayout(again)), "") << (openDuringRestore ? "open" : "opened after");

        juce::MemoryBlock secondBlob;
        restored->getStateInformation(secondBlob);
        // Two new processors, so both renders start from the same history. One loads the original
        // blob, the other the blob saved after the restore, which shows whether a second save
        // still holds everything that is heard.
        auto first = freshProcessor(), second = freshProcessor();
        vesk::test::loadBlob(*first, blob);
        vesk::test::loadBlob(*second, secondBlob);
        const auto a = vesk::test::renderProcessor(*first, 24000, blockSize, notes);
        const auto b = vesk::test::renderProcessor(*second, 24000, blockSize, notes);
        ASSERT_GT(vesk::test::peak(a.left), 1e-3f) << "the session sounds";
        // The samples have to match exactly, without a tolerance. The peak check above makes sure
        // that this is not a match of two silent renders.
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST_F(EditorSyncRestoreTest, TheQuietRemovalHidesAndForgetsEveryModuleWithoutTouchingTheState)
{
    auto editor = open(proc());
    // Instances with an index get one other than 0, so a removal that walks from 0 up to the
    // number shown would miss them.
    editor->spawnChorus();
    editor->spawnDelay();
    editor->spawnRecorder();
    editor->spawnLfo(3);
    editor->spawnEnv(1);
    editor->spawnStepSeq(6);
    editor->spawnWaveFollower(2);
    editor->spawnExtraOsc(4);
    editor->spawnSource();
    editor->spawnMotionLane();
    editor->spawnCpuMeter();
    editor->spawnUnison();
    proc().modRouter.addMapping(ModRouter::lfoSource(5), 13, 0.5f);
    // Written into the sequencer directly, not through a parameter, so the later check sees
    // whether the removal touched the running step.
    proc().stepSeqSources[6].steps[3] = 0.8f;
    const auto before = proc().getFullState();

    // Attached around the removal alone; the spawns above are not counted.
    HostGestureCounter counter;
    proc().addListener(&counter);
    editor->removeModulesQuietly();
    proc().removeListener(&counter);

    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(vesk::test::differenceBetween(before, proc().getFullState()), "");
    EXPECT_FLOAT_EQ(proc().stepSeqSources[6].steps[3], 0.8f);
    EXPECT_EQ(editor->spawnOrder.count, 0);
    EXPECT_EQ(editor->chorusShown + editor->delayShown + editor->recorderShown + editor->cpuMeterShown + editor->unisonShown, 0);
    EXPECT_EQ(editor->spawnedLfoCount + editor->spawnedEnvCount + editor->spawnedStepSeqCount, 0);
    EXPECT_EQ(editor->spawnedWaveFollowerCount + editor->spawnedExtraOscCount + editor->sourceCount + editor->motionLaneCount, 0);
    // One control for each module spawned above. The casts give the list a single pointer type,
    // which the loop needs.
    for (juce::Component* c : { static_cast<juce::Component*>(&editor->chorusKnobs[0]), static_cast<juce::Component*>(&editor->delayTimeDisplay),
                                static_cast<juce::Component*>(&editor->loopStrip), static_cast<juce::Component*>(&editor->lfoStrips[3].display),
                                static_cast<juce::Component*>(&editor->envStrips[1]->attackKnob), static_cast<juce::Component*>(&editor->stepSeqDisplays[6]),
                                static_cast<juce::Component*>(editor->followerDisplays[2].get()), static_cast<juce::Component*>(&editor->extraOscPanels[4]),
                                static_cast<juce::Component*>(&editor->sourceDevices[0]), static_cast<juce::Component*>(&editor->motionRecButtons[0]),
                                static_cast<juce::Component*>(&editor->cpuMeterView), static_cast<juce::Component*>(&editor->voicesDisplay) })
        EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(editor->mainKnobs[0].isVisible()) << "fixed controls stay";
    EXPECT_TRUE(editor->freezeButton.isVisible());
}

TEST_F(EditorSyncRestoreTest, NoControlOfARemovedModuleStaysOnScreenAfterARestoreOnEitherRoad)
{
    // Code and index as moduleParts takes them. The two spawnSource calls below make S0 and 61:
    // the second source device has a code of its own.
    struct Instance
    {
        char code;
        int index;
    };
    // Controls that live in the grid beside their panel or device: the extra
    // oscillator's knobs and the source devices' arrows.
    const Instance spawned[] = { { 'E', 4 }, { 'E', 1 }, { 'S', 0 }, { '6', 1 }, { 'H', 2 }, { 'L', 3 } };
    for (auto road : { Road::timer, Road::editor })
    {
        SCOPED_TRACE(road == Road::timer ? "timer" : "editor");
        auto editor = open(proc());
        editor->spawnExtraOsc(4);
        editor->spawnExtraOsc(1);
        editor->spawnSource();
        editor->spawnSource();
        editor->spawnWaveFollower(2);
        editor->spawnLfo(3);
        auto empty = proc().getFullState();
        empty.setProperty("spawnOrder", "", nullptr);
        empty.setProperty("spawnExtraIdx", "", nullptr);
        // The processor's own order is emptied too, so that it does not bring the modules back.
        proc().setModuleOrder("", "");

        restoreThrough(road, proc(), *editor, empty);

        ASSERT_EQ(editor->spawnOrder.count, 0);
        for (const auto& m : spawned)
        {
            // moduleParts fills the caller's array and returns how many entries it used; the ones
            // after that must not be read.
            VeskEditor::ModulePart parts[VeskEditor::maxModuleParts];
            const int n = editor->moduleParts(m.code, m.index, parts);
            // With no parts the loop below would check nothing and still pass.
            ASSERT_GT(n, 0) << m.code;
            for (int k = 0; k < n; ++k)
                EXPECT_FALSE(parts[k].component->isVisible()) << m.code << m.index << " part " << k;
        }
    }
}

TEST_F(EditorSyncRestoreTest, TheEditorRoadStopsTheBlinkingOfTheLfoInstancesShownNotTheFirstOnes)
{
    auto editor = open(proc());
    // A single LFO at instance 4: the count is 1, so code that went through the first count strips
    // would stop strip 0 and leave strip 4 blinking.
    const auto state = stateWithOrder("L", "4");
    editor->lfoStrips[4].display.setBlinking(true);
    editor->applyStateToEditor(state);
    ASSERT_EQ(orderText(*editor), "L4");
    EXPECT_FALSE(editor->lfoStrips[4].display.blinking);
}

// The first editor is closed before the listener is attached, so what is logged comes from
// building the second one on the modules it finds.
TEST_F(EditorSyncRestoreTest, OpeningAnEditorOnTheModulesOfTheLastOneTellsTheHostNothing)
{
    {
        auto first = open(proc());
        first->spawnChorus();
        first->spawnDelay();
        first->spawnReverb();
        first->spawnSaturator();
        first->spawnExtraFilter();
        first->spawnMainVol();
        first->spawnMacro();
        first->spawnMagZoom();
        first->spawnMono();
        first->spawnRecorder();
        first->spawnActionFormula();
        first->spawnFreeze();
        first->spawnLfo(3);
        first->spawnEnv(1);
        first->spawnStepSeq(6);
        first->spawnWaveFollower(2);
        first->spawnExtraOsc(4);
        first->spawnSource();
        first->spawnSource();
        first->spawnMotionLane();
        first->spawnUnison();
    }
    const auto before = proc().getFullState();

    // Which parameters the host hears of, by ID, for the failure message.
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor* p, int index, float) override
        {
            // getParameters yields the base type, which has no ID; the cast reaches the ranged
            // type that does. A repeated ID is listed once.
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p->getParameters()[index]))
                ids.addIfNotAlreadyThere(ranged->getParameterID());
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::StringArray ids;
    } host;
    // Attached before the editor is built, because its constructor is part of what has to stay
    // silent.
    proc().addListener(&host);
    auto second = open(proc()); // its constructor and its first tick
    // Further ticks, in case a notification is put off beyond the first.
    for (int i = 0; i < 3; ++i)
        second->runTick();
    proc().removeListener(&host);

    EXPECT_EQ(host.ids.joinIntoString(", "), "");
    EXPECT_EQ(orderText(*second), "C0,D0,R0,30,F0,G0,K0,20,M0,B0,A0,L3,N1,Q6,H2,E4,S0,61,Y0,W0");
    EXPECT_EQ(vesk::test::differenceBetween(vesk::test::withoutEditorLayout(before),
                                            vesk::test::withoutEditorLayout(proc().getFullState())),
              "");
}
