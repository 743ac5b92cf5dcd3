/*
 * Checks the LFO display on its own and then the strip that joins it to four knobs and a slot of
 * buttons. The display reads speed, depth, exponent and phase through pointers: the first fixture
 * points them at its own members, while in the strip they point at the knobs' values. Its painting
 * is checked pixel by pixel against a curve computed here, and its animation by calling advance()
 * by hand instead of waiting for a timer. Pickers and menus are captured rather than shown, so a
 * test can choose an entry and follow the result to the callbacks and button colours.
 */
#include "support/ControlTestSupport.h"
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"

#include "modulation/Waveforms.h"
#include "style/UiColours.h"
#include "widgets/GroupColourPickerPanel.h"
#include "widgets/LfoStrip.h"

#include <cmath>
#include <functional>
#include <vector>

using vesk::test::ControlTest;
using vesk::test::MenuCapture;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
const juce::Colour kCurve(0xFF42A5F5);
// The quarter-note sign the sync button shows while sync is off, spelt as UTF-8 bytes so that it
// does not depend on the source file's encoding.
const juce::String kNote = juce::String(juce::CharPointer_UTF8("\xe2\x99\xa9"));

// A display 104 x 48: plot 96 x 40 from (4, 4), centre line y = 24,
// amplitude 16. Its values are bound to locals the test sets.
struct LfoDisplayTest : ControlTest
{
    void SetUp() override
    {
        ControlTest::SetUp();
        display = std::make_unique<LfoDisplay>();
        display->setSize(104, 48);
        // The display keeps these addresses, so a test changes what it shows just by assigning to
        // the fixture's members.
        display->speedValue = &speed;
        display->depthValue = &depth;
        display->expValue = &exponent;
        display->phaseValue = &offset;
        display->onClick = [this] { ++clicks; };
        // Stores the enum value, which is one less than the shape's menu id.
        display->onWaveformChanged = [this](LfoWaveform w) { shapes.push_back(static_cast<int>(w)); };
    }
    void TearDown() override
    {
        // The display goes before the base fixture is torn down, and while the members it points
        // to still exist.
        display.reset();
        ControlTest::TearDown();
    }

    // The row where the curve should cross a plot column. A saw at column 24 has phase 0.25 and
    // value -0.5, so y = 24 + 8 = 32; positive values lie above the centre line because y grows
    // downwards.
    float curveY(int column) const
    {
        return 24.0f - 16.0f * lfoShape((float) column / 96.0f + (float) offset, static_cast<int>(display->shape),
                                        (float) exponent);
    }

    double speed = 0.0, depth = 0.0, exponent = 0.0, offset = 0.0;
    std::unique_ptr<LfoDisplay> display;
    int clicks = 0;
    std::vector<int> shapes;
};
} // namespace

TEST_F(LfoDisplayTest, CurveFollowsShapeOffsetAndExponent)
{
    struct Case
    {
        LfoWaveform shape;
        double offset, exponent;
    };
    for (const auto c : { Case { LfoWaveform::Saw, 0.0, 0.0 }, Case { LfoWaveform::Sine, 0.25, 0.0 },
                          Case { LfoWaveform::Triangle, 0.0, 0.8 }, Case { LfoWaveform::Square, 0.0, -0.5 } })
    {
        display->shape = c.shape;
        offset = c.offset;
        exponent = c.exponent;
        const auto img = vesk::test::paintOver(*display);
        for (int column : { 6, 20, 37, 52, 66 })
        {
            SCOPED_TRACE(juce::String((int) c.shape) + " column " + juce::String(column));
            const int y = (int) std::lround(curveY(column));
            // Three rows around the expected one allow for rounding and for the smoothed edge of
            // the line.
            EXPECT_GT(vesk::test::countNear(img, { 4 + column, y - 1, 1, 3 }, kCurve, 70), 0);
            // Steps 12 rows towards the centre line and across it, so the probe stays inside the
            // plot: row 38 gives 26, row 10 gives 22.
            const int away = y > 24 ? y - 12 : y + 12; // well off the curve
            EXPECT_EQ(vesk::test::countNear(img, { 4 + column, away, 1, 1 }, kCurve, 70), 0);
        }
    }
}

TEST_F(LfoDisplayTest, DotRunsAlongTheCycleMirroredForNegativeDepth)
{
    display->shape = LfoWaveform::Saw;
    // The display stores pointers to these locals, so it must not be painted or advanced once the
    // test body has ended.
    float externalPhase = 0.25f, externalValue = 0.5f;
    depth = 0.0005; // hidden
    display->externalPhase = &externalPhase;
    auto img = vesk::test::paintOver(*display);
    // The area stops at x = 80, short of the shape-menu zone that starts at 0.8 of the width.
    EXPECT_EQ(vesk::test::countNear(img, { 4, 4, 76, 40 }, juce::Colours::white, 30), 0);

    // No external value is bound yet, so the height comes from the display's own curve; x is 4 +
    // 0.25 * 96 = 28.
    depth = 1.0; // own curve value at 0.25: saw -0.5 -> y 32, x 28
    img = vesk::test::paintOver(*display);
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(28, 32), juce::Colours::white, 30));

    // A negative depth runs the cycle backwards: 1 - 0.25 = 0.75, so x = 4 + 72 = 76. The value
    // 0.5 / 0.5 = 1 puts the dot at the top of the amplitude, 24 - 16 = 8.
    depth = -0.5; // mirrored phase 0.75, the engine's value scaled by 1 / |d|: 1.0 -> y 8, x 76
    display->externalValue = &externalValue;
    img = vesk::test::paintOver(*display);
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(76, 8), juce::Colours::white, 30));
    EXPECT_FALSE(vesk::test::colourNear(img.getPixelAt(28, 32), juce::Colours::white, 30));
}

TEST_F(LfoDisplayTest, TooSmallDisplaysDrawOnlyTheBackground)
{
    // A margin of 4 on each side leaves no plot width in the first size, no plot height in the
    // second and neither in the third.
    for (auto size : { juce::Point<int>(8, 40), juce::Point<int>(60, 8), juce::Point<int>(3, 3) })
    {
        display->setSize(size.x, size.y);
        // Blinking is on to show that the flash is left out as well when there is no plot.
        display->setBlinking(true);
        const auto img = vesk::test::paintOver(*display, juce::Colours::red);
        // Leaves out the border. The 3 x 3 display has nothing left after that, so for it the test
        // only shows that painting copes with the size.
        const auto inner = img.getBounds().reduced(2);
        if (!inner.isEmpty())
        {
            EXPECT_EQ(vesk::test::countNotNear(img, inner, buttonFillColour), 0) << size.toString();
        }
    }
}

TEST_F(LfoDisplayTest, ClickZonesAndTheShapeMenu)
{
    MenuCapture menus;
    MouseDriver mouse(*display);
    // The two clicks straddle the border between the zones: 0.79 of the width still counts as a
    // click on the display, while exactly 0.8 already belongs to the menu.
    mouse.click({ 0.79f * 104.0f, 20.0f });
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(menus.shown.empty());

    display->shape = LfoWaveform::Saw;
    mouse.click({ 0.8f * 104.0f, 20.0f });
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(menus.shown.size(), 1u);
    const std::vector<std::pair<int, juce::String>> expected { { 1, "Sine" }, { 2, "Triangle" }, { 3, "Saw" },
                                                               { 4, "Square" }, { 5, "S&H" } };
    EXPECT_EQ(menus.items(), expected);
    for (juce::PopupMenu::MenuItemIterator it(menus.shown.back().menu); it.next();)
        EXPECT_EQ(it.getItem().isTicked, it.getItem().itemID == 3);

    // Menu ids start at 1 and shapes at 0, so id 3 reports 2 and id 5 reports 4. Result 0, which a
    // dismissed menu gives, and 6, past the last entry, change and report nothing.
    ASSERT_TRUE(menus.choose(3)); // the ticked one still reports
    display->handleShapeMenuResult(5);
    display->handleShapeMenuResult(0);
    display->handleShapeMenuResult(6);
    EXPECT_EQ(shapes, (std::vector<int> { 2, 4 }));
    EXPECT_EQ(display->shape, LfoWaveform::SampleAndHold);

    mouse.click({ 10.0f, 20.0f }, MouseDriver::right()); // right release: no click
    EXPECT_EQ(clicks, 1);
}

TEST_F(LfoDisplayTest, InfoModeShowsHelpAndNeverClicks)
{
    vesk::test::InfoHostStub editor;
    editor.addAndMakeVisible(*display);
    editor.setInfoMode(true);
    MenuCapture menus;
    // One click in each zone: without a help text info mode still swallows both, and no panel
    // opens. The knob differs here, as it goes on working when it has no help text.
    MouseDriver(*display).click({ 10.0f, 20.0f });
    MouseDriver(*display).click({ 100.0f, 20.0f });
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(menus.shown.empty());
    EXPECT_FALSE(editor.panel.isVisible());

    display->helpText = "Click to assign this LFO.";
    MouseDriver(*display).down({ 10.0f, 20.0f });
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "LFO Assign");
    // The editor is local while the display lives until TearDown, so they are separated first.
    editor.removeChildComponent(display.get());
}

TEST_F(LfoDisplayTest, RightClickColourChoice)
{
    PickerCapture capture;
    std::vector<juce::Colour> changed, grouped;
    display->onColourChanged = [&](juce::Colour c) { changed.push_back(c); };
    display->onGroupColour = [&](juce::Colour c) { grouped.push_back(c); };

    MouseDriver(*display).rightClick({ 10.0f, 20.0f });
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFFFF8800), juce::sendNotification);
    // Delivers the queued change message now, so that the callback has run before the checks.
    selector->dispatchPendingMessages();
    EXPECT_EQ(display->colour, juce::Colour(0xFFFF8800));
    ASSERT_EQ(changed.size(), 1u);

    display->colourGroup = "LFO";
    MouseDriver(*display).rightClick({ 10.0f, 20.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    // Set silently, so that only chooseGroup() can report the colour and the count of individual
    // changes stays at one.
    panel->selector.setCurrentColour(juce::Colour(0xFF0088FF), juce::dontSendNotification);
    panel->chooseGroup();
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped[0], juce::Colour(0xFF0088FF));
    EXPECT_EQ(display->colour, juce::Colour(0xFFFF8800)); // the group choice leaves its own colour
    EXPECT_EQ(changed.size(), 1u);
}

TEST_F(LfoDisplayTest, BlinkFlashesEverySixFrames)
{
    display->setSize(104, 48);
    const juce::Point<int> probe(40, 6); // plot, away from the curve (depth 0: no dot)
    // Every call paints the display, and painting is what moves the blink counter on: the frames
    // below change without a single advance().
    const auto lit = [&] {
        const auto img = vesk::test::paintOver(*display);
        return !vesk::test::colourNear(img.getPixelAt(probe.x, probe.y), buttonFillColour, 4);
    };
    display->shape = LfoWaveform::Saw;
    EXPECT_FALSE(lit());
    display->setBlinking(true);
    std::vector<bool> frames;
    // Thirteen frames reach past the second switch. The first lit run is five frames long, not
    // six, because the counter already stands at 1 when the first frame is judged.
    for (int i = 0; i < 13; ++i)
        frames.push_back(lit());
    // Counter 1..5 lit, 6..11 dark, 12.. lit again.
    const std::vector<bool> expected { true, true, true, true, true, false, false, false, false, false, false, true, true };
    EXPECT_EQ(frames, expected);
    display->setBlinking(false);
    // Switching off also resets the counter, so the next blink starts with a lit frame again.
    EXPECT_EQ(display->blinkCounter, 0);
    EXPECT_FALSE(lit());
}

TEST_F(LfoDisplayTest, ATickRepaintsWhatChangedAndOnlyTheDotWhenOnlyItMoved)
{
    display->setVisible(true);
    speed = 0.5; // the preview phase moves on every tick
    // One tick before counting lets the display take note of its present state; otherwise the
    // first step would also see changes left from the set-up.
    display->advance();
    vesk::test::RepaintCounter counter(*display);
    // The dot's rows (8 around a centre off the pixel grid) from it to the
    // right edge, at most the whole width.
    constexpr int whole = 104 * 48, dot = 9 * 104;
    struct Step
    {
        const char* name;
        std::function<void()> change;
        int leastPixels, mostPixels;
    };
    // The steps build on each other: each starts from the state the one before it left, so their
    // order matters.
    const Step steps[] = {
        { "no dot at depth 0: the moving phase shows nothing", [] {}, 0, 0 },
        { "the dot appears", [this] { depth = 1.0; }, 1, dot },
        { "the dot moves on", [] {}, 1, 2 * dot },
        { "another shape", [this] { display->shape = LfoWaveform::Saw; }, whole, whole },
        { "another offset", [this] { offset = 0.3; }, whole, whole },
        { "the dot goes", [this] { depth = 0.0; }, 1, dot },
        { "and stays away", [] {}, 0, 0 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Must be painted before the change, as it is the starting picture for the mismatch check;
        // an empty string from that check means no mismatch.
        const auto before = vesk::test::paintToImage(*display);
        counter.reset();
        step.change();
        display->advance();
        // Without any request there may be no entry to read, so that case counts as 0 pixels.
        const auto pixels = counter.requestsOf(*display) > 0 ? counter.entryOf(*display)->requestedPixels : 0;
        EXPECT_GE(pixels, step.leastPixels);
        EXPECT_LE(pixels, step.mostPixels);
        EXPECT_EQ(counter.partialRepaintMismatch(*display, before), juce::String());
    }
}

TEST_F(LfoDisplayTest, ABlinkingDisplayRepaintsOnEveryTick)
{
    display->setVisible(true);
    display->advance();
    vesk::test::RepaintCounter counter(*display);
    display->setBlinking(true);
    // Clears what setBlinking() itself may have requested, so that only the three ticks are
    // counted.
    counter.reset();
    for (int tick = 0; tick < 3; ++tick)
        display->advance();
    EXPECT_EQ(counter.requestsOf(*display), 3);
}

TEST_F(LfoDisplayTest, PreviewPhaseAdvancesUntilAnEngineIsBound)
{
    speed = 1.0; // 10 cycles a second: a third of a cycle per tick
    display->advance();
    // A tick stands for a thirtieth of a second: 10 / 30 = 1/3 of a cycle. Three ticks make one
    // whole cycle, and the phase is back at 0.
    EXPECT_NEAR(display->phase, 1.0 / 3.0, 1e-9);
    display->advance();
    display->advance();
    EXPECT_NEAR(display->phase, 0.0, 1e-9); // wraps once it reaches 1
    // Speed 0 does not stand still; it is the slowest rate, 0.05 cycles a second.
    speed = 0.0;
    display->advance();
    EXPECT_NEAR(display->phase, 0.05 / 30.0, 1e-9);

    float engine = 0.6f;
    // Once an external phase is bound the preview phase stays where it is. Without one it still
    // needs a speed to read, so a null speedValue leaves it unchanged too.
    display->externalPhase = &engine;
    display->advance();
    EXPECT_NEAR(display->phase, 0.05 / 30.0, 1e-9);
    display->externalPhase = nullptr;
    display->speedValue = nullptr;
    display->advance();
    EXPECT_NEAR(display->phase, 0.05 / 30.0, 1e-9);
}

// --- the strip -------------------------------------------------------------

struct LfoStripTest : ControlTest
{
    void SetUp() override
    {
        ControlTest::SetUp();
        strip = std::make_unique<LfoStrip>();
        strip->onSyncChanged = [this](double ms, double beats) { syncs.push_back({ ms, beats }); };
        strip->buttonSlot.setSize(60, 40);
    }
    void TearDown() override
    {
        strip.reset();
        ControlTest::TearDown();
    }
    std::unique_ptr<LfoStrip> strip;
    std::vector<std::pair<double, double>> syncs;
};

TEST_F(LfoStripTest, BuildsItsChildrenAndBindsTheDisplay)
{
    ASSERT_EQ(strip->getNumChildComponents(), 6);
    // Child order is also the painting order in JUCE, from back to front, so the display lies at
    // the back.
    const juce::Component* order[] = { &strip->display, &strip->speedKnob, &strip->depthKnob,
                                       &strip->phaseKnob, &strip->expKnob, &strip->buttonSlot };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strip->getChildComponent(i), order[i]);

    struct Range
    {
        const KnobController* knob;
        double minimum, maximum, value;
        bool bipolar;
    };
    for (const auto& r : { Range { &strip->speedKnob, 0.0, 1.0, 0.3, false }, Range { &strip->depthKnob, -1.0, 1.0, 0.0, true },
                           Range { &strip->phaseKnob, -0.5, 0.5, 0.0, true }, Range { &strip->expKnob, -1.0, 1.0, 0.0, true } })
    {
        EXPECT_DOUBLE_EQ(r.knob->minimum, r.minimum);
        EXPECT_DOUBLE_EQ(r.knob->maximum, r.maximum);
        EXPECT_DOUBLE_EQ(r.knob->getValue(), r.value);
        EXPECT_EQ(r.knob->face.bipolar, r.bipolar);
    }
    // The display reads the knobs' own value members, so a turned knob shows at the next paint
    // without any copying. This relies on knobs and display living together in one strip.
    EXPECT_EQ(strip->display.speedValue, &strip->speedKnob.value);
    EXPECT_EQ(strip->display.depthValue, &strip->depthKnob.value);
    EXPECT_EQ(strip->display.expValue, &strip->expKnob.value);
    EXPECT_EQ(strip->display.phaseValue, &strip->phaseKnob.value);

    strip->setLabelHeight(11);
    for (auto* k : { &strip->speedKnob, &strip->depthKnob, &strip->phaseKnob, &strip->expKnob })
        EXPECT_EQ(k->face.captionHeight, 11);
}

TEST_F(LfoStripTest, DivisionMenuSetsThePeriodAndTheButton)
{
    MenuCapture menus;
    auto& sync = strip->buttonSlot.syncButton;
    MouseDriver(sync).click({ 10.0f, 5.0f });
    ASSERT_EQ(menus.shown.size(), 1u);
    const auto items = menus.items();
    ASSERT_EQ(items.size(), 27u);
    EXPECT_EQ(items.front(), std::make_pair(1, juce::String("Off")));
    // Entry 1 is Off and ids count from 1, so the entry at index 13 has id 14.
    EXPECT_EQ(items[13], std::make_pair(14, juce::String("1/4t")));
    EXPECT_EQ(items.back(), std::make_pair(27, juce::String("1/512")));
    EXPECT_EQ(menus.shown.back().options.getTargetComponent(), &sync);

    ASSERT_TRUE(menus.choose(14));
    // 0.66667 beats at 500 ms each, the length of a beat at 120 BPM, make 333.335 ms.
    EXPECT_NEAR(strip->syncPeriodMs, 333.335, 1e-9);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_NEAR(syncs[0].first, 333.335, 1e-9);
    EXPECT_NEAR(syncs[0].second, 0.66667, 1e-12);
    EXPECT_EQ(sync.getButtonText(), "1/4t");
    EXPECT_EQ(sync.findColour(juce::TextButton::buttonColourId), strip->display.colour.withAlpha(0.4f));

    // 0 is a dismissed menu and 28 is one past the last entry; neither may add a report.
    strip->handleDivisionMenuResult(0);
    strip->handleDivisionMenuResult(28);
    EXPECT_EQ(syncs.size(), 1u);

    // Off is a real choice, so unlike the two above it is reported, as a period and a length of 0.
    strip->handleDivisionMenuResult(1);
    EXPECT_EQ(strip->syncPeriodMs, 0.0);
    EXPECT_EQ(sync.getButtonText(), kNote);
    EXPECT_EQ(sync.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFF0A0A1E));
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[1], std::make_pair(0.0, 0.0));
}

TEST_F(LfoStripTest, SetSyncDivisionShowsWithoutReporting)
{
    auto& sync = strip->buttonSlot.syncButton;
    struct Case
    {
        double beats;
        const char* text;
    };
    // Lengths are in beats, with four to a whole note: 4 / 512 = 0.0078125 is "1/512", and 4 * 1.5
    // = 6 is the dotted whole. 0.6667 still finds the entry 0.66667, so the match has a tolerance,
    // while 0.7 fits none and shows "?" but keeps the active colour.
    for (const auto c : { Case { 0.6667, "1/4t" }, Case { 0.7, "?" }, Case { 64.0, "16B" }, Case { 0.0078125, "1/512" },
                          Case { 6.0, "1/1d" } })
    {
        strip->setSyncDivision(c.beats);
        EXPECT_EQ(sync.getButtonText(), c.text);
        EXPECT_EQ(sync.findColour(juce::TextButton::buttonColourId), strip->display.colour.withAlpha(0.4f));
    }
    strip->setSyncDivision(-1.0);
    EXPECT_EQ(sync.getButtonText(), kNote);
    EXPECT_EQ(sync.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFF0A0A1E));
    // Setting the division from outside only changes the button: no callback runs and the period
    // stays 0, unlike a choice from the menu.
    EXPECT_TRUE(syncs.empty());
    EXPECT_EQ(strip->syncPeriodMs, 0.0);
}

TEST_F(LfoStripTest, RetriggerClickShowsPerVoiceAndSplitsTheTopRow)
{
    auto& slot = strip->buttonSlot;
    EXPECT_FALSE(slot.perVoiceButton.isVisible());
    // The 60 x 40 slot has two rows of 20 pixels, and each button is inset by 1 on every side: 58
    // x 18.
    EXPECT_EQ(slot.retrigButton.getBounds(), juce::Rectangle<int>(1, 1, 58, 18));
    EXPECT_EQ(slot.syncButton.getBounds(), juce::Rectangle<int>(1, 21, 58, 18));

    MouseDriver(slot.retrigButton).click({ 5.0f, 5.0f });
    EXPECT_TRUE(slot.retrigButton.getToggleState());
    EXPECT_TRUE(slot.perVoiceButton.isVisible());
    // The upper row is now cut into halves of 30 pixels, each again inset by 1, so the second
    // button starts at 31.
    EXPECT_EQ(slot.retrigButton.getBounds(), juce::Rectangle<int>(1, 1, 28, 18));
    EXPECT_EQ(slot.perVoiceButton.getBounds(), juce::Rectangle<int>(31, 1, 28, 18));

    MouseDriver(slot.perVoiceButton).click({ 5.0f, 5.0f });
    EXPECT_TRUE(slot.perVoiceButton.getToggleState());

    MouseDriver(slot.retrigButton).click({ 5.0f, 5.0f });
    EXPECT_FALSE(slot.perVoiceButton.isVisible());
    EXPECT_EQ(slot.retrigButton.getBounds(), juce::Rectangle<int>(1, 1, 58, 18));

    // A slot smaller than the insets must give empty buttons, not negative sizes.
    slot.setSize(1, 1);
    EXPECT_EQ(slot.retrigButton.getWidth(), 0);
    EXPECT_EQ(slot.syncButton.getHeight(), 0);
}

TEST_F(LfoStripTest, RightPressOnAButtonOpensOnePickerAndPressesNothing)
{
    PickerCapture capture;
    MenuCapture menus;
    auto& slot = strip->buttonSlot;
    int colourChanges = 0;
    slot.onColourChanged = [&] { ++colourChanges; };

    // The casts give both entries one type, which a loop over a braced list needs.
    for (juce::TextButton* b : { static_cast<juce::TextButton*>(&slot.retrigButton),
                                 static_cast<juce::TextButton*>(&slot.syncButton) })
    {
        const auto before = capture.opened.size();
        MouseDriver(*b).rightClick({ 5.0f, 5.0f });
        EXPECT_EQ(capture.opened.size(), before + 1);
    }
    // The right press must not reach the buttons' normal action: no toggle, and no division menu.
    EXPECT_FALSE(slot.retrigButton.getToggleState());
    EXPECT_FALSE(slot.perVoiceButton.isVisible());
    EXPECT_TRUE(menus.shown.empty());

    MouseDriver(slot).rightClick({ 30.0f, 20.0f });
    EXPECT_EQ(capture.opened.size(), 3u);
    MouseDriver(slot).click({ 30.0f, 20.0f }); // left presses on the slot itself do nothing
    EXPECT_EQ(capture.opened.size(), 3u);

    // The last picker is the one opened from the slot itself. Its colour goes to all three
    // buttons, the hidden per-voice button included, yet it is reported only once.
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xFF42A5F5));
    selector->setCurrentColour(juce::Colour(0xFFFFFF00), juce::sendNotification);
    selector->dispatchPendingMessages();
    for (juce::TextButton* b : { static_cast<juce::TextButton*>(&slot.retrigButton),
                                 static_cast<juce::TextButton*>(&slot.perVoiceButton),
                                 static_cast<juce::TextButton*>(&slot.syncButton) })
        EXPECT_EQ(b->findColour(juce::TextButton::textColourOffId), juce::Colour(0xFFFFFF00));
    EXPECT_EQ(colourChanges, 1);
}
