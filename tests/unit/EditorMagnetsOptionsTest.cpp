/*
 * Presses the magnet option buttons and menus of the editor and checks the switches, types and
 * positions they write. One set of controls acts on the edited magnet and a second set on every
 * existing magnet; both store their result in per-magnet parameters named by stateId. Buttons are
 * pressed by calling their handlers, and popup menus are caught by MenuCapture, which has to exist
 * before the menu opens and later supplies the answer. With info mode on, the same presses only
 * choose what the info panel explains.
 */
#include "EditorMagnetsSupport.h"

#include "editor/MagnetTables.h"

#include <gtest/gtest.h>

#include <vector>

using vesk::test::EditorMagnetsTest;
using vesk::test::MenuCapture;

namespace
{
class EditorMagnetsOptionsTest : public EditorMagnetsTest
{
protected:
    // A click on a toggle: the button flips itself, then runs its handler.
    static void click(juce::Button& b)
    {
        // The flip is silent, so that the handler runs once, from the call below, and already sees
        // the new state.
        if (b.getClickingTogglesState())
            b.setToggleState(!b.getToggleState(), juce::dontSendNotification);
        b.onClick();
    }

    // Collects the ids of the ticked items at the top level of the menu; submenus are not
    // searched.
    static std::vector<int> tickedIds(const juce::PopupMenu& menu)
    {
        std::vector<int> ids;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().isTicked)
                ids.push_back(it.getItem().itemID);
        return ids;
    }
};
} // namespace

// Covers the first three switches. The fourth, Open D/U, also moves the magnet and has its own
// tests below.
TEST_F(EditorMagnetsOptionsTest, EditedMagnetTravelTogglesWriteItsSwitches)
{
    addMagnets({ 3 });
    ed().selectMagnet(3);
    for (int t = 0; t < 3; ++t)
    {
        auto& b = *ed().magnetTravel.getButton(t);
        // The expected value is the opposite of the state found, so the test holds for switches
        // that start on as well as off.
        const bool was = b.getToggleState();
        click(b);
        EXPECT_EQ(normalised(stateId(3, magnets::travelRows[t].suffix)), was ? 0.0f : 1.0f) << t;
        EXPECT_EQ(normalised(stateId(0, magnets::travelRows[t].suffix)), t == 0 ? 1.0f : 0.0f) << "magnet 0 untouched";
    }
    EXPECT_TRUE(ed().selectedMagnetKnobs[magnets::leftRightKnob].face.wrap) << "Open L/R wraps the Left/Right arcs";
}

// Switching on squeezes the position into the middle half, y -> 0.25 + 0.5 * y, and switching off
// stretches it back, y -> 2 * (y - 0.25), held at 0 or above. So 1.0 becomes 0.75, 0.6 becomes
// 0.7, and 0.1 would give -0.3 and ends at 0.
TEST_F(EditorMagnetsOptionsTest, OpenUpDownRemapsTheEditedMagnet)
{
    struct Case
    {
        float posY;
        bool on;
        float expectedY;
    };
    const std::vector<Case> cases = {
        { 0.0f, true, 0.25f }, { 0.25f, false, 0.0f }, { 0.1f, false, 0.0f }, { 1.0f, true, 0.75f }, { 0.6f, false, 0.7f },
    };
    addMagnets({ 2 });
    ed().selectMagnet(2);
    auto& toggle = *ed().magnetTravel.getButton(magnets::openDUToggle);
    for (const auto& c : cases)
    {
        // Only the record is set, not the parameter: for the edited magnet the new position is
        // worked out from posY.
        proc().magnets[2].posY = c.posY;
        // Puts the toggle in the opposite state first, so that the click ends at c.on whatever the
        // case before left behind.
        toggle.setToggleState(!c.on, juce::dontSendNotification);
        click(toggle);
        EXPECT_NEAR(proc().magnets[2].posY, c.expectedY, 1e-6) << c.posY << (c.on ? " on" : " off");
        EXPECT_EQ(normalised(stateId(2, "openDU")), c.on ? 1.0f : 0.0f);
        // The up/down parameter runs against posY: 0 is +1 at one end and 1 is -1 at the other, so
        // 0.25 reads as 0.5.
        EXPECT_NEAR(plain("magUpDown2"), 1.0f - 2.0f * c.expectedY, 1e-5);
        EXPECT_EQ(ed().selectedMagnetKnobs[magnets::upDownKnob].face.wrap, c.on);
    }
}

// The switch itself is still stored; only the remap is skipped, which would have taken posY from 0
// to 0.25.
TEST_F(EditorMagnetsOptionsTest, OpenUpDownOfAnAbsentMagnetMovesNothing)
{
    removeAllMagnets();
    ed().selectMagnet(4);
    proc().magnets[4].posY = 0.0f;
    setPlain("magUpDown4", 0.3f);
    click(*ed().magnetTravel.getButton(magnets::openDUToggle));
    EXPECT_EQ(proc().magnets[4].posY, 0.0f);
    EXPECT_NEAR(plain("magUpDown4"), 0.3f, 1e-5);
    EXPECT_EQ(normalised(stateId(4, "openDU")), 1.0f);
}

TEST_F(EditorMagnetsOptionsTest, AllMagnetTogglesWriteEveryExistingMagnetAndLightTheEditedToggle)
{
    removeAllMagnets();
    addMagnets({ 1, 5 });
    ed().selectMagnet(1);
    // Kept because the all-magnet toggle lights the edited magnet's toggle but leaves the wrap of
    // its Left/Right knob alone.
    const bool wrapBefore = ed().selectedMagnetKnobs[magnets::leftRightKnob].face.wrap;

    click(*ed().allMagnetTravel.getButton(magnets::openLRToggle));
    EXPECT_EQ(normalised(stateId(1, "openLR")), 1.0f);
    EXPECT_EQ(normalised(stateId(5, "openLR")), 1.0f);
    EXPECT_EQ(normalised(stateId(3, "openLR")), 0.0f) << "magnet 3 does not exist";
    EXPECT_TRUE(ed().magnetTravel.getButton(magnets::openLRToggle)->getToggleState());
    EXPECT_EQ(ed().selectedMagnetKnobs[magnets::leftRightKnob].face.wrap, wrapBefore);

    // "Open D/U" works from the stored up/down value, never the record.
    setPlain("magUpDown1", 1.0f);  // posY 0 -> 0.25 -> up/down 0.5
    setPlain("magUpDown5", -1.0f); // posY 1 -> 0.75 -> up/down -0.5
    // A decoy: working from this record would give 0.25 + 0.5 * 0.9 = 0.7, an up/down of -0.4
    // instead of 0.5.
    proc().magnets[1].posY = 0.9f;
    click(*ed().allMagnetTravel.getButton(magnets::openDUToggle));
    EXPECT_NEAR(plain("magUpDown1"), 0.5f, 1e-5);
    EXPECT_NEAR(plain("magUpDown5"), -0.5f, 1e-5);
    EXPECT_EQ(proc().magnets[1].posY, 0.9f);
    EXPECT_EQ(normalised(stateId(5, "openDU")), 1.0f);
}

// Item ids are the type plus one, because a popup menu reports 0 when it is dismissed. Type 3 is
// therefore ticked as id 4, and choosing id 12 stores type 11.
TEST_F(EditorMagnetsOptionsTest, FxMenuTicksTheEditedTypeAndWritesTheChoice)
{
    MenuCapture menus;
    addMagnets({ 2 });
    proc().magnets[2].distortType = 3;
    ed().selectMagnet(2);

    ed().magnetFxButton.onClick();
    ASSERT_EQ(menus.shown.size(), 1u);
    const auto items = menus.items();
    ASSERT_EQ(items.size(), 12u);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(items[(size_t) i].first, i + 1);
        EXPECT_EQ(items[(size_t) i].second, magnets::fxTypeNames[i]);
    }
    EXPECT_EQ(tickedIds(menus.shown.back().menu), std::vector<int>({ 4 }));
    EXPECT_EQ(menus.shown.back().options.getTargetComponent(), &ed().magnetFxButton);

    ASSERT_TRUE(menus.choose(12));
    EXPECT_NEAR(normalised(stateId(2, "distortType")), param(stateId(2, "distortType")).convertTo0to1(11.0f), 1e-6);
    EXPECT_EQ(ed().magnetFxButton.getButtonText(), "Odd/Even");
    EXPECT_NEAR(plain(stateId(0, "distortType")), 0.0f, 1e-6);
}

TEST_F(EditorMagnetsOptionsTest, DismissedFxMenuWritesNothing)
{
    MenuCapture menus;
    ed().magnetFxButton.onClick();
    const float before = normalised(stateId(0, "distortType"));
    // Answers as a dismissed menu does. Taken as a choice, 0 would become type -1.
    ASSERT_TRUE(menus.choose(0));
    EXPECT_EQ(normalised(stateId(0, "distortType")), before);
    EXPECT_EQ(ed().magnetFxButton.getButtonText(), "Clip");
}

TEST_F(EditorMagnetsOptionsTest, FxMenuAnswerAfterTheEditorClosedIsDropped)
{
    MenuCapture menus;
    ed().magnetFxButton.onClick();
    // Destroys the editor while its menu is still open. The late answer must not reach the dead
    // editor or change a parameter, and ed() cannot be used from here on.
    editor.reset();
    EXPECT_TRUE(menus.choose(5));
    EXPECT_NEAR(plain(stateId(0, "distortType")), 0.0f, 1e-6);
}

// No item is ticked when this menu opens. Id 5 stores type 4 in magnets 0 and 6, the empty slots
// keep 0, and both buttons take the new text.
TEST_F(EditorMagnetsOptionsTest, AllMagnetFxMenuWritesEveryExistingMagnet)
{
    MenuCapture menus;
    removeAllMagnets();
    addMagnets({ 0, 6 });
    ed().allMagnetFxButton.onClick();
    EXPECT_TRUE(tickedIds(menus.shown.back().menu).empty());
    ASSERT_TRUE(menus.choose(5)); // "FM"
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(plain(stateId(k, "distortType")), (k == 0 || k == 6) ? 4.0f : 0.0f, 1e-5) << k;
    EXPECT_EQ(ed().allMagnetFxButton.getButtonText(), "FM");
    EXPECT_EQ(ed().magnetFxButton.getButtonText(), "FM");
}

TEST_F(EditorMagnetsOptionsTest, ActionPauseAndOscillatorShapeWriteTheirParameters)
{
    auto& action = ed().actionButton;
    const bool actionWas = action.getToggleState();
    click(action);
    EXPECT_EQ(normalised("actionEnabled"), actionWas ? 0.0f : 1.0f);

    auto& pause = ed().pauseButton;
    // Two presses check that the parameter follows the button in both directions, whichever state
    // it started in.
    click(pause);
    EXPECT_EQ(normalised("magnetsPaused"), pause.getToggleState() ? 1.0f : 0.0f);
    click(pause);
    EXPECT_EQ(normalised("magnetsPaused"), pause.getToggleState() ? 1.0f : 0.0f);

    ed().waveformSelector.onShapeChanged(WaveformSelector::saw);
    EXPECT_NEAR(plain("oscShape"), 3.0f, 1e-5);
}

// A toggle has already flipped by the time its handler runs, so in info mode the handler has to
// flip it back as well as leave the parameter alone.
TEST_F(EditorMagnetsOptionsTest, InfoModeShowsHelpInsteadOfActing)
{
    MenuCapture menus;
    ed().infoButton.isOn = true;
    auto& toggle = *ed().magnetTravel.getButton(magnets::speedDUToggle);
    const bool was = toggle.getToggleState();
    const float before = normalised(stateId(0, "speedDU"));

    click(toggle);
    EXPECT_EQ(toggle.getToggleState(), was) << "flipped back";
    EXPECT_EQ(normalised(stateId(0, "speedDU")), before);
    EXPECT_EQ(ed().infoPanel.getTarget(), &toggle);

    const float pausedBefore = normalised("magnetsPaused");
    click(ed().pauseButton);
    EXPECT_EQ(normalised("magnetsPaused"), pausedBefore);
    EXPECT_EQ(ed().infoPanel.getTarget(), &ed().pauseButton);

    ed().magnetFxButton.onClick();
    EXPECT_TRUE(menus.shown.empty());
}
