/*
 * Checks the spawn buttons and the drop zone that receives what is dragged from them. The button
 * tests call the click handlers directly and follow two modes that exclude each other and share
 * one pulse timer. The drop zone is given rows of insertion points, turns a drag position into the
 * nearest row, point and position, shows a bar there and, on a drop, reports the source index with
 * that position. Enter, move, exit and drop share its highlight fields, which a drop has to reset.
 */
#include "tests/support/ControlTestSupport.h"
#include "widgets/SpawnDropZone.h"
#include "widgets/SpawnSystem.h"

#include <vector>

using vesk::test::ControlTest;

namespace
{
using R = juce::Rectangle<int>;

TEST_F(ControlTest, SpawnModesExcludeEachOtherAndDriveThePulseTimer)
{
    SpawnSystem spawn;
    std::vector<std::pair<char, bool>> reports;
    spawn.onRemoveModeChanged = [&](bool on) { reports.push_back({ 'r', on }); };
    spawn.onMoveModeChanged = [&](bool on) { reports.push_back({ 'm', on }); };

    spawn.minusButton.onClick();
    EXPECT_TRUE(spawn.isRemoveMode());
    EXPECT_TRUE(spawn.minusButton.pulsing);
    EXPECT_TRUE(spawn.isPulseTimerRunning());

    spawn.dragButton.onClick(); // disarms remove mode first, then arms move mode
    EXPECT_FALSE(spawn.isRemoveMode());
    EXPECT_FALSE(spawn.minusButton.pulsing);
    EXPECT_TRUE(spawn.isMoveMode());
    EXPECT_TRUE(spawn.dragButton.pulsing);
    EXPECT_TRUE(spawn.isPulseTimerRunning());

    spawn.dragButton.onClick();
    EXPECT_FALSE(spawn.isMoveMode());
    EXPECT_FALSE(spawn.isPulseTimerRunning());

    spawn.dragButton.onClick();
    spawn.minusButton.onClick(); // and the other way round
    EXPECT_TRUE(spawn.isRemoveMode());
    EXPECT_FALSE(spawn.isMoveMode());

    // Seven reports for five clicks: each switch from one mode to the other reports the old mode
    // off before the new one on, so a listener never sees both on.
    const std::vector<std::pair<char, bool>> expected { { 'r', true },  { 'r', false }, { 'm', true }, { 'm', false },
                                                        { 'm', true },  { 'm', false }, { 'r', true } };
    EXPECT_EQ(reports, expected);
}

TEST_F(ControlTest, SpawnPlusCallsOnPlusWhenSet)
{
    SpawnSystem spawn;
    // Calling an empty std::function throws, so the button has to test the callback first.
    spawn.plusButton.onClick(); // unset: nothing happens
    int calls = 0;
    spawn.onPlus = [&] { ++calls; };
    spawn.plusButton.onClick();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(spawn.isRemoveMode());
    EXPECT_FALSE(spawn.isMoveMode());
}

TEST_F(ControlTest, SpawnLayoutWithAndWithoutEditButtons)
{
    SpawnSystem spawn;
    spawn.setSize(41, 31);
    EXPECT_EQ(spawn.plusButton.getBounds(), R(2, 2, 37, 27));
    EXPECT_TRUE(spawn.minusButton.getBounds().isEmpty());
    EXPECT_TRUE(spawn.dragButton.getBounds().isEmpty());

    spawn.setEditButtonsVisible(true);
    // Margins of 1 and gaps of 2 leave 31 - 4 = 27 pixels of height, split into 13 above and 14
    // below, and 41 - 4 = 37 of width, split into 18 and 19. The odd pixel goes to the later part
    // each time. Showing the buttons lays them out at once, without a resize.
    EXPECT_EQ(spawn.plusButton.getBounds(), R(1, 1, 39, 13));
    EXPECT_EQ(spawn.minusButton.getBounds(), R(1, 16, 18, 14));
    EXPECT_EQ(spawn.dragButton.getBounds(), R(21, 16, 19, 14));
    EXPECT_TRUE(spawn.minusButton.isVisible());
    EXPECT_TRUE(spawn.dragButton.isVisible());

    spawn.setSize(1, 1); // no negative sizes
    // Here the margins and gaps exceed the single pixel, so the sizes must stop at 0.
    EXPECT_EQ(spawn.plusButton.getBounds(), R(1, 1, 0, 0));
    EXPECT_EQ(spawn.dragButton.getBounds(), R(1, 1, 0, 0));
}

struct IconCase
{
    int button; // 0 plus, 1 minus, 2 drag
    juce::uint32 colour;
    bool vertical; // has a vertical stroke through the centre
};

class SpawnIcon : public ControlTest, public ::testing::WithParamInterface<IconCase>
{
};

TEST_P(SpawnIcon, DrawsItsStrokesInItsColour)
{
    const auto c = GetParam();
    SpawnSystem spawn;
    juce::Button* buttons[] = { &spawn.plusButton, &spawn.minusButton, &spawn.dragButton };
    auto& button = *buttons[c.button];
    // Shown and sized directly, so that each icon is tested alone, whatever the parent's layout
    // does.
    button.setVisible(true);
    button.setBounds(0, 0, 40, 40);
    const auto image = vesk::test::paintOver(button);

    // Sampled at the centre, on the left arm, on the upper arm and near a corner. The upper arm
    // tells plus and drag from minus, and the corner must keep the fill.
    EXPECT_TRUE(vesk::test::colourNear(image.getPixelAt(20, 20), juce::Colour(c.colour), 30));
    EXPECT_TRUE(vesk::test::colourNear(image.getPixelAt(10, 20), juce::Colour(c.colour), 30)); // horizontal
    EXPECT_EQ(vesk::test::colourNear(image.getPixelAt(20, 10), juce::Colour(c.colour), 30), c.vertical);
    EXPECT_TRUE(vesk::test::colourNear(image.getPixelAt(4, 4), juce::Colour(0xFF0A0A1E)));
}

INSTANTIATE_TEST_SUITE_P(SpawnSystem, SpawnIcon,
                         ::testing::Values(IconCase { 0, 0xFF00E676, true }, IconCase { 1, 0xFFFF5252, false },
                                           IconCase { 2, 0xFF42A5F5, true }));

TEST_F(ControlTest, SpawnPulsingIconFadesButStaysVisible)
{
    SpawnSystem spawn;
    spawn.minusButton.setBounds(0, 0, 40, 40);
    spawn.setRemoveMode(true);
    // Called by hand, so the pulse advances one step without waiting for the timer.
    spawn.timerCallback();
    const auto image = vesk::test::paintOver(spawn.minusButton);
    // The limit is 10 + 85 = 95 of 255. At the lowest alpha of 0.4 red would be near 10 + 0.4 *
    // 245 = 108, so a visible icon passes with some room, and bare fill, with red at 10, fails.
    const auto centre = image.getPixelAt(20, 20);
    // alpha between 0.4 and 1 over the dark fill: red clearly above the fill
    EXPECT_GT(centre.getRed(), 0x0A + static_cast<int>(0.35f * (0xFF - 0x0A)));
}

TEST_F(ControlTest, SpawnIconsOnTinyButtonsPaintOnlyTheFill)
{
    SpawnSystem spawn;
    spawn.plusButton.setBounds(0, 0, 1, 30);
    const auto image = vesk::test::paintOver(spawn.plusButton, juce::Colours::red);
    EXPECT_EQ(vesk::test::countNotNear(image, image.getBounds(), juce::Colour(0xFF0A0A1E), 2), 0);
}

// --- SpawnDropZone ----------------------------------------------------------

std::vector<DropRow> twoRows()
{
    // Each row gives its top, its height, the x of its insertion points and the positions they
    // stand for. The second row has three points but two positions, so its last point can be found
    // yet stands for none.
    return { DropRow { 0, 40, { 0, 50, 100 }, { 0, 1, 2 } }, DropRow { 40, 40, { 0, 50, 100 }, { 3, 4 } } };
}

struct InsertionCase
{
    int x, y;
    int row, index, position;
};

class DropInsertion : public ControlTest, public ::testing::WithParamInterface<InsertionCase>
{
};

TEST_P(DropInsertion, FindsTheNearestRowAndPoint)
{
    const auto c = GetParam();
    SpawnDropZone zone;
    zone.setRows(twoRows());
    const auto found = zone.findInsertion(c.x, c.y);
    EXPECT_EQ(found.row, c.row);
    EXPECT_EQ(found.index, c.index);
    EXPECT_EQ(found.position, c.position);
}

// The row is chosen by the distance to its middle, 20 or 60 here, so y 40 is a tie. The point is
// then the nearest x in that row. Coordinates far outside still find the closest row and point, as
// the last case shows.
INSTANTIATE_TEST_SUITE_P(SpawnDropZone, DropInsertion,
                         ::testing::Values(InsertionCase { 10, 5, 0, 0, 0 },
                                           InsertionCase { 60, 15, 0, 1, 1 },
                                           InsertionCase { 25, 10, 0, 0, 0 },  // equal distance: the first point
                                           InsertionCase { 10, 40, 0, 0, 0 },  // equal distance: the first row
                                           InsertionCase { 45, 70, 1, 1, 4 },
                                           InsertionCase { 99, 70, 1, 2, -1 }, // beyond the positions
                                           InsertionCase { -500, 900, 1, 0, 3 }));

TEST_F(ControlTest, SpawnDropZoneWithoutRowsOrPointsFindsNothing)
{
    SpawnDropZone zone;
    auto found = zone.findInsertion(10, 10);
    EXPECT_EQ(found.row, -1);
    EXPECT_EQ(found.position, -1);
    // A row without points cannot be a target, so it is passed over and the row number stays -1,
    // too.
    zone.setRows({ DropRow { 0, 40, {}, {} } });
    found = zone.findInsertion(10, 10);
    EXPECT_EQ(found.row, -1);
    EXPECT_EQ(found.index, -1);
}

juce::DragAndDropTarget::SourceDetails drag(const juce::String& description, int x, int y)
{
    return { description, nullptr, { x, y } };
}

struct DropCase
{
    const char* description;
    int x, y;
    int expectedSource; // -1: no drop reported
    int expectedPosition;
};

class DropReport : public ControlTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(DropReport, ReportsOnlyAPlainIndexAtAnExistingPosition)
{
    const auto c = GetParam();
    SpawnDropZone zone;
    // The positions are out of order on purpose, so that a point's index cannot pass for its
    // position: x 48 is nearest to point 1, which stands for position 3.
    zone.setRows({ DropRow { 0, 40, { 0, 50 }, { 7, 3 } }, DropRow { 40, 40, { 0, 50 }, { 9 } } });
    std::vector<std::pair<int, int>> drops;
    zone.onDrop = [&](int source, int position) { drops.push_back({ source, position }); };

    zone.itemDragEnter(drag(c.description, c.x, c.y));
    zone.itemDropped(drag(c.description, c.x, c.y));
    // The drag state is reset after each drop, including those that report nothing.
    EXPECT_FALSE(zone.dragOver);
    EXPECT_EQ(zone.highlightRow, -1);
    EXPECT_EQ(zone.insertPosition, -1);
    if (c.expectedSource < 0)
        EXPECT_TRUE(drops.empty());
    else
        EXPECT_EQ(drops, (std::vector<std::pair<int, int>> { { c.expectedSource, c.expectedPosition } }));
}

// The text after the prefix must be a whole, non-negative number that fits an int. A lenient parse
// would read 3x as 3 or abc as 0, and 99999999999 is above 2147483647, so it could wrap to some
// other index.
INSTANTIATE_TEST_SUITE_P(SpawnDropZone, DropReport,
                         ::testing::Values(DropCase { "spawn:12", 48, 10, 12, 3 },
                                           DropCase { "spawn:0", 2, 10, 0, 7 },
                                           DropCase { "spawn:5", 60, 60, -1, -1 },  // no position there
                                           DropCase { "spawn:abc", 48, 10, -1, -1 }, // not a number
                                           DropCase { "spawn:", 48, 10, -1, -1 },
                                           DropCase { "spawn:-1", 48, 10, -1, -1 },
                                           DropCase { "spawn:3x", 48, 10, -1, -1 },
                                           DropCase { "spawn:lfo:4", 48, 10, -1, -1 }, // foreign text before the last ':'
                                           DropCase { "spawn:99999999999", 48, 10, -1, -1 },
                                           DropCase { "knob:4", 48, 10, -1, -1 }));

TEST_F(ControlTest, SpawnDropZoneWantsOnlySpawnDrags)
{
    SpawnDropZone zone;
    EXPECT_TRUE(zone.isInterestedInDragSource(drag("spawn:3", 0, 0)));
    EXPECT_FALSE(zone.isInterestedInDragSource(drag("magnet:3", 0, 0)));
}

TEST_F(ControlTest, SpawnDropZoneDrawsTheBarOnlyWhileADragIsOver)
{
    SpawnDropZone zone;
    zone.setSize(200, 80);
    zone.setRows(twoRows());
    auto image = vesk::test::paintOver(zone);
    EXPECT_EQ(vesk::test::countNear(image, image.getBounds(), juce::Colour(0xFF00E676)), 0);

    zone.itemDragEnter(drag("spawn:1", 52, 60));
    EXPECT_EQ(zone.highlightRow, 1);
    EXPECT_EQ(zone.highlightIndex, 1);
    EXPECT_EQ(zone.insertPosition, 4);
    image = vesk::test::paintOver(zone);
    // Three pixels wide around the point at x 50, and two pixels inside the row at top and bottom:
    // 40 + 2 = 42 and 40 - 4 = 36. The equal counts below show that the bar is filled and that its
    // colour appears nowhere else.
    const R bar(49, 42, 3, 36);
    EXPECT_EQ(vesk::test::countNear(image, bar, juce::Colour(0xFF00E676)), bar.getWidth() * bar.getHeight());
    EXPECT_EQ(vesk::test::countNear(image, image.getBounds(), juce::Colour(0xFF00E676)), bar.getWidth() * bar.getHeight());

    // A move has to recompute all three fields, as both the row and the point change.
    zone.itemDragMove(drag("spawn:1", 98, 5));
    EXPECT_EQ(zone.highlightRow, 0);
    EXPECT_EQ(zone.highlightIndex, 2);
    EXPECT_EQ(zone.insertPosition, 2);

    zone.itemDragExit(drag("spawn:1", 98, 5));
    image = vesk::test::paintOver(zone);
    EXPECT_EQ(vesk::test::countNear(image, image.getBounds(), juce::Colour(0xFF00E676)), 0);
}

TEST_F(ControlTest, SpawnDropZoneClaimsClicksOnlyWhileActiveAndOutsideThePassThrough)
{
    juce::Component parent;
    parent.setSize(300, 200);
    SpawnDropZone zone;
    juce::Component spawnPanel;
    parent.addAndMakeVisible(zone);
    parent.addAndMakeVisible(spawnPanel);
    zone.setBounds(0, 0, 300, 200);
    spawnPanel.setBounds(250, 0, 50, 40);

    EXPECT_FALSE(zone.hitTest(100, 100)); // no drag and no container
    zone.active = true;
    EXPECT_TRUE(zone.hitTest(100, 100));
    EXPECT_TRUE(zone.hitTest(260, 20));
    // The panel covers x 250 to 300 and y 0 to 40, so the click at 260 now goes through to it
    // while the one at 240 stays with the zone. The zone lies at the parent's origin, so both
    // share the same coordinates.
    zone.passThrough = &spawnPanel;
    EXPECT_FALSE(zone.hitTest(260, 20));
    EXPECT_TRUE(zone.hitTest(240, 20));
}

// A component that can host drags, to tell a container being present from a drag running in it.
struct DragContainerComponent : juce::Component, juce::DragAndDropContainer
{
};

TEST_F(ControlTest, SpawnDropZoneInactiveInsideAnIdleContainerLetsClicksThrough)
{
    DragContainerComponent container;
    SpawnDropZone zone;
    container.addAndMakeVisible(zone);
    zone.setBounds(0, 0, 100, 100);
    EXPECT_FALSE(zone.hitTest(10, 10));
}
} // namespace

namespace
{
TEST_F(ControlTest, SpawnDropZoneDrawsNoBarInARowTooLowForIt)
{
    SpawnDropZone zone;
    zone.setSize(100, 20);
    // With two pixels taken off at top and bottom, a row of height 4 leaves 4 - 4 = 0 for the bar.
    // The point is still found and highlighted, so it is the drawing alone that is left out.
    zone.setRows({ DropRow { 0, 4, { 50 }, { 0 } } });
    zone.itemDragEnter(juce::DragAndDropTarget::SourceDetails("spawn:1", nullptr, { 50, 2 }));
    EXPECT_EQ(zone.highlightIndex, 0);
    const auto image = vesk::test::paintOver(zone);
    EXPECT_EQ(vesk::test::countNear(image, image.getBounds(), juce::Colour(0xFF00E676)), 0);
}
} // namespace
