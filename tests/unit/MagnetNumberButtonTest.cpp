/*
 * Checks the magnet slot button by driving a real one with simulated mouse events and by painting
 * it into images. A fixture builds an occupied button for each test. The tests then set its public
 * fields, press, drag or paint, and read back the fields, the recorded callbacks, the captured
 * colour pickers or the pixels. Drag tests put three more buttons side by side in a row, because a
 * drag is reported by its source button but resolved against its siblings. The polarity colours
 * are globals shared with the button, so the fixture saves them before a test and puts them back
 * afterwards.
 */
#include "support/InterfaceFixture.h"
#include "style/UiColours.h"
#include "widgets/ColourPicker.h"
#include "widgets/InfoPanel.h"
#include "widgets/MagnetNumberButton.h"
#include "widgets/PolarityColourPickerPanel.h"

#include <array>
#include <memory>
#include <vector>

using vesk::test::MouseDriver;
using vesk::test::PickerCapture;
using Box = MagnetNumberButton::Box;

namespace
{
class MagnetButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary home is in place before JUCE starts and is removed after JUCE has shut
        // down; TearDown undoes these steps in reverse.
        home = std::make_unique<vesk::test::TempHome>();
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        savedBlue = globalBlue;
        savedRed = globalRed;
        // The index is zero-based: this button is titled "Magnet 3" in info mode and reports
        // itself as slot 2 in the polarity callback.
        button = std::make_unique<MagnetNumberButton>(2);
        // The hit-test coordinates further down are worked out for exactly this size, so changing
        // it invalidates them.
        button->setSize(100, 60);
        // An empty slot answers a press with onEmptyClick alone, so tests of the boxes, selection
        // and pickers need an occupied one.
        button->occupied = true;
    }

    void TearDown() override
    {
        // The button is a JUCE component and has to be gone before juceInit shuts the library
        // down.
        button.reset();
        globalBlue = savedBlue;
        globalRed = savedRed;
        juceInit.reset();
        home.reset();
    }

    std::unique_ptr<vesk::test::TempHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<MagnetNumberButton> button;
    juce::Colour savedBlue, savedRed;
};

// A point in the button's own coordinates and the box expected there, with Box::none for the gaps,
// the margin and the middle.
struct HitCase
{
    float x, y;
    Box expected;
};

class MagnetButtonHit : public MagnetButtonTest, public ::testing::WithParamInterface<HitCase>
{
};

TEST_P(MagnetButtonHit, BoxesSitInTheirCornersAndEdges)
{
    const auto c = GetParam();
    EXPECT_EQ(button->boxAt({ c.x, c.y }), c.expected) << c.x << ", " << c.y;
}

// 100 x 60: boxes 19.8 x 17.11; columns from 2.5 and 77.7; rows from 2.5, 21.445 and 40.39
INSTANTIATE_TEST_SUITE_P(MagnetNumberButton, MagnetButtonHit,
                         ::testing::Values(HitCase { 2.5f, 2.5f, Box::cluster1 }, HitCase { 22.2f, 19.5f, Box::cluster1 },
                                           HitCase { 22.35f, 5.0f, Box::none }, HitCase { 2.4f, 5.0f, Box::none },
                                           HitCase { 80.0f, 5.0f, Box::cluster2 }, HitCase { 97.4f, 5.0f, Box::cluster2 },
                                           HitCase { 5.0f, 30.0f, Box::anchor }, HitCase { 80.0f, 30.0f, Box::reverse },
                                           HitCase { 5.0f, 45.0f, Box::mute }, HitCase { 80.0f, 57.4f, Box::park },
                                           HitCase { 80.0f, 57.6f, Box::none }, HitCase { 50.0f, 30.0f, Box::none },
                                           HitCase { 5.0f, 20.5f, Box::none })); // between the top and middle rows

// Pairs a box with the bool it toggles. The member pointer lets one test body read whichever flag
// the case names.
struct ToggleCase
{
    Box box;
    bool MagnetNumberButton::*flag;
};

class MagnetButtonToggle : public MagnetButtonTest, public ::testing::WithParamInterface<ToggleCase>
{
};

// Each callback logs its own letter, so two equal entries other than 's' show that both presses
// reached the same toggle callback and that neither also selected the magnet.
TEST_P(MagnetButtonToggle, ABoxPressTogglesItsFlagAndReportsIt)
{
    const auto c = GetParam();
    std::vector<char> calls;
    button->onMuteToggled = [&] { calls.push_back('M'); };
    button->onAnchorToggled = [&] { calls.push_back('A'); };
    button->onReverseToggled = [&] { calls.push_back('R'); };
    button->onParkToggled = [&] { calls.push_back('P'); };
    button->onSelect = [&] { calls.push_back('s'); };
    // Taken from boxBounds, so this test keeps working if the layout numbers change.
    const auto centre = button->boxBounds(c.box).getCentre();

    MouseDriver mouse(*button);
    mouse.down(centre); // acts at once on the press
    // The flag is checked before the release, which proves that the press alone toggles it. The
    // dereference is needed because unique_ptr has no ->* operator.
    EXPECT_TRUE((*button).*c.flag);
    mouse.up(centre);
    // A second complete click turns the flag off again; the release before it must not have
    // toggled anything, or this would end up true.
    mouse.click(centre);
    EXPECT_FALSE((*button).*c.flag);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_NE(calls[0], 's');
}

// The two cluster boxes are left out because they change the integer cluster field rather than a
// bool.
INSTANTIATE_TEST_SUITE_P(MagnetNumberButton, MagnetButtonToggle,
                         ::testing::Values(ToggleCase { Box::mute, &MagnetNumberButton::muted },
                                           ToggleCase { Box::anchor, &MagnetNumberButton::anchored },
                                           ToggleCase { Box::reverse, &MagnetNumberButton::reversed },
                                           ToggleCase { Box::park, &MagnetNumberButton::parked }));

// The cluster field is -1 for none, 0 for the first box and 1 for the second. Starting from 1, the
// four clicks give 0 (moved), -1 (same box again, so out), 1 and -1, and each change is reported
// once with the new value.
TEST_F(MagnetButtonTest, ClusterBoxesMoveBetweenClustersAndOut)
{
    std::vector<int> reports;
    button->onClusterChanged = [&](int c) { reports.push_back(c); };
    button->cluster = 1;
    MouseDriver mouse(*button);
    mouse.click(button->boxBounds(Box::cluster1).getCentre());
    EXPECT_EQ(button->cluster, 0);
    mouse.click(button->boxBounds(Box::cluster1).getCentre());
    EXPECT_EQ(button->cluster, -1);
    mouse.click(button->boxBounds(Box::cluster2).getCentre());
    mouse.click(button->boxBounds(Box::cluster2).getCentre());
    EXPECT_EQ(reports, (std::vector<int> { 0, -1, 1, -1 }));
}

// Over the free middle area a plain click selects, while a shift-click groups instead of
// selecting, which is why selects stays at 1 after both.
TEST_F(MagnetButtonTest, PressesOutsideTheBoxesSelectOrGroup)
{
    int selects = 0, shifts = 0, doubles = 0, empties = 0;
    button->onSelect = [&] { ++selects; };
    button->onShiftClick = [&] { ++shifts; };
    button->onDoubleClick = [&] { ++doubles; };
    button->onEmptyClick = [&] { ++empties; };
    MouseDriver mouse(*button);
    mouse.click({ 50.0f, 30.0f });
    mouse.click({ 50.0f, 30.0f }, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    // The handler is called directly with a click count of 2, so no extra presses arrive that
    // would raise the select count.
    button->mouseDoubleClick(mouse.event({ 50.0f, 30.0f }, MouseDriver::left(), 2));
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(shifts, 1);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(empties, 0);

    button->occupied = false;
    // Collects the pickers that get opened; it stays empty here because a right-click on an empty
    // slot opens none.
    PickerCapture capture;
    mouse.click({ 5.0f, 5.0f }); // even on a box
    mouse.rightClick({ 50.0f, 30.0f });
    button->mouseDoubleClick(mouse.event({ 50.0f, 30.0f }, MouseDriver::left(), 2));
    EXPECT_EQ(empties, 1);
    EXPECT_EQ(doubles, 1);
    EXPECT_TRUE(capture.opened.empty());
    EXPECT_FALSE(button->muted && button->cluster != -1);
}

TEST_F(MagnetButtonTest, SetSelectedStoresTheFlag)
{
    button->setSelected(true);
    EXPECT_TRUE(button->selected);
    button->setSelected(false);
    EXPECT_FALSE(button->selected);
}

// In info mode a press on a slot with help text shows that text and triggers nothing else, even on
// a box. A second press on the same slot closes the panel, and a slot without text behaves
// normally.
TEST_F(MagnetButtonTest, InfoModeShowsTheSlotsHelpInsteadOfActing)
{
    vesk::test::InfoHostStub editor;
    // Being a child of the stub is the button's only link to the info host in this test.
    editor.addAndMakeVisible(*button);
    editor.setInfoMode(true);
    int selects = 0, empties = 0;
    button->onSelect = [&] { ++selects; };
    button->onEmptyClick = [&] { ++empties; };
    button->helpText = "A magnet.";
    button->emptyHelpText = "No magnet here.";
    MouseDriver mouse(*button);

    mouse.click(button->boxBounds(Box::mute).getCentre());
    EXPECT_FALSE(button->muted);
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "Magnet 3");
    mouse.click({ 50.0f, 30.0f }); // the same slot again hides it
    EXPECT_FALSE(editor.panel.isVisible());

    // The slot's state picks both title and text: the same button now shows its empty help under
    // "Empty Slot" and holds back onEmptyClick.
    button->occupied = false;
    mouse.click({ 50.0f, 30.0f });
    EXPECT_EQ(editor.panel.title, "Empty Slot");
    EXPECT_EQ(empties, 0);

    button->emptyHelpText = {}; // without help text: as outside info mode
    mouse.click({ 50.0f, 30.0f });
    EXPECT_EQ(empties, 1);
    button->occupied = true;
    button->helpText = {};
    mouse.click({ 50.0f, 30.0f });
    EXPECT_EQ(selects, 1);
    // The fixture's button outlives this local editor, so it is detached before the editor is
    // destroyed.
    editor.removeChildComponent(button.get());
}

// The drag covers 40 pixels, far beyond the distance that starts one in normal mode, so the
// missing hover reports come from info mode and not from a short move.
TEST_F(MagnetButtonTest, AnInfoModePressStartsNoDrag)
{
    vesk::test::InfoHostStub editor;
    editor.addAndMakeVisible(*button);
    editor.setInfoMode(true);
    button->helpText = "A magnet.";
    int hovers = 0;
    button->onDragHover = [&](int) { ++hovers; };
    MouseDriver(*button).dragBy({ 50.0f, 30.0f }, 40.0f, 0.0f);
    EXPECT_EQ(hovers, 0);
    EXPECT_FALSE(button->dragging);
    editor.removeChildComponent(button.get());
}

// --- dragging between siblings ---------------------------------------------

class MagnetButtonDrag : public MagnetButtonTest
{
protected:
    // Slots 0, 1 and 2 start at x = 0, 100 and 200. Mouse positions are relative to the dragged
    // slot 0, so x = 150 lies over slot 1 and x = 250 over slot 2.
    void SetUp() override
    {
        MagnetButtonTest::SetUp();
        row.setSize(400, 60);
        for (int i = 0; i < 3; ++i)
        {
            slots[static_cast<size_t>(i)] = std::make_unique<MagnetNumberButton>(i);
            auto& slot = *slots[static_cast<size_t>(i)];
            slot.setBounds(i * 100, 0, 100, 60);
            row.addAndMakeVisible(slot);
        }
        slots[0]->occupied = true;
        slots[2]->occupied = true; // slot 1 stays empty
        // Only the source needs callbacks: hover passes the target index or -1, and release passes
        // source and target.
        slots[0]->onDragHover = [this](int t) { hovers.push_back(t); };
        slots[0]->onDragRelease = [this](int s, int t) { releases.push_back({ s, t }); };
    }

    void TearDown() override
    {
        // The slots are destroyed while JUCE is still running, which the base class TearDown ends.
        for (auto& slot : slots)
            slot.reset();
        MagnetButtonTest::TearDown();
    }

    juce::Component row;
    std::array<std::unique_ptr<MagnetNumberButton>, 3> slots;
    std::vector<int> hovers;
    std::vector<std::pair<int, int>> releases;
};

// Starting the drag reports -1 because the pointer is still over the source. Slot 1 is empty and
// reports 1, the occupied slot 2 reports -1, and the release adds a final -1 that clears the
// hover. The release itself still names slot 2, so dropping on an occupied slot is allowed.
TEST_F(MagnetButtonDrag, HoverOnlyOverEmptySlotsReleaseOverAnyOther)
{
    MouseDriver mouse(*slots[0]);
    mouse.down({ 50.0f, 30.0f });
    mouse.drag({ 55.0f, 30.0f }); // 5 pixels: not yet a drag
    EXPECT_FALSE(slots[0]->dragging);
    EXPECT_TRUE(hovers.empty());
    mouse.drag({ 56.0f, 30.0f });
    EXPECT_TRUE(slots[0]->dragging);
    mouse.drag({ 150.0f, 30.0f }); // over the empty slot 1
    mouse.drag({ 250.0f, 30.0f }); // over the occupied slot 2
    mouse.up({ 250.0f, 30.0f });
    EXPECT_EQ(hovers, (std::vector<int> { -1, 1, -1, -1 }));
    EXPECT_EQ(releases, (std::vector<std::pair<int, int>> { { 0, 2 } }));
    EXPECT_FALSE(slots[0]->dragging);
}

TEST_F(MagnetButtonDrag, ShortMovesAndReleasesOutsideReportNothing)
{
    MouseDriver mouse(*slots[0]);
    mouse.down({ 50.0f, 30.0f });
    // 3 across and 4 down is a straight-line distance of 5, one short of the 6 pixels that started
    // a drag above.
    mouse.drag({ 53.0f, 34.0f });
    mouse.up({ 53.0f, 34.0f });
    EXPECT_TRUE(hovers.empty());
    EXPECT_TRUE(releases.empty());

    mouse.down({ 50.0f, 30.0f });
    mouse.drag({ 50.0f, 130.0f }); // below every slot
    mouse.up({ 50.0f, 130.0f });
    EXPECT_TRUE(releases.empty());
    // The move out of the row and the release each report -1: a real drag took place, but it had
    // no target.
    EXPECT_EQ(hovers, (std::vector<int> { -1, -1 }));
}

TEST_F(MagnetButtonDrag, EmptySlotsAndRightPressesStartNoDrag)
{
    int hoverCalls = 0;
    slots[1]->onDragHover = [&](int) { ++hoverCalls; };
    MouseDriver(*slots[1]).dragBy({ 50.0f, 30.0f }, 100.0f, 0.0f);
    EXPECT_EQ(hoverCalls, 0);

    // A right press on an occupied slot can open a colour picker, which this catches during the
    // drag.
    PickerCapture capture;
    MouseDriver(*slots[0]).dragBy({ 50.0f, 30.0f }, 100.0f, 0.0f, 10, MouseDriver::right());
    EXPECT_TRUE(hovers.empty());
    EXPECT_TRUE(releases.empty());
}

// --- colours ---------------------------------------------------------------

struct PolarityCase
{
    // Polarity: 0 gives the full blue or plus colour, 1 the full red or minus colour, and 0.5
    // white.
    float x;
    // Selects the button's own colour pair instead of the global one.
    bool own;
    juce::uint32 expected;
};

class MagnetButtonPolarity : public MagnetButtonTest, public ::testing::WithParamInterface<PolarityCase>
{
};

// The distance from 0.5 sets the strength of the tint. At 0.25 the colour is half-way from white
// to blue, so red and green drop from 255 to about 128, giving 0xFF8080FF. Out-of-range input is
// clamped, -3 acting like 0, and NaN yields white.
TEST_P(MagnetButtonPolarity, BlendsFromWhiteTowardsThePolarityColour)
{
    const auto c = GetParam();
    globalBlue = juce::Colour(0xFF0000FF);
    globalRed = juce::Colour(0xFFFF0000);
    // The own pair is filled in for every case, so the flag alone decides whether it is used.
    button->hasOwnColours = c.own;
    button->ownPlus = juce::Colour(0xFF00FF00);
    button->ownMinus = juce::Colour(0xFF000000);
    button->setPolarityColour(c.x);
    EXPECT_TRUE(vesk::test::coloursNear(button->faceColour, juce::Colour(c.expected), 2))
        << button->faceColour.toDisplayString(true);
}

INSTANTIATE_TEST_SUITE_P(MagnetNumberButton, MagnetButtonPolarity,
                         ::testing::Values(PolarityCase { 0.5f, false, 0xFFFFFFFF }, PolarityCase { 0.0f, false, 0xFF0000FF },
                                           PolarityCase { 1.0f, false, 0xFFFF0000 }, PolarityCase { 0.25f, false, 0xFF8080FF },
                                           PolarityCase { 0.0f, true, 0xFF00FF00 }, PolarityCase { 1.0f, true, 0xFF000000 },
                                           PolarityCase { -3.0f, false, 0xFF0000FF },
                                           PolarityCase { std::numeric_limits<float>::quiet_NaN(), false, 0xFFFFFFFF }));

// With onClusterColour set, a right-click on a cluster box opens a plain colour selector that
// starts from that cluster's current colour. The picked colour is stored under the zero-based
// cluster index and reported with it.
TEST_F(MagnetButtonTest, RightClickOnAClusterBoxPicksTheClusterColour)
{
    PickerCapture capture;
    std::vector<std::pair<int, juce::Colour>> reports;
    button->onClusterColour = [&](int cl, juce::Colour c) { reports.push_back({ cl, c }); };
    MouseDriver(*button).rightClick(button->boxBounds(Box::cluster2).getCentre());
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xFFFF8833));
    selector->setCurrentColour(juce::Colour(0xFF112233), juce::sendNotification);
    // The selector announces changes asynchronously; without this dispatch the button would not
    // have heard of the new colour when the checks run.
    selector->dispatchPendingMessages();
    EXPECT_EQ(button->clusterColours[1], juce::Colour(0xFF112233));
    EXPECT_EQ(reports, (std::vector<std::pair<int, juce::Colour>> { { 1, juce::Colour(0xFF112233) } }));
    EXPECT_EQ(button->cluster, -1) << "a right-click changes no cluster";
}

TEST_F(MagnetButtonTest, WithoutAClusterCallbackTheClusterBoxOpensThePolarityPanel)
{
    PickerCapture capture;
    MouseDriver(*button).rightClick(button->boxBounds(Box::cluster1).getCentre());
    EXPECT_NE(capture.last<PolarityColourPickerPanel>(), nullptr);
}

// The panel opens with the scope for all magnets, so the first pick changes the global pair and
// leaves the button without colours of its own. Switching to the second scope applies the panel's
// current pair to this button at once, with no further pick. The last value of each report tells
// the two apart.
TEST_F(MagnetButtonTest, PolarityPanelScopesSetTheGlobalOrTheOwnPair)
{
    PickerCapture capture;
    std::vector<std::tuple<int, juce::Colour, juce::Colour, bool>> reports;
    button->onPolarityColours = [&](int slot, juce::Colour p, juce::Colour m, bool all) {
        reports.push_back({ slot, p, m, all });
    };
    globalBlue = juce::Colour(0xFF0000FF);
    globalRed = juce::Colour(0xFFFF0000);
    MouseDriver(*button).rightClick({ 50.0f, 30.0f });
    auto* panel = capture.last<PolarityColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->firstScopeButton.getButtonText(), "All Magnets");
    EXPECT_EQ(panel->secondScopeButton.getButtonText(), "This Magnet");
    EXPECT_EQ(panel->plusColour, juce::Colour(0xFF0000FF));
    EXPECT_EQ(panel->minusColour, juce::Colour(0xFFFF0000));
    // The selector starts on the plus colour, so the pick below changes plus and leaves minus
    // alone.
    EXPECT_EQ(panel->selector.getCurrentColour(), juce::Colour(0xFF0000FF));

    panel->selector.setCurrentColour(juce::Colour(0xFF00FF00), juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    EXPECT_EQ(globalBlue, juce::Colour(0xFF00FF00));
    EXPECT_FALSE(button->hasOwnColours);

    panel->chooseScope(1);
    EXPECT_TRUE(button->hasOwnColours);
    EXPECT_EQ(button->ownPlus, juce::Colour(0xFF00FF00));
    EXPECT_EQ(button->ownMinus, juce::Colour(0xFFFF0000));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_tuple(2, juce::Colour(0xFF00FF00), juce::Colour(0xFFFF0000), true));
    EXPECT_EQ(reports[1], std::make_tuple(2, juce::Colour(0xFF00FF00), juce::Colour(0xFFFF0000), false));
}

// --- painting --------------------------------------------------------------

TEST_F(MagnetButtonTest, EmptySlotIsADarkBoxOnly)
{
    button->occupied = false;
    // Set to show that an empty slot hides its states: the mute box would fall partly inside the
    // area counted below and lower the count.
    button->muted = true;
    const auto image = vesk::test::paintToImage(*button);
    EXPECT_EQ(vesk::test::countPixelsNear(image, { 5, 5, 90, 50 }, juce::Colour(0xFF0A0A1E), 2), 90 * 50);
}

// Reverse and the first cluster are left off, so the same image also shows the dark colour of an
// unlit box.
TEST_F(MagnetButtonTest, BoxesShowTheirStates)
{
    button->muted = true;
    button->anchored = true;
    button->cluster = 1;
    button->parked = true;
    const auto image = vesk::test::paintToImage(*button);
    // Half a box is 9.9 by 8.55 pixels, so a point 7 left and 5 above the centre is still inside
    // it. For mute, the centre (12.4, 48.9) gives pixel (5, 43).
    const auto probe = [&](Box box) {
        const auto c = button->boxBounds(box).getCentre();
        // a corner of the box, clear of its label
        return image.getPixelAt(static_cast<int>(c.x) - 7, static_cast<int>(c.y) - 5);
    };
    EXPECT_TRUE(vesk::test::coloursNear(probe(Box::mute), juce::Colour(0xFFFF5252), 8));
    EXPECT_TRUE(vesk::test::coloursNear(probe(Box::anchor), juce::Colour(0xFF00E676), 8));
    EXPECT_TRUE(vesk::test::coloursNear(probe(Box::reverse), juce::Colour(0xFF1A1A30), 8));
    EXPECT_TRUE(vesk::test::coloursNear(probe(Box::cluster1), juce::Colour(0xFF1A1A30), 8));
    EXPECT_TRUE(vesk::test::coloursNear(probe(Box::cluster2), juce::Colour(0xFFFF8833), 8));
    EXPECT_TRUE(vesk::test::coloursNear(probe(Box::park), juce::Colour(0xFFFFA726), 8));
}

// The radii checked fit a share of 0.3 + 1.4 x size, capped at 1. With half = 26.5, size 0 gives
// 7.95, 0.25 gives 0.65 x 26.5 = 17.225, and 0.7 reaches the cap at 26.5.
TEST_F(MagnetButtonTest, DiscGrowsWithSizeAndCarriesTheModulationArcs)
{
    button->setSize(60, 60);
    button->faceColour = juce::Colour(0xFF00FFFF);
    button->size = 0.0f;
    const float half = (59.0f - 6.0f) / 2.0f;
    EXPECT_FLOAT_EQ(button->discRadius(), 0.3f * half);
    button->size = 0.7f;
    EXPECT_FLOAT_EQ(button->discRadius(), half);
    button->size = 0.25f;
    EXPECT_FLOAT_EQ(button->discRadius(), 0.65f * half);
    button->size = 0.5f;

    button->modArcs.count = 1;
    button->modArcs.directions[0] = { 0.0f, 0.1f }; // (dx, dy) in screen directions: the arc centred below
    button->modArcs.colours[0] = juce::Colour(0xFFFF00FF);
    const auto image = vesk::test::paintToImage(*button);
    const auto c = button->discCentre();
    const float r = button->discRadius();
    // Screen y grows downwards, so the arc for (0, 0.1) covers the lowest point of the rim while
    // the top keeps the face colour.
    EXPECT_TRUE(vesk::test::pixelNear(image, juce::roundToInt(c.x), static_cast<int>(c.y - r), juce::Colour(0xFF00FFFF), 90));
    EXPECT_TRUE(vesk::test::pixelNear(image, juce::roundToInt(c.x), juce::roundToInt(c.y + r), juce::Colour(0xFFFF00FF), 60));
}

struct TinyCase
{
    int width, height;
};

class MagnetButtonTiny : public MagnetButtonTest, public ::testing::WithParamInterface<TinyCase>
{
};

// A button too narrow or too flat for its contents paints its plain fill on every pixel, 60 for 1
// x 60 and 200 for 100 x 2, and reacts to no click, right-click or double-click although it is
// occupied.
TEST_P(MagnetButtonTiny, ShowsOnlyItsFillAndIgnoresPresses)
{
    const auto c = GetParam();
    button->setSize(c.width, c.height);
    button->muted = true;
    int calls = 0;
    // All three callbacks share one counter, so a single check covers them.
    button->onSelect = button->onMuteToggled = button->onDoubleClick = [&] { ++calls; };
    const auto image = vesk::test::paintToImage(*button);
    EXPECT_EQ(vesk::test::countPixelsNear(image, image.getBounds(), magnetButtonFillColour, 2), c.width * c.height);
    PickerCapture capture;
    MouseDriver mouse(*button);
    // Half a pixel in from the corner lies within both test sizes.
    mouse.click({ 0.5f, 0.5f });
    mouse.rightClick({ 0.5f, 0.5f });
    button->mouseDoubleClick(mouse.event({ 0.5f, 0.5f }, MouseDriver::left(), 2));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(button->muted);
    EXPECT_TRUE(capture.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(MagnetNumberButton, MagnetButtonTiny,
                         ::testing::Values(TinyCase { 1, 60 }, TinyCase { 100, 2 }));
} // namespace
