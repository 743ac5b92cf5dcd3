/*
 * Checks the LFO strips from start-up values through edits, source arming and tempo sync to saved
 * state. Input goes in as a mouse gesture, a menu result or a direct callback, and the outcome is
 * read from the strip, the parameter, the router and the processor's LFO. Values meant to be
 * present at start are written before open(); the other editor tests open first and then act.
 * Arming state is shared between the router's assignSource and the blinking indicators, so those
 * tests check both.
 */
#include "EditorStripWiringSupport.h"

#include "engine/SynthVoice.h"

#include <vector>

using vesk::test::MouseDriver;

namespace
{
class EditorStripWiringLfoTest : public vesk::test::StripWiringTest
{
protected:
    // Clicks the curve area of an LFO display, as the user arms the LFO.
    void clickCurve(LfoStrip& strip)
    {
        // The display needs a size that contains the click point at 20, 20.
        strip.display.setBounds(0, 0, 100, 40);
        MouseDriver(strip.display).click({ 20.0f, 20.0f });
    }
};

// Values are plain, not normalised. The waveform and the two switches are floats as well because
// they go through setPlain; a switch counts as on above 0.5.
struct StartCase
{
    int index;
    float speed, depth, phase, exp, waveform, retrig, perVoice;
};
} // namespace

TEST_F(EditorStripWiringLfoTest, StripsStartFromTheirParameters)
{
    const StartCase cases[] = {
        { 0, 0.8f, -0.5f, 0.25f, 1.0f, 3.0f, 1.0f, 1.0f },
        // "P" keeps its stored state but stays hidden while "R" is off.
        { 1, 0.1f, 0.75f, -0.5f, -0.25f, 4.0f, 0.0f, 1.0f },
        { 5, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f },
    };
    // All the cases are written before the editor exists, so the strips must pick the values up
    // while it opens.
    for (const auto& c : cases)
    {
        const auto n = "lfo" + juce::String(c.index + 1);
        setPlain(n + "Speed", c.speed);
        setPlain(n + "Depth", c.depth);
        setPlain(n + "Phase", c.phase);
        setPlain(n + "Exp", c.exp);
        setPlain(n + "Waveform", c.waveform);
        setPlain(n + "Retrig", c.retrig);
        setPlain(n + "PerVoice", c.perVoice);
    }
    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        auto& strip = e.lfoStrip(c.index);
        EXPECT_NEAR(strip.speedKnob.getValue(), c.speed, 1e-6);
        EXPECT_NEAR(strip.depthKnob.getValue(), c.depth, 1e-6);
        EXPECT_NEAR(strip.phaseKnob.getValue(), c.phase, 1e-6);
        EXPECT_NEAR(strip.expKnob.getValue(), c.exp, 1e-6);
        // The display's shape number and the plain waveform value are the same number, so they
        // compare without a table.
        EXPECT_EQ(static_cast<int>(strip.display.shape), static_cast<int>(c.waveform));
        EXPECT_EQ(strip.buttonSlot.retrigButton.getToggleState(), c.retrig > 0.5f);
        EXPECT_EQ(strip.buttonSlot.perVoiceButton.getToggleState(), c.perVoice > 0.5f);
        EXPECT_EQ(strip.buttonSlot.perVoiceButton.isVisible(), c.retrig > 0.5f);
        // The display draws its own processor LFO.
        EXPECT_EQ(strip.display.externalPhase, &proc().lfos[c.index].displayPhase);
        EXPECT_EQ(strip.display.externalValue, &proc().lfos[c.index].displayValue);
    }
}

TEST_F(EditorStripWiringLfoTest, EachSourceStartsWithItsRotatedColour)
{
    auto& e = open();
    for (int l = 0; l < 8; ++l)
    {
        SCOPED_TRACE(l);
        // Source numbers are not contiguous: LFO1 is 2, while LFO2 to LFO8 run from 5 to 11.
        // Adding the index to 2 would be wrong from LFO2 on.
        const int source = strips::lfoSource(l);
        // Each LFO turns the base hue by a further 0.08 of the circle: none for LFO1, 0.56 for
        // LFO8.
        const auto expected = juce::Colour(0xFF42A5F5).withRotatedHue(0.08f * static_cast<float>(l));
        EXPECT_EQ(router().getSourceColour(source), expected.getARGB());
        EXPECT_EQ(e.lfoStrip(l).display.colour, expected);
    }
    EXPECT_EQ(strips::lfoSource(0), 2);
    EXPECT_EQ(strips::lfoSource(1), 5);
    EXPECT_EQ(strips::lfoSource(7), 11);
}

TEST_F(EditorStripWiringLfoTest, AKnobDragWritesItsParameterInsideOneGesture)
{
    auto& e = open();
    auto& phase = e.lfoStrip(1).phaseKnob;
    phase.setBounds(0, 0, 60, 74);
    vesk::test::HostGestureCounter host;
    proc().addListener(&host);
    MouseDriver(phase).dragBy({ 30.0f, 40.0f }, 0.0f, -40.0f);
    // The counter is a local object and the processor keeps only a pointer to it, so it must be
    // removed before the test returns.
    proc().removeListener(&host);

    // Without this, a drag that did nothing could pass the next check, with the knob at 0 and the
    // parameter at 0.5.
    ASSERT_GT(phase.getValue(), 0.0);
    // Phase runs -0.5..0.5 on the knob and 0..1 normalised.
    EXPECT_NEAR(normalised("lfo2Phase"), phase.getValue() + 0.5, 1e-6);
    // One begin and one end must enclose the whole drag, however many changes it sends.
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    EXPECT_GT(host.changes, 0);
}

TEST_F(EditorStripWiringLfoTest, AnAssignValueMovesKnobAndParameterTogether)
{
    auto& e = open();
    auto& exp = e.lfoStrip(3).expKnob;
    exp.gesture.onBaseValue(0.25f);
    // 0.25 on a knob running from -1 to 1 is 0.25 * 2 - 1 = -0.5.
    EXPECT_NEAR(exp.getValue(), -0.5, 1e-6);
    EXPECT_NEAR(normalised("lfo4Exp"), 0.25f, 1e-6);
}

TEST_F(EditorStripWiringLfoTest, ResettingDepthClearsTheLfoOutput)
{
    auto& e = open();
    auto& lfo = proc().lfos[2];
    ASSERT_NE(lfo.output, nullptr);
    // Parameter and knob are both moved off centre first, so that the double-click has something
    // to reset.
    setPlain("lfo3Depth", 0.9f);
    auto& depth = e.lfoStrip(2).depthKnob;
    depth.setValue(0.9, false);
    // The whole row is filled, so clearing just a part of it would leave samples for the count
    // below to find.
    for (int i = 0; i < LfoEngine::kRowLength; ++i)
        lfo.output[i] = 0.7f;
    depth.setBounds(0, 0, 60, 74);
    MouseDriver(depth).doubleClick({ 30.0f, 40.0f });

    EXPECT_NEAR(normalised("lfo3Depth"), 0.5f, 1e-6);
    int nonZero = 0;
    for (int i = 0; i < LfoEngine::kRowLength; ++i)
        nonZero += lfo.output[i] != 0.0f ? 1 : 0;
    EXPECT_EQ(nonZero, 0);
}

TEST_F(EditorStripWiringLfoTest, TheShapeMenuWritesTheWaveform)
{
    auto& e = open();
    // Menu ids start at 1 because a JUCE menu returns 0 when dismissed, while waveforms start at
    // 0. Id 5 therefore stores 4, and id 1 stores 0.
    e.lfoStrip(6).display.handleShapeMenuResult(5);
    EXPECT_EQ(plain("lfo7Waveform"), 4.0f);
    e.lfoStrip(6).display.handleShapeMenuResult(1);
    EXPECT_EQ(plain("lfo7Waveform"), 0.0f);
}

TEST_F(EditorStripWiringLfoTest, RetriggerAndPerVoiceButtonsWriteTheirSwitches)
{
    auto& e = open();
    auto& slot = e.lfoStrip(4).buttonSlot;
    slot.setBounds(0, 0, 60, 40);
    ASSERT_FALSE(slot.perVoiceButton.isVisible());

    MouseDriver(slot.retrigButton).click({ 5.0f, 5.0f });
    EXPECT_EQ(plain("lfo5Retrig"), 1.0f);
    ASSERT_TRUE(slot.perVoiceButton.isVisible());

    MouseDriver(slot.perVoiceButton).click({ 5.0f, 5.0f });
    EXPECT_EQ(plain("lfo5PerVoice"), 1.0f);

    // Turning "R" off hides "P" and leaves its switch as it was.
    MouseDriver(slot.retrigButton).click({ 5.0f, 5.0f });
    EXPECT_EQ(plain("lfo5Retrig"), 0.0f);
    EXPECT_FALSE(slot.perVoiceButton.isVisible());
    EXPECT_EQ(plain("lfo5PerVoice"), 1.0f);
}

TEST_F(EditorStripWiringLfoTest, ClickingTheSameDisplayTwiceArmsThenDisarmsIt)
{
    auto& e = open();
    e.stepSeqArrows[2].startBlinking();
    clickCurve(e.lfo1);
    EXPECT_EQ(router().assignSource.load(), 2);
    EXPECT_TRUE(e.lfo1.display.blinking);

    // Started only after the arming click, so its state at the end depends on the disarming click
    // alone.
    e.macroArrow.startBlinking();
    clickCurve(e.lfo1);
    // -1 means that no source is armed.
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(e.lfo1.display.blinking);
    // Disarming touches nothing else.
    EXPECT_TRUE(e.macroArrow.blinking);
    EXPECT_TRUE(e.stepSeqArrows[2].blinking);
}

TEST_F(EditorStripWiringLfoTest, ArmingStopsTheCoreAndLfoIndicatorsOnly)
{
    auto& e = open();
    // Another source is armed and six indicators blink beforehand. The first three belong to the
    // groups that arming an LFO stops; the last three, ENV4, a step sequencer and a follower, must
    // go on blinking.
    router().enterAssignMode(1);
    e.envStrip2.arrowButton.startBlinking();
    e.sourceDevices[3].arrowButton.startBlinking();
    e.lfoStrip(6).display.setBlinking(true);
    e.envStrips[1]->arrowButton.startBlinking(); // ENV4
    e.stepSeqArrows[5].startBlinking();
    e.followerArrows[0].startBlinking();

    clickCurve(e.lfoStrip(2));

    EXPECT_EQ(router().assignSource.load(), 6);
    EXPECT_TRUE(e.lfoStrip(2).display.blinking);
    EXPECT_FALSE(e.envStrip2.arrowButton.blinking);
    EXPECT_FALSE(e.sourceDevices[3].arrowButton.blinking);
    EXPECT_FALSE(e.lfoStrip(6).display.blinking);
    // Clearing the flag is not enough: the button colour must also be back, or the arrow could
    // stay lit after the blinking ends.
    EXPECT_EQ(e.envStrip2.arrowButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFF0A0A1E));
    EXPECT_TRUE(e.envStrips[1]->arrowButton.blinking);
    EXPECT_TRUE(e.stepSeqArrows[5].blinking);
    EXPECT_TRUE(e.followerArrows[0].blinking);

    // A click on another LFO moves the assignment in one step, from source 6 to 8, with no
    // disarming click between.
    clickCurve(e.lfoStrip(4));
    EXPECT_EQ(router().assignSource.load(), 8);
    EXPECT_FALSE(e.lfoStrip(2).display.blinking);
    EXPECT_TRUE(e.envStrips[1]->arrowButton.blinking);
}

TEST_F(EditorStripWiringLfoTest, InInfoModeTheCurveAreaLeavesTheRouterAlone)
{
    auto& e = open();
    e.infoButton.isOn = true;
    clickCurve(e.lfoStrip(3));
    e.toggleLfoAssign(3);
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(e.lfoStrip(3).display.blinking);
}

TEST_F(EditorStripWiringLfoTest, AChosenColourReachesRouterAndState)
{
    auto& e = open();
    const juce::Colour c(0xFFE01030);
    e.lfo1.display.onColourChanged(c);
    // A half-transparent colour shows that the alpha is stored too, not just the RGB part.
    e.lfoStrip(7).display.onColourChanged(c.withAlpha(0.5f));
    EXPECT_EQ(router().getSourceColour(2), c.getARGB());
    // The property name ends in the source number, not the LFO index: 2 for LFO1 and 11 for LFO8.
    // An opaque ARGB value has its top bit set, so both sides are compared as signed ints.
    EXPECT_EQ(static_cast<int>(proc().parameters.state.getProperty("sourceColour_2")), static_cast<int>(c.getARGB()));
    EXPECT_EQ(static_cast<int>(proc().parameters.state.getProperty("sourceColour_11")),
              static_cast<int>(c.withAlpha(0.5f).getARGB()));
}

namespace
{
// menuId counts from 1, which is "Off". beats is the length in quarter notes, so "1/4" is 1 and "8
// Bar" is 32.
struct SyncCase
{
    int index;
    int menuId;
    double beats;
};
} // namespace

TEST_F(EditorStripWiringLfoTest, ASyncChoiceSetsTheEngineTheParameterAndTheSpeedKnob)
{
    const SyncCase cases[] = {
        { 0, 12, 1.0 },     // "1/4"
        { 1, 2, 64.0 },     // "16B": kept whole, not held at 16
        { 2, 3, 32.0 },     // "8 Bar"
        { 7, 17, 0.33333 }, // "1/8t"
        { 7, 27, 0.0078125 },
    };
    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menuId);
        auto& strip = e.lfoStrip(c.index);
        strip.handleDivisionMenuResult(c.menuId);
        const auto& lfo = proc().lfos[c.index];
        EXPECT_DOUBLE_EQ(lfo.syncBeats, c.beats);
        // 500 ms a beat corresponds to 120 BPM; 64 beats make 32000 ms.
        EXPECT_DOUBLE_EQ(lfo.syncPeriodMs, c.beats * 500.0);
        // These parameter ids use the zero-based index, unlike "lfo1Speed" and its kind, so
        // lfoBeatMult0 belongs to LFO1. The tolerance is needed because the parameter is a float
        // and the engine field a double.
        EXPECT_NEAR(plain("lfoBeatMult" + juce::String(c.index)), c.beats, 1e-5);
        // While synced, the division sets the period, so the speed knob is disabled and dimmed.
        EXPECT_FALSE(strip.speedKnob.isEnabled());
        EXPECT_NEAR(strip.speedKnob.getAlpha(), 0.4f, 0.01f);
    }

    // "Off" clears both fields and the parameter and gives the knob back.
    auto& strip = e.lfoStrip(2);
    // LFO3 was set to 32 beats by the table above, so "Off" has a real sync to clear.
    strip.handleDivisionMenuResult(1);
    EXPECT_EQ(proc().lfos[2].syncBeats, 0.0);
    EXPECT_EQ(proc().lfos[2].syncPeriodMs, 0.0);
    EXPECT_EQ(plain("lfoBeatMult2"), 0.0f);
    EXPECT_TRUE(strip.speedKnob.isEnabled());
    EXPECT_FLOAT_EQ(strip.speedKnob.getAlpha(), 1.0f);
}

TEST_F(EditorStripWiringLfoTest, OnlyLfoOneSyncReachesEveryVoice)
{
    auto& e = open();
    e.lfoStrip(1).handleDivisionMenuResult(9); // "1/2" on LFO2
    e.lfo1.handleDivisionMenuResult(6);        // "1 Bar" on LFO1
    int voices = 0;
    for (int v = 0; v < proc().synth.getNumVoices(); ++v)
        if (auto* voice = dynamic_cast<SynthVoice*>(proc().synth.getVoice(v)))
        {
            SCOPED_TRACE(v);
            ++voices;
            EXPECT_DOUBLE_EQ(voice->voiceLfos[0].syncBeats, 4.0);
            // One bar is 4 beats, and 4 * 500 ms is 2000 ms. LFO2's division must leave its voice
            // copy at 0.
            EXPECT_DOUBLE_EQ(voice->voiceLfos[0].syncPeriodMs, 2000.0);
            EXPECT_EQ(voice->voiceLfos[1].syncBeats, 0.0);
        }
    // Proves that the loop really met the voices; if every cast failed, the checks inside would
    // never run.
    EXPECT_EQ(voices, 64);
}

TEST_F(EditorStripWiringLfoTest, LongDivisionsSurviveSaveAndRestore)
{
    auto& e = open();
    e.lfoStrip(1).handleDivisionMenuResult(2); // "16B"
    e.lfoStrip(4).handleDivisionMenuResult(3); // "8 Bar"
    juce::MemoryBlock saved;
    proc().getStateInformation(saved);

    // A second processor shares nothing with the first but the saved block, so the lengths can
    // only come from there.
    auto fresh = std::make_unique<VeskProcessor>();
    fresh->prepareToPlay(sampleRate, blockSize);
    fresh->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_DOUBLE_EQ(fresh->lfos[1].syncBeats, 64.0);
    EXPECT_DOUBLE_EQ(fresh->lfos[4].syncBeats, 32.0);
    // The raw parameter value is plain, so it reads 64 beats and not a fraction of the range.
    EXPECT_EQ(fresh->parameters.getRawParameterValue("lfoBeatMult1")->load(), 64.0f);
}

TEST_F(EditorStripWiringLfoTest, StatesSavedWithTheNarrowBeatRangeKeepTheirLengths)
{
    // A project stored while the beat count ran 0..16: the tree holds plain
    // values, so 16 beats and 0.5 beats must come back as exactly that.
    auto tree = proc().parameters.copyState();
    // A ValueTree is a handle to shared data, so writing through the by-value child changes tree.
    // copyState made that tree separate from the live state, which stays untouched until the blob
    // is loaded.
    for (auto child : tree)
    {
        const auto id = child.getProperty("id").toString();
        if (id == "lfoBeatMult0")
            child.setProperty("value", 16.0f, nullptr);
        if (id == "lfoBeatMult3")
            child.setProperty("value", 0.5f, nullptr);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(*tree.createXml(), blob);
    proc().setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_DOUBLE_EQ(proc().lfos[0].syncBeats, 16.0);
    EXPECT_DOUBLE_EQ(proc().lfos[3].syncBeats, 0.5);
}
