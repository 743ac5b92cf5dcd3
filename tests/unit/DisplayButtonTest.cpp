/*
 * Drives a box that steps an integer through a range, with a caption strip below it and optional
 * rows of ticks that show modulation ranges. Tests send mouse gestures and then compare the value
 * with the list of reported changes, or paint the box into an image and read single pixels. A
 * press can also show help, assign or clear a mapping, or pick a colour, and in those cases the
 * value must stay as it was. Colour pickers are caught by a capture object, which the tests create
 * before the right-click that opens one.
 */
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"
#include "widgets/ColourPicker.h"
#include "widgets/DisplayButton.h"
#include "widgets/GroupColourPickerPanel.h"
#include "widgets/InfoPanel.h"

#include <functional>
#include <vector>

using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
const juce::Colour kBox(0xFF0A0A1E);

class DisplayButtonTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first and tears down last, so the button lives entirely within
        // what the base provides.
        InterfaceTest::SetUp();
        button = std::make_unique<DisplayButton>("Octave");
        // At 60 by 40 the box takes the top 25 rows and the caption lies below it. Tests click at
        // y 10 for the box and at y 35 for the caption. The value starts at 1 in a range of 1 to
        // 8.
        button->setSize(60, 40);
        button->setRange(1, 8, 1);
        // Gathers each report, so that a test can tell a silent change from an announced one.
        button->onValueChange = [this] { changes.push_back(button->getValue()); };
    }

    void TearDown() override
    {
        button.reset();
        InterfaceTest::TearDown();
    }

    std::unique_ptr<DisplayButton> button;
    std::vector<int> changes;
};

struct GestureCase
{
    int start;
    float dy; // vertical movement, downwards positive
    int expected;
    bool reported;
};

class DisplayButtonSteps : public DisplayButtonTest, public ::testing::WithParamInterface<GestureCase>
{
};

TEST_P(DisplayButtonSteps, ClickWrapsAndDragsStepEveryTwentyPixels)
{
    const auto c = GetParam();
    // Set without a report, so that the list is still empty when the gesture begins.
    button->setValue(c.start, false);
    MouseDriver mouse(*button);
    if (c.dy == 0.0f)
        mouse.click({ 30.0f, 10.0f });
    else
        mouse.dragBy({ 30.0f, 10.0f }, 0.0f, c.dy, 15);
    EXPECT_EQ(button->getValue(), c.expected);
    EXPECT_EQ(! changes.empty(), c.reported);
    if (c.reported)
    {
        // A drag over several steps may report on the way, so the check covers the last report and
        // not their number.
        EXPECT_EQ(changes.back(), c.expected);
    }
}

// Moving up raises the value. A click wraps from 8 to 1, while a drag stops at the end: 7 with 100
// pixels upwards would be five steps, to 12, and stays at 8.
INSTANTIATE_TEST_SUITE_P(DisplayButton, DisplayButtonSteps,
                         ::testing::Values(GestureCase { 8, 0.0f, 1, true },    // the click wraps
                                           GestureCase { 3, 0.0f, 4, true },
                                           GestureCase { 3, -3.0f, 4, true },   // inside the dead zone: a click
                                           GestureCase { 2, -45.0f, 4, true },  // 45 / 20 truncated to 2
                                           GestureCase { 7, -100.0f, 8, true }, // stops at the maximum
                                           GestureCase { 6, 45.0f, 4, true },
                                           GestureCase { 5, -19.0f, 5, false })); // past the dead zone, no step

TEST_F(DisplayButtonTest, SetValueClampsAndReportsOnlyChanges)
{
    // The first call is clamped to 8 and reported. The second changes nothing and the third is
    // silent, so a single 8 ends up in the list.
    button->setValue(12, true);
    EXPECT_EQ(button->getValue(), 8);
    button->setValue(8, true);
    button->setValue(-3, false);
    EXPECT_EQ(button->getValue(), 1);
    EXPECT_EQ(changes, std::vector<int> { 8 });

    button->setRange(5, 2, 5); // unchecked, inverted: values stay at the minimum
    button->setValue(9, false);
    EXPECT_EQ(button->getValue(), 5);
}

struct TickCase
{
    int width, minimum, maximum;
    int count;
    float tickWidth, firstX;
};

class DisplayButtonTicks : public DisplayButtonTest, public ::testing::WithParamInterface<TickCase>
{
};

TEST_P(DisplayButtonTicks, TickGeometryFollowsWidthAndRange)
{
    const auto c = GetParam();
    button->setSize(c.width, 40);
    button->setRange(c.minimum, c.maximum, c.minimum);
    const auto ticks = button->tickLayout();
    EXPECT_EQ(ticks.count, c.count);
    EXPECT_FLOAT_EQ(ticks.width, c.tickWidth);
    EXPECT_FLOAT_EQ(ticks.firstX, c.firstX);
}

// Four pixels are kept free on either side, and ticks stand 1 apart. At width 60, 19 ticks share
// 52 - 18 = 34 pixels. Eight ticks would get 5.6 each, are held to 3, and are centred. At width 40
// the ticks may not go below 1, so they need 37 of 32 pixels and start at 4 - 2.5 = 1.5. The
// inverted range still yields one tick.
INSTANTIATE_TEST_SUITE_P(DisplayButton, DisplayButtonTicks,
                         ::testing::Values(TickCase { 40, 0, 18, 19, 1.0f, 1.5f },
                                           TickCase { 60, 0, 18, 19, 34.0f / 19.0f, 4.0f },
                                           TickCase { 60, 1, 8, 8, 3.0f, (52.0f - 31.0f) / 2.0f + 4.0f },
                                           TickCase { 60, 4, 2, 1, 3.0f, (52.0f - 3.0f) / 2.0f + 4.0f }));

TEST_F(DisplayButtonTest, ActiveRowsShrinkTheTextAreaAndDrawTheirTicks)
{
    button->setRange(0, 18, 0);
    EXPECT_EQ(button->textAreaHeight(), 25);
    button->rangeRows[0] = { true, juce::Colour(0xFF66BB6A), 5, 9 };
    // Row 1 stays inactive between the two. Active rows are stacked without a gap, so this one is
    // drawn directly below row 0, and the two together take 8 pixels from the text.
    button->rangeRows[2] = { true, juce::Colour(0xFFFF0000), 0, 2 };
    EXPECT_EQ(button->textAreaHeight(), 17);

    const auto image = vesk::test::paintToImage(*button);
    const auto ticks = button->tickLayout();
    // The middle of a tick, where blending at its edges does not disturb the colour.
    const auto column = [&](int i) { return static_cast<int>(ticks.x(i) + ticks.width / 2.0f); };
    // first active row at y 18..21, the next 3 lower
    const auto inRange = image.getPixelAt(column(7), 19);
    const auto outOfRange = image.getPixelAt(column(12), 19);
    // Ticks outside a row's range are still drawn, but dimmer. The test therefore compares 7,
    // inside 5 to 9, with 12 and does not expect 12 to be empty.
    EXPECT_GT(inRange.getGreen(), outOfRange.getGreen() + 80);
    EXPECT_GT(image.getPixelAt(column(1), 22).getRed(), 180);
    EXPECT_LT(image.getPixelAt(column(7), 22).getRed(), 90);
    EXPECT_TRUE(vesk::test::pixelNear(image, column(7), 16, kBox, 8)); // the text area stops above the ticks
}

struct ColumnCase
{
    int width, minimum, maximum;
    int firstLit, period, litWidth; // lit columns: firstLit + k period .. + litWidth - 1
};

class DisplayButtonTickColumns : public DisplayButtonTest, public ::testing::WithParamInterface<ColumnCase>
{
};

TEST_P(DisplayButtonTickColumns, NarrowAndWideBoxesLightTheirTickColumns)
{
    const auto c = GetParam();
    button->setSize(c.width, 40);
    button->setRange(c.minimum, c.maximum, c.minimum);
    button->rangeRows[0] = { true, juce::Colour(0xFFFFFFFF), c.minimum, c.maximum };
    const auto image = vesk::test::paintToImage(*button);
    const int y = button->textAreaHeight() + 2;
    const int count = c.maximum - c.minimum + 1;
    // The last lit column: 4 + 9 * 2 + 1 - 1 = 22 for the narrow box and 14 + 7 * 4 + 3 - 1 = 44
    // for the wide one. The loop looks one column further on both sides to catch a tick that
    // spills over.
    const int lastColumn = c.firstLit + (count - 1) * c.period + c.litWidth - 1;
    for (int x = c.firstLit - 1; x <= lastColumn + 1; ++x)
    {
        const int offset = x - c.firstLit;
        // The check for a negative offset is needed: in C++ -1 % 2 is -1, which is less than the
        // lit width, so the column before the first tick would count as lit.
        const bool lit = offset >= 0 && x <= lastColumn && offset % c.period < c.litWidth;
        EXPECT_TRUE(vesk::test::pixelNear(image, x, y, lit ? juce::Colours::white : kBox, 12)) << "column " << x;
    }
}

// These widths place the ticks on whole pixels, so that columns are either fully lit or dark.
// Width 27 leaves 19 pixels for 10 ticks and 9 gaps. Width 59 leaves 51, and 31 of them centred
// start at 14, where a width of 60 would give 14.5.
INSTANTIATE_TEST_SUITE_P(DisplayButton, DisplayButtonTickColumns,
                         ::testing::Values(ColumnCase { 27, 0, 9, 4, 2, 1 },   // narrow: 1-pixel ticks, 1 apart
                                           ColumnCase { 59, 1, 8, 14, 4, 3 })); // wide: 3-pixel ticks

struct PreviewCase
{
    int previewValue;
    bool rowActive;
    juce::uint32 expectedTextColour; // 0: the plain value in the text colour
};

class DisplayButtonPreview : public DisplayButtonTest, public ::testing::WithParamInterface<PreviewCase>
{
};

TEST_P(DisplayButtonPreview, ShowsThePreviewOnlyWithAnActiveRow)
{
    const auto c = GetParam();
    button->setValue(4, false);
    button->textColour = juce::Colour(0xFFFF6600);
    // One active row is enough, and it need not be the first.
    button->rangeRows[1].active = c.rowActive;
    button->previewValue = c.previewValue;
    button->formatText = [](int v) { return "x" + juce::String(v); };
    const auto image = vesk::test::paintToImage(*button);
    const juce::Rectangle<int> textArea(3, 0, 54, button->textAreaHeight());
    const auto colour = juce::Colour(c.expectedTextColour == 0 ? 0xFFFF6600 : c.expectedTextColour);
    // The colour that must not appear, so that value and preview cannot both be drawn.
    const auto other = colour == juce::Colours::white ? juce::Colour(0xFFFF6600) : juce::Colours::white;
    EXPECT_GT(vesk::test::countPixelsNear(image, textArea, colour, 40), 3);
    EXPECT_EQ(vesk::test::countPixelsNear(image, textArea, other, 40), 0);
    // A preview equal to the value counts as shown too, although its colour is that of the plain
    // value. The pixels alone could not tell the two apart.
    EXPECT_EQ(button->showsPreview(), c.rowActive && c.previewValue != DisplayButton::kNoPreview);
}

INSTANTIATE_TEST_SUITE_P(DisplayButton, DisplayButtonPreview,
                         ::testing::Values(PreviewCase { 6, true, 0xFFFFFFFF },   // a different value: white
                                           PreviewCase { 4, true, 0xFFFF6600 },   // equal to the value
                                           PreviewCase { 6, false, 0 },           // no active row
                                           PreviewCase { DisplayButton::kNoPreview, true, 0 }));

TEST_F(DisplayButtonTest, PreviewTickIsMarkedInTheRotatedHue)
{
    button->setRange(0, 7, 0);
    button->rangeRows[0] = { true, juce::Colour(0xFFFF0000), 0, 7 };
    button->previewValue = 3;
    const auto image = vesk::test::paintToImage(*button);
    const auto ticks = button->tickLayout();
    const int y = button->textAreaHeight() + 2;
    // The range starts at 0, so tick 3 stands for the value 3. Ticks are 3 pixels wide at this
    // size, and 1.5 reaches the middle. Half a turn of the hue makes red into cyan.
    const auto marked = image.getPixelAt(static_cast<int>(ticks.x(3) + 1.5f), y);
    const auto plain = image.getPixelAt(static_cast<int>(ticks.x(2) + 1.5f), y);
    EXPECT_TRUE(vesk::test::coloursNear(plain, juce::Colour(0xFFFF0000), 10));
    EXPECT_TRUE(vesk::test::coloursNear(marked, juce::Colour(0xFFFF0000).withRotatedHue(0.5f), 10));
}

TEST_F(DisplayButtonTest, CaptionStripUsesTheCaptionColour)
{
    button->captionColour = juce::Colour(0xFF2040C0);
    const auto image = vesk::test::paintToImage(*button);
    EXPECT_TRUE(vesk::test::pixelNear(image, 4, 38, juce::Colour(0xFF2040C0), 4));
    EXPECT_TRUE(vesk::test::pixelNear(image, 1, 38, juce::Colours::transparentBlack, 4)); // 3-pixel margin
}

TEST_F(DisplayButtonTest, InfoModePressShowsHelpAndLeavesTheValue)
{
    vesk::test::InfoHostStub editor;
    // The button is given no other link to the editor, so it has to be the editor's child for the
    // help to reach the panel.
    editor.addAndMakeVisible(*button);
    button->setTopLeftPosition(100, 100);
    button->helpText = "Octave of the main oscillator.";
    button->setValue(3, false);
    editor.setInfoMode(true);

    MouseDriver mouse(*button);
    mouse.click({ 30.0f, 10.0f });
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "Octave");
    EXPECT_EQ(button->getValue(), 3) << "showing help must not step the value on release";
    // Sixty pixels would be three steps outside info mode. The same click as before then steps
    // from 3 to 4 once the mode is off, which shows that the mode held it back.
    mouse.dragBy({ 30.0f, 10.0f }, 0.0f, -60.0f);
    EXPECT_EQ(button->getValue(), 3);
    EXPECT_TRUE(changes.empty());

    editor.setInfoMode(false);
    mouse.click({ 30.0f, 10.0f });
    EXPECT_EQ(button->getValue(), 4);
    // The stub is a local and goes away before the fixture's button, so the button is taken out
    // first.
    editor.removeChildComponent(button.get());
}

// --- right button ----------------------------------------------------------

TEST_F(DisplayButtonTest, RightClickWithMappingsClearsThemAndLeavesTheValue)
{
    button->gesture.router = &router();
    button->gesture.target = 40;
    router().addMapping(2, 40, 0.3f);
    std::vector<std::tuple<int, int, bool>> reports;
    // The arguments are target, source and whether a mapping was added. Clearing is reported with
    // source -1, not with the 2 that had been mapped.
    button->gesture.onMappingChanged = [&](int t, int s, bool added) { reports.push_back({ t, s, added }); };
    button->setValue(3, false);

    PickerCapture capture;
    MouseDriver(*button).rightClick({ 30.0f, 10.0f });
    EXPECT_EQ(router().getNumMappings(40), 0);
    EXPECT_EQ(reports, (std::vector<std::tuple<int, int, bool>> { { 40, -1, false } }));
    // Clearing takes the place of the colour picker, which the same click opens on a button
    // without mappings.
    EXPECT_TRUE(capture.opened.empty());
    EXPECT_EQ(button->getValue(), 3) << "the release of a right-click must not step";
    EXPECT_TRUE(changes.empty());
}

TEST_F(DisplayButtonTest, RightClickOnTheBoxPicksTheTextColourAndLeavesTheValue)
{
    PickerCapture capture;
    int colourChanges = 0;
    button->onColourChanged = [&] { ++colourChanges; };
    button->textColour = juce::Colour(0xFF123456);
    button->setValue(5, false);
    MouseDriver(*button).rightClick({ 30.0f, 10.0f });
    EXPECT_EQ(button->getValue(), 5) << "picking a colour must not step the value";

    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xFF123456));
    EXPECT_EQ(capture.opened.back().area.getHeight(), 25); // the box, not the strip
    selector->setCurrentColour(juce::Colour(0xFF00FF00), juce::sendNotification);
    // The selector announces a change through a message. This delivers it at once, so the test
    // needs no running message loop.
    selector->dispatchPendingMessages();
    EXPECT_EQ(button->textColour, juce::Colour(0xFF00FF00));
    EXPECT_EQ(button->captionColour, juce::Colour(0xFFFF6600));
    EXPECT_EQ(colourChanges, 1);
}

TEST_F(DisplayButtonTest, RightClickOnTheCaptionWithoutGroupUsesTheSinglePicker)
{
    PickerCapture capture;
    int colourChanges = 0;
    button->onColourChanged = [&] { ++colourChanges; };
    button->onGroupColour = [](juce::Colour) {}; // no group name: still the single picker
    // At y 35 the click lands on the caption, where one picker sets both colours and
    // onColourChanged stays silent. On the box it sets the text colour alone and reports it.
    MouseDriver(*button).rightClick({ 30.0f, 35.0f });
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFF0000FF), juce::sendNotification);
    selector->dispatchPendingMessages();
    EXPECT_EQ(button->captionColour, juce::Colour(0xFF0000FF));
    EXPECT_EQ(button->textColour, juce::Colour(0xFF0000FF));
    EXPECT_EQ(colourChanges, 0);
    EXPECT_EQ(button->getValue(), 1);
}

TEST_F(DisplayButtonTest, RightClickOnTheCaptionOfAGroupedButtonOffersBothScopes)
{
    PickerCapture capture;
    std::vector<juce::Colour> groupColours;
    int colourChanges = 0;
    button->colourGroup = "Delay";
    button->onGroupColour = [&](juce::Colour c) { groupColours.push_back(c); };
    button->onColourChanged = [&] { ++colourChanges; };
    MouseDriver(*button).rightClick({ 30.0f, 35.0f });

    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->groupButton.getButtonText(), "Group");
    EXPECT_EQ(panel->individualButton.getButtonText(), "Individual");

    // Choosing the group passes the colour on at once, before anything is picked: the caption's
    // present orange goes to the group callback and counts as one colour change.
    panel->chooseGroup();
    ASSERT_EQ(groupColours.size(), 1u);
    EXPECT_EQ(groupColours[0], juce::Colour(0xFFFF6600));
    EXPECT_EQ(colourChanges, 1);

    // From here a picked colour goes to this button alone, so the list of group colours must stay
    // at one entry.
    panel->chooseIndividual();
    panel->selector.setCurrentColour(juce::Colour(0xFF00FFFF), juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    EXPECT_EQ(button->captionColour, juce::Colour(0xFF00FFFF));
    EXPECT_EQ(button->textColour, juce::Colour(0xFF00FFFF));
    EXPECT_EQ(groupColours.size(), 1u);
    EXPECT_GE(colourChanges, 2);
    EXPECT_EQ(button->getValue(), 1);
}

TEST_F(DisplayButtonTest, APickerOutlivingItsButtonChangesNothing)
{
    PickerCapture capture;
    int colourChanges = 0;
    button->onColourChanged = [&] { ++colourChanges; };
    MouseDriver(*button).rightClick({ 30.0f, 10.0f });
    // The picker is still open when the button goes. Its later change must find out that the
    // button no longer exists and do nothing.
    button.reset();
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFF00FF00), juce::sendNotification);
    selector->dispatchPendingMessages();
    EXPECT_EQ(colourChanges, 0);
}

// --- assign gesture --------------------------------------------------------

TEST_F(DisplayButtonTest, WhileAssigningAClickMapsTheSourceInsteadOfStepping)
{
    button->gesture.router = &router();
    button->gesture.target = 41;
    // Puts source 2 up for assignment. The click then adds a mapping to target 41, and neither its
    // press nor its release may step the value.
    router().enterAssignMode(2);
    button->setValue(4, false);
    // the cap of a 60-pixel-wide square: the centre zone
    MouseDriver(*button).click({ 30.0f, 27.0f });
    router().exitAssignMode();
    EXPECT_EQ(router().getNumMappings(41), 1);
    EXPECT_EQ(button->getValue(), 4);
    EXPECT_TRUE(changes.empty());
}

TEST_F(DisplayButtonTest, WithoutABoundGestureItIsAPlainStepper)
{
    // The router is in assign mode as before, but this button was never given it or a target, so
    // the click steps from 1 to 2.
    router().enterAssignMode(2);
    MouseDriver(*button).click({ 30.0f, 27.0f });
    router().exitAssignMode();
    EXPECT_EQ(button->getValue(), 2);
}

// --- tiny boxes ------------------------------------------------------------

struct TinyCase
{
    int width, height;
};

class DisplayButtonTiny : public DisplayButtonTest, public ::testing::WithParamInterface<TinyCase>
{
};

TEST_P(DisplayButtonTiny, ShowsOnlyItsBackgroundAndIgnoresTheMouse)
{
    const auto c = GetParam();
    button->setSize(c.width, c.height);
    button->setRange(0, 18, 3);
    button->rangeRows[0] = { true, juce::Colour(0xFF66BB6A), 0, 18 };
    button->previewValue = 5;
    const auto image = vesk::test::paintToImage(*button);
    // Each pixel has to be plain background, so the active row, the preview, the text and the
    // caption are all left out at these sizes.
    EXPECT_EQ(vesk::test::countPixelsNear(image, image.getBounds(), kBox, 2), c.width * c.height);

    MouseDriver mouse(*button);
    mouse.click({ 0.5f, 0.5f });
    mouse.dragBy({ 0.5f, 0.5f }, 0.0f, -80.0f);
    // Created after the left-button gestures, because the right-click is the one that could open a
    // picker.
    PickerCapture capture;
    mouse.rightClick({ 0.5f, 0.5f });
    EXPECT_EQ(button->getValue(), 3);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(capture.opened.empty());
}

// The box becomes usable at 8 by 3. The first three cases each fall short in one direction only,
// at width 1, width 7 and height 2, and the last in both.
INSTANTIATE_TEST_SUITE_P(DisplayButton, DisplayButtonTiny,
                         ::testing::Values(TinyCase { 1, 40 }, TinyCase { 7, 40 }, TinyCase { 60, 2 },
                                           TinyCase { 1, 1 }));

TEST_F(DisplayButtonTest, TheSmallestUsableBoxStillSteps)
{
    button->setSize(8, 3);
    MouseDriver(*button).click({ 4.0f, 1.0f });
    EXPECT_EQ(button->getValue(), 2);
}
} // namespace

TEST_F(DisplayButtonTest, TheModulationViewRepaintsOnlyWhenWhatItShowsChanged)
{
    button->setVisible(true);
    button->rangeRows[0] = { true, juce::Colour(0xFF66BB6A), 2, 5 };
    button->previewValue = 3;
    // Lets the button remember its present rows and preview before counting starts, so that the
    // first step finds nothing new.
    button->repaintModulationIfChanged();
    vesk::test::RepaintCounter counter(*button);
    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool repaints;
    };
    // The steps build on one another, so their order matters. The last one needs the rows switched
    // off by the step before it, and the colour change keeps the range widened earlier.
    const Step steps[] = {
        { "the same rows and preview", [] {}, false },
        { "another preview", [this] { button->previewValue = 4; }, true },
        { "a row reaches further", [this] { button->rangeRows[0].hi = 6; }, true },
        { "a row in another colour", [this] { button->rangeRows[0].colour = juce::Colour(0xFF2196F3); }, true },
        { "an unused row's contents, which draw nothing", [this] { button->rangeRows[2].lo = 7; }, false },
        { "a second row shows", [this] { button->rangeRows[1] = { true, juce::Colour(0xFFFF0000), 1, 2 }; }, true },
        { "the rows go, and the preview with them", [this] {
              button->rangeRows[0].active = button->rangeRows[1].active = false;
          }, true },
        { "a preview without rows draws nothing", [this] { button->previewValue = 6; }, false },
    };
    for (const auto& step : steps)
    {
        // Cleared before the change, so that a repaint requested by an earlier step is not counted
        // again.
        counter.reset();
        step.change();
        button->repaintModulationIfChanged();
        EXPECT_EQ(counter.requestsOf(*button) > 0, step.repaints) << step.name;
    }
}
