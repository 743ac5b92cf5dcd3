/*
 * Checks what one pass of the editor's periodic tick moves, in both directions. Inwards, router
 * values, parameters and processor fields become markers, knob positions, button states and screen
 * overlays; outwards, the tick reports drags, the selected magnet, loop points and its own timings
 * to the processor. A test sets its inputs, calls runTick and reads the other side. Where the
 * editor reads a copy that the processor refreshes while processing, runBlocks has to come before
 * the tick. The last test makes sure that a tick without changes repaints nothing.
 */
#include "support/EditorFixture.h"
#include "support/RepaintCounter.h"
#include "support/StateSupport.h"

#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using vesk::test::EditorTest;
using vesk::test::rawParam;
using vesk::test::setParam;

namespace
{
// Runs one tick before each test, so that building the modules is over by the time the test sets
// its inputs.
class EditorSyncTickTest : public EditorTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the base creates the editor that the next line uses.
        EditorTest::SetUp();
        editor->runTick();
    }
    // Writes the router's stored value directly. With no block processed in between, the tick sees
    // exactly this number.
    void setSource(int source, float value) { proc().modRouter.sourceValues[source].store(value); }
};
} // namespace

TEST_F(EditorSyncTickTest, LiveMarkersAddEachSourceAndSourceDevicesSwingAroundTheMiddle)
{
    auto& cutoff = editor->mainKnobs[2];
    const int target = cutoff.gesture.target;
    ASSERT_GE(target, 0);
    // The markers below are counted from this 0.5.
    cutoff.setValue(0.5, false);
    struct Case
    {
        int source;
        float amount, value, marker;
    };
    // Starting from 0.5, source 13 gives 0.5 + 0.5 = 1 at the top and 0.5 - 0.5 = 0 at the bottom.
    // Source 40 gives 0.5 + (2 x 0.75 - 1) x 0.2 = 0.6. The LFO is not centred and gives 0.5 + 0.8
    // x 0.25 = 0.7.
    const Case cases[] = {
        { 13, 0.5f, 1.0f, 1.0f },                    // source device at the top: +amount
        { 13, 0.5f, 0.0f, 0.0f },                    // at the bottom: -amount
        { 40, 0.2f, 0.75f, 0.6f },                   // (2v - 1) x amount
        { ModRouter::lfoSource(0), 0.25f, 0.8f, 0.7f }, // any other source: v x amount
    };
    for (const auto& c : cases)
    {
        // Mappings on one target add up, so the one of the previous case has to go first.
        proc().modRouter.clearTarget(target);
        proc().modRouter.addMapping(c.source, target, c.amount);
        setSource(c.source, c.value);
        editor->runTick();
        EXPECT_NEAR(cutoff.face.liveValue, c.marker, 1e-5f) << c.source << " at " << c.value;
        setSource(c.source, 0.0f);
    }
}

TEST_F(EditorSyncTickTest, AMacroOnlyKnobKeepsItsMarkerAndAnUnmappedOneLosesIt)
{
    auto& reso = editor->mainKnobs[3];
    const int target = reso.gesture.target;
    // Source 12 is the macro. The general pass leaves a knob that has no other source alone, so
    // the 0.42 planted here must survive.
    proc().modRouter.addMapping(12, target, 0.5f);
    reso.face.liveValue = 0.42f;
    editor->runTick();
    EXPECT_FLOAT_EQ(reso.face.liveValue, 0.42f);

    proc().modRouter.clearTarget(target);
    reso.refresh();
    // Planted after refresh, so that it is the tick and not refresh that has to clear the
    // leftovers.
    reso.face.sourceColourCount = 1;
    reso.face.arcs[2].active = true;
    editor->runTick();
    EXPECT_FLOAT_EQ(reso.face.liveValue, -1.0f);
    EXPECT_EQ(reso.face.sourceColourCount, 0);
    EXPECT_FALSE(reso.face.arcs[2].active);
}

TEST_F(EditorSyncTickTest, TheTickHandsTheFourEditorFactsToTheProcessor)
{
    auto& drive = editor->mainKnobs[4];
    // The flags are set by hand in place of mouse drags; the tick just reads them.
    drive.dragging = true;
    editor->waveformScreen.grabbedMagnet = 5;
    editor->allMagnetKnobs[2].knob.dragging = true;
    editor->allMagnetKnobs[13].knob.dragging = true;
    editor->selectedMagnet = 6;
    editor->runTick();
    EXPECT_EQ(proc().draggedTarget.load(), drive.gesture.target);
    EXPECT_EQ(proc().draggedMagnet.load(), 5);
    // Each of these knobs has the bit of its position in the array: 2 and 13 give 4 + 8192 = 8196.
    // Several drags can thus be reported in one number.
    EXPECT_EQ(proc().macroKnobDragMask.load(), (1 << 2) | (1 << 13));
    EXPECT_EQ(proc().selectedMagnet.load(), 6);

    drive.dragging = false;
    editor->allMagnetKnobs[2].knob.dragging = editor->allMagnetKnobs[13].knob.dragging = false;
    editor->waveformScreen.grabbedMagnet = -1;
    editor->runTick();
    // After release the targets go back to -1 and the mask to 0. Without that the processor would
    // go on treating the knob as held.
    EXPECT_EQ(proc().draggedTarget.load(), -1);
    EXPECT_EQ(proc().draggedMagnet.load(), -1);
    EXPECT_EQ(proc().macroKnobDragMask.load(), 0);
}

TEST_F(EditorSyncTickTest, TheSixSectionTimingsReachTheCpuMeter)
{
    editor->runTick();
    const auto& core = proc().cpuMeter;
    // The names have to arrive in this order, as the meter lists them by position.
    const char* names[] = { "Params", "ModArcs", "Macro", "Source", "Buttons", "Misc" };
    ASSERT_EQ(core.guiSectionCount, 6);
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(core.guiSections[i].name, names[i]);
        EXPECT_GE(core.guiSections[i].micros, 0.0f);
        sum += core.guiSections[i].micros;
    }
    // The total is the plain sum of the sections, with no time added for work between them.
    EXPECT_FLOAT_EQ(core.guiTotalMicros, sum);
}

TEST_F(EditorSyncTickTest, ASlowTickMakesTheNextSkipTheSourceOneMarkers)
{
    auto& pitch = editor->mainKnobs[0];
    proc().modRouter.addMapping(13, pitch.gesture.target, 0.25f);
    proc().sourceDevices[0].type = 1;
    setSource(13, 1.0f);
    pitch.setValue(0.5, false);

    // Only the Source 1 pass reads the knob's value rather than its drawn
    // one, so a drawn value apart from it shows which pass ran.
    for (const auto& [tickMs, expected] : { std::pair { 12.0, 0.3f }, std::pair { 0.0, 0.75f } })
    {
        // Set again in each round, so that both start from the same drawn value.
        pitch.face.value = 0.05f;
        // Stands for the duration of the previous tick, which decides whether this one does the
        // Source 1 pass.
        editor->lastTickMs = tickMs;
        editor->runTick();
        EXPECT_NEAR(pitch.face.liveValue, expected, 1e-5f) << tickMs;
    }
}

// Sequencer 5 is the single one shown, so its index is far from the number shown. A loop over the
// first count sequencers would update display 0 instead.
TEST_F(EditorSyncTickTest, AStepSequencerShownAloneFollowsItsCurrentStep)
{
    editor->spawnStepSeq(5);
    proc().stepSeqSources[5].currentStep = 7;
    proc().paramRegistry.stepSeqSwing[5].value = 0.3f;
    editor->runTick();
    EXPECT_EQ(editor->stepSeqDisplays[5].activeStep, 7);
    EXPECT_FLOAT_EQ(editor->stepSeqDisplays[5].swing, 0.3f);
    EXPECT_EQ(editor->stepSeqDisplays[0].activeStep, 0) << "a hidden sequencer's display stays";
}

TEST_F(EditorSyncTickTest, AWaveFollowerShownAloneFollowsItsLevels)
{
    editor->spawnWaveFollower(2);
    // The two levels get different values, so a mix-up of first and second would be noticed.
    proc().waveFollowers[2].target = 0.9f;
    proc().waveFollowers[2].state = 0.2f;
    proc().waveFollowers[0].target = 0.1f;
    editor->runTick();
    EXPECT_FLOAT_EQ(editor->followerDisplays[2]->firstLevel, 0.9f);
    EXPECT_FLOAT_EQ(editor->followerDisplays[2]->secondLevel, 0.2f);
    // The level 0.1 given to follower 0 must not arrive: it is not shown, and its display keeps
    // 0.5.
    EXPECT_FLOAT_EQ(editor->followerDisplays[0]->firstLevel, 0.5f);
}

TEST_F(EditorSyncTickTest, MacroLinksDrawTheValueOfTheirOwnTargetInTheMacroColour)
{
    auto& speed = editor->lfo2.speedKnob;
    speed.gesture.router = &proc().modRouter;
    speed.gesture.target = 31; // LFO2's Speed, as the strip wiring numbers it
    setParam(proc(), "lfo2Speed", 0.8f);
    setParam(proc(), "macro1", -0.5f);
    // An arc is matched to its source by colour. Giving the macro and another source different
    // colours lets the test see which arc was moved.
    proc().modRouter.setSourceColour(12, 0xFFAA0000u);
    proc().modRouter.setSourceColour(3, 0xFF00AA00u);
    speed.face.arcs[2] = { true, 0.0f, 0.0f, juce::Colour(0xFF00AA00u) };
    speed.face.arcs[3] = { true, 0.0f, 0.0f, juce::Colour(0xFFAA0000u) };
    // The link on target 31 has the amount 0.25 around 0.6, so the arc has to run from 0.6 - 0.25
    // = 0.35 to 0.6 + 0.25 = 0.85.
    proc().macroTargets[0] = { true, 31, 0.25f, 0.6f, 0.0f, true };

    editor->runTick();

    // The drawn value comes from LFO2's speed parameter, normalised, and not from the 0.6 held in
    // the link.
    EXPECT_NEAR(speed.face.value, proc().parameters.getParameter("lfo2Speed")->getValue(), 1e-6f);
    EXPECT_NEAR(speed.face.arcs[3].lo, 0.35f, 1e-6f);
    EXPECT_NEAR(speed.face.arcs[3].hi, 0.85f, 1e-6f);
    EXPECT_FLOAT_EQ(speed.face.arcs[2].hi, 0.0f) << "an arc of another source's colour stays";
}

TEST_F(EditorSyncTickTest, MacroLinksBeyondTheFirstTargetsShowToo)
{
    // A link on an extra filter knob (target 110) still draws.
    auto& knob = editor->extraFilterKnobs[0];
    // Made visible by hand, without spawning the module.
    knob.setVisible(true);
    ASSERT_EQ(knob.gesture.target, 110);
    setParam(proc(), "efCutoff", 0.3f);
    proc().macroTargets[2] = { true, 110, 0.1f, 0.5f, 0.0f, true };
    // A wrong drawn value, so the check fails unless the tick really draws the linked knob again.
    knob.face.value = 0.9f;
    editor->runTick();
    EXPECT_NEAR(knob.face.value, proc().parameters.getParameter("efCutoff")->getValue(), 1e-6f);
}

TEST_F(EditorSyncTickTest, TheLoopPointsGoToTheHostEveryTickOnlyWhileTheRecorderIsShown)
{
    // With the recorder hidden, the pill's 0.2 must not reach the parameter, which stays at 0.
    editor->loopStrip.pills[0] = { 0.2f, 0.7f, true };
    editor->loopStrip.selectedPill = 0;
    setParam(proc(), "looperLoopStart", 0.0f);
    editor->runTick();
    EXPECT_FLOAT_EQ(rawParam(proc(), "looperLoopStart"), 0.0f);

    editor->spawnRecorder();
    // Put in place again after the spawn, so the test does not depend on what spawning does to the
    // pill.
    editor->loopStrip.pills[0] = { 0.2f, 0.7f, true };
    editor->loopStrip.selectedPill = 0;
    for (int tick = 0; tick < 2; ++tick)
    {
        // The end is moved away before each tick while the pill stays the same. Writing the points
        // just when the pill changes would leave 1.0 in the second round.
        setParam(proc(), "looperLoopEnd", 1.0f);
        editor->runTick();
        EXPECT_NEAR(rawParam(proc(), "looperLoopStart"), 0.2f, 1e-6f);
        EXPECT_NEAR(rawParam(proc(), "looperLoopEnd"), 0.7f, 1e-6f) << tick;
    }
}

TEST_F(EditorSyncTickTest, PositionKnobsDelayDisplayMagnetButtonsAndFreezeFollowTheProcessor)
{
    // The position knobs belong to the selected magnet, so this picks the parameters they have to
    // follow.
    editor->selectedMagnet = 2;
    setParam(proc(), "magLeftRight2", 0.5f);
    setParam(proc(), "magUpDown2", -0.25f);
    setParam(proc(), "delayTime", 11.0f);
    vesk::test::placeMagnet(proc(), 2, 0.4f, 0.4f);
    proc().magnets[2].reversed = true;
    proc().magnets[2].size = 0.33f;
    // The tick reads this mirror. No block is processed here, so nothing replaces the value before
    // the tick.
    proc().freezeActiveMirror.store(true);

    editor->runTick();

    EXPECT_NEAR(editor->selectedMagnetKnobs[3].getValue(), proc().parameters.getParameter("magLeftRight2")->getValue(), 1e-6);
    EXPECT_NEAR(editor->selectedMagnetKnobs[2].getValue(), proc().parameters.getParameter("magUpDown2")->getValue(), 1e-6);
    EXPECT_EQ(editor->delayTimeDisplay.getValue(), 11);
    EXPECT_EQ(editor->delayTimeDisplay.text, "1/4");
    EXPECT_TRUE(editor->magnetSlots[2].occupied);
    EXPECT_TRUE(editor->magnetSlots[2].reversed);
    EXPECT_FLOAT_EQ(editor->magnetSlots[2].size, 0.33f);
    EXPECT_TRUE(editor->freezeButton.getToggleState());
}

// The loop's play position fills the freeze button from the bottom: in the
// button's own colour while the loop records, darkened while it plays frozen.
TEST_F(EditorSyncTickTest, TheFreezeButtonFillsAsFarAsTheLoopHasPlayed)
{
    auto& button = editor->freezeButton;
    // Fixed bounds, so that the pixel positions sampled below keep their meaning.
    button.setBounds(0, 0, 60, 41);
    auto& loop = proc().effectsChain.freeze.freezeBuffer;
    const juce::Colour dark(0xFF0A0A1E), blue(0xFF42A5F5);
    struct Case
    {
        bool frozen;
        float position;
        juce::Colour bottom, top;
    };
    // At 0.6 the fill covers about 25 of the 41 rows from the bottom, so row 36 lies in it and row
    // 4 above it. While recording, the filled part is 30 % blue over dark; while frozen, it is
    // blue taken 60 % towards dark. At position 0 both samples show the bare button.
    const Case cases[] = {
        { false, 0.6f, dark.interpolatedWith(blue, 0.3f), dark },
        { true, 0.6f, blue.interpolatedWith(dark, 0.6f), blue },
        { false, 0.0f, dark, dark },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frozen ? "frozen" : "recording");
        loop.frozen.store(c.frozen);
        // Carries the frozen flag to where the editor reads it. The play position is stored after
        // this, because processing a block may move it.
        runBlocks(1);
        loop.playPosition.store(c.position);
        editor->runTick();
        ASSERT_EQ(button.getToggleState(), c.frozen);
        const auto image = vesk::test::paintToImage(button);
        // Clear of the rounded corners and the centred text.
        EXPECT_TRUE(vesk::test::pixelNear(image, 8, 36, c.bottom, 6));
        EXPECT_TRUE(vesk::test::pixelNear(image, 8, 4, c.top, 6));
    }
}

// The screen reads the processor's copies of the options: pause and freeze
// lay a band across it that says which, and the outline option draws the
// magnets as rings.
TEST_F(EditorSyncTickTest, TheScreenFollowsThePauseFreezeAndOutlineOptions)
{
    auto& screen = editor->waveformScreen;
    ASSERT_GT(screen.getWidth(), 100);
    const auto b = screen.box();
    const juce::Colour background(0xFF0A0A1E);
    const auto band = background.interpolatedWith(juce::Colours::white, 0.15f);
    // Inside the band, clear of its centred text and of the centre line.
    const int bandX = (int) b.left + 8, bandY = (int) (b.midY - b.innerH * 0.25f / 4.0f);
    auto& loop = proc().effectsChain.freeze.freezeBuffer;
    struct Case
    {
        bool paused, frozen;
        const char* says;
    };
    // Freeze takes precedence when both are on. The run ends as it began, with neither, so the
    // band also has to disappear again.
    for (const auto& c : { Case { false, false, "" }, Case { true, false, "Paused" }, Case { true, true, "Frozen" },
                           Case { false, true, "Frozen" }, Case { false, false, "" } })
    {
        SCOPED_TRACE(juce::String(c.paused ? "paused " : "") + (c.frozen ? "frozen" : ""));
        setParam(proc(), "magnetsPaused", c.paused ? 1.0f : 0.0f);
        loop.frozen.store(c.frozen);
        // The screen sees the processor's copies, which are brought up to date by a block; without
        // it the tick would still show the previous case.
        runBlocks(1);
        editor->runTick();
        EXPECT_EQ(screen.overlayText(), juce::String(c.says));
        const auto image = vesk::test::paintToImage(screen);
        EXPECT_TRUE(vesk::test::pixelNear(image, bandX, bandY, juce::String(c.says).isEmpty() ? background : band, 3));
    }

    // A magnet on a picture: filled, then a ring only.
    vesk::test::placeMagnet(proc(), 0, 0.5f, 0.3f);
    std::vector<float> flat(2048, 0.0f);
    // Feeds a silent picture to both channels, lets the screen take it in by calling its timer by
    // hand, and returns one pixel up and to the right of magnet 0. The offset is at least 10
    // pixels and grows with the magnet's size.
    const auto body = [&] {
        proc().displayBuffers[0].push(flat.data(), 2048);
        proc().displayBuffers[1].push(flat.data(), 2048);
        screen.timerCallback();
        const auto marker = screen.magnetScreenPosition(0);
        // Inside the body, clear of the nucleus and of the flat trace.
        const float d = juce::jmax(10.0f, 0.4f * b.innerW * proc().magnets[0].size);
        return vesk::test::paintToImage(screen).getPixelAt((int) (marker.x + d), (int) (marker.y - d));
    };
    runBlocks(1);
    EXPECT_FALSE(vesk::test::coloursNear(body(), background, 6)) << "a filled body";
    setParam(proc(), "outlineMagnets", 1.0f);
    // The new option needs a block as well before the screen draws by it; the next body() call
    // then repaints with it.
    runBlocks(1);
    EXPECT_TRUE(vesk::test::coloursNear(body(), background, 3)) << "a ring only";
}

// The screen's horizontal zoom is the processor's smoothed view value, so a
// zoom turned up glides in over the blocks instead of jumping.
TEST_F(EditorSyncTickTest, TheScreenZoomsWithTheSmoothedViewValue)
{
    auto& screen = editor->waveformScreen;
    // After one block the expected view is 0.5 x 0.15 = 0.075. After 200 more it has to be within
    // 0.001 of the full 0.5.
    setParam(proc(), "zoomX", 0.5f);
    runBlocks(1);
    editor->runTick();
    // One block in, the view has come 15 % of the way.
    EXPECT_NEAR(screen.magnetView(true).zoomX, 0.075f, 1e-4f);
    runBlocks(200);
    editor->runTick();
    EXPECT_NEAR(screen.magnetView(true).zoomX, 0.5f, 1e-3f);
}

TEST_F(EditorSyncTickTest, ASettledTickRepaintsNothingAndAMovedSourceOnlyWhatItMoves)
{
    auto& pitch = editor->mainKnobs[0];
    auto& octave = editor->octaveDisplay;
    ASSERT_GE(octave.gesture.target, 0);
    proc().modRouter.addMapping(13, pitch.gesture.target, 0.25f);
    proc().sourceDevices[0].type = 1;
    const int lfo = ModRouter::lfoSource(0);
    proc().modRouter.addMapping(lfo, octave.gesture.target, 1.0f);
    // 0.5 is the middle of a source device and adds nothing, so the move to 0.9 below shifts the
    // marker by (2 x 0.9 - 1) x 0.25 = 0.2.
    setSource(13, 0.5f);
    setSource(lfo, 0.0f);
    // JUCE ignores repaint requests of an invisible component, so a count of 0 would prove nothing
    // while the editor is hidden.
    editor->setVisible(true);
    // Two ticks let the markers and previews reach their values before counting starts.
    editor->runTick();
    editor->runTick();
    vesk::test::RepaintCounter counter(*editor);

    editor->runTick();
    EXPECT_EQ(counter.totalRequests(), 0) << counter.report();

    setSource(13, 0.9f);
    editor->runTick();
    EXPECT_GT(counter.requestsOf(pitch.face), 0) << "the Source 1 marker moved";
    // The total equals the requests of this one knob face, so nothing else on the editor was
    // repainted.
    EXPECT_EQ(counter.totalRequests(), counter.requestsOf(pitch.face)) << counter.report();

    // Starts the count again, so that the knob's requests are not taken for those of the octave
    // display.
    counter.reset();
    setSource(lfo, 0.6f);
    editor->runTick();
    EXPECT_GT(counter.requestsOf(octave), 0) << "the octave's preview moved";
    EXPECT_EQ(counter.totalRequests(), counter.requestsOf(octave)) << counter.report();

    counter.reset();
    // With the sources at rest again, the tick has to fall silent at once, without an extra
    // repaint left over from the last move.
    editor->runTick();
    EXPECT_EQ(counter.totalRequests(), 0) << counter.report();
}
