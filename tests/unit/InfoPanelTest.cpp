/*
 * Tests InfoPanel, the help popup that a press on a knob opens in info mode, together with its
 * button, its cursor and the process-wide pointers to them. The fixture puts a knob into a stub
 * editor and ties it to a modulation target; simulated mouse events and typed text then act on the
 * panel, and results are read from the router, the knob or painted pixels. The panel's hit
 * rectangles exist only after a paint, so tests that press inside it call layOut() first. Amounts
 * are shown at twice their stored value, so typed and expected numbers differ by a factor of 2.
 */
#include "support/InterfaceFixture.h"

#include "modulation/ModRouter.h"
#include "modulation/ModulatedParam.h"
#include "widgets/InfoButton.h"
#include "widgets/InfoCursor.h"
#include "widgets/InfoHost.h"
#include "widgets/InfoPanel.h"
#include "widgets/KnobController.h"

#include <gtest/gtest.h>

using vesk::test::InfoHostStub;
using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;
using vesk::test::paintToImage;
using vesk::test::pixelNear;

namespace
{
constexpr int target = 7; // "filterCutoff"

class InfoPanelTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        editor = std::make_unique<InfoHostStub>(1200, 800);
        editor->addAndMakeVisible(knob);
        knob.setBounds(500, 300, 80, 94);
        knob.setRange(0.0, 1.0, 0.5);
        // Router and target tie the knob to the mappings that the panel lists as rows.
        knob.gesture.router = &router();
        knob.gesture.target = target;
        knob.helpText = "Cutoff of the main filter.";
        // Counts callbacks, so a test can tell a value that was written again from one that was
        // left alone.
        knob.onValueChange = [this] { ++valueChanges; };
        editor->setInfoMode(true);
    }
    void TearDown() override
    {
        // The editor goes before the base fixture is taken down. The knob is a member of this
        // fixture and outlives it, which is fine because a JUCE component detaches its children
        // without deleting them.
        editor.reset();
        InterfaceTest::TearDown();
    }

    InfoPanel& panel() { return editor->panel; }
    // Toggles: a second press on the same knob closes the panel again.
    void openForKnob() { MouseDriver(knob).click({ 40.0f, 40.0f }); }
    // Paints once, so the hit rectangles exist.
    void layOut() { paintToImage(panel()); }
    // The slot is the mapping's place in the target's list, and the amount is the stored one, half
    // of what the panel shows.
    float amountOfSlot(int slot) { return router().getMappings(target)[slot].getAmount(); }
    // Only puts the text in. Nothing is committed until the test calls onReturnKey or onFocusLost,
    // or closes the panel.
    void type(const juce::String& text) { panel().entryEditor.setText(text, juce::dontSendNotification); }

    std::unique_ptr<InfoHostStub> editor;
    KnobController knob { "Cutoff" };
    int valueChanges = 0;
};
} // namespace

TEST_F(InfoPanelTest, HeightFollowsDescriptionAndMappings)
{
    const juce::String twoLines = "Cutoff of the main filter. Drag to change it; double-click resets it to where it starts.";
    const int t = InfoPanel::descriptionHeight(twoLines);
    EXPECT_GT(t, 25);
    EXPECT_LT(t, 45);
    // 34 + 132 + 98 = 264, the same sum that the open panel is checked against below with the
    // measured text height. A height under 60 is raised to 60 and one over 500 cut to 500.
    EXPECT_EQ(InfoPanel::panelHeightFor(34, 3, true), 264);
    EXPECT_EQ(InfoPanel::panelHeightFor(0, 0, false), 60);
    EXPECT_EQ(InfoPanel::panelHeightFor(600, 0, false), 500);

    for (int s : { 2, 0, 20 })
        router().addMapping(s, target, 0.1f);
    panel().toggleForComponent("Cutoff", twoLines, &knob, &knob);
    EXPECT_EQ(panel().getWidth(), 280);
    EXPECT_EQ(panel().getHeight(), t + 132 + 98);

    juce::Component plain;
    editor->addAndMakeVisible(plain);
    plain.setBounds(10, 10, 40, 20);
    // Without a knob there is no value part and there are no rows, and an empty description leaves
    // the minimum height.
    panel().toggleForComponent("Plain", {}, &plain, nullptr);
    EXPECT_EQ(panel().getHeight(), 60);
}

TEST_F(InfoPanelTest, PlacementBesideTheTarget)
{
    juce::Component target1, right, bottom;
    for (auto* c : { &target1, &right, &bottom })
        editor->addAndMakeVisible(c);
    target1.setBounds(400, 100, 60, 40);
    right.setBounds(1150, 100, 40, 40);
    bottom.setBounds(400, 760, 60, 30);

    panel().toggleForComponent("A", {}, &target1, nullptr);
    // The target's centre is at 400 + 30 = 430 and half the panel's width is 140; its lower edge
    // at 140 plus a gap of 5 gives 145.
    EXPECT_EQ(panel().getPosition(), juce::Point<int>(430 - 140, 145)) << "centred below";
    panel().toggleForComponent("B", {}, &right, nullptr);
    // Centred below its target the panel would reach x = 1310 in an editor 1200 wide, so it is
    // moved left until 5 pixels remain beside its width of 280.
    EXPECT_EQ(panel().getX(), 1200 - 285);
    panel().toggleForComponent("C", {}, &bottom, nullptr);
    // Below the target it would end at 790 + 5 + 60 = 855, past the editor's height of 800.
    EXPECT_EQ(panel().getY(), 760 - 60 - 5) << "above the target near the bottom";
    panel().toggleForComponent("D", {}, nullptr, nullptr);
    EXPECT_EQ(panel().getPosition(), juce::Point<int>(50, 50));
}

TEST_F(InfoPanelTest, KnobPressTogglesThePanelAndRowsShowDoubledAmounts)
{
    router().addMapping(2, target, 0.8f);
    openForKnob();
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().getKnob(), &knob);
    layOut();
    EXPECT_EQ(panel().rowCount, 1);

    MouseDriver(panel()).click(panel().amountBox[0].getCentre());
    // Row 0 is entry 1; -1 stands for no open entry.
    EXPECT_EQ(panel().editEntry, 1);
    EXPECT_TRUE(panel().entryEditor.isVisible());
    // The stored 0.8 doubled, with three decimals.
    EXPECT_EQ(panel().entryEditor.getText(), "1.600");

    // A second press on the knob commits the entry in progress and hides the panel.
    type("1.0");
    openForKnob();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FLOAT_EQ(amountOfSlot(0), 0.5f);
}

TEST_F(InfoPanelTest, TypedRowAmountsCoverTheShownRange)
{
    router().addMapping(2, target, 0.1f);
    openForKnob();
    layOut();
    // The shown range of -2 to 2 maps to stored amounts of -1 to 1. So 1.6 is stored as 0.8, 5 is
    // first limited to 2 and stored as 1, and text that is not a number counts as 0.
    struct
    {
        const char* text;
        float stored;
    } cases[] = { { "0.6", 0.3f }, { "1.6", 0.8f }, { "-2", -1.0f }, { "5", 1.0f }, { "-7", -1.0f }, { "abc", 0.0f } };
    for (auto c : cases)
    {
        SCOPED_TRACE(c.text);
        MouseDriver(panel()).click(panel().amountBox[0].getCentre());
        type(c.text);
        panel().entryEditor.onReturnKey();
        EXPECT_FLOAT_EQ(amountOfSlot(0), c.stored);
        EXPECT_EQ(panel().editEntry, -1);
        EXPECT_FALSE(panel().entryEditor.isVisible());
    }
    EXPECT_EQ(router().getNumMappings(target), 1) << "amount edits add and remove nothing";
}

// Clicking into an amount and away must not rewrite it.
TEST_F(InfoPanelTest, FocusLossWithUnchangedTextKeepsTheValues)
{
    router().addMapping(2, target, 0.8f);
    // Chosen so that rounding would show: it appears as 0.247, and committing that text would
    // store 0.1235.
    router().addMapping(5, target, 0.12345f);
    // Passing false keeps onValueChange quiet, so the count is still 0 when the entries are tried.
    knob.setValue(0.12345, false);
    openForKnob();
    layOut();

    for (int row = 0; row < 2; ++row)
    {
        MouseDriver(panel()).click(panel().amountBox[row].getCentre());
        panel().entryEditor.onFocusLost();
    }
    EXPECT_FLOAT_EQ(amountOfSlot(0), 0.8f);
    EXPECT_FLOAT_EQ(amountOfSlot(1), 0.12345f);

    MouseDriver(panel()).click(panel().valueBox.getCentre());
    // Three decimals lose the rest of 0.12345, so leaving the entry has to compare the text with
    // what was shown and not write 0.123 back.
    EXPECT_EQ(panel().entryEditor.getText(), "0.123");
    panel().entryEditor.onFocusLost();
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.12345);
    EXPECT_EQ(valueChanges, 0);

    // A changed value is committed, clamped to the knob's range.
    MouseDriver(panel()).click(panel().valueBox.getCentre());
    // Above the knob's range of 0 to 1, so 1 is what gets set.
    type("3");
    panel().entryEditor.onFocusLost();
    EXPECT_EQ(knob.getValue(), 1.0);
    EXPECT_EQ(valueChanges, 1);
}

TEST_F(InfoPanelTest, SlidersSetTheValueAndTheAmounts)
{
    router().addMapping(2, target, 0.1f);
    openForKnob();
    layOut();
    const auto v = panel().valueSlider;
    MouseDriver valueMouse(panel());
    valueMouse.down({ v.getX() + v.getWidth() * 0.25f, v.getCentreY() });
    EXPECT_NEAR(knob.getValue(), 0.25, 1e-3);
    // The drag goes on past the slider's end, where the value stays at the maximum.
    valueMouse.drag({ v.getRight() + 40.0f, v.getCentreY() });
    EXPECT_EQ(knob.getValue(), 1.0);
    valueMouse.up();
    EXPECT_EQ(panel().dragRow, -1);
    // One change for the press and one for the drag; releasing the button adds none.
    EXPECT_EQ(valueChanges, 2);

    const auto s = panel().rowSlider[0];
    MouseDriver rowMouse(panel());
    rowMouse.down({ s.getX() + s.getWidth() * 0.75f, s.getCentreY() });
    // The slider spans -2 to 2, so three quarters of the way is -2 + 0.75 x 4 = 1.0 shown and 0.5
    // stored.
    EXPECT_NEAR(amountOfSlot(0), 0.5f, 1e-3f) << "three quarters of the way shows 1.0";
    const auto image = paintToImage(panel());
    EXPECT_TRUE(pixelNear(image, juce::roundToInt(s.getX() + s.getWidth() * 0.75f), juce::roundToInt(s.getCentreY()),
                          juce::Colours::white, 30))
        << "the thumb is drawn where the press put it";
    rowMouse.drag({ s.getRight() + 10.0f, s.getCentreY() });
    EXPECT_FLOAT_EQ(amountOfSlot(0), 1.0f) << "the right end is the top of the shown range, 2.0";
    rowMouse.drag({ s.getX() - 10.0f, s.getCentreY() });
    EXPECT_FLOAT_EQ(amountOfSlot(0), -1.0f);
    rowMouse.up();
}

// The audio side caches a target's first mapping; an amount edited in place
// must reach it like any other change of the table.
TEST_F(InfoPanelTest, EditedAmountReachesTheModulatedParameter)
{
    router().addMapping(2, target, 0.1f);
    auto* record = proc().paramRegistry.forTarget(target);
    ASSERT_NE(record, nullptr);
    // Fills the cache with the old amount before the edit. Otherwise the last check could pass
    // merely because the cache was filled for the first time afterwards.
    record->refreshMappingCache();
    ASSERT_FLOAT_EQ(record->firstAmount, 0.1f);

    openForKnob();
    layOut();
    MouseDriver(panel()).click(panel().amountBox[0].getCentre());
    type("1.2");
    panel().entryEditor.onReturnKey();
    // Has to notice that an amount changed although no mapping was added or removed; the typed 1.2
    // arrives as 0.6.
    record->refreshMappingCache();
    EXPECT_FLOAT_EQ(record->firstAmount, 0.6f);
}

TEST_F(InfoPanelTest, SixMappingsShowFourRows)
{
    for (int s : { 2, 5, 6, 7, 8, 9 })
        router().addMapping(s, target, 0.1f);
    openForKnob();
    layOut();
    EXPECT_EQ(panel().rowCount, 4);
}

TEST_F(InfoPanelTest, PressOnAnEmptyPartHidesAndForgets)
{
    openForKnob();
    layOut();
    // With no mappings there are no rows, so this spot near the lower edge belongs to no box or
    // slider.
    MouseDriver(panel()).click({ 140.0f, (float) panel().getHeight() - 14.0f });
    EXPECT_FALSE(panel().isVisible());
    // Hiding also drops both pointers, so the panel keeps no hold on components that may be
    // destroyed later.
    EXPECT_EQ(panel().getKnob(), nullptr);
    EXPECT_EQ(panel().getTarget(), nullptr);
}

TEST_F(InfoPanelTest, DismissCommitsTheEntryInProgress)
{
    router().addMapping(2, target, 0.1f);
    openForKnob();
    layOut();
    MouseDriver(panel()).click(panel().amountBox[0].getCentre());
    type("0.4");
    panel().dismiss();
    // Dismissing commits the open entry as Return would, so the typed 0.4 is stored as 0.2.
    EXPECT_FLOAT_EQ(amountOfSlot(0), 0.2f);
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(InfoPanelTest, AKnobDestroyedWhileShownIsForgotten)
{
    auto doomed = std::make_unique<KnobController>("Doomed");
    editor->addAndMakeVisible(*doomed);
    doomed->setBounds(100, 100, 80, 94);
    doomed->gesture.router = &router();
    doomed->gesture.target = target;
    router().addMapping(2, target, 0.3f);
    panel().toggleForComponent("Doomed", "Text", doomed.get(), doomed.get());
    layOut();
    // Copied while the knob exists, because the paint after its destruction may lay the panel out
    // differently.
    const auto box = panel().amountBox[0];
    doomed.reset();
    EXPECT_EQ(panel().getKnob(), nullptr);
    layOut(); // paints without the knob
    // Presses where the amount used to be. With the knob gone this must neither open an entry on
    // it nor change the mapping, which lives in the router.
    MouseDriver(panel()).click(box.getCentre());
    EXPECT_FLOAT_EQ(amountOfSlot(0), 0.3f);
}

TEST_F(InfoPanelTest, PaintShowsTitleAndBackground)
{
    openForKnob();
    const auto image = paintToImage(panel());
    EXPECT_TRUE(pixelNear(image, 140, panel().getHeight() - 6, juce::Colour(0xFF16213E), 4));
    // The wide tolerance and a pixel count instead of single pixels allow for the smoothed edges
    // of the letters.
    EXPECT_GT(vesk::test::countPixelsNear(image, { 12, 12, 120, 28 }, juce::Colour(0xFF00E676), 40), 20)
        << "the title in green";
}

TEST(InfoButtonTest, PressFlipsAndReports)
{
    // These tests have no fixture, and JUCE components need its message manager running.
    juce::ScopedJuceInitialiser_GUI init;
    InfoButton button;
    button.setSize(60, 24);
    std::vector<bool> states;
    button.onToggle = [&](bool on) { states.push_back(on); };
    MouseDriver(button).click({ 30.0f, 12.0f });
    MouseDriver(button).click({ 30.0f, 12.0f });
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0]);
    EXPECT_FALSE(states[1]);
    // Set directly to test the painting alone. The pixel lies near the left edge, beside the
    // label.
    button.isOn = true;
    EXPECT_TRUE(pixelNear(paintToImage(button), 6, 12, juce::Colour(0xFF3A3A3A), 4));
    button.isOn = false;
    EXPECT_TRUE(pixelNear(paintToImage(button), 6, 12, juce::Colour(0xFF0A0A1E), 4));
}

TEST(InfoCursorTest, HelpCursorIsMade)
{
    juce::ScopedJuceInitialiser_GUI init;
    const auto cursor = createInfoCursor();
    EXPECT_NE(cursor, juce::MouseCursor());
}

//==============================================================================
// Two editors at once (a host opens one per instance), or one closing while
// another stays: each widget uses its own editor's info objects, and the
// process-wide pointers never point at a destroyed one.
class InfoHostTest : public InterfaceTest
{
};

TEST_F(InfoHostTest, EachEditorsWidgetsUseTheirOwnInfoObjects)
{
    auto a = std::make_unique<InfoHostStub>();
    auto b = std::make_unique<InfoHostStub>();
    EXPECT_EQ(gInfoPanel, &b->panel) << "the newest editor is published";

    // Both knobs get the same bounds in their own editors, so only the editor they sit in decides
    // which panel opens.
    KnobController knobA("A"), knobB("B");
    knobA.helpText = knobB.helpText = "Help.";
    a->addAndMakeVisible(knobA);
    b->addAndMakeVisible(knobB);
    knobA.setBounds(10, 10, 80, 94);
    knobB.setBounds(10, 10, 80, 94);

    a->setInfoMode(true); // only editor A is in info mode
    MouseDriver(knobA).click({ 40.0f, 40.0f });
    EXPECT_TRUE(a->panel.isVisible());
    EXPECT_FALSE(b->panel.isVisible());
    MouseDriver(knobB).click({ 40.0f, 40.0f });
    EXPECT_FALSE(b->panel.isVisible()) << "B is not in info mode";

    // A closes while B stays: B's objects stay published.
    a->removeChildComponent(&knobA);
    a.reset();
    // The closing editor must clear the shared pointers only if they are its own; here they belong
    // to the newer one.
    EXPECT_EQ(gInfoPanel, &b->panel);
    EXPECT_EQ(gInfoButton, &b->button);

    b->setInfoMode(true);
    MouseDriver(knobB).click({ 40.0f, 40.0f });
    EXPECT_TRUE(b->panel.isVisible());
    b->removeChildComponent(&knobB);
    b.reset();
    // The last editor was the published one, so closing it leaves null.
    EXPECT_EQ(gInfoPanel, nullptr);
    EXPECT_EQ(gInfoButton, nullptr);
}

TEST_F(InfoHostTest, NewerEditorClosingFirstLeavesNoDanglingPointer)
{
    auto a = std::make_unique<InfoHostStub>();
    KnobController knobA("A");
    knobA.helpText = "Help.";
    a->addAndMakeVisible(knobA);
    knobA.setBounds(10, 10, 80, 94);
    {
        // Lives only inside these braces, so the newer editor is destroyed while the older one
        // stays open.
        InfoHostStub b;
        EXPECT_EQ(gInfoPanel, &b.panel);
    }
    EXPECT_EQ(gInfoPanel, nullptr) << "cleared, not left pointing at the closed editor";
    a->setInfoMode(true);
    // The shared pointer is null now, so the panel can only be found through the editor that holds
    // the knob.
    MouseDriver(knobA).click({ 40.0f, 40.0f });
    EXPECT_TRUE(a->panel.isVisible()) << "A's knob still finds A's panel";
    a->removeChildComponent(&knobA);
}

TEST_F(InfoHostTest, HandedPointersWinOverTheHostAndNoHostMeansNoInfoMode)
{
    InfoButton button;
    InfoPanel panel;
    juce::Component parent;
    parent.setSize(600, 400);
    // Unlike addAndMakeVisible() this leaves the panel hidden, so if it shows later, the press
    // opened it.
    parent.addChildComponent(panel);
    KnobController knob("K");
    knob.helpText = "Help.";
    knob.setBounds(10, 10, 80, 94);
    parent.addAndMakeVisible(knob);
    button.isOn = true;

    // Button and panel exist and the button is on, but a plain component as parent is no info
    // host, so the knob finds neither of them.
    MouseDriver(knob).click({ 40.0f, 40.0f });
    EXPECT_FALSE(panel.isVisible()) << "outside any info host, without handed pointers";

    // Pointers set on the knob itself are enough, without a host and without the shared pointers.
    knob.info.button = &button;
    knob.info.panel = &panel;
    MouseDriver(knob).click({ 40.0f, 40.0f });
    EXPECT_TRUE(panel.isVisible());
    parent.removeChildComponent(&knob);
}
