/*
 * Checks the state an editor is in once it has been built: which controls are visible, their
 * captions, help texts and colours, and which parameters, modulation targets and voice envelopes
 * they are tied to. Each test opens the editor itself, so parameter values have to be set before
 * open() for the new controls to start from them. Broad checks walk the knob and fixed-control
 * tables, and literal spot checks back them up where an error in a table would otherwise agree
 * with itself. A few tests go on to click buttons and follow the effect into the processor.
 */
#include "support/EditorFixture.h"

#include "engine/EnvCompute.h"
#include "engine/SynthVoice.h"
#include "modulation/ModTargets.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::EditorTest;

namespace
{
// Leaves the opening of the editor to each test. A test may open more than once, and then uses the
// reference from the latest call, not one from before.
class EditorControlsTest : public EditorTest
{
protected:
    EditorControlsTest() : EditorTest(Opening::byTest) {}
};

// Shared by five help texts, each of which must begin with exactly these words and go on with a
// paragraph of its own.
const char* const actionFormulaOpening =
    "Action Formula needs to have Action enabled (button on top of the magnet Number column) and have magnets "
    "of opposite Polarities.";
} // namespace

TEST_F(EditorControlsTest, OnlyTheControlsMarkedShownAreVisibleAfterConstruction)
{
    auto& e = open();
    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        // The comparison works both ways: a knob marked shown must be visible and any other must
        // be hidden. isVisible reads the component's own flag and ignores its parents, so no
        // window has to be on screen.
        EXPECT_EQ(e.knobFor(row.group, row.index)->isVisible(), row.module == controls::kShown) << row.parameterId;
    }
    for (int i = 0; i < controls::numFixedRows; ++i)
    {
        const auto& row = controls::fixedRows[i];
        auto* c = e.componentFor(row.control, row.index);
        // Stops at a table row that leads to no component, before the pointer is used.
        ASSERT_NE(c, nullptr) << static_cast<int>(row.control);
        EXPECT_EQ(c->isVisible(), row.module == controls::kShown) << static_cast<int>(row.control) << "/" << row.index;
    }
    // Spot checks the tables must not get wrong.
    EXPECT_TRUE(e.magnetViewKnobs[1].isVisible()) << "Center M";
    EXPECT_FALSE(e.magnetViewKnobs[0].isVisible()) << "Zoom M";
    EXPECT_FALSE(e.flipPanKnob.isVisible());
    EXPECT_TRUE(e.freezeButton.isVisible());
    EXPECT_FALSE(e.voicesDisplay.isVisible());
    EXPECT_TRUE(e.octaveDisplay.isVisible());
    EXPECT_FALSE(e.loopStrip.isVisible());
    EXPECT_FALSE(e.slotDropMarker.isVisible());
    EXPECT_TRUE(e.infoButton.isVisible());
    EXPECT_FALSE(e.presetBrowser.isVisible());
    EXPECT_FALSE(e.paletteBrowser.isVisible());
}

TEST_F(EditorControlsTest, KnobsCarryTheirCaptions)
{
    auto& e = open();
    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        // The main volume's caption is checked apart from the table, by the literal "Vol" below.
        if (row.group == controls::KnobGroup::mainVol)
            continue;
        EXPECT_EQ(e.knobFor(row.group, row.index)->face.caption, juce::String(row.caption)) << row.parameterId;
    }
    // These captions are spelled out rather than read from the table, so a wrong table entry
    // cannot confirm itself.
    EXPECT_EQ(e.mainVolKnob.face.caption, "Vol");
    EXPECT_EQ(e.saturatorKnobs[0].face.caption, "Drive");
    EXPECT_EQ(e.saturatorKnobs[1].face.caption, "Mix");
    EXPECT_EQ(e.unisonKnobs[0].face.caption, "Detune");
    EXPECT_EQ(e.unisonKnobs[1].face.caption, "Spread");
    EXPECT_EQ(e.macroKnob.face.caption, "Macro");
}

TEST_F(EditorControlsTest, IndexedKnobsBindTheirOwnNumberedParameters)
{
    auto& e = open();
    // The numbering differs from family to family. The first step sequencer has no number and
    // index 1 is stepSeq1, followers count from one so index 2 is wf3, and the first source has no
    // number while index 3 is source4.
    const std::pair<KnobController*, const char*> cases[] = {
        { &e.selectedMagnetKnobs[0], "magForce0" },   { &e.selectedMagnetKnobs[13], "magFx0" },
        { &e.stepSeqSpeedKnobs[0], "stepSeqSpeed" },  { &e.stepSeqSpeedKnobs[1], "stepSeq1Speed" },
        { &e.stepSeqDepthKnobs[7], "stepSeq7Depth" }, { &e.followerDepthKnobs[0], "wf1Depth" },
        { &e.followerDepthKnobs[2], "wf3Depth" },     { &e.sourceDepthKnobs[0], "sourceDepth" },
        { &e.sourceDepthKnobs[3], "source4Depth" },   { &e.allMagnetKnobs[2].knob, "magMacroUpDown" },
    };
    // Compares the target the knob was bound to with the one looked up from the parameter id, so
    // an index shifted by one shows up as a different target.
    for (const auto& [knob, id] : cases)
        EXPECT_EQ(knob->gesture.target, vesk::modtargets::targetForId(id)) << id;

    // Motion lanes count from 0 and take no modulation: check them by value.
    setPlain("motionRec0Depth", 0.25f);
    auto& again = open();
    // The parameter's getValue is normalised to the range 0 to 1, so this also shows that the knob
    // works on that scale and not in plain units. The tolerance allows for the step from float to
    // double.
    EXPECT_NEAR(again.motionDepthKnobs[0].getValue(), proc().parameters.getParameter("motionRec0Depth")->getValue(), 1e-6);
    EXPECT_EQ(again.allMagnetKnobs[0].parameterPrefix, "magForce");
    EXPECT_EQ(again.allMagnetKnobs[13].parameterPrefix, "magFx");
    // A knob of the all-magnets view points to the knob of the same index in the selected-magnet
    // view, and both must belong to the same editor.
    EXPECT_EQ(again.allMagnetKnobs[5].linkedKnob, &again.selectedMagnetKnobs[5]);
}

TEST_F(EditorControlsTest, QuotedHelpTextsAreExact)
{
    auto& e = open();
    // The first text contains a dash outside ASCII, written as its three UTF-8 bytes. It needs
    // fromUTF8, because a String built from a plain char pointer expects ASCII.
    const std::pair<juce::String, juce::String> cases[] = {
        { e.waveformSelector.helpText,
          juce::String::fromUTF8("Selects the base waveform shape. Buffer mode uses no predetermined shape \xe2\x80\x94 "
                                 "magnets leave their imprint on a blank waveform which consolidates over time.") },
        { e.voicesDisplay.helpText,
          "Controls the maximum number of simultaneous voices. Click to cycle between voice counts." },
        { e.octaveDisplay.helpText,
          "Shifts the pitch up or down by whole octaves (-3 to +3). Click to cycle, or drag vertically." },
        { e.delayTimeDisplay.helpText,
          "Delay time signature. Sets the delay time as a musical note value synced to the DAW tempo." },
        { e.magnetSlots[4].emptyHelpText,
          "Empty Magnet Slot. Click on it to spawn a Magnet, or click-drag a filled Slot to copy it." },
        { e.settingsButton.helpText,
          "Opens the Settings panel for save/load defaults, visual preferences, and synthesizer options." },
        { e.sourceDepthKnobs[2].helpText, "Controls the modulation depth of this external MIDI source." },
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);

    for (const juce::String& text : { e.actionKnobs[0].helpText, e.actionKnobs[4].helpText, e.actionArrow.helpText,
                                      e.autoDampButton.helpText, e.sameFormButton.helpText })
    {
        EXPECT_TRUE(text.startsWith(actionFormulaOpening)) << text;
        // fromFirstOccurrenceOf gives an empty string when there is no blank line, so this fails
        // both for a missing break and for a break with nothing after it.
        EXPECT_TRUE(text.fromFirstOccurrenceOf("\n\n", false, false).isNotEmpty()) << "a paragraph of its own follows";
    }
    for (const juce::String& text : { e.waveformScreen.helpText, e.magnetSlots[0].helpText, e.octaveKnobs[0].helpText })
        EXPECT_TRUE(text.contains("\n\n")) << "several paragraphs: " << text;
}

TEST_F(EditorControlsTest, EveryControlThatShouldExplainItselfHasHelp)
{
    auto& e = open();
    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        EXPECT_TRUE(e.knobFor(row.group, row.index)->helpText.isNotEmpty()) << row.parameterId;
    }
    for (auto* knob : { &e.unisonKnobs[0], &e.unisonKnobs[1], &e.flipPanKnob, &e.macroKnob })
        EXPECT_TRUE(knob->helpText.isNotEmpty()) << knob->face.caption;
    // Pointers to the strings let controls of unrelated types share one loop.
    for (auto* text : { &e.autoZoomButton.helpText, &e.actionButton.helpText, &e.pauseButton.helpText,
                        &e.magnetFxButton.helpText, &e.allMagnetFxButton.helpText, &e.plusButton.helpText,
                        &e.minusButton.helpText, &e.hardWallButton.helpText, &e.normButton.helpText,
                        &e.macroArrow.helpText, &e.followerArrows[0].helpText, &e.stepSeqArrows[7].helpText,
                        &e.stepSeqDisplays[0].helpText, &e.motionRecButtons[3].helpText, &e.loopStrip.helpText })
        EXPECT_TRUE(text->isNotEmpty());
    // Both travel groups, for the selected magnet and for all magnets, have four buttons, and each
    // needs a help text of its own.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(e.magnetTravel.getButton(i)->helpText.isNotEmpty());
        EXPECT_TRUE(e.allMagnetTravel.getButton(i)->helpText.isNotEmpty());
    }
}

TEST_F(EditorControlsTest, ButtonsStartInTheirStates)
{
    auto& e = open();
    EXPECT_TRUE(e.magnetTravel.getButton(0)->getToggleState()) << "Speed L/R";
    // Only the first of the four travel buttons starts on.
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(e.magnetTravel.getButton(i)->getToggleState());
    EXPECT_TRUE(e.autoDampButton.getToggleState());
    EXPECT_FALSE(e.sameFormButton.getToggleState());
    EXPECT_TRUE(e.monoRightButton.getToggleState()) << "retrigger defaults on";
    EXPECT_TRUE(e.monoLeftButton.getToggleState()) << "glide mode 0";
    EXPECT_FALSE(e.monoButton.getToggleState());
    // The button sits inside a container of its own, so its position is relative to that
    // container.
    EXPECT_EQ(e.monoButton.getParentComponent(), &e.monoContainer);
    EXPECT_EQ(e.plusButton.textColour, juce::Colour(0xFF42A5F5));
    EXPECT_EQ(e.minusButton.textColour, juce::Colour(0xFFEF5350));
    EXPECT_EQ(e.setButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFF0A0A1E));
    EXPECT_EQ(e.saveButton.findColour(juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ(e.motionRecButtons[0].getButtonText(), "Rec");
    EXPECT_TRUE(e.magnetSlots[0].selected);
}

TEST_F(EditorControlsTest, TogglesAndDisplaysStartFromTheirParameters)
{
    // setPlain takes a value in the parameter's own units, not a normalised one: -2 here means two
    // octaves down.
    setPlain("autoZoomEnabled", 1.0f);
    setPlain("magnetsPaused", 1.0f);
    setPlain("autoDampEnabled", 0.0f);
    setPlain("octaveShift", -2.0f);
    setPlain("unisonVoices", 3.0f);
    setPlain("delayTime", 5.0f);
    // Opened only after all the values are set, since the checks concern what the controls show
    // from the start, before any later parameter change.
    auto& e = open();

    EXPECT_TRUE(e.autoZoomButton.getToggleState());
    EXPECT_TRUE(e.pauseButton.getToggleState());
    EXPECT_FALSE(e.autoDampButton.getToggleState());
    EXPECT_EQ(e.octaveDisplay.getValue(), -2);
    EXPECT_EQ(e.octaveDisplay.getMinimum(), -3);
    EXPECT_EQ(e.octaveDisplay.getMaximum(), 3);
    EXPECT_EQ(e.voicesDisplay.getValue(), 3);
    // The voice count has to reach the synth as well as the box, or the display and the sound
    // would disagree.
    EXPECT_EQ(proc().synth.unisonVoiceCount.load(), 3);
    // With three voices the unison knobs are lit. The test after this one covers the default of a
    // single voice, where they are dimmed.
    EXPECT_FALSE(e.unisonKnobs[0].face.dim);
    EXPECT_EQ(e.delayTimeDisplay.getValue(), 5);
    // The box holds the index of a note value and shows its name: index 5 reads "1/16".
    EXPECT_EQ(e.delayTimeDisplay.text, "1/16");
    EXPECT_EQ(e.delayTimeDisplay.captionColour, juce::Colour(0xFF42A5F5));
    EXPECT_EQ(e.octaveDisplay.captionColour, juce::Colour(0xFF008916));
}

TEST_F(EditorControlsTest, OneUnisonVoiceDimsTheUnisonKnobs)
{
    auto& e = open();
    EXPECT_TRUE(e.unisonKnobs[0].face.dim);
    EXPECT_TRUE(e.unisonKnobs[1].face.dim);
}

TEST_F(EditorControlsTest, SourceColoursStartFromTheirKinds)
{
    auto& e = open();
    // Where two numbers share a colour, such as 14 and 19, 20 and 27 or 32 and 39, just those two
    // are checked and not the sources between them.
    const std::pair<int, juce::uint32> cases[] = {
        { 0, 0xFF88FF88 }, { 1, 0xFFFFFFBB }, { 2, 0xFF42A5F5 }, { 12, 0xFFFF8A65 }, { 14, 0xFF66BB6A },
        { 19, 0xFF66BB6A }, { 20, 0xFF44CCCC }, { 27, 0xFF44CCCC }, { 28, 0xFF88FF88 }, { 32, 0xFFFF8A65 },
        { 39, 0xFFFF8A65 }, { 13, 0xFF66BB6A },
    };
    for (const auto& [source, argb] : cases)
        EXPECT_EQ(router().getSourceColour(source), argb) << source;
    // Source 29 is the colour of source 28 with its hue turned by 0.06 of a full circle, and
    // source 40 is that of source 13 turned by 0.07. Sources of one kind therefore start out
    // related but distinct.
    EXPECT_EQ(router().getSourceColour(29), juce::Colour(0xFF88FF88).withRotatedHue(0.06f).getARGB());
    EXPECT_EQ(router().getSourceColour(40), juce::Colour(0xFF66BB6A).withRotatedHue(0.07f).getARGB());
    EXPECT_EQ(e.macroArrow.arrowColour, juce::Colour(0xFFFF8A65));
    EXPECT_EQ(e.stepSeqArrows[0].arrowColour, juce::Colour(0xFF44CCCC));
    EXPECT_EQ(e.envStrip1.arrowButton.arrowColour, juce::Colour(0xFF88FF88));
    EXPECT_EQ(e.envStrip2.arrowButton.arrowColour, juce::Colour(0xFFFFFFBB));
    EXPECT_EQ(e.actionArrow.arrowColour, juce::Colour(0xFFFF8A65));
    // Compared with the router rather than a literal, since what matters is that the control and
    // its source agree.
    EXPECT_EQ(e.sourceDevices[1].arrowButton.arrowColour, juce::Colour(router().getSourceColour(40)));
    EXPECT_EQ(e.followerDisplays[2]->colour, juce::Colour(router().getSourceColour(30)));
    EXPECT_EQ(e.followerArrows[2].arrowColour, juce::Colour(router().getSourceColour(30)));
}

TEST_F(EditorControlsTest, RecorderButtonsStartFromTheLooperParameters)
{
    struct Case
    {
        float forward, pingPong, retrigger, bars;
        bool forwardOn, backwardOn, retriggerOn;
        const char* barText;
    };
    // Ping-pong lights both direction buttons whatever the forward value is; without it, forward
    // alone decides which one is lit. The length counts sixteenths of a bar, so 32 reads "2" and 8
    // reads "1/2", while 3, which fits none of the labels here, falls back to "4".
    const Case cases[] = {
        { 1, 0, 0, 64, true, false, false, "4" },  { 0, 0, 1, 32, false, true, true, "2" },
        { 1, 1, 0, 16, true, true, false, "1" },   { 0, 1, 0, 8, true, true, false, "1/2" },
        { 1, 0, 0, 1, true, false, false, "1/16" }, { 1, 0, 0, 3, true, false, false, "4" },
    };
    for (const auto& c : cases)
    {
        setPlain("looperPlayDirFwd", c.forward);
        setPlain("looperPingPong", c.pingPong);
        setPlain("looperNoteRetrig", c.retrigger);
        setPlain("looperBarLength", c.bars);
        // Each case opens an editor of its own, so the references are taken inside the loop and
        // never outlive their case.
        auto& e = open();
        auto& strip = e.loopStrip;
        SCOPED_TRACE(c.bars);
        EXPECT_EQ(strip.forwardButton.getToggleState(), c.forwardOn);
        EXPECT_EQ(strip.backwardButton.getToggleState(), c.backwardOn);
        EXPECT_EQ(strip.retrigButton.getToggleState(), c.retriggerOn);
        EXPECT_EQ(strip.lengthButton.getButtonText(), c.barText);
    }
}

TEST_F(EditorControlsTest, StripsStartWithTheirModulesAndTheFixedEnvelopesKnowTheirTargets)
{
    auto& e = open();
    for (auto* strip : { &e.envStrip1, &e.envStrip2 })
    {
        // The strip's knobs are children of the grid itself, so hiding or moving a strip has to
        // deal with each of its controls.
        EXPECT_EQ(strip->attackKnob.getParentComponent(), &e.grid);
        EXPECT_TRUE(strip->attackKnob.isVisible());
        EXPECT_TRUE(strip->arrowButton.isVisible());
        EXPECT_TRUE(strip->arrowButton.helpText.contains("\n\n"));
    }
    // The targets follow the order of the knobs within an envelope: 2 for attack to 6 for depth in
    // the first, and 22 to 26 in the second, where sustain is 24.
    const std::pair<KnobController*, int> targets[] = {
        { &e.envStrip1.attackKnob, 2 },  { &e.envStrip1.depthKnob, 6 },  { &e.envStrip2.attackKnob, 22 },
        { &e.envStrip2.sustainKnob, 24 }, { &e.envStrip2.depthKnob, 26 },
    };
    for (const auto& [knob, target] : targets)
        EXPECT_EQ(knob->gesture.target, target);

    for (auto* lfo : { &e.lfo1, &e.lfo2 })
    {
        EXPECT_TRUE(lfo->display.isVisible());
        EXPECT_TRUE(lfo->speedKnob.isVisible());
        EXPECT_TRUE(lfo->display.helpText.contains("\n\n"));
        EXPECT_TRUE(lfo->expKnob.helpText.isNotEmpty());
    }
    EXPECT_EQ(e.lfo1.display.colour, juce::Colour(0xFF42A5F5));
    for (auto& lfo : e.lfoStrips)
    {
        // These strips are already in the grid but stay hidden, so showing one later needs no new
        // components.
        EXPECT_EQ(lfo.display.getParentComponent(), &e.grid);
        EXPECT_FALSE(lfo.display.isVisible());
        EXPECT_FALSE(lfo.speedKnob.isVisible());
    }
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_NE(e.envStrips[k], nullptr);
        // The first two envelopes are the fixed strips, so the extra ones at index 0 to 5 carry
        // the suffixes "3" to "8".
        EXPECT_EQ(e.envStrips[k]->idSuffix, juce::String(k + 3));
        EXPECT_FALSE(e.envStrips[k]->attackKnob.isVisible());
        EXPECT_EQ(e.envStrips[k]->arrowButton.arrowColour, juce::Colour(0xFF66BB6A));
    }
    for (auto& display : e.followerDisplays)
    {
        ASSERT_NE(display, nullptr);
        EXPECT_FALSE(display->isVisible());
        EXPECT_TRUE(display->helpText.isNotEmpty());
    }
    for (auto& device : e.sourceDevices)
        EXPECT_FALSE(device.isVisible());
}

TEST_F(EditorControlsTest, AMotionLaneRecButtonStartsAndEndsThatLanesRecording)
{
    auto& e = open();
    auto& rec = e.motionRecButtons[2];
    rec.setVisible(true); // as when its module is shown
    // The button needs a size for the click at (20, 15) to fall inside it.
    rec.setBounds(0, 0, 40, 30);
    vesk::test::MouseDriver(rec).click({ 20.0f, 15.0f });
    EXPECT_TRUE(rec.getToggleState());
    // The processor keeps the index of the lane being recorded, counted from 0, next to the flag
    // in the lane itself. A click has to set both.
    EXPECT_EQ(proc().motionRecordingMagnet.load(), 2);
    EXPECT_TRUE(proc().motionLanes[2].recording);
    EXPECT_EQ(rec.getButtonText(), "...");

    vesk::test::MouseDriver(rec).click({ 20.0f, 15.0f });
    EXPECT_FALSE(rec.getToggleState());
    EXPECT_FALSE(proc().motionLanes[2].recording);
    // Only the end of the recording label is checked, not the text that replaces it.
    EXPECT_NE(rec.getButtonText(), "...");
}

TEST_F(EditorControlsTest, TheRecorderButtonsRunTheRecorderCommandsAndSettingsSeesTheVoiceLimit)
{
    auto& e = open();
    EXPECT_TRUE(static_cast<bool>(e.loopStrip.retrigButton.onClick));
    EXPECT_TRUE(static_cast<bool>(e.loopStrip.lengthButton.onClick));
    // The panel points at the processor's own value rather than a copy, so both see a change at
    // once, and the processor has to outlive the panel.
    EXPECT_EQ(e.settingsPanel.voiceCount, &proc().voiceLimit);

    auto* retrig = proc().parameters.getParameter("looperNoteRetrig");
    const float before = retrig->getValue();
    // triggerClick posts the click as a message, so nothing has happened yet when it returns and
    // the queue must be run before the parameter is read.
    e.loopStrip.retrigButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    // Only a change is required, so the test does not depend on the parameter's default.
    EXPECT_NE(retrig->getValue(), before);
}

TEST_F(EditorControlsTest, EnvelopeStripsTapTheEnvelopesOfTheVoicesAfterTheDisplayVoice)
{
    auto& e = open();
    // Voice 0 is left out of the taps, so voice 1 fills the first place of a strip's list and
    // voice 7 the last, at index 6.
    auto* voice1 = dynamic_cast<SynthVoice*>(proc().synth.getVoice(1));
    auto* voice7 = dynamic_cast<SynthVoice*>(proc().synth.getVoice(7));
    ASSERT_NE(voice1, nullptr);
    ASSERT_NE(voice7, nullptr);
    // The first node of a voice's chain must be its envelope node. The cast gives null for any
    // other type, and the asserts below stop the test before it is used.
    auto* env1 = dynamic_cast<EnvCompute*>(voice1->chain.getNode(0));
    auto* env7 = dynamic_cast<EnvCompute*>(voice7->chain.getNode(0));
    ASSERT_NE(env1, nullptr);
    ASSERT_NE(env7, nullptr);

    EXPECT_EQ(e.envStrip1.voiceEnvelopeCount, 7);
    // Compares addresses, not values: the strip must watch the very envelope the voice runs, which
    // means that the voices have to outlive the strip.
    EXPECT_EQ(e.envStrip1.voiceEnvelopes[0], &env1->env1);
    EXPECT_EQ(e.envStrip2.voiceEnvelopes[6], &env7->env2);
    // Extra strip k reads extra envelope k of each voice, so the last strip's last entry is
    // extra[5] of voice 7.
    EXPECT_EQ(e.envStrips[0]->voiceEnvelopes[0], &env1->extra[0]);
    EXPECT_EQ(e.envStrips[5]->voiceEnvelopes[6], &env7->extra[5]);
    EXPECT_EQ(e.envStrips[5]->voiceEnvelopeCount, 7);
}
