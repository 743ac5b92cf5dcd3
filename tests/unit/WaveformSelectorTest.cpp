/*
 * Drives a waveform chooser through simulated clicks and captured popup menus, and checks the
 * shape it stores, the reports it sends and the pixels it paints. A click opens the menu, the
 * chosen id becomes the shape, and a callback passes it on to the fixture's list. The painting
 * tests skip the menu, set the shape through handleMenuResult and count coloured pixels in parts
 * of the image. The last two tests build an ExtraOsc, which holds such a chooser with knobs and an
 * octave box, and check its defaults and ranges.
 */
#include "support/ControlTestSupport.h"
#include "support/InterfaceFixture.h"

#include "widgets/ExtraOsc.h"
#include "widgets/WaveformSelector.h"

#include <vector>

using vesk::test::ControlTest;
using vesk::test::MenuCapture;
using vesk::test::MouseDriver;

namespace
{
const juce::Colour kGrey(0xFF808080);
const juce::Colour kFill(0xFF0A0A1E);

struct SelectorTest : ControlTest
{
    void SetUp() override
    {
        ControlTest::SetUp();
        selector = std::make_unique<WaveformSelector>();
        selector->setSize(40, 40);
        selector->onShapeChanged = [this](WaveformSelector::Shape s) { reported.push_back(s); };
    }
    void TearDown() override
    {
        // The selector goes before the base fixture's teardown; left to the member's destructor,
        // it would still exist while ControlTest::TearDown runs.
        selector.reset();
        ControlTest::TearDown();
    }
    std::unique_ptr<WaveformSelector> selector;
    std::vector<int> reported;
};

// Pixels carrying the icon colour, also where anti-aliasing blends it with
// the fill: clearly more green than red (the grey text and the fill are not).
int iconPixels(const juce::Image& img, juce::Rectangle<int> area)
{
    int n = 0;
    // Clipping keeps getPixelAt inside the image; an area wholly outside it becomes empty and
    // counts 0.
    area = area.getIntersection(img.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = img.getPixelAt(x, y);
            // kGrey (0x80 - 0x80) and kFill (0x0A - 0x0A) both give a difference of 0, as does a
            // blend of the two, so neither is counted.
            if ((int) c.getGreen() - (int) c.getRed() > 60)
                ++n;
        }
    return n;
}
} // namespace

TEST_F(SelectorTest, MenuOffersTheEightWaveformsUnticked)
{
    MenuCapture menus;
    MouseDriver(*selector).click({ 20.0f, 20.0f });
    // Has to be fatal: the checks below call shown.back(), which is undefined on an empty list.
    ASSERT_EQ(menus.shown.size(), 1u);
    // The ids are the stored shape values: choosing 7 makes shape 7, so renumbering an entry
    // changes what a selector holds.
    const std::vector<std::pair<int, juce::String>> expected {
        { 1, "Sine" }, { 2, "Triangle" }, { 3, "Saw" },     { 4, "Square" },
        { 5, "Pulse" }, { 6, "White Noise" }, { 7, "Silence" }, { 8, "Buffer" }
    };
    EXPECT_EQ(menus.items(), expected);
    for (juce::PopupMenu::MenuItemIterator it(menus.shown.back().menu); it.next();)
    {
        EXPECT_FALSE(it.getItem().isTicked);
        EXPECT_TRUE(it.getItem().isEnabled);
    }
    EXPECT_EQ(menus.shown.back().options.getTargetComponent(), selector.get());
    EXPECT_EQ(menus.shown.back().options.getPreferredPopupDirection(),
              juce::PopupMenu::Options::PopupDirection::upwards);
}

TEST_F(SelectorTest, ChoiceSetsShapeAndReportsEvenWhenUnchanged)
{
    MenuCapture menus;
    MouseDriver mouse(*selector);
    mouse.click({ 20.0f, 20.0f });
    ASSERT_TRUE(menus.choose(7));
    EXPECT_EQ(selector->shape, 7);
    mouse.click({ 20.0f, 20.0f });
    ASSERT_TRUE(menus.choose(7));
    EXPECT_EQ(reported, (std::vector<int> { 7, 7 }));

    mouse.click({ 20.0f, 20.0f });
    ASSERT_TRUE(menus.choose(0)); // dismissed
    // A result of 0 keeps the shape and adds no report, so the list still has just the two entries
    // from the real choices.
    EXPECT_EQ(selector->shape, 7);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(SelectorTest, InfoModeShowsHelpOnlyWithAHelpText)
{
    vesk::test::InfoHostStub editor;
    editor.addAndMakeVisible(*selector);
    editor.setInfoMode(true);
    MenuCapture menus;

    MouseDriver(*selector).click({ 20.0f, 20.0f }); // no help text: the menu as usual
    EXPECT_EQ(menus.shown.size(), 1u);
    EXPECT_FALSE(editor.panel.isVisible());

    selector->helpText = "Pick the waveform.";
    MouseDriver(*selector).click({ 20.0f, 20.0f });
    // Still 1 from the first click: once there is a help text, the click opens the panel instead
    // of a menu.
    EXPECT_EQ(menus.shown.size(), 1u);
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "Waveform");
    // The selector belongs to the fixture and outlives this local editor, which holds it only as a
    // child.
    editor.removeChildComponent(selector.get());
}

TEST_F(SelectorTest, PicturesFollowTheShape)
{
    // No shape: grey "Wave", no icon colour.
    auto img = vesk::test::paintOver(*selector);
    EXPECT_GT(vesk::test::countNear(img, { 0, 0, 40, 40 }, kGrey, 40), 0);
    EXPECT_EQ(iconPixels(img, { 0, 0, 40, 40 }), 0);

    // Silence: one horizontal line through the middle, 4 px in from each side.
    selector->handleMenuResult(7);
    img = vesk::test::paintOver(*selector);
    // Rows 19 and 20 meet at the middle, y = 20, and columns 5 to 34 lie within the line's span of
    // 4 to 36.
    EXPECT_GT(iconPixels(img, { 5, 19, 30, 2 }), 25);
    EXPECT_EQ(iconPixels(img, { 0, 0, 40, 17 }), 0);
    EXPECT_EQ(iconPixels(img, { 0, 23, 40, 17 }), 0);

    // Buffer: the text, nothing on the centre line's far ends.
    selector->handleMenuResult(8);
    img = vesk::test::paintOver(*selector);
    EXPECT_GT(iconPixels(img, { 8, 12, 24, 16 }), 0);
    EXPECT_EQ(iconPixels(img, { 1, 19, 3, 2 }), 0);

    // Square: high in the first half (top of the icon area), low in the second.
    selector->handleMenuResult(4);
    img = vesk::test::paintOver(*selector);
    // Icon area 4..36, H = 32: +1 at y = 4 + 16 - 12.8 = 7.2, -1 at 32.8.
    EXPECT_GT(iconPixels(img, { 6, 6, 12, 3 }), 5);
    EXPECT_GT(iconPixels(img, { 22, 31, 12, 3 }), 5);
    EXPECT_EQ(iconPixels(img, { 6, 31, 12, 3 }), 0);
    EXPECT_EQ(iconPixels(img, { 22, 6, 12, 3 }), 0);

    // Saw rises from bottom-left to top-right.
    selector->handleMenuResult(3);
    img = vesk::test::paintOver(*selector);
    // At x = 9, 5/32 into the cycle, the saw is at -0.6875, so y = 20 + 0.6875 * 12.8 = 28.8: the
    // first columns stay in the rows just below that.
    EXPECT_GT(iconPixels(img, { 4, 29, 5, 6 }), 0);
    EXPECT_GT(iconPixels(img, { 30, 6, 6, 6 }), 0);
    EXPECT_EQ(iconPixels(img, { 4, 5, 5, 6 }), 0);
}

TEST_F(SelectorTest, TinySelectorDrawsOnlyItsFill)
{
    // With 4 px margins, a 6 px box would leave 6 - 8 = -2 px for an icon.
    selector->setSize(6, 6);
    selector->handleMenuResult(1);
    const auto img = vesk::test::paintOver(*selector);
    EXPECT_EQ(iconPixels(img, { 0, 0, 6, 6 }), 0);
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(3, 3), kFill));
}

TEST_F(ControlTest, ExtraOscBuildsItsChildrenWithTheirRanges)
{
    ExtraOsc panel;
    ASSERT_EQ(panel.getNumChildComponents(), 7);
    EXPECT_EQ(panel.getChildComponent(0), &panel.waveformSelector);
    EXPECT_EQ(panel.waveformSelector.shape, WaveformSelector::buffer);

    struct Expect
    {
        KnobController* knob;
        const char* caption;
        double minimum, maximum;
    };
    // Listed in child order: the loop expects entry i at child i + 1, behind the selector at 0.
    const Expect knobs[] = { { &panel.oscVolKnob, "Osc Vol", -1.0, 1.0 },
                             { &panel.detuneKnob, "Detune", -0.5, 0.5 },
                             { &panel.panKnob, "Pan", -1.0, 1.0 },
                             { &panel.fmKnob, "FM", -1.0, 1.0 },
                             { &panel.mainVolKnob, "Main Vol", -1.0, 1.0 } };
    for (int i = 0; i < 5; ++i)
    {
        const auto& k = knobs[i];
        SCOPED_TRACE(k.caption);
        EXPECT_EQ(panel.getChildComponent(i + 1), k.knob);
        EXPECT_EQ(k.knob->face.caption, k.caption);
        EXPECT_DOUBLE_EQ(k.knob->minimum, k.minimum);
        EXPECT_DOUBLE_EQ(k.knob->maximum, k.maximum);
        EXPECT_DOUBLE_EQ(k.knob->getValue(), 0.0);
        EXPECT_TRUE(k.knob->face.bipolar);
        EXPECT_TRUE(k.knob->isVisible());
    }
    EXPECT_EQ(panel.getChildComponent(6), &panel.octaveButton);
    EXPECT_EQ(panel.octaveButton.caption, "Octave");
    EXPECT_EQ(panel.octaveButton.getMinimum(), -3);
    EXPECT_EQ(panel.octaveButton.getMaximum(), 3);
    EXPECT_EQ(panel.octaveButton.getValue(), 0);

    panel.setSize(300, 80); // the panel lays nothing out
    for (auto* child : panel.getChildren())
        EXPECT_TRUE(child->getBounds().isEmpty());

    panel.setLabelHeight(9);
    for (const auto& k : knobs)
        EXPECT_EQ(k.knob->face.captionHeight, 9);
    EXPECT_EQ(panel.octaveButton.captionHeight, 9);
}

TEST_F(ControlTest, ExtraOscOctaveBoxStepsWithinItsRange)
{
    ExtraOsc panel;
    panel.octaveButton.setSize(50, 40);
    MouseDriver mouse(panel.octaveButton);
    // Dragging up 200 px stops at the maximum of 3 and does not wrap, unlike the click below.
    mouse.dragBy({ 25.0f, 10.0f }, 0.0f, -200.0f, 20);
    EXPECT_EQ(panel.octaveButton.getValue(), 3);
    mouse.click({ 25.0f, 10.0f }); // a click past the top wraps to the minimum
    EXPECT_EQ(panel.octaveButton.getValue(), -3);
}
