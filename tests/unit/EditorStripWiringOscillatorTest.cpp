/*
 * Drives the extra oscillator panels and the wave follower displays and arrows in an opened
 * editor, then reads back what reached the voices, the parameters and the router. Controls are
 * worked through their setters and callbacks, or with simulated mouse input where hit-testing and
 * gestures matter. Arming is shared state: the router holds one assign source, -1 when nothing is
 * armed, and clicks on a follower's display or arrow switch it. Colour changes are followed from
 * the control that reports them to the ones that must match, with a neighbour or an excluded knob
 * checked for staying as it was.
 */
#include "EditorStripWiringSupport.h"

#include "engine/ExtraOscNode.h"
#include "engine/SynthVoice.h"

using vesk::test::MouseDriver;

namespace
{
class EditorStripWiringOscillatorTest : public vesk::test::StripWiringTest
{
protected:
    // Shape and octave of extra oscillator `panel` in every voice; false when
    // any voice differs from the values given.
    ::testing::AssertionResult everyVoiceHas(int panel, int shape, int octave)
    {
        // Voices that fail the cast or have no oscillator in this slot are skipped, not compared,
        // so the count is what stops the helper from passing on an empty check.
        int voices = 0;
        for (int v = 0; v < Synth::kNumVoices; ++v)
        {
            auto* voice = dynamic_cast<SynthVoice*>(proc().synth.getVoice(v));
            if (voice == nullptr || voice->extraOscs[panel] == nullptr)
                continue;
            ++voices;
            const auto* node = voice->extraOscs[panel];
            if (node->shape != shape || node->octave != octave)
                return ::testing::AssertionFailure() << "voice " << v << " has shape " << node->shape << " octave "
                                                     << node->octave;
        }
        if (voices != Synth::kNumVoices)
            return ::testing::AssertionFailure() << "only " << voices << " voices";
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST_F(EditorStripWiringOscillatorTest, ChoosingAShapeWritesEveryVoiceAndBothParameters)
{
    auto& e = open();
    // A stale octave in the state is replaced by what the panel shows.
    setPlain("eoOctave2", 2.0f);
    // The item id is stored unchanged as the shape, and the panel's octave goes out in the same
    // write, which takes eoOctave2 from 2 back to 0.
    e.extraOscPanels[2].waveformSelector.handleMenuResult(8); // "Buffer"
    EXPECT_TRUE(everyVoiceHas(2, 8, 0));
    EXPECT_EQ(plain("eoShape2"), 8.0f);
    EXPECT_EQ(plain("eoOctave2"), 0.0f);
    // The other oscillators are left alone.
    EXPECT_EQ(plain("eoShape1"), 0.0f);
}

TEST_F(EditorStripWiringOscillatorTest, ChangingTheOctaveWritesTheCurrentShapeToo)
{
    auto& e = open();
    auto& panel = e.extraOscPanels[0];
    // The panel opens at shape 8 with nothing chosen, while the octave write below must still
    // carry it: eoShape0 has to read 8 after an octave change alone.
    ASSERT_EQ(panel.waveformSelector.shape, 8);
    panel.octaveButton.setValue(2, true);
    EXPECT_TRUE(everyVoiceHas(0, 8, 2));
    EXPECT_EQ(plain("eoShape0"), 8.0f);
    EXPECT_EQ(plain("eoOctave0"), 2.0f);

    panel.waveformSelector.handleMenuResult(3); // "Saw"
    // Negative octaves are stored with their sign, and the shape chosen one line earlier goes
    // along.
    panel.octaveButton.setValue(-3, true);
    EXPECT_TRUE(everyVoiceHas(0, 3, -3));
    EXPECT_EQ(plain("eoOctave0"), -3.0f);
}

TEST_F(EditorStripWiringOscillatorTest, EachKnobWritesItsOwnParameter)
{
    struct Case
    {
        int panel;
        // A pointer to member lets each row name a different knob, applied to the row's panel in
        // the loop.
        KnobController ExtraOsc::*knob;
        double value;
        const char* parameterId;
    };
    // Panels count from 0 but these ids count from 1, so panel 3 writes "extraOsc4Pan". The
    // eoShape and eoOctave ids use the panel index itself.
    const Case cases[] = {
        { 0, &ExtraOsc::oscVolKnob, 0.6, "extraOsc1Blend" },
        { 1, &ExtraOsc::detuneKnob, -0.25, "extraOsc2Detune" },
        { 3, &ExtraOsc::panKnob, -1.0, "extraOsc4Pan" },
        { 4, &ExtraOsc::fmKnob, 0.5, "extraOsc5MainVoice" },
    };
    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameterId);
        (e.extraOscPanels[c.panel].*c.knob).setValue(c.value, true);
        EXPECT_NEAR(plain(c.parameterId), c.value, 1e-6);
    }
    // "Main Vol" is not wired at all.
    auto& mainVol = e.extraOscPanels[4].mainVolKnob;
    EXPECT_EQ(mainVol.onValueChange, nullptr);
    EXPECT_EQ(mainVol.gesture.target, -1);
}

TEST_F(EditorStripWiringOscillatorTest, AMappingDrawnOnAPanelKnobModulatesItsParameterAndEndsTheAssignment)
{
    auto& e = open();
    auto& pan = e.extraOscPanels[1].panKnob;
    // The drag below starts at (30, 40), which has to lie inside the knob.
    pan.setBounds(0, 0, 60, 74);
    router().enterAssignMode(5);
    // With source 5 armed, dragging 30 pixels up draws a mapping onto the knob's target.
    MouseDriver(pan).dragBy({ 30.0f, 40.0f }, 0.0f, -30.0f);
    // 92 is the target index of this panel's pan, as the registry lookup at the end confirms.
    const auto* slots = router().getMappings(92);
    ASSERT_NE(slots, nullptr);
    EXPECT_TRUE(slots[0].used);
    EXPECT_EQ(slots[0].source, 5);
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_EQ(proc().paramRegistry.findByName("extraOsc2Pan")->targetIndex, 92);
}

TEST_F(EditorStripWiringOscillatorTest, APanelGroupColourRecoloursItsCaptions)
{
    auto& e = open();
    auto& panel = e.extraOscPanels[3];
    // Taken before the callback runs, because "Main Vol" has to keep whatever colour it had.
    const auto mainVolBefore = panel.mainVolKnob.face.captionColour;
    const juce::Colour c(0xFFAA22CC);
    ASSERT_NE(panel.octaveButton.onGroupColour, nullptr);
    panel.octaveButton.onGroupColour(c);
    for (auto* knob : { &panel.oscVolKnob, &panel.detuneKnob, &panel.panKnob, &panel.fmKnob })
    {
        EXPECT_EQ(knob->face.captionColour, c);
        EXPECT_EQ(knob->colourGroup, "Extra Osc 4");
    }
    EXPECT_EQ(panel.octaveButton.captionColour, c);
    EXPECT_EQ(panel.mainVolKnob.face.captionColour, mainVolBefore);
    EXPECT_NE(e.extraOscPanels[2].oscVolKnob.face.captionColour, c);
}

TEST_F(EditorStripWiringOscillatorTest, TheFollowerDisplayArmsAndDisarmsItsSource)
{
    auto& e = open();
    auto& display = *e.followerDisplays[1];
    auto& arrow = e.followerArrows[1];
    display.setBounds(0, 0, 40, 40);
    // Set blinking by hand, without arming its source, so that any reset of other indicators would
    // show up below.
    e.lfo1.display.setBlinking(true);

    MouseDriver(display).click({ 10.0f, 10.0f });
    // Follower sources are numbered from 28, so index 1 arms 28 + 1 = 29.
    EXPECT_EQ(router().assignSource.load(), 29);
    EXPECT_TRUE(arrow.blinking);
    EXPECT_EQ(arrow.blinkCounter, 0);
    EXPECT_TRUE(arrow.isTimerRunning());
    // No other indicator is touched.
    EXPECT_TRUE(e.lfo1.display.blinking);

    // A second click on the armed source ends the assignment, stops the arrow's timer and returns
    // the arrow to its unlit background.
    MouseDriver(display).click({ 10.0f, 10.0f });
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(arrow.blinking);
    EXPECT_FALSE(arrow.isTimerRunning());
    EXPECT_EQ(arrow.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFF0A0A1E));
}

TEST_F(EditorStripWiringOscillatorTest, TheFollowerArrowArmsOverAnotherSourceAndDisarmsItself)
{
    auto& e = open();
    auto& arrow = e.followerArrows[1];
    // As its module shows it.
    arrow.setVisible(true);
    arrow.setBounds(0, 0, 30, 30);
    e.lfo1.display.setBounds(0, 0, 100, 40);
    MouseDriver(e.lfo1.display).click({ 20.0f, 20.0f });
    ASSERT_EQ(router().assignSource.load(), 2);

    // Source 2 is still armed here. The click must hand over to 29, not merely end the running
    // assignment.
    MouseDriver(arrow).click({ 10.0f, 10.0f });
    EXPECT_EQ(router().assignSource.load(), 29);
    EXPECT_TRUE(arrow.blinking);
    // The LFO is replaced, not stopped.
    EXPECT_TRUE(e.lfo1.display.blinking);

    // Arrow 0 blinks without being armed, which shows that disarming arrow 1 stops only its own
    // indicator.
    e.followerArrows[0].startBlinking();
    MouseDriver(arrow).click({ 10.0f, 10.0f });
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(arrow.blinking);
    EXPECT_TRUE(e.followerArrows[0].blinking);
}

TEST_F(EditorStripWiringOscillatorTest, InInfoModeTheArrowShowsItsHelpOnlyWhenItHasOne)
{
    auto& e = open();
    e.setSize(800, 700);
    auto& arrow = e.followerArrows[2];
    e.infoButton.isOn = true;

    arrow.helpText = {};
    // With the help text cleared, info mode does not get in the way: the first call arms 28 + 2 =
    // 30 and the second disarms it.
    arrow.onClick();
    EXPECT_EQ(router().assignSource.load(), 30);
    arrow.onClick();
    EXPECT_EQ(router().assignSource.load(), -1);

    arrow.helpText = "Arms this wave follower.";
    // Now the same callback opens the info panel instead, so the source stays at -1 and the arrow
    // does not blink.
    arrow.onClick();
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(arrow.blinking);
    EXPECT_TRUE(e.infoPanel.isVisible());
}

TEST_F(EditorStripWiringOscillatorTest, FollowerColoursStartRotatedAndStayTogetherWhenChosen)
{
    auto& e = open();
    for (int j = 0; j < 3; ++j)
    {
        // Each follower's hue is turned 0.06 of the colour circle further than the last: 0, 0.06
        // and 0.12.
        const auto start = juce::Colour(0xFF88FF88).withRotatedHue(0.06f * static_cast<float>(j));
        EXPECT_EQ(router().getSourceColour(28 + j), start.getARGB());
        EXPECT_EQ(e.followerArrows[j].arrowColour, start);
        EXPECT_EQ(e.followerDisplays[j]->colour, start);
    }

    const juce::Colour fromArrow(0xFF123456);
    e.followerArrows[2].onColourChange(fromArrow);
    EXPECT_EQ(router().getSourceColour(30), fromArrow.getARGB());
    // Both sides are cast to int because an opaque ARGB value is above the range of int; the two
    // then compare as the same negative number.
    EXPECT_EQ(static_cast<int>(proc().parameters.state.getProperty("sourceColour_30")),
              static_cast<int>(fromArrow.getARGB()));
    EXPECT_EQ(e.followerDisplays[2]->colour, fromArrow);

    const juce::Colour fromDisplay(0xFFFEDCBA);
    // The opposite direction: the display reports the colour and the arrow takes it, including its
    // text in both toggle states.
    e.followerDisplays[0]->onColourChanged(fromDisplay);
    EXPECT_EQ(router().getSourceColour(28), fromDisplay.getARGB());
    EXPECT_EQ(e.followerArrows[0].arrowColour, fromDisplay);
    EXPECT_EQ(e.followerArrows[0].findColour(juce::TextButton::textColourOffId), fromDisplay);
    EXPECT_EQ(e.followerArrows[0].findColour(juce::TextButton::textColourOnId), fromDisplay);
    EXPECT_EQ(static_cast<int>(proc().parameters.state.getProperty("sourceColour_28")),
              static_cast<int>(fromDisplay.getARGB()));
}
