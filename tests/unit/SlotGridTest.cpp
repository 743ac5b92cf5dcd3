/*
 * Checks three JUCE controls: a grid that derives cells from its own size and places components in
 * them, a button that fits its text and refuses presses in some states, and a group that lays out
 * its buttons in numbered patterns. Geometry tests set a size and read back fields or bounds,
 * drawing tests sample or count pixels of a painted image, and press tests send mouse events and
 * ask whether the button is down.
 */
#include "support/InterfaceFixture.h"
#include "tests/support/ControlTestSupport.h"
#include "widgets/InfoPanel.h"
#include "widgets/SlotButton.h"
#include "widgets/SlotButtonGroup.h"
#include "widgets/SlotGrid.h"

#include <memory>

using vesk::test::ControlTest;

namespace
{
// The cases fit a cell of size / count - 1 in whole pixels, one pixel being the gap: 1000 / 25 - 1
// = 39 and 400 / 12 - 1 = 32. The caption fits a fifth of the cell height, rounded down, with a
// minimum of 11: a height of 64 gives 12, and 32 still gives 11.
struct GridMetricsCase
{
    int width, height, columns, rows;
    int cellWidth, cellHeight, labelHeight;
};

class GridMetrics : public ControlTest, public ::testing::WithParamInterface<GridMetricsCase>
{
};

TEST_P(GridMetrics, CellSizesAndCaptionHeightFollowTheGridSize)
{
    const auto c = GetParam();
    SlotGrid grid;
    grid.setSize(c.width, c.height);
    grid.setGridSize(c.columns, c.rows);
    EXPECT_EQ(grid.cellWidth, c.cellWidth);
    EXPECT_EQ(grid.cellHeight, c.cellHeight);
    EXPECT_EQ(grid.labelHeight, c.labelHeight);
}

INSTANTIATE_TEST_SUITE_P(SlotGrid, GridMetrics,
                         ::testing::Values(GridMetricsCase { 1000, 400, 25, 12, 39, 32, 11 },
                                           GridMetricsCase { 1000, 780, 25, 12, 39, 64, 12 },
                                           // below nine pixels per cell the cells stay at eight
                                           GridMetricsCase { 100, 50, 25, 12, 8, 8, 11 },
                                           GridMetricsCase { 0, 0, 25, 12, 8, 8, 11 },
                                           // a tall grid derives a taller caption
                                           GridMetricsCase { 100, 1200, 1, 2, 99, 599, 119 }));

TEST_F(ControlTest, SlotGridSizeBelowTwoBecomesOne)
{
    SlotGrid grid;
    grid.setSize(500, 100);
    // Zero would be a division by zero and -3 would give negative cells. Both become 1, so the
    // single cell takes the whole area less the gap pixel.
    grid.setGridSize(0, -3);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(grid.rows, 1);
    EXPECT_EQ(grid.cellWidth, 499);
    EXPECT_EQ(grid.cellHeight, 99);
}

TEST_F(ControlTest, SlotGridSpanPastTheLastColumnCoversOnlyWhatExists)
{
    SlotGrid grid;
    grid.setSize(1000, 400);
    juce::Component control;
    // Without a setGridSize call the grid has 25 columns and 12 rows, so column 23 has one
    // neighbour to its right and a span of 3 runs one column over.
    grid.place(&control, 23, 2, 3);

    EXPECT_EQ(grid.getComponentAt(23, 2), &control);
    EXPECT_EQ(grid.getSpanAt(23, 2), 3);
    // A covered cell reports span 0 and no component, since the control is found at the cell where
    // its span begins. A free cell reports span 1.
    EXPECT_EQ(grid.getSpanAt(24, 2), 0);
    EXPECT_EQ(grid.getComponentAt(24, 2), nullptr);
    EXPECT_EQ(grid.getSpanAt(0, 3), 1); // the next row is untouched
    // The span is cut in the cells but not in the width: with a pitch of 40 the control still gets
    // 119 pixels from x 920 and so reaches beyond the grid's 1000.
    EXPECT_EQ(control.getBounds(), juce::Rectangle<int>(23 * 40, 2 * 33, 3 * 40 - 1, 32));
}

TEST_F(ControlTest, SlotGridIgnoresOutsideCoordinatesAndNull)
{
    SlotGrid grid;
    grid.setSize(1000, 400);
    juce::Component control;
    control.setBounds(1, 2, 3, 4);
    grid.place(&control, 25, 0, 1);
    grid.place(&control, 0, 12, 1);
    grid.place(&control, -1, 0, 1);
    grid.place(nullptr, 0, 0, 2);
    EXPECT_EQ(control.getBounds(), juce::Rectangle<int>(1, 2, 3, 4));
    // Had the null placement reserved its span of 2, this cell would be covered and report 0.
    EXPECT_EQ(grid.getSpanAt(1, 0), 1);
    grid.clearCell(40, 40); // nothing to free, nothing happens
}

TEST_F(ControlTest, SlotGridClearCellFreesTheSpanAndResizedSkipsFreedCells)
{
    SlotGrid grid;
    grid.setSize(1000, 400);
    juce::Component kept, cleared;
    grid.place(&kept, 0, 0, 2);
    grid.place(&cleared, 4, 1, 3);
    grid.clearCell(4, 1);
    for (int c = 4; c < 7; ++c)
    {
        EXPECT_EQ(grid.getComponentAt(c, 1), nullptr);
        EXPECT_EQ(grid.getSpanAt(c, 1), 1);
    }

    const auto clearedBounds = cleared.getBounds();
    // The new height forces a layout. The kept control grows to 780 / 12 - 1 = 64 pixels, while
    // the cleared one holds its bounds because the grid no longer lays it out.
    grid.setSize(1000, 780);
    EXPECT_EQ(kept.getBounds(), juce::Rectangle<int>(0, 0, 79, 64));
    EXPECT_EQ(cleared.getBounds(), clearedBounds);
}

TEST_F(ControlTest, SlotGridSurvivesAPlacedControlBeingDestroyed)
{
    SlotGrid grid;
    grid.setSize(1000, 400);
    auto control = std::make_unique<juce::Component>();
    grid.place(control.get(), 1, 1, 1);
    // The grid does not own what is placed in it, so a control may die first; the lookup must then
    // give null, not a dangling pointer.
    control.reset();
    // The width has to change, since JUCE calls resized only for a new size.
    grid.setSize(900, 400); // lays out again; the dead control is skipped
    EXPECT_EQ(grid.getComponentAt(1, 1), nullptr);
}

// --- SlotButton -------------------------------------------------------------

TEST_F(ControlTest, SlotButtonFitsTwoLinesWhenTheTextHoldsANewline)
{
    SlotButton one("Rec"), two("Speed\nL/R");
    one.setSize(80, 31);
    two.setSize(80, 31);
    // Both boxes leave 30 - 2 = 28 pixels for text, and the font takes 85 percent of a line: 23.8
    // for one line, 11.9 when the newline splits the space in two.
    EXPECT_FLOAT_EQ(one.fittedFontHeight(), (30.0f - 2.0f) * 0.85f);
    EXPECT_FLOAT_EQ(two.fittedFontHeight(), (30.0f - 2.0f) / 2.0f * 0.85f);
}

TEST_F(ControlTest, SlotButtonShrinksALongWordToAReadableHeightThenNarrowsIt)
{
    SlotButton button("Wonderfully");
    button.setSize(40, 31);
    const auto fitted = button.fittedFont();
    // The upper limit, 23.8, is what this height alone would allow, so staying below it shows that
    // the width caused the shrinking. The lower limit is the readable minimum.
    EXPECT_LT(fitted.getHeight(), 28.0f * 0.85f);
    EXPECT_GE(fitted.getHeight(), 9.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(fitted, "Wonderfully", 0.0f, 0.0f);
    EXPECT_LE(glyphs.getBoundingBox(0, -1, true).getWidth(), 35.0f + 0.5f);

    // Too narrow for the word at a readable height: the glyphs narrow, to
    // half their width at most, and the rest is cut.
    button.setSize(12, 31);
    EXPECT_FLOAT_EQ(button.fittedFontHeight(), 9.0f);
    EXPECT_FLOAT_EQ(button.fittedFont().getHorizontalScale(), 0.5f);

    // A box too low for that height keeps its own, never below six.
    button.setSize(12, 8);
    EXPECT_FLOAT_EQ(button.fittedFontHeight(), 6.0f);
}

TEST_F(ControlTest, SlotButtonDrawsTheToggleOverlayOnlyForClickToggling)
{
    SlotButton button("");
    button.setSize(40, 20);
    button.setToggleState(true, juce::dontSendNotification);
    auto image = vesk::test::paintOver(button);
    EXPECT_TRUE(vesk::test::colourNear(image.getPixelAt(20, 10), juce::Colour(0xFF0A0A1E)));

    button.setClickingTogglesState(true);
    button.setToggleState(true, juce::dontSendNotification);
    image = vesk::test::paintOver(button);
    EXPECT_TRUE(vesk::test::colourNear(image.getPixelAt(20, 10), juce::Colour(0xFF3A3A3A)));
}

TEST_F(ControlTest, AToggledSlotButtonWithAFillOfItsOwnShowsThatFill)
{
    SlotButton button("");
    button.setSize(40, 20);
    button.setClickingTogglesState(true);
    button.setToggleState(true, juce::dontSendNotification);
    // The translucent fill mixes with what lies beneath it, so the loop merely rules out the
    // overlay grey. The exact colour is compared afterwards, for the opaque fill.
    for (const auto fill : { juce::Colour(0xFF2A6A3E), juce::Colour(0xFF44CCCC).withAlpha(0.4f) })
    {
        button.fillColour = fill;
        const auto image = vesk::test::paintOver(button);
        EXPECT_FALSE(vesk::test::colourNear(image.getPixelAt(20, 10), juce::Colour(0xFF3A3A3A))) << fill.toString();
    }
    button.fillColour = juce::Colour(0xFF2A6A3E);
    EXPECT_TRUE(vesk::test::colourNear(vesk::test::paintOver(button).getPixelAt(20, 10), juce::Colour(0xFF2A6A3E)));
}

TEST_F(ControlTest, SlotButtonTextIsWhiteUnlessItsOwnColourIsUsed)
{
    SlotButton button("MMMM");
    button.setSize(60, 24);
    button.textColour = juce::Colour(0xFFFF0000);
    auto image = vesk::test::paintOver(button);
    EXPECT_GT(vesk::test::countNear(image, image.getBounds(), juce::Colours::white, 40), 10);
    EXPECT_EQ(vesk::test::countNear(image, image.getBounds(), juce::Colour(0xFFFF0000), 40), 0);

    button.useTextColour = true;
    image = vesk::test::paintOver(button);
    EXPECT_EQ(vesk::test::countNear(image, image.getBounds(), juce::Colours::white, 40), 0);
    EXPECT_GT(vesk::test::countNear(image, image.getBounds(), juce::Colour(0xFFFF0000), 40), 10);
}

struct TinySize
{
    int width, height;
};

class TinySlotButton : public ControlTest, public ::testing::WithParamInterface<TinySize>
{
};

TEST_P(TinySlotButton, ShowsItsFillOnlyAndIgnoresPresses)
{
    const auto size = GetParam();
    SlotButton button("Play");
    button.setVisible(true);
    button.setSize(size.width, size.height);
    button.fillColour = juce::Colour(0xFF204060);
    const auto image = vesk::test::paintOver(button, juce::Colours::red);
    EXPECT_EQ(vesk::test::countNotNear(image, image.getBounds(), button.fillColour, 2), 0);

    vesk::test::MouseDriver mouse(button);
    mouse.down({ 0.5f, 0.5f });
    // A JUCE button updates its pressed state on drags too, so refusing the press alone would not
    // be enough.
    mouse.drag({ 0.5f, 1.0f });
    EXPECT_FALSE(button.isDown());
}

// Each case falls short of 2 by 3 pixels in width, in height or in both. The next test takes a
// press at exactly that size.
INSTANTIATE_TEST_SUITE_P(SlotButton, TinySlotButton,
                         ::testing::Values(TinySize { 1, 20 }, TinySize { 40, 2 }, TinySize { 1, 1 }));

TEST_F(ControlTest, SlotButtonOfUsableSizeTakesThePress)
{
    SlotButton button("Play");
    button.setVisible(true);
    button.setSize(2, 3);
    vesk::test::MouseDriver(button).down({ 1.0f, 1.0f });
    EXPECT_TRUE(button.isDown());
}

TEST_F(ControlTest, SlotButtonInInfoModeShowsHelpAndIsNotPressed)
{
    vesk::test::InfoHostStub editor;
    SlotButton button("Speed\nL/R");
    editor.addAndMakeVisible(button);
    button.setBounds(10, 10, 60, 30);
    button.helpText = "Magnet speed follows left and right.";
    editor.setInfoMode(true);

    vesk::test::MouseDriver mouse(button);
    mouse.down({ 30.0f, 15.0f });
    mouse.drag({ 31.0f, 16.0f }); // a small wobble must not press it either
    EXPECT_FALSE(button.isDown());
    mouse.up();
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "SpeedL/R");
    EXPECT_EQ(editor.panel.description, button.helpText);

    button.helpText = {}; // without help text it acts as usual, even in info mode
    mouse.down({ 30.0f, 15.0f });
    EXPECT_TRUE(button.isDown());
    mouse.up();
    editor.removeChildComponent(&button);
}

// --- SlotButtonGroup --------------------------------------------------------

struct GroupCase
{
    int style, width, height;
    // One rectangle per button, in order; an empty one means that the pattern gives that button no
    // area.
    std::vector<juce::Rectangle<int>> expected;
};

class GroupLayout : public ControlTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(GroupLayout, PlacesButtonsInItsPattern)
{
    const auto c = GetParam();
    SlotButtonGroup group(c.style, { "a", "b", "c", "d" });
    group.setSize(c.width, c.height);
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(group.getButton(static_cast<int>(i))->getBounds(), c.expected[i]) << "button " << i;
}

using R = juce::Rectangle<int>;
// Buttons lie one pixel apart and the last of a line takes the remainder. Style 0 splits 30 into
// (30 - 1) / 2 = 14 and 15. Style 4 puts one button above three: at width 40, (40 - 2) / 3 = 12
// for two of them and 14 for the last. In style 1 at height 2 the three gaps exceed the box, so
// the heights end at 0, not below. Style 9 matches no pattern.
INSTANTIATE_TEST_SUITE_P(
    SlotButtonGroup, GroupLayout,
    ::testing::Values(
        GroupCase { 0, 50, 30, { R(0, 0, 50, 14), R(0, 15, 50, 15), R(), R() } },
        GroupCase { 1, 50, 43, { R(0, 0, 50, 10), R(0, 11, 50, 10), R(0, 22, 50, 10), R(0, 33, 50, 10) } },
        GroupCase { 1, 50, 2, { R(0, 0, 50, 0), R(0, 1, 50, 0), R(0, 2, 50, 0), R(0, 3, 50, 0) } },
        GroupCase { 2, 31, 20, { R(0, 0, 15, 20), R(16, 0, 15, 20), R(), R() } },
        GroupCase { 3, 31, 21, { R(0, 0, 15, 10), R(16, 0, 15, 10), R(0, 11, 15, 10), R(16, 11, 15, 10) } },
        GroupCase { 4, 32, 21, { R(0, 0, 32, 10), R(0, 11, 10, 10), R(11, 11, 10, 10), R(22, 11, 10, 10) } },
        GroupCase { 4, 40, 21, { R(0, 0, 40, 10), R(0, 11, 12, 10), R(13, 11, 12, 10), R(26, 11, 14, 10) } },
        GroupCase { 9, 40, 40, { R(), R(), R(), R() } }));

TEST_F(ControlTest, SlotButtonGroupSkipsButtonsItHasNot)
{
    // Style 3 has four places but this group has two buttons, so the layout must stop at those
    // that exist. Indices outside the list give null at both ends.
    SlotButtonGroup group(3, { "x", "y" });
    group.setSize(31, 21);
    EXPECT_EQ(group.getNumButtons(), 2);
    EXPECT_EQ(group.getButton(1)->getBounds(), R(16, 0, 15, 10));
    EXPECT_EQ(group.getButton(2), nullptr);
    EXPECT_EQ(group.getButton(-1), nullptr);
    EXPECT_EQ(group.getButton(0)->getButtonText(), "x");
    EXPECT_TRUE(group.getButton(0)->isVisible());
    EXPECT_EQ(group.getButton(0)->getParentComponent(), &group);
}
} // namespace
