/*
 * Drives one KnobController with synthetic mouse events and checks its value, callbacks,
 * modulation arcs, painted pixels and colour pickers. The fixture connects the knob to the base
 * fixture's router and lets the callbacks append letters to a shared log, so one string comparison
 * shows which callbacks ran, how often and in what order. Tests that add mappings directly on the
 * router call knob.refresh() before they expect arcs in knob.face. Tests that place the knob in a
 * local parent take it out again at the end, because the knob belongs to the fixture and outlives
 * that parent.
 */
#include "support/DoomedStorage.h"
#include "support/InterfaceFixture.h"

#include "modulation/ModRouter.h"
#include "style/UiColours.h"
#include "widgets/GroupColourPickerPanel.h"
#include "widgets/KnobController.h"
#include "widgets/KnobTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using vesk::test::countOnCircle;
using vesk::test::InfoHostStub;
using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;
using vesk::test::paintToImage;
using vesk::test::PickerCapture;
using vesk::test::pixelNear;

namespace
{
// The modulation target the knob stands for; it is the first number in each M(...) entry of the
// log.
constexpr int target = 7;

class KnobControllerTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, since its router() is handed to the knob's
        // gesture below.
        InterfaceTest::SetUp();
        knob.setSize(80, 94); // face 80 x 80, caption 14: centre (40, 43), track radius 34, cap 15.98
        // The third argument is also the value a double click returns to, here 0.25.
        knob.setRange(0.0, 1.0, 0.25);
        knob.gesture.router = &router();
        knob.gesture.target = target;
        knob.onValueChange = [this] { log += "V"; };
        knob.onDragStart = [this] { log += "S"; };
        knob.onDragEnd = [this] { log += "E"; };
        knob.onReset = [this] { log += "R"; };
        // Writes target, source and added flag into the log: adding source 2 to target 7 gives
        // "M(7,2,1)".
        knob.gesture.onMappingChanged = [this](int t, int s, bool added) {
            log += "M(" + std::to_string(t) + "," + std::to_string(s) + "," + (added ? "1" : "0") + ")";
        };
    }

    juce::Point<float> centre() const { return { 40.0f, 43.0f }; }
    // Turns a normalised knob position into a pixel position. The angle counts clockwise from the
    // top, and y grows downwards on screen, hence sin for x and minus cos for y.
    juce::Point<float> onCircle(float position, float radius) const
    {
        const float a = knobtrack::angleFor(position);
        return centre() + juce::Point<float>(std::sin(a), -std::cos(a)) * radius;
    }
    int countE() const { return (int) std::count(log.begin(), log.end(), 'E'); }
    int countS() const { return (int) std::count(log.begin(), log.end(), 'S'); }

    KnobController knob { "Cutoff" };
    // Holds on to the knob, so it has to be declared after it.
    MouseDriver mouse { knob };
    std::string log;
};
} // namespace

TEST_F(KnobControllerTest, DragOf200PixelsSweepsTheWholeRange)
{
    knob.setValue(0.2, false);
    // Drag positions count from this press, not from the previous drag: 100 pixels up are 100 /
    // 200 = 0.5 of the range, so 0.2 becomes 0.7.
    mouse.down(centre());
    mouse.drag(centre() + juce::Point<float>(7.0f, -100.0f)); // no horizontal response
    EXPECT_NEAR(knob.getValue(), 0.7, 1e-9);
    EXPECT_NEAR(knob.face.value, 0.7f, 1e-6f);
    // 300 pixels would add 1.5 and give 1.7, which is clamped to 1.0. The drag to 400 then finds
    // the value already there, so the log holds two V's for three drags.
    mouse.drag(centre() + juce::Point<float>(0.0f, -300.0f));
    EXPECT_EQ(knob.getValue(), 1.0);
    mouse.drag(centre() + juce::Point<float>(0.0f, -400.0f)); // unchanged: no callback
    mouse.up();
    EXPECT_EQ(log, "SVVE");

    // A range of 20 .. 40 moves by the same fraction.
    knob.setRange(20.0, 40.0, 30.0);
    // 50 pixels down are a quarter of the range: 30 - 0.25 * 20 = 25.
    mouse.dragBy(centre(), 0.0f, 50.0f, 1);
    EXPECT_NEAR(knob.getValue(), 25.0, 1e-9);
}

TEST_F(KnobControllerTest, DoubleClickResetsThenReports)
{
    knob.setValue(0.9, false);
    mouse.doubleClick(centre());
    EXPECT_EQ(knob.getValue(), 0.25);
    // Two ordinary presses (each a balanced drag gesture), then the reset.
    EXPECT_EQ(log, "SESEVR");
}

TEST_F(KnobControllerTest, SetValueClampsAndNotifiesOnlyOnChange)
{
    knob.setValue(3.0, true);
    EXPECT_EQ(knob.getValue(), 1.0);
    // The value is already 1.0 after the clamp, so nothing is reported; the next call does change
    // it but asks for no notification. Only the first of the three calls logs a V.
    knob.setValue(1.0, true);
    knob.setValue(0.5, false);
    EXPECT_EQ(log, "V");
    // An empty range has no width to divide by; the normalised value is then 0 instead of NaN.
    knob.setRange(2.0, 2.0, 2.0);
    EXPECT_EQ(knob.getNormalisedValue(), 0.0f);
}

TEST_F(KnobControllerTest, ArcsFollowTheSourceKinds)
{
    knob.setValue(0.8, false);
    router().addMapping(0, target, 0.5f);  // envelope: value .. value + a
    router().addMapping(2, target, 0.5f);  // LFO: centred, limited by the nearer end
    router().addMapping(12, target, 0.3f); // macro: value +- a
    router().addMapping(20, target, -0.1f); // step sequencer: value +- |a|
    knob.refresh();
    // Records are filled in the order 1, 0, 2, 3, not 0 to 3: the first mapping goes to a[1] and
    // the second to a[0]. The reference stays bound to the knob's own records, so it shows the
    // later refresh too.
    const auto& a = knob.face.arcs;
    ASSERT_TRUE(a[1].active && a[0].active && a[2].active && a[3].active);
    // Envelope: 0.8 + 0.5 = 1.3 is cut to 1. Its lo is -1, outside the normalised range, where the
    // other records hold a real lower end.
    EXPECT_FLOAT_EQ(a[1].hi, 1.0f);
    EXPECT_FLOAT_EQ(a[1].lo, -1.0f);
    // LFO: the nearer end is 0.2 away, so the depth of 0.5 shrinks to 0.2 on both sides, giving
    // 0.6 to 1.0. The macro below is cut on one side only: 0.5 to 1.1 becomes 0.5 to 1.0.
    EXPECT_NEAR(a[0].hi, 1.0f, 1e-6f);
    EXPECT_NEAR(a[0].lo, 0.6f, 1e-6f);
    EXPECT_NEAR(a[2].hi, 1.0f, 1e-6f);
    EXPECT_NEAR(a[2].lo, 0.5f, 1e-6f);
    EXPECT_NEAR(a[3].hi, 0.9f, 1e-6f);
    EXPECT_NEAR(a[3].lo, 0.7f, 1e-6f);
    EXPECT_EQ(knob.face.sourceColourCount, 4);

    // Going from four mappings to one shows that refresh also switches off the records it no
    // longer fills; otherwise old arcs would stay on screen.
    router().clearTarget(target);
    router().addMapping(5, target, 0.2f);
    knob.refresh();
    EXPECT_TRUE(a[1].active);
    EXPECT_FALSE(a[0].active || a[2].active || a[3].active) << "records no slot filled are cleared";
    EXPECT_EQ(knob.face.sourceColourCount, 1);
}

TEST_F(KnobControllerTest, FiveMappingsPaintFourArcsAtTheirRadiiAndFiveRingSegments)
{
    const juce::Colour colours[] = { juce::Colour(0xFFFF0000), juce::Colour(0xFF00FF00), juce::Colour(0xFF0000FF),
                                     juce::Colour(0xFFFFFF00), juce::Colour(0xFFFF00FF) };
    const int sources[] = { 2, 5, 6, 7, 8 };
    for (int i = 0; i < 5; ++i)
    {
        // Each source gets its own strong colour, so a pixel can be traced back to the mapping
        // that painted it.
        router().setSourceColour(sources[i], colours[i].getARGB());
        router().addMapping(sources[i], target, 0.5f);
    }
    knob.setValue(0.5, false);
    knob.refresh();
    EXPECT_EQ(knob.face.sourceColourCount, 5);

    const auto image = paintToImage(knob);
    const float r = 34.0f;
    // Two arcs lie outside the value track and two inside. The fifth mapping gets no arc and
    // appears only in the ring around the cap.
    const float radii[] = { r + 5.5f, r + 3.5f, r - 3.5f, r - 5.5f }; // first, second, third, fourth used slot
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GT(countOnCircle(image, centre(), radii[i], colours[i].withMultipliedAlpha(0.85f), 60), 20);
        for (int j = 0; j < 4; ++j)
            if (j != i)
            {
                EXPECT_LT(countOnCircle(image, centre(), radii[i], colours[j], 60), 5);
            }
    }
    // The ring sits just outside the cap: 15.98 + 1.5 = 17.48 pixels from the centre.
    const float ringRadius = knobtrack::capRadius(80.0f) + 1.5f;
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(countOnCircle(image, centre(), ringRadius, colours[i], 110), 10) << "segment " << i;
}

TEST_F(KnobControllerTest, LiveValueDotWrapsAround)
{
    knob.setValue(0.5, false);
    knob.face.wrap = true;
    // With wrap on, a live value past the end starts again at 0, so 1.25 is drawn at 0.25.
    knob.face.liveValue = 1.25f;
    const auto image = paintToImage(knob);
    const auto dot = onCircle(0.25f, 34.0f);
    EXPECT_TRUE(pixelNear(image, juce::roundToInt(dot.x), juce::roundToInt(dot.y), juce::Colour(0xFF00E676), 40));
    // Both range pieces are white: 0.5 .. 1 and 0 .. 0.25.
    for (float n : { 0.75f, 0.1f })
    {
        const auto p = onCircle(n, 34.0f);
        EXPECT_TRUE(pixelNear(image, juce::roundToInt(p.x), juce::roundToInt(p.y), juce::Colours::white, 60)) << n;
    }
    // 0.4 lies between the live value 0.25 and the set value 0.5, the stretch the wrapped range
    // must leave out.
    const auto gap = onCircle(0.4f, 34.0f);
    EXPECT_FALSE(pixelNear(image, juce::roundToInt(gap.x), juce::roundToInt(gap.y), juce::Colours::white, 60));
}

TEST_F(KnobControllerTest, CaptionStripIsFilledWithTheKnobColour)
{
    knob.face.captionColour = juce::Colour(0xFF123456);
    knob.face.caption = {};
    auto image = paintToImage(knob);
    EXPECT_FALSE(pixelNear(image, 10, 88, juce::Colour(0xFF123456), 8)) << "no caption, no strip";
    knob.face.setLabelText("Cutoff");
    knob.face.dim = true;
    image = paintToImage(knob);
    // The dimmed strip keeps 30 % of its colour: 0x12, 0x34, 0x56 come out at about 5, 16, 26. The
    // probe sits near the strip's corner, away from the caption text.
    EXPECT_TRUE(pixelNear(image, 4, 82, juce::Colour(0xFF123456).interpolatedWith(juce::Colours::black, 0.7f), 10));
}

TEST_F(KnobControllerTest, RightClickClearsTheTargetsModulationWithoutADragGesture)
{
    router().addMapping(2, target, 0.3f);
    router().addMapping(0, target, 0.2f);
    // Both mappings go in one step, so there is a single callback, with source -1 in place of a
    // particular source.
    mouse.rightClick(centre());
    EXPECT_EQ(router().getNumMappings(target), 0);
    EXPECT_EQ(log, "M(7,-1,0)") << "no drag start, and no unmatched drag end";
    EXPECT_FALSE(knob.face.arcs[1].active);

    // Without mappings a right press is an ordinary press.
    log.clear();
    mouse.rightClick(centre());
    EXPECT_EQ(log, "SE");
}

TEST_F(KnobControllerTest, RightClickIntoTheCaptionOpensAPicker)
{
    PickerCapture capture;
    juce::Component window;
    window.setBounds(200, 100, 600, 400);
    window.addAndMakeVisible(knob);
    knob.setTopLeftPosition(30, 40);
    router().enterAssignMode(2); // the single picker even in assign mode

    // y = 88 lies in the caption strip, which covers rows 80 to 93 of the knob.
    mouse.rightClick({ 40.0f, 88.0f });
    ASSERT_EQ(capture.opened.size(), 1u);
    EXPECT_EQ(capture.opened[0].parent, &window);
    EXPECT_EQ(capture.opened[0].area, juce::Rectangle<int>(30, 40 + 80, 80, 14)) << "the strip, in the window";
    auto* selector = capture.last<DismissableColourSelector>();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFF336699), juce::sendNotification);
    // The selector queues its change message; this delivers it at once, without a running message
    // loop.
    selector->dispatchPendingMessages();
    EXPECT_EQ(knob.face.captionColour.getARGB(), 0xFF336699u);
    EXPECT_TRUE(log.empty()) << "no drag gesture, no mapping change";

    // With a colour group and a group callback: the group panel.
    knob.colourGroup = "ENV 1";
    juce::Colour grouped;
    int colourChanged = 0;
    knob.onGroupColour = [&](juce::Colour c) { grouped = c; };
    knob.onColourChanged = [&] { ++colourChanged; };
    mouse.rightClick({ 40.0f, 90.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->groupButton.getButtonText(), "Group");
    EXPECT_EQ(panel->individualButton.getButtonText(), "Individual");
    // The panel starts from the caption colour chosen above, so Group passes on 0xFF336699 without
    // a new selection.
    panel->groupButton.onClick();
    EXPECT_EQ(grouped.getARGB(), 0xFF336699u);
    EXPECT_EQ(colourChanged, 1);
    panel->individualButton.onClick();
    panel->selector.setCurrentColour(juce::Colour(0xFF00AA00), juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    EXPECT_EQ(knob.face.captionColour.getARGB(), 0xFF00AA00u);
    // One report came from the Group button; the Individual click and the colour change after it
    // bring two more.
    EXPECT_EQ(colourChanged, 3);
    window.removeChildComponent(&knob);
}

TEST_F(KnobControllerTest, PickerCallbackAfterTheKnobIsGoneDoesNothing)
{
    PickerCapture capture;
    DismissableColourSelector* selector = nullptr;
    // The first function runs while the knob lives, the second after it has been destroyed. The
    // selector has to survive the knob for its late answer to mean anything.
    const auto touched = vesk::test::bytesTouchedAfterDestroying<KnobController>(
        [&](KnobController& doomed) {
            doomed.setSize(80, 94);
            MouseDriver(doomed).rightClick({ 40.0f, 88.0f });
            selector = capture.last<DismissableColourSelector>();
        },
        [&] {
            // Without a picker there is nothing to send; the assertion after the call then reports
            // it instead of a null access here.
            if (selector == nullptr)
                return;
            selector->setCurrentColour(juce::Colour(0xFF336699), juce::sendNotification);
            selector->dispatchPendingMessages();
        },
        "Doomed");
    ASSERT_NE(selector, nullptr) << "no picker opened";
    EXPECT_EQ(touched, 0u) << "the picker's answer reached the deleted knob";
}

TEST_F(KnobControllerTest, InfoModePressShowsHelpInsteadOfActing)
{
    InfoHostStub editor;
    editor.addAndMakeVisible(knob);
    knob.setTopLeftPosition(100, 100);
    knob.helpText = "Filter cutoff.";
    knob.setValue(0.5, false);
    editor.setInfoMode(true);

    mouse.down(centre());
    mouse.drag(centre() + juce::Point<float>(0.0f, -50.0f));
    mouse.up();
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "Cutoff");
    EXPECT_EQ(editor.panel.getKnob(), &knob);
    EXPECT_EQ(knob.getValue(), 0.5);
    EXPECT_EQ(log, "") << "neither a drag start nor an unmatched drag end";

    // A second press on the same knob hides the panel.
    mouse.click(centre());
    EXPECT_FALSE(editor.panel.isVisible());

    // Without a help text the knob acts as usual.
    knob.helpText = {};
    // Info mode is still on, so it is the empty help text alone that lets the press through. Two
    // steps of 10 pixels give two V's.
    mouse.dragBy(centre(), 0.0f, -20.0f, 2);
    EXPECT_EQ(log, "SVVE");
    editor.removeChildComponent(&knob);
}

TEST_F(KnobControllerTest, AssignGestureTakesThePressAndACentreDragMovesTheValue)
{
    router().enterAssignMode(2);
    knob.setValue(0.3, false);
    int bases = 0;
    knob.gesture.onBaseValue = [&](float v) {
        ++bases;
        knob.setValue(v, true);
    };
    // 80 pixels are 0.4 of the range. The result is value 0.5 with amount 0.2, which spans 0.3 to
    // 0.7: from the value at the press to where a plain drag would have ended.
    mouse.dragBy(centre(), 0.0f, -80.0f, 40);
    ASSERT_EQ(router().getNumMappings(target), 1);
    EXPECT_NEAR(router().getMappings(target)[0].getAmount(), 0.2f, 2e-3f);
    EXPECT_EQ(bases, 1);
    EXPECT_NEAR(knob.getValue(), 0.5, 2e-3);
    // Counts single letters instead of comparing the whole log, because onBaseValue sets the value
    // with notification and the mapping callback writes entries as well.
    EXPECT_EQ(countS(), 0);
    EXPECT_EQ(countE(), 0) << "the gesture's press opened no drag gesture, so none is closed";
    EXPECT_FALSE(knob.face.preview.active);
    EXPECT_TRUE(knob.face.arcs[1].active) << "the owner's mapping callback refreshes; refresh shows the arc";
}

TEST_F(KnobControllerTest, EnterHighlightsOnlyWhileAssigning)
{
    // The pointer alone must not highlight the knob; the same entry does so once assign mode is
    // on.
    mouse.enter(centre());
    EXPECT_FALSE(knob.face.highlight);
    router().enterAssignMode(20);
    mouse.enter(centre());
    EXPECT_TRUE(knob.face.highlight);
    mouse.exit(centre());
    EXPECT_FALSE(knob.face.highlight);
}
