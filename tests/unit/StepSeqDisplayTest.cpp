/*
 * Drives the step bars and their button rows with simulated mouse input and painted images. The
 * display works on an array of 16 values owned by the fixture: a press or drag turns x into a step
 * and y into a value, writes it there and reports it through onStepChanged, so tests look at both
 * the array and the list of changes. Right clicks open a colour picker, which a capture object
 * catches so that a test can choose a colour and watch the callbacks.
 */
#include "support/ControlTestSupport.h"
#include "support/InterfaceFixture.h"

#include "widgets/GroupColourPickerPanel.h"
#include "widgets/StepSeqButtons.h"
#include "widgets/StepSeqDisplay.h"
#include "style/UiColours.h"

#include <vector>

using vesk::test::ControlTest;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
// Sets up a display of 320 by 100 pixels, which makes 16 plain bars of 20 pixels each and lets one
// pixel of height stand for 0.01.
struct StepSeqDisplayTest : ControlTest
{
    void SetUp() override
    {
        ControlTest::SetUp();
        // 0.5 differs from what the clicks in these tests set, so an untouched bar can be told
        // from a changed one.
        std::fill(std::begin(values), std::end(values), 0.5f);
        display = std::make_unique<StepSeqDisplay>();
        display->setSize(320, 100);
        // The display gets a pointer to the fixture's array, not a copy, so the tests see its
        // writes directly and the array must outlive it.
        display->values = values;
        display->onStepChanged = [this](int step, float v) { changes.push_back({ step, v }); };
    }
    void TearDown() override
    {
        // Destroyed before the base fixture is taken down, while what that fixture set up for
        // components still exists.
        display.reset();
        ControlTest::TearDown();
    }
    RelaxedAtomic<float> values[16];
    std::unique_ptr<StepSeqDisplay> display;
    std::vector<std::pair<int, float>> changes;
};

// One press: the swing and step count of the display, the x position, and the bar it should hit.
// With swing 1 a pair of bars takes 40 pixels, so x = 75 is one full pair plus 35, past the 30 of
// the even bar, and hits bar 3. With 4 steps a bar is 80 pixels wide and x = 170 hits bar 2.
struct StepCase
{
    float swing;
    int steps;
    float x;
    int expected;
};

struct StepSeqDisplaySteps : StepSeqDisplayTest, ::testing::WithParamInterface<StepCase>
{
};
} // namespace

TEST_P(StepSeqDisplaySteps, ClickSetsTheStepUnderThePointer)
{
    const auto c = GetParam();
    display->swing = c.swing;
    display->stepCount = c.steps;
    // The top of the display is 1 and the bottom 0, so y = 25 of 100 gives 0.75.
    MouseDriver(*display).click({ c.x, 25.0f });
    // Exactly one report per click also guards the access to the first entry below.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, c.expected);
    EXPECT_FLOAT_EQ(values[c.expected], 0.75f);
}

// Width 320: plain bars 20 px; with swing 1 even bars 30 px, odd bars 10 px.
INSTANTIATE_TEST_SUITE_P(StepSeqDisplay, StepSeqDisplaySteps,
                         ::testing::Values(StepCase { 0.0f, 16, 320.0f * 3.5f / 16.0f, 3 },
                                           StepCase { 1.0f, 16, 29.0f, 0 },
                                           StepCase { 1.0f, 16, 31.0f, 1 },
                                           StepCase { 1.0f, 16, 41.0f, 2 }, // 30 + 10 = 40: bar 2 begins
                                           StepCase { 1.0f, 16, 75.0f, 3 }, // 70..80
                                           StepCase { 1.0f, 16, 85.0f, 4 }, // 80..110
                                           StepCase { 0.0f, 16, -30.0f, 0 },
                                           StepCase { 0.0f, 16, 500.0f, 15 },
                                           StepCase { 0.0f, 40, 500.0f, 15 }, // more than 16 steps: 16
                                           StepCase { 0.0f, 0, 300.0f, 0 },   // fewer than 1: one bar
                                           StepCase { 0.0f, 4, 170.0f, 2 }));

TEST_F(StepSeqDisplayTest, ValueFollowsHeightAndIsClamped)
{
    MouseDriver mouse(*display);
    mouse.click({ 10.0f, 0.0f });
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    mouse.click({ 10.0f, 100.0f });
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    // A drag sets the bar under the pointer, not the one where the press began: moving from x = 30
    // to x = 50 goes from bar 1 to bar 2.
    mouse.down({ 30.0f, 50.0f });
    mouse.drag({ 30.0f, -40.0f }); // above the display keeps 1
    EXPECT_FLOAT_EQ(values[1], 1.0f);
    // 1 - 180 / 100 would be -0.8, so the value is held at 0.
    mouse.drag({ 50.0f, 180.0f });
    EXPECT_FLOAT_EQ(values[2], 0.0f);
    mouse.up();
    // Two clicks, one press and two drags. Releasing the button reports nothing.
    EXPECT_EQ(changes.size(), 5u);
}

TEST_F(StepSeqDisplayTest, BarsAreDrawnAsHighAsTheirValues)
{
    // Bar 5 covers x 100 to 120 and is filled from y = 75 down at 0.25, so y = 90 lies inside it
    // and y = 60 above. Bar 6 covers x 120 to 140, and the counted area stays a pixel inside so
    // its neighbours cannot add to it.
    values[0] = 1.0f;
    values[5] = 0.25f;
    values[6] = 0.0f;
    display->activeStep = 5;
    const auto img = vesk::test::paintOver(*display);
    const juce::Colour bar(0xFF4488AA), active(0xFF66DDFF);
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(10, 3), bar));       // step 0 full height
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(110, 90), active));  // step 5 bottom quarter
    EXPECT_FALSE(vesk::test::colourNear(img.getPixelAt(110, 60), active)); // above its value
    EXPECT_EQ(vesk::test::countNear(img, { 121, 0, 18, 100 }, bar), 0);    // step 6 at 0
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(130, 50), backgroundColour));
}

TEST_F(StepSeqDisplayTest, WithoutValuesOrRoomOnlyTheBackground)
{
    display->values = nullptr;
    // With no array to write to, the press must be dropped rather than reported.
    MouseDriver(*display).click({ 10.0f, 10.0f });
    EXPECT_TRUE(changes.empty());
    // Painting over red keeps leftover pixels from looking like anything the display draws.
    auto img = vesk::test::paintOver(*display, juce::Colours::red);
    EXPECT_EQ(vesk::test::countNear(img, { 2, 2, 316, 96 }, juce::Colour(0xFF4488AA)), 0);

    // One pixel wide, or no height: no bars, and a press changes nothing.
    display->values = values;
    for (auto size : { juce::Point<int>(1, 100), juce::Point<int>(320, 0) })
    {
        display->setSize(size.x, size.y);
        img = vesk::test::paintOver(*display, juce::Colours::red);
        EXPECT_EQ(vesk::test::countNear(img, img.getBounds(), juce::Colour(0xFF4488AA)), 0);
        EXPECT_EQ(vesk::test::countNear(img, img.getBounds(), juce::Colour(0xFF66DDFF)), 0);
    }
    // The loop leaves the display at 320 by 0, so this press has a valid x but no height to take a
    // value from.
    MouseDriver(*display).click({ 10.0f, 0.0f });
    EXPECT_TRUE(changes.empty());
    for (float v : values)
        EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(StepSeqDisplayTest, RightClickRecoloursAloneOrItsGroup)
{
    PickerCapture capture;
    int colourChanges = 0;
    std::vector<juce::Colour> groupColours;
    display->onColourChanged = [&] { ++colourChanges; };
    display->onGroupColour = [&](juce::Colour c) { groupColours.push_back(c); };

    // An empty group name: the single picker, even with a group callback.
    MouseDriver(*display).rightClick({ 10.0f, 10.0f });
    EXPECT_TRUE(changes.empty());
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xFF4488AA));
    // The selector tells its listeners asynchronously, so the pending message is delivered by
    // hand. Without that the colours checked next would still be the old ones.
    selector->setCurrentColour(juce::Colour(0xFF204060), juce::sendNotification);
    selector->dispatchPendingMessages();
    EXPECT_EQ(display->barColour, juce::Colour(0xFF204060));
    // The colour of the running step is not chosen separately but follows the bar colour.
    EXPECT_EQ(display->activeColour, juce::Colour(0xFF204060).brighter(0.5f));
    EXPECT_EQ(colourChanges, 1);

    // A group name together with the group callback brings up the panel instead of the plain
    // selector.
    display->colourGroup = "StepSeq0";
    MouseDriver(*display).rightClick({ 10.0f, 10.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->groupButton.getButtonText(), "Group");
    panel->chooseGroup();
    ASSERT_EQ(groupColours.size(), 1u);
    // Choosing the group also counts as a colour change of this display, so the total goes from 1
    // to 2.
    EXPECT_EQ(colourChanges, 2);
}

TEST_F(StepSeqDisplayTest, InfoModeShowsHelpOnlyWithAHelpText)
{
    vesk::test::InfoHostStub editor;
    editor.addAndMakeVisible(*display);
    editor.setInfoMode(true);
    // Info mode alone does not block editing: with no help text there is nothing to show, and the
    // click still sets a step.
    MouseDriver(*display).click({ 10.0f, 0.0f });
    EXPECT_EQ(changes.size(), 1u);
    display->helpText = "Sequencer bars. Click or drag to set step values.";
    // Now the click goes to the help panel, so the number of changes stays at 1.
    MouseDriver(*display).click({ 30.0f, 0.0f });
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "Sequencer Bars");
    // The display belongs to the fixture and outlives the stub, so it is detached before the stub
    // goes out of scope.
    editor.removeChildComponent(display.get());
}

// --- the button rows ---------------------------------------------------------

TEST_F(ControlTest, StepSeqButtonsLayOutTwoRows)
{
    StepSeqButtons row;
    for (auto* b : row.buttons)
        row.addAndMakeVisible(*b);
    EXPECT_EQ(row.retrigButton.getButtonText(), "R");
    EXPECT_EQ(row.perNoteButton.getButtonText(), "PN");
    EXPECT_EQ(row.noteValueButton.getButtonText(), "");
    EXPECT_EQ(row.stepCountButton.getButtonText(), "*");

    // The odd size shows who gets the spare pixel. 61 splits into 30 and 31, and one pixel off
    // every side leaves widths 28 and 29. 41 splits into 20 and 21, leaving heights 18 and 19, so
    // the right and lower cells are the larger ones.
    row.setSize(61, 41);
    EXPECT_EQ(row.retrigButton.getBounds(), juce::Rectangle<int>(1, 1, 28, 18));
    EXPECT_EQ(row.perNoteButton.getBounds(), juce::Rectangle<int>(31, 1, 29, 18));
    EXPECT_EQ(row.noteValueButton.getBounds(), juce::Rectangle<int>(1, 21, 28, 19));
    EXPECT_EQ(row.stepCountButton.getBounds(), juce::Rectangle<int>(31, 21, 29, 19));

    // With its neighbour hidden, the first button takes the full row, 40 - 2 = 38. The lower row
    // still splits in two, 20 - 2 = 18 each.
    row.perNoteButton.setVisible(false);
    row.setSize(40, 20);
    EXPECT_EQ(row.retrigButton.getBounds(), juce::Rectangle<int>(1, 1, 38, 8));
    EXPECT_EQ(row.perNoteButton.getBounds(), juce::Rectangle<int>(31, 1, 29, 18)); // keeps its old bounds
    EXPECT_EQ(row.noteValueButton.getBounds(), juce::Rectangle<int>(1, 11, 18, 8));

    // Half of one pixel rounds to 0, and taking off the margins would give -2 if nothing held it
    // at zero.
    row.setSize(1, 1); // never negative sizes
    for (auto* b : row.buttons)
        if (b->isVisible())
        {
            EXPECT_GE(b->getWidth(), 0);
            EXPECT_GE(b->getHeight(), 0);
        }
}

TEST_F(ControlTest, StepSeqButtonsRecolourFromARightClick)
{
    PickerCapture capture;
    StepSeqButtons row;
    row.setSize(60, 40);
    int colourChanges = 0;
    std::vector<juce::Colour> groupColours;
    row.onColourChanged = [&] { ++colourChanges; };
    row.onGroupColour = [&](juce::Colour c) { groupColours.push_back(c); };
    row.setButtonColour(juce::Colour(0xFF112233));

    MouseDriver(row).click({ 30.0f, 20.0f }); // a left press does nothing
    EXPECT_TRUE(capture.opened.empty());

    MouseDriver(row).rightClick({ 30.0f, 20.0f });
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xFF112233));
    // As in the display test, the change message has to be dispatched before the buttons can be
    // checked.
    selector->setCurrentColour(juce::Colour(0xFFAABBCC), juce::sendNotification);
    selector->dispatchPendingMessages();
    for (auto* b : row.buttons)
    {
        // Both the on and off colours are set, so a toggled button does not fall back to another
        // text colour.
        EXPECT_EQ(b->findColour(juce::TextButton::textColourOffId), juce::Colour(0xFFAABBCC));
        EXPECT_EQ(b->findColour(juce::TextButton::textColourOnId), juce::Colour(0xFFAABBCC));
    }
    EXPECT_EQ(colourChanges, 1);

    row.colourGroup = "StepSeq1";
    MouseDriver(row).rightClick({ 30.0f, 20.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    panel->chooseGroup();
    ASSERT_EQ(groupColours.size(), 1u);
    // No new colour was picked in the panel, so the group receives the one the row already has.
    EXPECT_EQ(groupColours[0], juce::Colour(0xFFAABBCC));
    EXPECT_EQ(colourChanges, 2);
}
