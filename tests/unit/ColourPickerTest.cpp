/*
 * Checks the three colour pickers: a single selector, a panel that switches between group and
 * individual, and a panel that edits a plus and minus pair. Most tests capture what would be
 * opened, then call button handlers and change the selector directly. The selector reports changes
 * through a pending message, so tests dispatch it before they count reports, while a scope click
 * reports at once. The last test opens real call-out boxes and checks that a press near the top
 * closes them and frees the callbacks.
 */
#include "support/InterfaceFixture.h"

#include "widgets/ColourPicker.h"
#include "widgets/DismissableColourSelector.h"
#include "widgets/GroupColourPickerPanel.h"
#include "widgets/PolarityColourPickerPanel.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
const juce::Colour red(0xFFFF0000), green(0xFF00FF00), blue(0xFF0000FF);

juce::Colour colourOf(const juce::TextButton& b)
{
    return b.findColour(juce::TextButton::buttonColourId);
}

// A press on the first child of the selector (the strip that shows the
// colour), at `y` in the selector's coordinates.
void pressSelectorAt(DismissableColourSelector& selector, float y)
{
    // A selector without children takes the press itself.
    juce::Component* child = selector.getNumChildComponents() > 0 ? selector.getChildComponent(0) : &selector;
    // The event is sent to the child, so the point has to be in the child's coordinates for the
    // dismisser to work back to the same height in the selector.
    const auto local = child->getLocalPoint(&selector, juce::Point<float>(20.0f, y));
    MouseDriver mouse(*child);
    selector.dismisser.mouseDown(mouse.event(local, MouseDriver::left()));
}

class ColourPickerTest : public InterfaceTest
{
};
} // namespace

// Opening with a half-transparent red must not count as a change, and a colour set with alpha 0x40
// is still reported with alpha 0xFF.
TEST_F(ColourPickerTest, SinglePickerReportsOnlyUserChangesAsOpaqueColours)
{
    PickerCapture capture;
    int calls = 0;
    juce::Colour got;
    ColourPicker::show(nullptr, { 10, 10, 40, 20 }, juce::Colour(0x80FF0000), [&](juce::Colour c) {
        ++calls;
        got = c;
    });
    auto* selector = capture.last<DismissableColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getWidth(), 300);
    EXPECT_EQ(selector->getHeight(), 400);
    // Delivers a waiting change message now, so that a report caused by opening would be counted
    // here.
    selector->dispatchPendingMessages();
    EXPECT_EQ(calls, 0) << "opening reports nothing";

    selector->setCurrentColour(juce::Colour(0x4000FF00), juce::sendNotification);
    selector->dispatchPendingMessages();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.getARGB(), 0xFF00FF00u);
}

// The callback holds the last strong reference to the sentinel, so the weak pointer expires
// exactly when the callback is destroyed.
TEST_F(ColourPickerTest, SinglePickerFreesItsListenerAndCallbackWithTheSelector)
{
    PickerCapture capture;
    auto sentinel = std::make_shared<int>(1);
    std::weak_ptr<int> watch = sentinel;
    ColourPicker::show(nullptr, { 0, 0, 10, 10 }, red, [held = std::move(sentinel)](juce::Colour) {});
    ASSERT_FALSE(watch.expired());
    // Destroys the captured content, as closing the box would.
    capture.opened.back().content.reset();
    EXPECT_TRUE(watch.expired());
}

// The panel starts in individual mode. The two buttons share the width with a 4 px gap (2 + 146 =
// 148, then 152), and the selector fills the rest of the height: 28 + 412 = 440. The active button
// has its own colour for each scope, while the inactive one is dark.
TEST_F(ColourPickerTest, GroupPanelLayoutAndScopeSwitching)
{
    PickerCapture capture;
    std::vector<juce::Colour> group, individual;
    ColourPicker::showGroupPanel(
        nullptr, { 0, 0, 10, 10 }, red, "Group", "Individual", [&](juce::Colour c) { group.push_back(c); },
        [&](juce::Colour c) { individual.push_back(c); });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 300, 440));
    EXPECT_EQ(panel->groupButton.getBounds(), juce::Rectangle<int>(2, 2, 146, 24));
    EXPECT_EQ(panel->individualButton.getBounds(), juce::Rectangle<int>(152, 2, 146, 24));
    EXPECT_EQ(panel->selector.getBounds(), juce::Rectangle<int>(0, 28, 300, 412));
    EXPECT_EQ(panel->groupButton.getButtonText(), "Group");
    EXPECT_FALSE(panel->groupMode);
    EXPECT_EQ(colourOf(panel->individualButton).getARGB(), 0xFF42A5F5u);
    EXPECT_EQ(colourOf(panel->groupButton).getARGB(), 0xFF2A2A3Eu);
    EXPECT_EQ(panel->groupButton.findColour(juce::TextButton::textColourOffId).getARGB(), 0xFFFFFFFFu);

    // Setting the initial colour must not leave a message that would reach either callback.
    panel->selector.dispatchPendingMessages();
    EXPECT_TRUE(group.empty() && individual.empty());

    panel->groupButton.onClick();
    ASSERT_EQ(group.size(), 1u) << "a scope click reports the current colour at once";
    EXPECT_EQ(group[0], red);
    EXPECT_EQ(colourOf(panel->groupButton).getARGB(), 0xFF00C853u);
    EXPECT_EQ(colourOf(panel->individualButton).getARGB(), 0xFF2A2A3Eu);

    panel->selector.setCurrentColour(green, juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[1], green);
    EXPECT_TRUE(individual.empty());

    // The click itself reports the current green to the individual callback, and the edit then
    // adds blue. The group list stays at two, so a report goes to the active scope alone.
    panel->individualButton.onClick();
    panel->selector.setCurrentColour(blue, juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    ASSERT_EQ(individual.size(), 2u);
    EXPECT_EQ(individual[0], green);
    EXPECT_EQ(individual[1], blue);
    EXPECT_EQ(group.size(), 2u);
}

TEST_F(ColourPickerTest, PolarityPanelLayoutButtonColoursAndPairReports)
{
    PickerCapture capture;
    // One list for both callbacks keeps the order of the reports; scope is 0 for the first button
    // and 1 for the second.
    struct Report
    {
        int scope;
        juce::Colour plus, minus;
    };
    std::vector<Report> reports;
    ColourPicker::showPolarityPanel(
        nullptr, { 0, 0, 10, 10 }, red, red, blue, "All Magnets", "This Magnet",
        [&](juce::Colour p, juce::Colour m) { reports.push_back({ 0, p, m }); },
        [&](juce::Colour p, juce::Colour m) { reports.push_back({ 1, p, m }); });
    auto* panel = capture.last<PolarityColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 300, 470));
    EXPECT_EQ(panel->firstScopeButton.getBounds(), juce::Rectangle<int>(2, 2, 146, 24));
    EXPECT_EQ(panel->secondScopeButton.getBounds(), juce::Rectangle<int>(152, 2, 146, 24));
    EXPECT_EQ(panel->plusButton.getBounds(), juce::Rectangle<int>(2, 30, 146, 24));
    EXPECT_EQ(panel->minusButton.getBounds(), juce::Rectangle<int>(152, 30, 146, 24));
    // The second row of buttons moves the selector down to 56, and 56 + 414 = 470 fills the panel.
    EXPECT_EQ(panel->selector.getBounds(), juce::Rectangle<int>(0, 56, 300, 414));
    // The label is the real minus sign, U+2212, not a hyphen.
    EXPECT_EQ(panel->minusButton.getButtonText(), juce::String::charToString((juce::juce_wchar) 0x2212));
    EXPECT_EQ(colourOf(panel->firstScopeButton).getARGB(), 0xFF00C853u);
    EXPECT_EQ(colourOf(panel->secondScopeButton).getARGB(), 0xFF2A2A3Eu);
    EXPECT_EQ(colourOf(panel->plusButton), red);
    EXPECT_EQ(colourOf(panel->minusButton).getARGB(), 0xFF2A2A3Eu);
    panel->selector.dispatchPendingMessages();
    EXPECT_TRUE(reports.empty());

    // "−" moves the selector to the minus colour and reports the unchanged pair once.
    panel->minusButton.onClick();
    panel->selector.dispatchPendingMessages();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].scope, 0);
    EXPECT_EQ(reports[0].plus, red);
    EXPECT_EQ(reports[0].minus, blue);
    EXPECT_EQ(panel->selector.getCurrentColour(), blue);
    EXPECT_EQ(colourOf(panel->minusButton), blue);
    EXPECT_EQ(colourOf(panel->plusButton).getARGB(), 0xFF2A2A3Eu);

    // Setting the colour that the selector already has sends no change message, so a second click
    // reports nothing.
    panel->minusButton.onClick();
    panel->selector.dispatchPendingMessages();
    EXPECT_EQ(reports.size(), 1u) << "the selector already shows the minus colour";

    // An edit changes the minus colour; the second scope then receives the pair.
    panel->selector.setCurrentColour(green, juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].minus, green);
    EXPECT_EQ(colourOf(panel->minusButton), green);
    // The edited pair is kept across the scope change and handed to the second callback at once,
    // without a message to dispatch.
    panel->secondScopeButton.onClick();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].scope, 1);
    EXPECT_EQ(reports[2].plus, red);
    EXPECT_EQ(reports[2].minus, green);
    EXPECT_EQ(colourOf(panel->secondScopeButton).getARGB(), 0xFF42A5F5u);
}

// The pickers are handed a widget's screen rectangle with the top-level
// component as parent; the box must point at the widget wherever that
// component sits on the screen.
TEST_F(ColourPickerTest, AreaIsConvertedIntoTheParentsCoordinates)
{
    juce::Component window, widget;
    window.setBounds(300, 200, 800, 600); // a top-level component not at the screen origin
    window.addAndMakeVisible(widget);
    widget.setBounds(120, 80, 60, 70);
    const auto screen = widget.getScreenBounds();
    // The widget's place in the window is added to the window's own: 300 + 120 = 420 and 200 + 80
    // = 280. The pickers have to undo this and arrive at (120, 80) again.
    ASSERT_EQ(screen, juce::Rectangle<int>(420, 280, 60, 70));

    PickerCapture capture;
    // The callbacks are empty functions, which is fine here because no colour is changed.
    ColourPicker::show(&window, screen, red, {});
    ColourPicker::showGroupPanel(&window, screen, red, "Group", "Individual", {}, {});
    ColourPicker::showPolarityPanel(&window, screen, red, red, blue, "All Magnets", "This Magnet", {}, {});
    ASSERT_EQ(capture.opened.size(), 3u);
    for (auto& o : capture.opened)
    {
        EXPECT_EQ(o.parent, &window);
        EXPECT_EQ(o.area, juce::Rectangle<int>(120, 80, 60, 70));
    }

    ColourPicker::show(nullptr, screen, red, {});
    EXPECT_EQ(capture.opened.back().area, screen) << "on the desktop the area stays in screen coordinates";
}

//==============================================================================
// With a real call-out box (needs a display: run under Xvfb).
class ColourPickerXvfbTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        window.setBounds(150, 120, 900, 700);
        window.setVisible(true);
    }

    // Opens one of the three pickers by kind (0 single, 1 group, 2 polarity) and returns the
    // selector in its box, or null if there is none.
    DismissableColourSelector* openSelector(int kind)
    {
        const auto area = juce::Rectangle<int>(400, 300, 40, 40);
        if (kind == 0)
            ColourPicker::show(&window, area, red, [held = sentinel](juce::Colour) {});
        else if (kind == 1)
            ColourPicker::showGroupPanel(&window, area, red, "Group", "Individual", [held = sentinel](juce::Colour) {},
                                         {});
        else
            ColourPicker::showPolarityPanel(&window, area, red, red, blue, "All Magnets", "This Magnet",
                                            [held = sentinel](juce::Colour, juce::Colour) {}, {});
        // Leaves the copy inside the picker's callback as the last owner, so the caller's weak
        // pointer follows the callback's life. The caller has to make a new sentinel before the
        // next call.
        sentinel.reset();
        // With a parent given, the box is added to the window as its last child.
        auto* box = dynamic_cast<juce::CallOutBox*>(window.getChildComponent(window.getNumChildComponents() - 1));
        if (box == nullptr)
            return nullptr;
        auto* content = box->getChildComponent(0);
        // The single picker is itself the content of the box; in the two panels the selector is a
        // child of the content.
        if (auto* s = dynamic_cast<DismissableColourSelector*>(content))
            return s;
        for (auto* c : content->getChildren())
            if (auto* s = dynamic_cast<DismissableColourSelector*>(c))
                return s;
        return nullptr;
    }

    juce::Component window;
    std::shared_ptr<int> sentinel = std::make_shared<int>(0);
};

TEST_F(ColourPickerXvfbTest, PressInTheTopStripClosesTheBoxAndFreesEverything)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        sentinel = std::make_shared<int>(kind);
        std::weak_ptr<int> watch = sentinel;
        auto* selector = openSelector(kind);
        ASSERT_NE(selector, nullptr);
        EXPECT_TRUE(selector->dismisserAttached);
        EXPECT_TRUE(juce::Component::SafePointer<juce::Component>(selector) != nullptr);

        // The box is deleted while the test runs, so it is held by a pointer that becomes null
        // when that happens.
        juce::Component::SafePointer<juce::CallOutBox> box(selector->findParentComponentOfClass<juce::CallOutBox>());
        ASSERT_NE(box, nullptr);
        pressSelectorAt(*selector, 30.0f);
        // A dismissal is a message; once the messages so far are handled, a
        // box that was dismissed has left its modal state.
        ASSERT_TRUE(vesk::test::drainMessages());
        ASSERT_TRUE(box != nullptr && box->isCurrentlyModal()) << "a press 30 px below the top leaves the box open";
        // One child means that the box of the previous round is gone and this one was not closed.
        ASSERT_EQ(window.getNumChildComponents(), 1);

        // At 12 px the press lies inside the strip that closes the box. The box goes away later,
        // through messages, so the test waits for the window to be empty before it checks the
        // sentinel.
        pressSelectorAt(*selector, 12.0f);
        EXPECT_TRUE(vesk::test::waitFor([this] { return window.getNumChildComponents() == 0; })) << "the box stays";
        EXPECT_TRUE(watch.expired()) << "the box's content and the callbacks are gone";
    }
}
