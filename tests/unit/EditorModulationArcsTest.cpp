/*
 * Checks that the modulation arcs drawn on the editor's knobs match the mappings held by the
 * router. Most tests change mappings in the router directly and then call refreshAllModArcs(),
 * which walks the arcKnobs list; the last one works by mouse and expects the knob to update
 * without that call. Results are read from each knob's face, as active arcs, source colours and
 * the live value.
 */
#include "EditorModulationSupport.h"

#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"

#include <set>

using vesk::test::EditorModulationTest;

namespace
{
class EditorModulationArcsTest : public EditorModulationTest
{
protected:
    // Counts the active flags themselves, so the result can be compared with the separately kept
    // sourceColourCount.
    static int activeArcs(const KnobController& k)
    {
        int n = 0;
        for (const auto& arc : k.face.arcs)
            n += arc.active ? 1 : 0;
        return n;
    }
    // The refresh passes over hidden knobs, so a strip's knobs must be visible before their arcs
    // can be tested.
    static void showLfoStrip(LfoStrip& strip)
    {
        for (auto* k : { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob, &strip.expKnob })
            k->setVisible(true);
    }
};
} // namespace

TEST_F(EditorModulationArcsTest, TheRefreshListHoldsEveryListedKnobOnce)
{
    auto& e = open();
    ASSERT_EQ(e.arcKnobCount, 154);
    // insert() reports false for a pointer that is already in the set, which is how a knob listed
    // twice is caught.
    std::set<KnobController*> seen;
    for (int i = 0; i < e.arcKnobCount; ++i)
    {
        ASSERT_NE(e.arcKnobs[i], nullptr) << i;
        EXPECT_TRUE(seen.insert(e.arcKnobs[i]).second) << "twice: " << i;
    }
    // Spot checks of what is in and what is left out.
    EXPECT_EQ(e.arcKnobs[0], &e.mainKnobs[0]);
    EXPECT_EQ(seen.count(&e.mainVolKnob), 1u);
    EXPECT_EQ(seen.count(&e.selectedMagnetKnobs[1]), 0u) << "magnet Speed";
    EXPECT_EQ(seen.count(&e.envStrip1.depthKnob), 0u);
    EXPECT_EQ(seen.count(&e.envStrips[5]->depthKnob), 1u);
    EXPECT_EQ(seen.count(&e.stepSeqSpeedKnobs[0]), 0u);
    EXPECT_EQ(seen.count(&e.stepSeqSwingKnobs[7]), 1u);
    EXPECT_EQ(seen.count(&e.macroKnob), 0u);
    EXPECT_EQ(seen.count(&e.scrubKnob), 1u);
}

TEST_F(EditorModulationArcsTest, RemovingASourceTakesOffExactlyItsArcs)
{
    auto& e = open();
    auto& cutoff = e.mainKnobs[2];
    auto& lfo4Speed = e.lfoStrips[1].speedKnob;
    showLfoStrip(e.lfoStrips[1]);
    lfo4Speed.gesture.router = &router();
    lfo4Speed.gesture.target = vesk::modtargets::targetForId("lfo4Speed");
    // The lookup must have found a target before its number is used in the router.
    ASSERT_GE(lfo4Speed.gesture.target, 0);

    // lfoSource() counts from zero, so 2 is LFO3.
    const int lfo3 = ModRouter::lfoSource(2);
    // LFO3 drives two knobs and shares the cutoff with ENV1. Removing it must take the cutoff from
    // two arcs to one and the LFO4 speed knob from one to none.
    router().addMapping(lfo3, cutoff.gesture.target, 0.3f);
    router().addMapping(ModRouter::env1, cutoff.gesture.target, 0.5f);
    router().addMapping(lfo3, lfo4Speed.gesture.target, 0.2f);
    e.refreshAllModArcs();
    EXPECT_EQ(activeArcs(cutoff), 2);
    EXPECT_EQ(cutoff.face.sourceColourCount, 2);
    EXPECT_EQ(activeArcs(lfo4Speed), 1);

    // LFO3's module is removed.
    router().removeSource(lfo3);
    e.refreshAllModArcs();
    EXPECT_EQ(activeArcs(cutoff), 1);
    ASSERT_EQ(cutoff.face.sourceColourCount, 1);
    // ENV1 was mapped second, yet its colour now stands at index 0: the colours are packed without
    // gaps.
    EXPECT_EQ(cutoff.face.sourceColours[0], router().getSourceColour(ModRouter::env1));
    EXPECT_EQ(activeArcs(lfo4Speed), 0);
    EXPECT_EQ(lfo4Speed.face.sourceColourCount, 0);
}

TEST_F(EditorModulationArcsTest, OnlyVisibleKnobsAreRefreshedAndStaleArcsOfKnobsWithoutTargetsGo)
{
    auto& e = open();
    auto& chorus = e.chorusKnobs[0]; // hidden until its module is shown
    auto& resonance = e.mainKnobs[3];
    ASSERT_FALSE(chorus.isVisible());
    ASSERT_TRUE(resonance.isVisible());
    // The hidden knob has a mapping that would give it an arc, and a live value of 0.3. Both the
    // missing arc and the unchanged 0.3 show that the refresh skipped it.
    router().addMapping(2, chorus.gesture.target, 0.4f);
    chorus.face.liveValue = 0.3f;
    resonance.face.liveValue = 0.3f;

    // A knob that lost its target still shows what it had: the refresh
    // clears it, as the knob's own refresh would not.
    resonance.gesture.target = -1;
    resonance.face.arcs[1].active = true;
    resonance.face.sourceColourCount = 2;

    e.refreshAllModArcs();
    EXPECT_EQ(activeArcs(chorus), 0);
    EXPECT_FLOAT_EQ(chorus.face.liveValue, 0.3f);
    EXPECT_EQ(activeArcs(resonance), 0);
    EXPECT_EQ(resonance.face.sourceColourCount, 0);
    // -1 is the live value of a knob with nothing to show.
    EXPECT_FLOAT_EQ(resonance.face.liveValue, -1.0f);
}

TEST_F(EditorModulationArcsTest, AMappingMadeByDragShowsAtOnceAndARightClickRemovesIt)
{
    auto& e = open();
    auto& cutoff = e.mainKnobs[2];
    cutoff.setBounds(0, 0, 80, 94);
    router().enterAssignMode(ModRouter::lfo1);
    // Assign mode was entered on the router directly, without a click on the display, so the
    // blinking is started by hand to see that the finished drag stops it.
    e.lfo1.display.setBlinking(true);
    vesk::test::MouseDriver mouse(cutoff);
    mouse.dragBy({ 40.0f, 40.0f }, 0.0f, 60.0f);
    ASSERT_EQ(router().getNumMappings(cutoff.gesture.target), 1);
    EXPECT_EQ(activeArcs(cutoff), 1);
    EXPECT_EQ(cutoff.face.sourceColours[0], router().getSourceColour(ModRouter::lfo1));
    EXPECT_EQ(assignSource(), -1);
    EXPECT_FALSE(e.lfo1.display.blinking);

    // The right click removes the mapping and its arc together; no refresh is called in between.
    mouse.rightClick({ 40.0f, 40.0f });
    EXPECT_EQ(router().getNumMappings(cutoff.gesture.target), 0);
    EXPECT_EQ(activeArcs(cutoff), 0);
}
