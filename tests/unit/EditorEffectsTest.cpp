// The effect and option switches, the delay time box, the action arrow,
// "SAVE" and the magnet slots' drop marker, driven through the real editor
// over a real processor.

#include "support/EditorFixture.h"

#include "widgets/GroupColourPickerPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vesk::test::EditorTest;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
// Adds a snapshot of the processor's parameters to the editor fixture, for the test that has to
// show that a click writes none of them.
class EditorEffectsTest : public EditorTest
{
protected:
    // Values come in the processor's own parameter order, so two snapshots can be compared element
    // by element with ==.
    std::vector<float> allParameterValues()
    {
        std::vector<float> values;
        for (auto* p : proc().getParameters())
            values.push_back(p->getValue());
        return values;
    }
};

// One row of the assign test: the normalised position handed in, then the division index and the
// text the box must end up with.
struct AssignCase
{
    float middle;
    int index;
    const char* text;
};
} // namespace

TEST_F(EditorEffectsTest, AnAssignRangeOnTheDelayBoxSelectsTheNearestDivision)
{
    // The index is the nearest of the steps 0 to 18. 0.97 * 18 = 17.46 gives 17, and 0.0278 * 18 =
    // 0.5004 lies just past the half step, so it gives 1 and not 0.
    const AssignCase cases[] = {
        { 0.5f, 9, "1/8t" }, { 0.97f, 17, "1/1" }, { 0.0f, 0, "0" }, { 1.0f, 18, "1/1t" }, { 0.0278f, 1, "1/32d" },
    };
    auto& box = editor->delayTimeDisplay;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.middle);
        // The assertion ends the test when no callback is set, so the next line never calls an
        // empty one.
        ASSERT_TRUE(box.gesture.onBaseValue);
        box.gesture.onBaseValue(c.middle);
        EXPECT_EQ(box.getValue(), c.index);
        EXPECT_EQ(box.text, c.text);
        // The parameter takes the snapped step and not the raw position: 0.97 is stored as 17 /
        // 18, about 0.944.
        EXPECT_FLOAT_EQ(normalised("delayTime"), static_cast<float>(c.index) / 18.0f);
    }
}

TEST_F(EditorEffectsTest, AClickOnTheDelayBoxStepsTheDivisionAndWrapsToTheDigitZero)
{
    auto& box = editor->delayTimeDisplay;
    box.setBounds(0, 0, 60, 60);
    // Starting one below the top index lets two clicks cover both the step onto the last division
    // and the wrap from it to 0.
    box.setValue(17, false);
    MouseDriver mouse(box);

    mouse.click({ 30.0f, 20.0f });
    EXPECT_EQ(box.getValue(), 18);
    EXPECT_EQ(box.text, "1/1t");
    EXPECT_FLOAT_EQ(normalised("delayTime"), 1.0f);

    mouse.click({ 30.0f, 20.0f });
    EXPECT_EQ(box.getValue(), 0);
    EXPECT_EQ(box.text, "0");
    EXPECT_FLOAT_EQ(normalised("delayTime"), 0.0f);

    // A modulated value is printed through the same table, clamped first.
    ASSERT_TRUE(box.formatText);
    EXPECT_EQ(box.formatText(8), "1/8");
    // Values outside the table take its nearest end: -3 is printed as index 0, and 40 as index 18.
    EXPECT_EQ(box.formatText(-3), "0");
    EXPECT_EQ(box.formatText(40), "1/1t");
}

TEST_F(EditorEffectsTest, AMappingOnTheDelayBoxStopsTheCoreAndLfoIndicatorsOnly)
{
    // These indicators must go dark when a mapping is made. The ones in the second list belong to
    // other sources and have to keep blinking through the same call.
    std::vector<ModArrowButton*> stopped { &editor->envStrip1.arrowButton, &editor->envStrip2.arrowButton,
                                           &editor->macroArrow };
    for (auto& d : editor->sourceDevices)
        stopped.push_back(&d.arrowButton);
    const std::vector<ModArrowButton*> kept { &editor->followerArrows[1], &editor->stepSeqArrows[3], &editor->actionArrow };
    for (auto* a : stopped)
        a->startBlinking();
    for (auto* a : kept)
        a->startBlinking();
    editor->lfo2.display.setBlinking(true);
    editor->lfoStrips[5].display.setBlinking(true);
    // A source is armed first, so that the -1 expected below shows the mapping disarmed it and is
    // not just the idle value.
    router().enterAssignMode(5);

    // The callback is called directly, without a drag on the box. Its 5 matches the source armed
    // above.
    editor->delayTimeDisplay.gesture.onMappingChanged(0, 5, true);

    EXPECT_EQ(router().assignSource.load(), -1);
    for (auto* a : stopped)
    {
        EXPECT_FALSE(a->blinking);
        // Flag and timer are checked apart, because a cleared flag alone would not show that the
        // arrow's timer has stopped.
        EXPECT_FALSE(a->isTimerRunning());
    }
    for (auto* a : kept)
        EXPECT_TRUE(a->blinking);
    EXPECT_FALSE(editor->lfo2.display.blinking);
    EXPECT_FALSE(editor->lfoStrips[5].display.blinking);
}

TEST_F(EditorEffectsTest, TheDropMarkerCoversTheEmptySlotUnderADragAndHidesOtherwise)
{
    // Slot 5 gets bounds of its own, so the comparison below can tell its rectangle from that of
    // another slot.
    editor->magnetSlots[5].setBounds(100, 40, 30, 30);
    auto& marker = editor->slotDropMarker;
    ASSERT_TRUE(editor->magnetSlots[2].onDragHover);

    // The callback belongs to slot 2 but the marker must land on slot 5: the argument names the
    // hovered slot, not the slot that reports it.
    editor->magnetSlots[2].onDragHover(5);
    EXPECT_TRUE(marker.isVisible());
    EXPECT_EQ(marker.getBounds(), editor->magnetSlots[5].getBounds());
    EXPECT_EQ(marker.getText(), "+");

    // An index below the range, the one right after slot 7 and one far outside must all hide the
    // marker. It is shown again before each, so that every value has something to hide.
    for (int off : { -1, 8, 1000 })
    {
        editor->magnetSlots[2].onDragHover(5);
        editor->magnetSlots[2].onDragHover(off);
        EXPECT_FALSE(marker.isVisible()) << off;
    }
}

TEST_F(EditorEffectsTest, SaveTogglesThePresetBrowser)
{
    auto& browser = editor->presetBrowser;
    editor->saveButton.onClick();
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.processor, &proc());
    editor->saveButton.onClick();
    EXPECT_FALSE(browser.isVisible());

    // Opened by other means, SAVE closes it.
    editor->saveLoadPanel.onLoad();
    ASSERT_TRUE(browser.isVisible());
    // This is the third click. A toggle that only counted its own clicks would try to open the
    // browser here, so the browser's actual visibility has to decide.
    editor->saveButton.onClick();
    EXPECT_FALSE(browser.isVisible());
}

TEST_F(EditorEffectsTest, TheActionArrowArmsTheEditedMagnetsActionSourceAndDisarmsIt)
{
    // The action sources start at 32, one for each magnet, so magnet 2 must arm source 32 + 2 =
    // 34.
    editor->selectedMagnet = 2;
    editor->macroArrow.startBlinking();
    // Another source is already armed, so the first click has to replace it rather than fill an
    // idle router.
    router().enterAssignMode(12);

    editor->actionArrow.onClick();
    EXPECT_EQ(router().assignSource.load(), 34);
    EXPECT_TRUE(editor->actionArrow.blinking);
    EXPECT_TRUE(editor->actionArrow.isTimerRunning());
    EXPECT_TRUE(editor->macroArrow.blinking) << "no other indicator is stopped";

    editor->actionArrow.onClick();
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(editor->actionArrow.blinking);
    EXPECT_FALSE(editor->actionArrow.isTimerRunning());
}

TEST_F(EditorEffectsTest, InInfoModeTheActionArrowShowsItsHelpAndArmsNothing)
{
    // Info mode is switched on through the flag alone, so no click on the info button plays a part
    // in what follows.
    editor->infoButton.isOn = true;
    editor->actionArrow.onClick();
    EXPECT_EQ(router().assignSource.load(), -1);
    EXPECT_FALSE(editor->actionArrow.blinking);
    EXPECT_TRUE(editor->infoPanel.isVisible());
    EXPECT_EQ(editor->infoPanel.title, "Action Modulator");
    EXPECT_TRUE(editor->infoPanel.description.startsWith("Action Formula needs to have Action enabled"));
}

TEST_F(EditorEffectsTest, AnActionColourRecoloursAllEightSourcesAndStoresOneProperty)
{
    PickerCapture capture;
    auto& arrow = editor->actionArrow;
    arrow.setBounds(0, 0, 30, 30);
    // Taken before the change, so the check at the end counts only the writes this one colour
    // causes.
    const int writes = editor->colourSchemeWrites;

    MouseDriver(arrow).rightClick({ 15.0f, 15.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr) << "the arrow is a member of the action group";
    panel->selector.setCurrentColour(juce::Colour(0xFF123456), juce::sendNotification);
    // The selector announces its change asynchronously. Delivering the pending message here lets
    // the checks run without a message loop.
    panel->selector.dispatchPendingMessages();

    for (int s = 32; s <= 39; ++s)
        EXPECT_EQ(router().getSourceColour(s), 0xFF123456u) << s;
    // Source 31 sits just below the group 32 to 39 and must keep its colour.
    EXPECT_EQ(router().getSourceColour(31), 0xFF42A5F5u);
    const auto& state = proc().parameters.state;
    // The colour does not fit a positive int, so both sides are cast and compared as the same
    // signed number.
    EXPECT_EQ(static_cast<int>(state.getProperty("sourceColour_32")), static_cast<int>(0xFF123456u));
    for (int s = 33; s <= 39; ++s)
        EXPECT_FALSE(state.hasProperty("sourceColour_" + juce::String(s))) << s;
    EXPECT_EQ(editor->colourSchemeWrites, writes + 1);
    // Unlike the state, which holds the group under source 32 alone, the file must also have an
    // entry for source 33. The colour is written there as a signed decimal, -15584170.
    EXPECT_TRUE(getColourSchemeFile().loadFileAsString().contains("S:33=" + juce::String(static_cast<int>(0xFF123456u))));
}

namespace
{
// A member pointer names the button without needing an editor, so the table can be applied to
// whichever editor the test has open.
struct SwitchCase
{
    SlotButton VeskEditor::*button;
    const char* parameterId;
};
} // namespace

TEST_F(EditorEffectsTest, EachOptionSwitchWritesItsParameterOnAndOff)
{
    const SwitchCase cases[] = {
        { &VeskEditor::autoDampButton, "autoDampEnabled" },
        { &VeskEditor::sameFormButton, "sameFormEnabled" },
        { &VeskEditor::hardWallButton, "hardWallEnabled" },
        { &VeskEditor::normButton, "normalizeEnabled" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameterId);
        auto& b = (*editor).*c.button;
        b.setBounds(0, 0, 40, 40);
        b.setVisible(true);
        // The starting state is read and not assumed. If the switch begins on, the first click
        // must write 0 and the second 1, otherwise the other way round.
        const bool was = b.getToggleState();
        MouseDriver(b).click({ 20.0f, 20.0f });
        EXPECT_EQ(b.getToggleState(), !was);
        EXPECT_FLOAT_EQ(normalised(c.parameterId), was ? 0.0f : 1.0f);
        MouseDriver(b).click({ 20.0f, 20.0f });
        EXPECT_FLOAT_EQ(normalised(c.parameterId), was ? 1.0f : 0.0f);
    }
}

TEST_F(EditorEffectsTest, AKeyboardClickInInfoModeShowsTheSwitchHelpAndTakesTheClickBack)
{
    editor->infoButton.isOn = true;
    struct Case
    {
        // A reference, so the table works on the editor's own buttons and not on copies.
        SlotButton& button;
        const char* title;
        const char* id;
        const char* sentence;
    };
    for (const auto& c : { Case { editor->autoDampButton, "Auto Damp", "autoDampEnabled", "automatically dampens" },
                           Case { editor->sameFormButton, "Same Form", "sameFormEnabled", "single-peak V shape" } })
    {
        SCOPED_TRACE(c.title);
        const bool was = c.button.getToggleState();
        const float before = normalised(c.id);
        // What a keyboard press does: the button toggles, then clicks.
        c.button.setToggleState(!was, juce::dontSendNotification);
        // By now the toggle has already flipped, so the handler must set it back as well as leave
        // the parameter alone.
        c.button.onClick();
        EXPECT_EQ(c.button.getToggleState(), was);
        EXPECT_FLOAT_EQ(normalised(c.id), before);
        EXPECT_EQ(editor->infoPanel.title, c.title);
        EXPECT_TRUE(editor->infoPanel.description.contains(c.sentence));
        // Closed again, so the next pass has to open the panel with its own text.
        editor->infoPanel.dismiss();
    }
}

TEST_F(EditorEffectsTest, FreezeWritesOnlyTheBuffersFlag)
{
    // Held by reference, so each load() below reads the live flag of the buffer.
    auto& frozen = proc().effectsChain.freeze.freezeBuffer.frozen;
    const auto before = allParameterValues();

    // The toggle is set before the handler runs, in the order of a real click. Without a
    // notification, only the explicit onClick() can change the flag.
    editor->freezeButton.setToggleState(true, juce::dontSendNotification);
    editor->freezeButton.onClick();
    EXPECT_TRUE(frozen.load());
    EXPECT_EQ(allParameterValues(), before) << "no parameter is written";

    editor->freezeButton.setToggleState(false, juce::dontSendNotification);
    editor->freezeButton.onClick();
    EXPECT_FALSE(frozen.load());
    EXPECT_EQ(allParameterValues(), before);

    // In info mode the click shows the help and changes nothing.
    editor->infoButton.isOn = true;
    editor->freezeButton.setToggleState(true, juce::dontSendNotification);
    editor->freezeButton.onClick();
    // The toggle was set to on just above, so off here means that the handler took the click back.
    EXPECT_FALSE(editor->freezeButton.getToggleState());
    EXPECT_FALSE(frozen.load());
    EXPECT_EQ(editor->infoPanel.title, "Freeze");
    EXPECT_TRUE(editor->infoPanel.description.startsWith("Freeze captures the audio for 4 bars"));
}
