/*
 * Paints small flat controls into images and samples single pixels to check their fill, icon and
 * toggled look, and drives the mouse to check which half of the save and load panel answers. A
 * control gets its size before it is painted, and a new image is taken after a state change,
 * because an image shows only the state at the time of painting. The Freeze button is also checked
 * for what it asks to repaint: its fill height comes from a play position and its shade from a
 * frozen flag, both read through pointers to atomics that the test owns. Those checks depend on
 * the order of their steps, as each compares with the fill the step before left.
 */
#include "support/InterfaceFixture.h"
#include "tests/support/ControlTestSupport.h"
#include "tests/support/RepaintCounter.h"
#include "widgets/ActionButton.h"
#include "widgets/FlatButtonLnF.h"
#include "widgets/FreezeButton.h"
#include "widgets/PauseButton.h"
#include "widgets/SaveLoadPanel.h"

#include <atomic>
#include <limits>

using vesk::test::colourNear;
using vesk::test::ControlTest;
using vesk::test::paintOver;

namespace
{
// The fill of a button that is off; kOn replaces it when the button shows its toggled state. Tests
// sample it away from the icon, where no antialiased edge can blend in.
const juce::Colour kDark(0xFF0A0A1E);
const juce::Colour kOn(0xFF3A3A3A);

TEST_F(ControlTest, ActionButtonDrawsTheClapperboardWithItsStripeGapsOpen)
{
    ActionButton button;
    button.setSize(100, 100);
    const auto image = paintOver(button);
    // 99-pixel box: the icon square is 74.25 pixels wide, from 12.875
    EXPECT_TRUE(colourNear(image.getPixelAt(50, 70), juce::Colours::white, 10)); // the board
    EXPECT_TRUE(colourNear(image.getPixelAt(42, 43), kDark, 10));                 // a gap in the stripe
    EXPECT_TRUE(colourNear(image.getPixelAt(5, 50), kDark, 10));                  // beside the icon
    EXPECT_TRUE(colourNear(image.getPixelAt(12, 50), kDark, 10));
    EXPECT_TRUE(colourNear(image.getPixelAt(20, 50), juce::Colours::white, 10));
}

TEST_F(ControlTest, ActionButtonShowsItsOnStateOnlyWhenItsClickToggles)
{
    ActionButton button;
    button.setSize(100, 100);
    button.setToggleState(true, juce::dontSendNotification);
    // The toggle state is already on here, yet the fill stays dark, because this button also looks
    // at whether a click toggles it.
    EXPECT_TRUE(colourNear(paintOver(button).getPixelAt(5, 50), kDark, 4));
    button.setClickingTogglesState(true);
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(colourNear(paintOver(button).getPixelAt(5, 50), kOn, 4));
}

TEST_F(ControlTest, PauseButtonFollowsItsToggleStateEvenWithoutClickToggling)
{
    PauseButton button;
    button.setSize(101, 101); // box 100: m = 35 around (50.5, 50.5)
    auto image = paintOver(button);
    EXPECT_TRUE(colourNear(image.getPixelAt(5, 50), kDark, 4));
    // Both bars lie evenly about the centre: 50.5 - 14 = 36.5 and 50.5 + 14 = 64.5, with a gap of
    // 5.25 on each side. The sampled pixels sit well inside these edges.
    EXPECT_TRUE(colourNear(image.getPixelAt(40, 50), juce::Colours::white, 10)); // left bar 36.5..45.25
    EXPECT_TRUE(colourNear(image.getPixelAt(50, 50), kDark, 10));                // between the bars
    EXPECT_TRUE(colourNear(image.getPixelAt(60, 50), juce::Colours::white, 10)); // right bar 55.75..64.5

    button.setToggleState(true, juce::dontSendNotification);
    image = paintOver(button);
    EXPECT_TRUE(colourNear(image.getPixelAt(5, 50), kOn, 4));
    EXPECT_TRUE(colourNear(image.getPixelAt(50, 50), juce::Colours::white, 10)); // the play triangle
    // Ten rows above the centre the triangle still covers x = 40 but no longer x = 66, so the pair
    // shows that it narrows to the right.
    EXPECT_TRUE(colourNear(image.getPixelAt(40, 40), juce::Colours::white, 10));
    EXPECT_TRUE(colourNear(image.getPixelAt(66, 40), kOn, 10));
}

struct FreezeCase
{
    // When false, playPosition is never set, and the button must report no fill.
    bool bound;
    float position;
    int height;
    int expectedFill;
};

// The parameter comes in through WithParamInterface because ControlTest already supplies the test
// base; TestWithParam would add a second one.
class FreezeFill : public ControlTest, public ::testing::WithParamInterface<FreezeCase>
{
};

// The height is the position limited to 0..1, times the height less one, rounded down. At 41
// pixels, 0.5 gives 20 and 1.5 gives 40; at 3 pixels, 0.4 x 2 = 0.8 gives 0.
TEST_P(FreezeFill, FillsFromTheBottomAsFarAsTheLoopPlayed)
{
    const auto c = GetParam();
    FreezeButton button;
    std::atomic<float> position { c.position };
    if (c.bound)
        button.playPosition = &position;
    button.setSize(100, c.height);
    EXPECT_EQ(button.playFillHeight(), c.expectedFill);

    const auto image = paintOver(button);
    const int column = 8; // clear of the corners and the text
    // the top and bottom rows are half covered by the inset box; leave them out
    int filled = 0;
    for (int y = 1; y < c.height - 1; ++y)
        if (! colourNear(image.getPixelAt(column, y), kDark, 4) && ! colourNear(image.getPixelAt(column, y), juce::Colours::black, 4))
            ++filled;
    // The fill's bottom row is among those left out, so 20 rows of fill count as about 19. The
    // tolerance takes up a blended top edge, and jmax keeps an empty fill from expecting -1.
    EXPECT_NEAR(filled, juce::jmax(0, c.expectedFill - 1), 1);
}

// A shown Freeze button bound to a play position and frozen flag of the
// test's own, 40 pixels of fill at most, its first fill already asked for.
struct BoundFreezeButton
{
    explicit BoundFreezeButton(float startPosition) : position(startPosition)
    {
        button.playPosition = &position;
        button.frozenFlag = &frozen;
        button.setSize(100, 41);
        button.setVisible(true);
        // This first comparison records the starting height, so a counter attached later sees only
        // what the test's own steps cause.
        button.repaintPlayFillIfChanged();
    }

    // Moves the loop and lets the button compare.
    void play(float at, bool isFrozen)
    {
        position = at;
        frozen = isFrozen;
        button.repaintPlayFillIfChanged();
    }

    FreezeButton button;
    std::atomic<float> position;
    std::atomic<bool> frozen { false };
};

TEST_F(ControlTest, TheFreezeButtonRepaintsItsFillOnlyWhenItsHeightOrShadeChanged)
{
    BoundFreezeButton bound(0.5f);
    vesk::test::RepaintCounter counter(bound.button);
    struct Step
    {
        float position;
        bool frozen, repaints;
    };
    // Each step is compared with the one before it. From 20 rows, 0.51 x 40 = 20.4 is still 20,
    // while 0.53 x 40 = 21.2 makes 21. In the last step the flag changes with no fill to shade, so
    // nothing needs painting.
    const Step steps[] = { { 0.5f, false, false }, { 0.51f, false, false }, // still 20 pixels
                           { 0.53f, false, true },  { 0.53f, true, true },   // the shade
                           { 0.0f, true, true },    { 0.0f, false, false } }; // no fill, no shade
    for (const auto& step : steps)
    {
        counter.reset();
        bound.play(step.position, step.frozen);
        EXPECT_EQ(counter.requestsOf(bound.button) > 0, step.repaints) << step.position << " " << step.frozen;
    }
}

TEST_F(ControlTest, AGrowingFreezeFillRepaintsOnlyTheRowsItGainedOrLost)
{
    BoundFreezeButton bound(0.25f);
    vesk::test::RepaintCounter counter(bound.button);
    struct Step
    {
        float position;
        bool frozen;
        juce::int64 maxPixels; // of what the step asks to repaint
    };
    // The button starts at 0.25, which is 10 rows, and then goes to 20, 21 and 4. The limits are
    // the 100-pixel width times the difference: 10, 1 and 17 rows.
    const Step steps[] = { { 0.5f, false, 100 * 10 },  // ten rows gained, through the text
                           { 0.525f, false, 100 * 1 }, // one row more
                           { 0.1f, false, 100 * 17 },  // the loop wrapped: the rows lost
                           { 0.1f, true, 100 * 41 } }; // the shade: all of it
    for (const auto& step : steps)
    {
        // The picture has to be taken before the step, as it stands for what is on screen when the
        // repaint request arrives.
        const auto before = vesk::test::paintToImage(bound.button);
        counter.reset();
        bound.play(step.position, step.frozen);
        ASSERT_GT(counter.requestsOf(bound.button), 0) << step.position;
        EXPECT_LE(counter.entryOf(bound.button)->requestedPixels, step.maxPixels) << step.position;
        // The pixel limit alone would also accept a request that is too small. This comparison
        // catches rows that changed but were not asked for; an empty string means no mismatch.
        EXPECT_EQ(counter.partialRepaintMismatch(bound.button, before), juce::String()) << step.position << " " << step.frozen;
    }
}

INSTANTIATE_TEST_SUITE_P(FreezeButton, FreezeFill,
                         ::testing::Values(FreezeCase { false, 0.5f, 41, 0 }, FreezeCase { true, -0.5f, 41, 0 },
                                           FreezeCase { true, 0.5f, 41, 20 }, FreezeCase { true, 1.5f, 41, 40 },
                                           FreezeCase { true, 0.4f, 3, 0 }, // too low for one pixel
                                           FreezeCase { true, std::numeric_limits<float>::quiet_NaN(), 41, 0 }));

TEST_F(ControlTest, FreezeButtonDarkensTheFillWhileTheFrozenLoopPlays)
{
    FreezeButton button;
    EXPECT_EQ(button.getButtonText(), "Freeze");
    EXPECT_TRUE(button.getClickingTogglesState());
    std::atomic<float> position { 1.0f };
    std::atomic<bool> frozen { true };
    button.playPosition = &position;
    button.frozenFlag = &frozen;
    button.setSize(40, 41);
    button.setToggleState(true, juce::dontSendNotification);

    // The frozen shade is the fill colour moved 60 percent towards the dark one, so red goes from
    // 66 to about 32. At position 1 the fill is full height, so row 30 lies within it.
    const auto dim = juce::Colour(0xFF42A5F5).interpolatedWith(kDark, 0.6f);
    EXPECT_TRUE(colourNear(paintOver(button).getPixelAt(3, 30), dim, 6));
    frozen = false;
    const auto light = juce::Colour(0xFF42A5F5); // the veil in the button's own colour
    EXPECT_TRUE(colourNear(paintOver(button).getPixelAt(3, 30), light, 6));
}

TEST_F(ControlTest, SaveLoadPanelPressAtHalfHeightLoads)
{
    SaveLoadPanel panel;
    panel.setSize(60, 40);
    int saves = 0, loads = 0;
    panel.onSave = [&] { ++saves; };
    panel.onLoad = [&] { ++loads; };
    vesk::test::MouseDriver mouse(panel);
    // The panel is 40 high, so the halves meet at 20: a press at 19.9 still saves, and one at
    // exactly 20.0 belongs to the lower half.
    mouse.click({ 30.0f, 19.9f });
    EXPECT_EQ(saves, 1);
    mouse.click({ 30.0f, 20.0f });
    mouse.click({ 30.0f, 39.0f });
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(saves, 1);
}

TEST_F(ControlTest, SaveLoadPanelDrawsSaveAboveLoad)
{
    SaveLoadPanel panel;
    panel.setSize(80, 40);
    const auto image = paintOver(panel);
    // The lower area starts at 21 to keep the divider's row out of the colour counts.
    const juce::Rectangle<int> upper(0, 0, 80, 20), lower(0, 21, 80, 19);
    EXPECT_GT(vesk::test::countNear(image, upper, juce::Colour(0xFF00C853), 40), 5);
    EXPECT_EQ(vesk::test::countNear(image, lower, juce::Colour(0xFF00C853), 40), 0);
    EXPECT_GT(vesk::test::countNear(image, lower, juce::Colour(0xFF42A5F5), 40), 5);
    // the divider, half a pixel each side of y = 20, clear of the text
    EXPECT_GT(vesk::test::countNotNear(image, { 4, 19, 4, 2 }, kDark, 6), 0);
    // Rows 15 to 17 must be plain fill, which shows that the divider stays close to the middle.
    EXPECT_EQ(vesk::test::countNotNear(image, { 4, 15, 4, 3 }, kDark, 2), 0);
}

TEST_F(ControlTest, FlatLookFillsWithTheButtonColourAndVeilsToggledButtons)
{
    FlatButtonLnF look;
    juce::TextButton button("x");
    button.setLookAndFeel(&look);
    button.setSize(40, 20);
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF204060));
    EXPECT_TRUE(colourNear(paintOver(button).getPixelAt(3, 10), juce::Colour(0xFF204060), 3));

    button.setClickingTogglesState(true);
    button.setToggleState(true, juce::dontSendNotification);
    // The on colour is set equal to the off colour, so the veil is the only difference left. It
    // adds 8 percent white: red 32 becomes about 50, far outside the tolerance of 2.
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF204060));
    const auto veiled = juce::Colour(0xFF204060).interpolatedWith(juce::Colours::white, 0.08f);
    EXPECT_TRUE(colourNear(paintOver(button).getPixelAt(3, 10), veiled, 2));
    button.setLookAndFeel(nullptr);
}

struct TinyCase
{
    int width, height;
};

class TinyFlatControls : public ControlTest, public ::testing::WithParamInterface<TinyCase>
{
};

TEST_P(TinyFlatControls, PaintOnlyTheirFillAndIgnorePresses)
{
    const auto c = GetParam();
    ActionButton action;
    PauseButton pause;
    FreezeButton freeze;
    SaveLoadPanel panel;
    // A full play position would give the Freeze button a visible fill if it drew one at this
    // size.
    std::atomic<float> position { 1.0f };
    freeze.playPosition = &position;
    juce::Component* controls[] = { &action, &pause, &freeze, &panel };
    for (auto* control : controls)
    {
        control->setSize(c.width, c.height);
        // The red ground reveals any pixel a control leaves unpainted, since every pixel must come
        // out in the dark fill.
        const auto image = paintOver(*control, juce::Colours::red);
        EXPECT_EQ(vesk::test::countNotNear(image, image.getBounds(), kDark, 2), 0);
    }

    int calls = 0;
    // Both callbacks share one counter, so a press that reached either half would show.
    panel.onSave = panel.onLoad = [&] { ++calls; };
    vesk::test::MouseDriver(panel).click({ 0.0f, 0.0f });
    EXPECT_EQ(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(FlatControls, TinyFlatControls,
                         ::testing::Values(TinyCase { 1, 30 }, TinyCase { 30, 2 }));
} // namespace
