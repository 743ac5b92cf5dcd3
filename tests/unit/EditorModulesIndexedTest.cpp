/*
 * Drives the spawning and removal of modules that come in several instances, then checks what the
 * editor shows against what the processor holds: parameters, router slots, per-voice objects and
 * masks. A test opens its own editor on the fixture's processor, calls the spawn and despawn
 * methods directly or through the plus button's menu, and compares the resulting spawn order as
 * text. The processor outlives an editor and remembers its modules, so tests that loop over cases
 * with a new editor each time must clear the modules before the next one opens.
 */
#include "support/EditorFixture.h"

#include "editor/VeskEditor.h"
#include "engine/ExtraOscNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using vesk::test::EditorTest;
using vesk::test::MenuCapture;

namespace
{
class EditorModulesIndexedTest : public EditorTest
{
protected:
    // Each case opens a fresh editor of its own; the fixture's stays closed.
    EditorModulesIndexedTest() : EditorTest(Opening::byTest) {}

    // Writes each entry as its code character followed by its instance index, with a space between
    // entries. Codes may be digits themselves: "72" is code 7 with index 2, not the number
    // seventy-two.
    static juce::String order(const VeskEditor& e)
    {
        juce::StringArray entries;
        for (int i = 0; i < e.spawnOrder.count; ++i)
            entries.add(juce::String::charToString(static_cast<juce::juce_wchar>(e.spawnOrder.codes[i]))
                        + juce::String(e.spawnOrder.indices[i]));
        return entries.joinIntoString(" ");
    }

    // Flattens the menu to item ids in display order, with 0 for a separator, so that one vector
    // comparison checks the items, their order and the separators' places.
    static std::vector<int> menuIds(VeskEditor& e)
    {
        std::vector<int> ids;
        const auto menu = e.buildModuleMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            ids.push_back(it.getItem().isSeparator ? 0 : it.getItem().itemID);
        return ids;
    }
};
} // namespace

TEST_F(EditorModulesIndexedTest, AnLfoSpawnTakesTheLowestFreeInstanceAndReadsItsParameters)
{
    auto e = makeEditor();
    // Strip n shows LFO n + 3, so lfo4Speed belongs to strip 1. It is set before the spawn because
    // the strip has to pick up the existing value; the knob holds it normalised to 0..1, hence the
    // conversion in the check.
    setPlain("lfo4Speed", 0.8f);
    e->spawnLfo(0);
    e->spawnLfo(2);
    // A negative index asks for the lowest free instance. With 0 and 2 shown that is 1, and it
    // goes to the end of the order, not between them.
    e->spawnLfo(-1);
    EXPECT_EQ(order(*e), "L0 L2 L1");
    EXPECT_TRUE(e->lfoStrips[1].display.isVisible());
    EXPECT_NEAR(e->lfoStrips[1].speedKnob.getValue(), proc().parameters.getParameterRange("lfo4Speed").convertTo0to1(0.8f), 1.0e-6);
    EXPECT_TRUE(e->lfoStrips[1].speedKnob.helpText.startsWith("LFO speed."));

    // Instance 2 is already shown, and 6 is one past the last of the six strips (0..5).
    e->spawnLfo(2);
    e->spawnLfo(6);
    EXPECT_EQ(order(*e), "L0 L2 L1") << "a shown or out-of-range instance spawns nothing";

    e->despawnLfo(1);
    EXPECT_EQ(order(*e), "L0 L2");
    EXPECT_FALSE(e->lfoStrips[1].display.isVisible());
    e->despawnLfo(4);
    EXPECT_EQ(order(*e), "L0 L2") << "an instance not shown changes nothing";
}

// Non-zero values are planted in each place that holds the lock, so a zero afterwards can only
// come from the removal.
TEST_F(EditorModulesIndexedTest, RemovingAnLfoClearsItsTempoLockEverywhere)
{
    auto e = makeEditor();
    e->spawnLfo(0);
    auto& strip = e->lfoStrips[0];
    strip.buttonSlot.retrigButton.setToggleState(true, juce::dontSendNotification);
    strip.syncPeriodMs = 500.0;
    // Strip 0 drives the processor's LFO at index 2, whose parameters carry the number 3.
    proc().lfos[2].syncPeriodMs = 500.0;
    proc().lfos[2].syncBeats = 1.0;
    // Each voice has LFOs of its own beside the processor's, and the removal has to reach those
    // too; voice 5 stands as a sample.
    auto* voice = proc().synth.getSynthVoice(5);
    ASSERT_NE(voice, nullptr);
    voice->voiceLfos[2].syncPeriodMs = 500.0;
    voice->voiceLfos[2].syncBeats = 1.0;
    setPlain("lfo3Depth", 0.7f);
    // This parameter is numbered by the LFO's index, 2, while lfo3Depth counts from one. Both
    // belong to strip 0.
    setPlain("lfoBeatMult2", 4.0f);
    proc().modRouter.addMapping(6, 40, 0.5f);

    e->despawnLfo(0);
    EXPECT_EQ(proc().lfos[2].syncPeriodMs, 0.0);
    EXPECT_EQ(proc().lfos[2].syncBeats, 0.0);
    EXPECT_EQ(voice->voiceLfos[2].syncPeriodMs, 0.0);
    EXPECT_EQ(voice->voiceLfos[2].syncBeats, 0.0);
    EXPECT_EQ(strip.syncPeriodMs, 0.0);
    EXPECT_FALSE(strip.buttonSlot.retrigButton.getToggleState());
    EXPECT_NEAR(plain("lfo3Speed"), 0.3f, 1.0e-4f);
    EXPECT_EQ(plain("lfo3Depth"), 0.0f);
    EXPECT_EQ(plain("lfoBeatMult2"), 0.0f);
    EXPECT_FALSE(proc().modRouter.getMappings(40)[0].isUsed()) << "the LFO's routes go with it";
}

// Envelope strip n uses the parameters numbered n + 3, so strip 1 owns attack4, sustain4 and
// releaseCurve4. The three are moved off their defaults first, and the removal must bring them
// back.
TEST_F(EditorModulesIndexedTest, RemovingAnEnvelopeResetsItAndDropsItsRoutes)
{
    auto e = makeEditor();
    e->spawnEnv(-1);
    e->spawnEnv(-1);
    EXPECT_EQ(order(*e), "N0 N1");
    setPlain("attack4", 2.0f);
    setPlain("sustain4", 0.2f);
    setPlain("releaseCurve4", 3.0f);
    proc().modRouter.addMapping(15, 40, 0.5f);
    // A blinking arrow runs a timer. Hiding the strip would not stop it, so the removal has to do
    // so itself.
    e->envStrips[1]->arrowButton.startBlinking();

    e->despawnEnv(1);
    EXPECT_EQ(order(*e), "N0");
    EXPECT_FALSE(e->envStrips[1]->graph.isVisible());
    EXPECT_NEAR(plain("attack4"), 0.01f, 1.0e-4f);
    EXPECT_NEAR(plain("sustain4"), 1.0f, 1.0e-4f);
    EXPECT_NEAR(plain("releaseCurve4"), 1.0f, 1.0e-4f);
    EXPECT_FALSE(e->envStrips[1]->arrowButton.isTimerRunning());
    EXPECT_FALSE(proc().modRouter.getMappings(40)[0].isUsed());
}

// Runs for instances 0 and 3 because the parameter names differ: the first sequencer has no number
// ("stepSeqSpeed"), the others carry their index ("stepSeq3Speed"). Step values are numbered for
// both, as in stepVal0_7.
TEST_F(EditorModulesIndexedTest, RemovingAStepSequencerResetsItsParametersAndSteps)
{
    for (const int n : { 0, 3 })
    {
        SCOPED_TRACE(n);
        auto e = makeEditor();
        e->spawnStepSeq(n);
        const juce::String p = n == 0 ? "stepSeq" : "stepSeq" + juce::String(n);
        EXPECT_EQ(plain(n == 0 ? juce::String("stepSeqSpawned") : p + "Spawned"), 1.0f);
        setPlain(p + "Speed", 0.9f);
        setPlain(p + "Depth", 0.1f);
        setPlain("stepVal" + juce::String(n) + "_7", 0.9f);
        // A step's value lives in the parameter and again in the processor's source. Both are set
        // to 0.9 here, and both must return to 0.5.
        proc().stepSeqSources[n].steps[7] = 0.9f;
        e->stepSeqDisplays[n].stepCount = 5;

        e->despawnStepSeq(n);
        EXPECT_EQ(plain(n == 0 ? juce::String("stepSeqSpawned") : p + "Spawned"), 0.0f);
        EXPECT_NEAR(plain(p + "Speed"), 0.5f, 1.0e-4f);
        EXPECT_NEAR(plain(p + "Depth"), 1.0f, 1.0e-4f);
        EXPECT_NEAR(plain(p + "StepCount"), 16.0f, 1.0e-4f);
        EXPECT_NEAR(plain("stepVal" + juce::String(n) + "_7"), 0.5f, 1.0e-4f);
        EXPECT_EQ(proc().stepSeqSources[n].steps[7], 0.5f);
        EXPECT_EQ(e->stepSeqDisplays[n].stepCount, 16);
        EXPECT_FALSE(e->stepSeqDisplays[n].isVisible());
    }
}

// The devices have separate codes: S for device 0, 6 for device 1 and 7 for device 2. Their
// parameters count from one, so device 1 is source2Spawned.
TEST_F(EditorModulesIndexedTest, SourceDevicesFillTheLowestGapAndAreCountedBothWays)
{
    auto e = makeEditor();
    for (int i = 0; i < 3; ++i)
        e->spawnSource();
    EXPECT_EQ(e->sourceCount, 3);
    e->despawnSource(1);
    EXPECT_EQ(order(*e), "S0 72");
    EXPECT_EQ(e->sourceCount, 2);
    EXPECT_EQ(plain("source2Spawned"), 0.0f);

    // Devices 0 and 2 are shown, so the gap at 1 is filled. The returning device is appended to
    // the order and does not get its former place back.
    e->spawnSource();
    EXPECT_EQ(order(*e), "S0 72 61") << "device 1 comes back under its own code";
    EXPECT_TRUE(e->sourceDevices[1].arrowButton.isVisible());
    EXPECT_EQ(plain("source2Spawned"), 1.0f);
    EXPECT_EQ(e->sourceCount, 3);

    // Each device is removed twice, and the one at index 3 was never spawned. Only three of the
    // eight calls may lower the count; a decrement without a check would take it to -5.
    for (int d = 0; d < 4; ++d)
    {
        e->despawnSource(d);
        e->despawnSource(d);
    }
    EXPECT_EQ(e->sourceCount, 0) << "never below the devices shown";
    EXPECT_EQ(e->spawnOrder.count, 0);
}

// Removal takes no index: the highest lane goes, so the lanes shown stay a gapless run from 0.
// Nine spawns stop at eight lanes, and four removals leave 0 to 3.
TEST_F(EditorModulesIndexedTest, MotionLanesAreAlwaysTheFirstOnesAndLeaveFromTheTop)
{
    auto e = makeEditor();
    for (int i = 0; i < 9; ++i)
        e->spawnMotionLane();
    EXPECT_EQ(e->motionLaneCount, 8);
    for (int i = 0; i < 4; ++i)
        e->despawnMotionLane();
    EXPECT_EQ(order(*e), "Y0 Y1 Y2 Y3");

    // Lane 3 is now the top one and is made to look as if it were recording, in the processor and
    // on its button. Removing it must end the recording on both sides, or the processor would go
    // on recording for a lane that is no longer shown.
    proc().motionRecordingMagnet.store(3);
    proc().motionLanes[3].recording.store(true);
    e->motionRecButtons[3].setToggleState(true, juce::dontSendNotification);
    e->motionRecButtons[3].setButtonText("Play");
    e->despawnMotionLane();
    EXPECT_EQ(order(*e), "Y0 Y1 Y2");
    EXPECT_EQ(proc().motionRecordingMagnet.load(), -1);
    EXPECT_FALSE(proc().motionLanes[3].recording.load());
    EXPECT_FALSE(e->motionRecButtons[3].getToggleState());
    EXPECT_EQ(e->motionRecButtons[3].getButtonText(), "Rec");
    EXPECT_FALSE(e->motionSpeedKnobs[3].isVisible());
}

// A spawn may only read the parameters into the panel and the voices, since it also runs when an
// editor rebuilds its modules. The removal is what resets them.
TEST_F(EditorModulesIndexedTest, ExtraOscillatorsShowTheirParametersWithoutWritingThem)
{
    setPlain("eoShape1", 3.0f);
    setPlain("eoOctave1", 2.0f);
    auto e = makeEditor();
    e->spawnExtraOsc(1);
    EXPECT_TRUE(proc().extraOscShown.load());
    EXPECT_EQ(plain("eoShape1"), 3.0f) << "a spawn replayed on every opening must not reset the shape";
    EXPECT_EQ(plain("eoOctave1"), 2.0f);
    EXPECT_EQ(e->extraOscPanels[1].waveformSelector.shape, 3);
    EXPECT_EQ(e->extraOscPanels[1].octaveButton.getValue(), 2);
    // The oscillators belong to the voices, one set each; voice 9 is the sample. Its shape must
    // follow the parameter on the spawn and go back to 0 on the removal.
    auto* voice = proc().synth.getSynthVoice(9);
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(voice->extraOscs[1], nullptr);
    EXPECT_EQ(voice->extraOscs[1]->shape, 3);
    EXPECT_TRUE(e->extraOscPanels[1].octaveButton.isVisible());
    EXPECT_FALSE(e->extraOscPanels[1].mainVolKnob.isVisible()) << "not placed, never shown";

    // Fills instance 0, so that removing 1 leaves one shown and the processor's flag has to stay
    // set until that one goes as well.
    e->spawnExtraOsc(-1);
    e->despawnExtraOsc(1);
    EXPECT_TRUE(proc().extraOscShown.load()) << "one is left";
    EXPECT_EQ(voice->extraOscs[1]->shape, 0);
    EXPECT_EQ(plain("eoShape1"), 0.0f);
    EXPECT_EQ(plain("eoOctave1"), 0.0f);
    e->despawnExtraOsc(0);
    EXPECT_FALSE(proc().extraOscShown.load());
}

// Bit n of the mask stands for follower n. Removing follower 0 turns 0b111 into 0b110, while the
// count of 2 alone could not tell which two are left.
TEST_F(EditorModulesIndexedTest, WaveFollowersHandTheProcessorTheMaskOfThoseShown)
{
    auto e = makeEditor();
    for (int i = 0; i < 3; ++i)
        e->spawnWaveFollower(-1);
    EXPECT_EQ(proc().waveFollowerMask.load(), 0b111u);
    setPlain("wf1Depth", 0.6f);
    e->despawnWaveFollower(0);
    EXPECT_EQ(proc().waveFollowerMask.load(), 0b110u);
    EXPECT_EQ(proc().waveFollowerCount.load(), 2);
    EXPECT_EQ(plain("wf1Depth"), 0.0f);
    EXPECT_NEAR(plain("wf1Smooth"), 0.5f, 1.0e-4f);
    EXPECT_FALSE(e->followerDisplays[0]->isVisible());
}

// Followers 1 and 2 are left. Processing that ran the first two by count would update 0 and 1 and
// leave 2 still, so this checks that the ones shown are run by their own index.
TEST_F(EditorModulesIndexedTest, AfterRemovingTheFirstFollowerTheThirdKeepsFollowingTheSound)
{
    auto e = makeEditor();
    for (int i = 0; i < 3; ++i)
        e->spawnWaveFollower(-1);
    e->despawnWaveFollower(0);
    setPlain("wf3Smooth", 0.0f);
    setPlain("wf3Depth", 1.0f);
    proc().fullVoiceDisplay.store(true);
    for (int b = 0; b < 40; ++b)
    {
        // The capture is requested again before each of the 40 blocks; the 60 is passed in the
        // first block only.
        proc().captureRequested.store(true);
        runBlocks(1, b == 0 ? std::vector<int> { 60 } : std::vector<int> {});
    }
    // A freshly built follower supplies the values of one that never ran, so the test needs no
    // literal starting level.
    const WaveFollower start;
    EXPECT_NE(proc().waveFollowers[2].level, start.level) << "the third follower froze";
    EXPECT_EQ(proc().waveFollowers[0].level, start.level) << "the removed one must not run";
    EXPECT_EQ(proc().waveFollowers[0].state, start.state);
}

// Asks for two more than the limit, for example eight LFOs where six fit. The surplus calls must
// leave no entry in the order.
TEST_F(EditorModulesIndexedTest, EveryIndexedKindStopsAtItsLimit)
{
    struct Case
    {
        const char* name;
        std::function<void(VeskEditor&)> spawn;
        int limit;
    };
    const Case cases[] = {
        { "LFO", [](VeskEditor& e) { e.spawnLfo(-1); }, 6 },
        { "ENV", [](VeskEditor& e) { e.spawnEnv(-1); }, 6 },
        { "step sequencer", [](VeskEditor& e) { e.spawnStepSeq(-1); }, 8 },
        { "wave follower", [](VeskEditor& e) { e.spawnWaveFollower(-1); }, 3 },
        { "extra oscillator", [](VeskEditor& e) { e.spawnExtraOsc(-1); }, 5 },
        { "source", [](VeskEditor& e) { e.spawnSource(); }, 4 },
        { "motion lane", [](VeskEditor& e) { e.spawnMotionLane(); }, 8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto e = makeEditor();
        for (int i = 0; i < c.limit + 2; ++i)
            c.spawn(*e);
        EXPECT_EQ(e->spawnOrder.count, c.limit);
        e->despawnAllModules(); // the next case's editor would show them again
    }
}

TEST_F(EditorModulesIndexedTest, TheMenuOffersWhatIsLeftWithSeparatorsBetweenGroups)
{
    auto e = makeEditor();
    // With nothing spawned each kind is on offer, and the two zeros separate three groups. An id
    // goes once its kind is used up: 6 after the sixth LFO, 1 after the single chorus.
    EXPECT_EQ(menuIds(*e), (std::vector<int> { 6, 9, 15, 11, 29, 17, 27, 0, 33, 1, 2, 3, 7, 28, 0, 23 }));

    for (int i = 0; i < 6; ++i)
        e->spawnLfo(-1);
    e->spawnChorus();
    auto ids = menuIds(*e);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 6), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 0);

    for (int i = 0; i < 6; ++i)
        e->spawnEnv(-1);
    for (int i = 0; i < 8; ++i)
        e->spawnStepSeq(-1);
    for (int i = 0; i < 4; ++i)
        e->spawnSource();
    for (int i = 0; i < 3; ++i)
        e->spawnWaveFollower(-1);
    e->spawnActionFormula();
    e->spawnRecorder();
    e->spawnSaturator();
    e->spawnDelay();
    e->spawnReverb();
    e->spawnExtraFilter();
    e->spawnMainVol();
    // The first two groups are now empty, so their separators must vanish with them and only the
    // CPU meter's entry is left.
    EXPECT_EQ(menuIds(*e), (std::vector<int> { 23 })) << "no separator at the top or twice in a row";
    e->spawnCpuMeter();
    EXPECT_TRUE(menuIds(*e).empty());
}

TEST_F(EditorModulesIndexedTest, ThePlusButtonsMenuSpawnsWhatIsChosen)
{
    struct Case
    {
        int id;
        const char* order;
    };
    // The last two rows must spawn nothing: 0 is what a popup menu returns when it is dismissed,
    // and 4 is not among the ids the menu offers.
    const Case cases[] = { { 1, "C0" }, { 2, "D0" }, { 3, "R0" }, { 6, "L0" }, { 7, "F0" }, { 9, "N0" },
                           { 11, "S0" }, { 15, "Q0" }, { 17, "A0" }, { 23, "U0" }, { 27, "B0" }, { 28, "G0" },
                           { 29, "H0" }, { 33, "30" }, { 0, "" }, { 4, "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        MenuCapture menus;
        auto e = makeEditor();
        ASSERT_TRUE(e->spawnSystem.onPlus != nullptr);
        e->spawnSystem.onPlus();
        ASSERT_EQ(menus.shown.size(), 1u);
        ASSERT_TRUE(menus.choose(c.id));
        EXPECT_EQ(order(*e), c.order);
        e->despawnAllModules(); // the next case's editor would show them again
    }
}

// The menu is still open when the editor is destroyed, and its answer arrives afterwards. The
// callback has to notice that the editor is gone; answer 1 would otherwise spawn the chorus
// through a dead object.
TEST_F(EditorModulesIndexedTest, AMenuAnswerAfterTheEditorClosedIsIgnored)
{
    MenuCapture menus;
    auto e = makeEditor();
    e->spawnSystem.onPlus();
    e.reset();
    EXPECT_TRUE(menus.choose(1));
    EXPECT_EQ(plain("chorusEnabled"), 0.0f);
}
