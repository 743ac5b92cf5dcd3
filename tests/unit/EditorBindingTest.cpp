/*
 * Opens editors on a live processor and checks that knobs are tied to their parameters, that mouse
 * actions reach those parameters with the right host notifications, and that modulation
 * assignments land on the target index the audio side reads. Tests using the fixture's editor call
 * open() once any starting parameter values are set. Two tests build their own processor and
 * editor to cover a window that exists before prepareToPlay. HostGestureCounter listens to the
 * processor while MouseDriver plays the mouse.
 */
#include "support/EditorFixture.h"
#include "support/ParameterTable.h"

#include "editor/KnobBinding.h"
#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"
#include "style/Palettes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using vesk::test::EditorTest;
using vesk::test::HostGestureCounter;
using vesk::test::MouseDriver;

namespace
{
class EditorBindingTest : public EditorTest
{
protected:
    // Leaves opening the editor to each test, so that a parameter can be set before the knobs that
    // show it exist.
    EditorBindingTest() : EditorTest(Opening::byTest) {}
};
} // namespace

TEST_F(EditorBindingTest, EveryBindingMatchesTheParameterLayout)
{
    juce::String error;
    // The CSV holds defaults in the parameter's own units, so they go through convertTo0to1 before
    // being compared with a knob, whose range is 0 to 1.
    const auto expected = vesk::test::loadExpectedParameters(juce::File(VESK_TEST_DATA_DIR).getChildFile("parameter_layout.csv"),
                                                             error);
    ASSERT_TRUE(error.isEmpty()) << error;
    std::map<juce::String, vesk::test::ExpectedParameter> layout;
    for (const auto& p : expected)
        layout[p.id] = p;

    auto& e = open();
    const auto pastel = [](int i) { return juce::Colour(colourPalettes[i & 7]); };
    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        SCOPED_TRACE(row.parameterId);
        auto* knob = e.knobFor(row.group, row.index);
        ASSERT_NE(knob, nullptr);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(proc().parameters.getParameter(row.parameterId));
        ASSERT_NE(parameter, nullptr);
        const auto it = layout.find(row.parameterId);
        ASSERT_NE(it, layout.end()) << "not in the parameter layout";

        EXPECT_EQ(knob->minimum, 0.0);
        EXPECT_EQ(knob->maximum, 1.0);
        // These reset to the middle instead of the parameter's default.
        const bool resetsToMiddle = (row.group == controls::KnobGroup::action && row.index == 3)
                                    || row.group == controls::KnobGroup::sourceDepth;
        EXPECT_NEAR(knob->defaultValue, resetsToMiddle ? 0.5 : parameter->convertTo0to1(it->second.defaultValue), 1e-6);
        EXPECT_NEAR(knob->getValue(), parameter->getValue(), 1e-6);
        EXPECT_EQ(knob->face.captionColour, pastel(row.colour));
        EXPECT_EQ(knob->face.bipolar, row.centred);
        EXPECT_EQ(knob->gesture.router, &router());
        EXPECT_EQ(knob->gesture.target, knobTargetFor(proc(), row.parameterId));
        EXPECT_EQ(knob->getParentComponent(), &e.grid);
    }
}

TEST_F(EditorBindingTest, AFreshKnobShowsTheStoredValueAndBindingTellsTheHostNothing)
{
    auto* cutoff = proc().parameters.getParameter("filterCutoff");
    // This write comes before the listener is added so that it is not counted, and the listener
    // comes before open() so that anything the binding sends is.
    cutoff->setValueNotifyingHost(0.3f);
    HostGestureCounter host;
    proc().addListener(&host);

    auto& e = open();
    EXPECT_EQ(host.changes, 0);
    EXPECT_EQ(host.begins, 0);
    EXPECT_NEAR(e.mainKnobs[2].getValue(), 0.3, 1e-6);
    // If 0.3 happened to be the default, a knob that ignored the stored value would pass too.
    EXPECT_NE(e.mainKnobs[2].getValue(), e.mainKnobs[2].defaultValue);
    proc().removeListener(&host);
}

TEST_F(EditorBindingTest, ADragWritesTheParameterInsideOneChangeGesture)
{
    auto& e = open();
    auto& cutoff = e.mainKnobs[2];
    // Fixed bounds keep the press at (30, 40) inside the knob whatever layout the editor gave it.
    cutoff.setBounds(0, 0, 60, 74);
    HostGestureCounter host;
    proc().addListener(&host);

    // The cutoff starts fully open: drag it down.
    MouseDriver(cutoff).dragBy({ 30.0f, 40.0f }, 0.0f, 40.0f);
    proc().removeListener(&host);

    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    EXPECT_GT(host.changes, 0);
    EXPECT_NEAR(normalised("filterCutoff"), cutoff.getValue(), 1e-6);
    EXPECT_LT(cutoff.getValue(), cutoff.defaultValue);
}

TEST_F(EditorBindingTest, ADoubleClickResetsToTheDefaultWithoutAGesture)
{
    proc().parameters.getParameter("filterReso")->setValueNotifyingHost(0.9f);
    auto& e = open();
    auto& reso = e.mainKnobs[3];
    reso.setBounds(0, 0, 60, 74);
    HostGestureCounter host;
    proc().addListener(&host);

    MouseDriver(reso).doubleClick({ 30.0f, 40.0f });
    proc().removeListener(&host);

    // Comparing begins with ends requires only that no gesture is left open: none at all passes,
    // and so does a matched pair.
    EXPECT_EQ(host.begins, host.ends);
    EXPECT_GT(host.changes, 0);
    EXPECT_NEAR(normalised("filterReso"), proc().parameters.getParameter("filterReso")->getDefaultValue(), 1e-6);
    EXPECT_NEAR(reso.getValue(), reso.defaultValue, 1e-6);
}

TEST_F(EditorBindingTest, ARangeAssignmentMovesTheParameterToItsMiddleInOneWrite)
{
    auto& e = open();
    auto& drive = e.mainKnobs[4];
    HostGestureCounter host;
    proc().addListener(&host);
    ASSERT_TRUE(drive.gesture.onBaseValue);
    // Called directly, in place of the mouse action that would trigger it. One change and no begin
    // mean that the write stands outside any gesture, and knob and parameter must both end at 0.7.
    drive.gesture.onBaseValue(0.7f);
    proc().removeListener(&host);

    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(host.begins, 0);
    EXPECT_NEAR(drive.getValue(), 0.7, 1e-6);
    EXPECT_NEAR(normalised("filterDrive"), 0.7f, 1e-6);
}

TEST_F(EditorBindingTest, AMappingMadeByDragEndsTheAssignmentEverywhereAndRedrawsTheArcs)
{
    auto& e = open();
    auto& pitch = e.mainKnobs[0];
    pitch.setBounds(0, 0, 60, 74);
    // Different kinds of indicator are lit together, some of them well inside their arrays, since
    // ending an assignment has to reach them all and not just one that belongs to source 12.
    e.macroArrow.startBlinking();
    e.stepSeqArrows[3].startBlinking();
    e.followerArrows[1].startBlinking();
    e.envStrip2.arrowButton.startBlinking();
    e.sourceDevices[2].arrowButton.startBlinking();
    e.lfo1.display.setBlinking(true);
    e.lfoStrips[4].display.setBlinking(true);
    e.followerDisplays[0]->blinking = true;
    router().enterAssignMode(12);

    // With source 12 in assign mode, the upward drag makes a mapping on the knob's target. As the
    // first one there it takes slot 0.
    MouseDriver(pitch).dragBy({ 30.0f, 40.0f }, 0.0f, -30.0f);

    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(e.macroArrow.blinking);
    EXPECT_FALSE(e.stepSeqArrows[3].blinking);
    EXPECT_FALSE(e.followerArrows[1].blinking);
    EXPECT_FALSE(e.envStrip2.arrowButton.blinking);
    EXPECT_FALSE(e.sourceDevices[2].arrowButton.blinking);
    EXPECT_FALSE(e.lfo1.display.blinking);
    EXPECT_FALSE(e.lfoStrips[4].display.blinking);
    EXPECT_FALSE(e.followerDisplays[0]->blinking);
    const auto* slots = router().getMappings(pitch.gesture.target);
    ASSERT_NE(slots, nullptr);
    EXPECT_TRUE(slots[0].used);
    EXPECT_EQ(slots[0].source, 12);
    // The arcs are rebuilt at once.
    EXPECT_EQ(pitch.face.sourceColourCount, 1);
    int activeArcs = 0;
    for (const auto& arc : pitch.face.arcs)
        activeArcs += arc.active ? 1 : 0;
    EXPECT_EQ(activeArcs, 1);
}

TEST_F(EditorBindingTest, KnobsOpenedBeforeTheFirstPrepareGetTheirFixedTargets)
{
    auto prepared = std::make_unique<VeskEditor>(proc());
    auto idle = std::make_unique<VeskProcessor>();
    // Confirms that the registry has not numbered this record yet. That happens in prepareToPlay,
    // so the editor built next really is an early one.
    ASSERT_EQ(idle->paramRegistry.findByName("filterCutoff")->targetIndex, -1);
    auto early = std::make_unique<VeskEditor>(*idle);

    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        SCOPED_TRACE(row.parameterId);
        EXPECT_EQ(early->knobFor(row.group, row.index)->gesture.target,
                  prepared->knobFor(row.group, row.index)->gesture.target);
    }
    // Equal targets alone would also pass if both editors had found none, so a real index is asked
    // for here.
    EXPECT_GE(early->mainKnobs[2].gesture.target, 0);
    EXPECT_EQ(early->octaveDisplay.gesture.target, prepared->octaveDisplay.gesture.target);
    EXPECT_EQ(early->macroKnob.gesture.target, 59);

    // An assignment on the early editor lands on the target the audio side reads.
    auto& cutoff = early->mainKnobs[2];
    cutoff.setBounds(0, 0, 60, 74);
    // The mapping is made before prepareToPlay and must still be found afterwards under the number
    // in the registry, so the knob's early target and the later targetIndex have to agree.
    idle->modRouter.enterAssignMode(2);
    MouseDriver(cutoff).dragBy({ 30.0f, 40.0f }, 0.0f, -30.0f);
    idle->prepareToPlay(sampleRate, blockSize);
    const int audioTarget = idle->paramRegistry.findByName("filterCutoff")->targetIndex;
    ASSERT_EQ(audioTarget, cutoff.gesture.target);
    EXPECT_TRUE(idle->modRouter.getMappings(audioTarget)[0].used);
    // The editor refers to the processor, so it is destroyed while idle still exists.
    early.reset();
}

TEST_F(EditorBindingTest, KnobsWithoutAModulationTargetTakeNone)
{
    auto& e = open();
    for (auto* knob : { &e.actionKnobs[0], &e.actionKnobs[1], &e.actionKnobs[2], &e.motionSpeedKnobs[0],
                        &e.motionDepthKnobs[7] })
        EXPECT_EQ(knob->gesture.target, -1);
}

// The lookup is case-sensitive and matches whole ids: a capital letter, a missing last letter or
// an extra one gives -1, and so does a null pointer.
TEST_F(EditorBindingTest, KnobTargetsFindExactIdsOnly)
{
    const std::pair<const char*, int> cases[] = {
        { "reverbPreDelay", 70 }, { "pitch", 0 },    { "octaveShift", 71 }, { "magForce0", 256 },
        { "Pitch", -1 },          { "pitc", -1 },    { "pitchX", -1 },      { "", -1 },
        { nullptr, -1 },
    };
    for (const auto& [id, target] : cases)
        EXPECT_EQ(knobTargetFor(proc(), id), target) << (id != nullptr ? id : "null");
}

// A knob must get the number the audio side reads, before and after the
// registry has numbered its records.
TEST_F(EditorBindingTest, AKnobGetsTheTargetTheAudioSideReads)
{
    // The first pass checks knobTargetFor as the inverse of idForTarget, using the fixed table
    // alone. The second repeats the lookup against the registry's own numbers.
    for (int t = 0; t < vesk::modtargets::numTargets; ++t)
    {
        const char* id = vesk::modtargets::idForTarget(t);
        ASSERT_NE(id, nullptr) << t;
        EXPECT_EQ(knobTargetFor(proc(), id), t) << id;
    }
    proc().prepareToPlay(sampleRate, blockSize);
    for (int t = 0; t < vesk::modtargets::numTargets; ++t)
    {
        const char* id = vesk::modtargets::idForTarget(t);
        if (const auto* record = proc().paramRegistry.findByName(id))
        {
            EXPECT_EQ(knobTargetFor(proc(), id), record->targetIndex) << id;
        }
    }
}

// Colour 13 is 8 + 5, so its low three bits give entry 5. The palette number is clamped and not
// wrapped: 99 gives the last palette and -3 the first.
TEST(PaletteColour, PicksTheEntryByItsLowThreeBits)
{
    EXPECT_EQ(paletteColour(0, 5), juce::Colour(colourPalettes[5]));
    EXPECT_EQ(paletteColour(0, 13), juce::Colour(colourPalettes[5]));
    EXPECT_EQ(paletteColour(2, 1), juce::Colour(colourPalettes[2 * coloursPerPalette + 1]));
    EXPECT_EQ(paletteColour(99, 0), juce::Colour(colourPalettes[(numPalettes - 1) * coloursPerPalette]));
    EXPECT_EQ(paletteColour(-3, 0), juce::Colour(colourPalettes[0]));
}

// A window may open before the host first prepares the processor: the
// magnet edit knobs keep the targets the audio side will read, through the
// first tick's rebuild and after the prepare, and show a mapping made on them.
TEST_F(EditorBindingTest, MagnetEditKnobsKeepTheirTargetsWhenTheWindowOpensBeforeThePrepare)
{
    auto fresh = std::make_unique<VeskProcessor>();
    auto e = std::make_unique<VeskEditor>(*fresh);
    e->setSize(800, 700);
    // The same 14 knobs serve whichever magnet is selected, so the expected id joins a knob's
    // prefix to the magnet number, as magForce and 3 make magForce3.
    const auto expectTargets = [&e](int magnet, const char* when) {
        for (int k = 0; k < 14; ++k)
        {
            const auto id = juce::String(e->allMagnetKnobs[k].parameterPrefix) + juce::String(magnet);
            EXPECT_EQ(e->selectedMagnetKnobs[k].gesture.target, vesk::modtargets::targetForId(id.toRawUTF8()))
                << id << " " << when;
        }
    };
    e->runTick();
    expectTargets(0, "after the first tick");
    EXPECT_GE(e->selectedMagnetKnobs[0].gesture.target, 0);

    fresh->prepareToPlay(sampleRate, blockSize);
    e->runTick();
    expectTargets(0, "after the prepare");
    e->selectMagnet(3);
    expectTargets(3, "after selecting another magnet");

    // A mapping on magnet 3's force shows on its knob.
    auto& force = e->selectedMagnetKnobs[0];
    ASSERT_TRUE(fresh->modRouter.addMapping(2, force.gesture.target, 0.5f));
    // addMapping goes straight to the router and not through the knob, so the test asks the knob
    // to bring its arcs up to date.
    force.refresh();
    int arcs = 0;
    for (const auto& arc : force.face.arcs)
        arcs += arc.active ? 1 : 0;
    EXPECT_EQ(arcs, 1);
    EXPECT_EQ(force.face.sourceColourCount, 1);
    e.reset();
}
