/*
 * Drives the editor's main controls through their callbacks or simulated mouse clicks and checks
 * that the value arrives in the normalised parameter and, where there is one, in the synthesiser
 * or magnet field behind it. All but the last test open an editor with open() and then read back
 * through normalised() and proc(). The final two tests go the other way, from a stored value to
 * the unison count that the synthesiser plays. Handlers called by hand expect the button's toggle
 * state to be set first, as a real click would have left it.
 */
#include "EditorModulationSupport.h"

#include "engine/PreFilter.h"
#include "engine/SynthVoice.h"
#include "support/RenderSupport.h"

using vesk::test::EditorModulationTest;

namespace
{
class EditorMainWiringTest : public EditorModulationTest
{
protected:
    int activeVoices()
    {
        // The count starts at index 1, so voice 0 does not add to it. The host restore test
        // compares the result directly with the unison count and depends on that.
        int n = 0;
        for (int v = 1; v < proc().synth.getNumVoices(); ++v)
            n += proc().synth.getVoice(v)->isVoiceActive() ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(EditorMainWiringTest, AnAssignedOctaveRoundsHalvesAwayFromZero)
{
    auto& e = open();
    // The position maps to x * 6 - 3 before rounding. The halves are 0.25, which gives -1.5 and
    // must become -2, and 0.75, which gives 1.5 and must become 2; rounding halves upwards would
    // turn the first into -1.
    const std::pair<float, int> cases[] = { { 0.5f, 0 }, { 0.95f, 3 }, { 0.0f, -3 }, { 1.0f, 3 },
                                            { 0.25f, -2 }, { 0.75f, 2 }, { 0.4f, -1 } };
    for (const auto& [x, octave] : cases)
    {
        e.octaveDisplay.gesture.onBaseValue(x);
        EXPECT_EQ(e.octaveDisplay.getValue(), octave) << x;
        // The parameter takes the rounded octave, not the raw position: 0.4 shows -1 and is stored
        // as 2/6, about 0.333.
        EXPECT_NEAR(normalised("octaveShift"), (octave + 3) / 6.0f, 1e-6f) << x;
    }
}

TEST_F(EditorMainWiringTest, ClickingTheOctaveBoxStepsAndWrapsTheParameter)
{
    auto& e = open();
    // Starting one step below the top lets the first click reach 3 and the second show the wrap to
    // -3.
    e.octaveDisplay.setValue(2, false);
    e.octaveDisplay.setBounds(0, 0, 60, 50);
    vesk::test::MouseDriver mouse(e.octaveDisplay);
    mouse.click({ 30.0f, 15.0f });
    EXPECT_EQ(e.octaveDisplay.getValue(), 3);
    EXPECT_NEAR(normalised("octaveShift"), 1.0f, 1e-6f);
    mouse.click({ 30.0f, 15.0f });
    EXPECT_EQ(e.octaveDisplay.getValue(), -3);
    EXPECT_NEAR(normalised("octaveShift"), 0.0f, 1e-6f);
    EXPECT_EQ(e.octaveDisplay.formatText(-2), "-2");
}

TEST_F(EditorMainWiringTest, TheVoicesBoxCyclesSetsTheUnisonCountAndDims)
{
    auto& e = open();
    e.voicesDisplay.setBounds(0, 0, 60, 50);
    vesk::test::MouseDriver mouse(e.voicesDisplay);
    // 8 is the top of the range, so the next click wraps to 1 and not to 0. The parameter holds
    // (count - 1) / 7, hence 0 for one voice and 1/7 for two.
    e.voicesDisplay.setValue(8, false);
    mouse.click({ 30.0f, 15.0f });
    EXPECT_EQ(e.voicesDisplay.getValue(), 1);
    EXPECT_EQ(proc().synth.unisonVoiceCount.load(), 1);
    EXPECT_NEAR(normalised("unisonVoices"), 0.0f, 1e-6f);
    // Both knobs dim while a single voice plays and light up again from two voices on.
    EXPECT_TRUE(e.unisonKnobs[0].face.dim);
    EXPECT_TRUE(e.unisonKnobs[1].face.dim);
    mouse.click({ 30.0f, 15.0f });
    EXPECT_EQ(proc().synth.unisonVoiceCount.load(), 2);
    EXPECT_NEAR(normalised("unisonVoices"), 1.0f / 7.0f, 1e-6f);
    EXPECT_FALSE(e.unisonKnobs[0].face.dim);
    EXPECT_FALSE(e.unisonKnobs[1].face.dim);
}

TEST_F(EditorMainWiringTest, UnisonKnobsAndFlipPanWriteTheEngine)
{
    auto& e = open();
    e.unisonKnobs[0].setValue(0.4, true);
    e.unisonKnobs[1].setValue(0.7, true);
    EXPECT_FLOAT_EQ(proc().synth.unisonDetune.load(), 0.4f);
    EXPECT_FLOAT_EQ(proc().synth.unisonSpread.load(), 0.7f);

    e.flipPanKnob.setValue(0.6, true);
    // Counting the voices reached guards against a loop that passes because it covered fewer than
    // 64 of them.
    int reached = 0;
    for (int v = 0; v < Synth::kNumVoices; ++v)
    {
        auto* voice = dynamic_cast<SynthVoice*>(proc().synth.getVoice(v));
        ASSERT_NE(voice, nullptr) << v;
        // Each voice has its own chain, so the value must arrive in all of them. The cast yields
        // null if another kind of node stands at index 9, and the assertion then stops the test
        // before the pointer is used.
        auto* pre = dynamic_cast<PreFilter*>(voice->chain.getNode(9));
        ASSERT_NE(pre, nullptr) << v;
        EXPECT_FLOAT_EQ(pre->spread.load(), 0.6f) << v;
        ++reached;
    }
    EXPECT_EQ(reached, 64);
}

TEST_F(EditorMainWiringTest, AutoZoomOffResetsTheZoomFactorAndOnLeavesIt)
{
    auto& e = open();
    // 3.0 differs from the reset value 1.0, so switching on can be seen to leave the factor alone
    // and switching off to reset it.
    proc().autoZoomFactor = 3.0f;
    e.autoZoomButton.setToggleState(true, juce::dontSendNotification);
    e.autoZoomButton.onClick();
    EXPECT_NEAR(normalised("autoZoomEnabled"), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(proc().autoZoomFactor.get(), 3.0f);
    e.autoZoomButton.setToggleState(false, juce::dontSendNotification);
    e.autoZoomButton.onClick();
    EXPECT_NEAR(normalised("autoZoomEnabled"), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(proc().autoZoomFactor.get(), 1.0f);
}

TEST_F(EditorMainWiringTest, MonoSwitchesWriteTheirParametersWithLInverted)
{
    auto& e = open();
    // One row is a button, the state its click leaves, the parameter it writes, the normalised
    // value expected there and the editor's own flag for it.
    struct Case
    {
        juce::TextButton* button;
        bool on;
        const char* id;
        float written;
        bool* flag;
    };
    // The glideMode rows are inverted: on writes 0 and off writes 1. The editor's flag still
    // follows the button in those rows, so only the parameter is turned round.
    const Case cases[] = {
        { &e.monoButton, true, "monoEnabled", 1.0f, &e.monoOn },
        { &e.monoButton, false, "monoEnabled", 0.0f, &e.monoOn },
        { &e.monoLeftButton, true, "glideMode", 0.0f, &e.monoLeftOn },
        { &e.monoLeftButton, false, "glideMode", 1.0f, &e.monoLeftOn },
        { &e.monoRightButton, false, "monoRetrigger", 0.0f, &e.monoRightOn },
        { &e.monoRightButton, true, "monoRetrigger", 1.0f, &e.monoRightOn },
    };
    for (const auto& c : cases)
    {
        // The click has toggled the button when the handler runs.
        c.button->setToggleState(c.on, juce::dontSendNotification);
        c.button->onClick();
        EXPECT_NEAR(normalised(c.id), c.written, 1e-6f) << c.id << " " << c.on;
        EXPECT_EQ(*c.flag, c.on) << c.id;
    }
}

TEST_F(EditorMainWiringTest, InInfoModeAClickedSwitchIsFlippedBackAndWritesNothing)
{
    auto& e = open();
    e.infoButton.isOn = true;
    // The state is set as a click would leave it; the handler has to undo that itself, so the
    // button reads false afterwards and the parameter stays at 0.
    e.monoButton.setToggleState(true, juce::dontSendNotification);
    e.monoButton.onClick();
    EXPECT_FALSE(e.monoButton.getToggleState());
    EXPECT_NEAR(normalised("monoEnabled"), 0.0f, 1e-6f);
    e.autoZoomButton.setToggleState(true, juce::dontSendNotification);
    e.autoZoomButton.onClick();
    EXPECT_FALSE(e.autoZoomButton.getToggleState());
    EXPECT_NEAR(normalised("autoZoomEnabled"), 0.0f, 1e-6f);
}

TEST_F(EditorMainWiringTest, SpeedResetStopsTheSelectedMagnet)
{
    auto& e = open();
    e.selectedMagnet = 3;
    auto& m = proc().magnets[3];
    m.velocityX = 0.2f;
    m.velocityY = -0.1f;
    m.motionX = 0.05f;
    m.motionY = 0.03f;
    // Magnet 0 is not selected. Its speed must survive the double click, which shows that the
    // reset touches magnet 3 alone.
    proc().magnets[0].velocityX = 0.4f;
    auto& speed = e.selectedMagnetKnobs[1];
    speed.setBounds(0, 0, 80, 94);
    vesk::test::MouseDriver(speed).doubleClick({ 40.0f, 40.0f });
    EXPECT_FLOAT_EQ(m.velocityX, 0.0f);
    EXPECT_FLOAT_EQ(m.velocityY, 0.0f);
    EXPECT_FLOAT_EQ(m.motionX, 0.0f);
    EXPECT_FLOAT_EQ(m.motionY, 0.0f);
    EXPECT_FLOAT_EQ(proc().magnets[0].velocityX, 0.4f);
}

TEST_F(EditorMainWiringTest, DownUpAndLeftRightPlaceMagnetZeroWhenItExists)
{
    auto& e = open();
    auto& m = proc().magnets[0];
    // The knobs move the magnet only while it exists. The vertical axis runs against the knob, 1.0
    // giving posY 0, while the horizontal one follows it, 0.25 giving posX 0.25.
    m.exists = true;
    e.selectedMagnetKnobs[2].setValue(1.0, true);
    EXPECT_NEAR(normalised("magUpDown0"), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.posY, 0.0f); // the top
    e.selectedMagnetKnobs[3].setValue(0.25, true);
    EXPECT_NEAR(normalised("magLeftRight0"), 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(m.posX, 0.25f); // c = -0.5

    m.exists = false;
    // 0.5 marks the position as untouched: the parameter still takes the new value, but a magnet
    // that does not exist is not moved.
    m.posY = 0.5f;
    e.selectedMagnetKnobs[2].setValue(0.0, true);
    EXPECT_NEAR(normalised("magUpDown0"), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.posY, 0.5f);
}

TEST_F(EditorMainWiringTest, TheResyncTakesTheUnisonCountBoxAndDimFromTheState)
{
    auto& e = open();
    // Only the parameter changes here; the box, the synthesiser's count and the dimming are
    // expected to follow after the explicit sync. Five and then one voice covers dimming in both
    // directions.
    setPlain("unisonVoices", 5.0f);
    e.syncUnisonFromState();
    EXPECT_EQ(e.voicesDisplay.getValue(), 5);
    EXPECT_EQ(proc().synth.unisonVoiceCount.load(), 5);
    EXPECT_FALSE(e.unisonKnobs[0].face.dim);
    setPlain("unisonVoices", 1.0f);
    e.syncUnisonFromState();
    EXPECT_EQ(e.voicesDisplay.getValue(), 1);
    EXPECT_EQ(proc().synth.unisonVoiceCount.load(), 1);
    EXPECT_TRUE(e.unisonKnobs[1].face.dim);
}

TEST_F(EditorMainWiringTest, AHostRestoreWithoutAnEditorPlaysTheStoredUnisonCount)
{
    // A state saved with four unison voices, restored while the synthesiser
    // still plays one: the restore alone must bring the count along.
    setPlain("unisonVoices", 4.0f);
    juce::MemoryBlock blob;
    proc().getStateInformation(blob);
    // Parameter and synthesiser both go back to one voice after the save, so a count of 4 can only
    // come out of the blob.
    setPlain("unisonVoices", 1.0f);
    proc().synth.unisonVoiceCount.store(1);

    proc().setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(proc().synth.unisonVoiceCount.load(), 4);
    // One held note is rendered so that voices start: with the restored count it must occupy four
    // of them.
    runBlocks(8, { 60 });
    EXPECT_EQ(activeVoices(), 4);
}
