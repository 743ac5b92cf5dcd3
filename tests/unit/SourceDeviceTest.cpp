/*
 * Drives two controls through recorded popups and simulated clicks. The source device opens a
 * menu, turns the chosen item into a source, relabels its button and reports the choice. The wave
 * follower display toggles its blinking on a plain click, and on a right click offers a colour
 * choice or, in info mode with a help text, shows the help panel. The capture objects record what
 * was opened, so each test can answer a menu or picker itself.
 */
#include "support/ControlTestSupport.h"
#include "support/InterfaceFixture.h"

#include "widgets/GroupColourPickerPanel.h"
#include "widgets/SourceDevice.h"
#include "widgets/WaveFollowerDisplay.h"

#include <vector>

using vesk::test::ControlTest;
using vesk::test::MenuCapture;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

TEST_F(ControlTest, SourceMenuListsTheKindsAndLabelsTheButton)
{
    SourceDevice device;
    device.setSize(40, 20);
    EXPECT_EQ(device.getNumChildComponents(), 1);
    EXPECT_EQ(device.sourceButton.getBounds(), juce::Rectangle<int>(0, 0, 40, 20));
    EXPECT_EQ(device.sourceButton.getButtonText(), "Src");
    EXPECT_EQ(device.arrowButton.getParentComponent(), nullptr);
    EXPECT_EQ(device.arrowButton.arrowColour, juce::Colour(0xFF66BB6A));

    std::vector<int> reported;
    device.onSourceChanged = [&](ExtSource s) { reported.push_back(static_cast<int>(s)); };
    // Has to exist before the click, so that the menu opened by it is recorded.
    MenuCapture menus;
    MouseDriver(device.sourceButton).click({ 10.0f, 10.0f });
    ASSERT_EQ(menus.shown.size(), 1u);
    const auto items = menus.items();
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0], std::make_pair(1, juce::String("None")));
    EXPECT_EQ(items[2], std::make_pair(3, juce::String("Note Pitch (per voice)")));
    EXPECT_EQ(items[11], std::make_pair(12, juce::String("CC74")));
    EXPECT_EQ(menus.shown.back().options.getTargetComponent(), &device.sourceButton);
    // Separators after "None" and after the per-voice kinds.
    std::vector<int> separatorsAfter;
    // A separator carries no useful id, so each one is noted by the id of the item before it.
    int lastId = 0;
    for (juce::PopupMenu::MenuItemIterator it(menus.shown.back().menu); it.next();)
    {
        if (it.getItem().isSeparator)
            separatorsAfter.push_back(lastId);
        else
            lastId = it.getItem().itemID;
    }
    EXPECT_EQ(separatorsAfter, (std::vector<int> { 1, 3 }));

    struct Case
    {
        int item;
        const char* label;
    };
    // Menu ids are one above the source values, because JUCE keeps 0 for a dismissed menu: item 12
    // is source 11. Choosing the same item twice reports twice, so the callback must not be taken
    // as a sign of change.
    for (const auto c : { Case { 12, "C74" }, Case { 12, "C74" }, Case { 2, "VlV" }, Case { 9, "Exp" }, Case { 1, "Src" } })
    {
        device.handleSourceMenuResult(c.item);
        EXPECT_EQ(device.sourceButton.getButtonText(), c.label);
        EXPECT_EQ(static_cast<int>(device.currentSource), c.item - 1);
    }
    EXPECT_EQ(reported, (std::vector<int> { 11, 11, 1, 8, 0 }));

    device.handleSourceMenuResult(5);
    ASSERT_TRUE(menus.choose(0)); // dismissed: nothing changes
    // One past the last id. Like the dismissal it is ignored, so the source stays at that of item
    // 5 and the count of reports ends at five plus one.
    device.handleSourceMenuResult(13);
    EXPECT_EQ(device.currentSource, ExtSource::noteGlobal);
    EXPECT_EQ(reported.size(), 6u);
}

namespace
{
struct WaveFollowerTest : ControlTest
{
    void SetUp() override
    {
        // The base fixture comes first, so that its set-up is done before a component is created.
        ControlTest::SetUp();
        display = std::make_unique<WaveFollowerDisplay>();
        display->setSize(20, 60);
        display->onAssignToggle = [this](bool on) { toggles.push_back(on); };
    }
    void TearDown() override
    {
        // Destroyed here and not with the fixture's members, which would be after the base class
        // has been torn down.
        display.reset();
        ControlTest::TearDown();
    }
    std::unique_ptr<WaveFollowerDisplay> display;
    std::vector<bool> toggles;
};
} // namespace

TEST_F(WaveFollowerTest, PlainClicksToggleTheBlinking)
{
    MouseDriver mouse(*display);
    mouse.click({ 10.0f, 30.0f });
    // A value left over from blinking, planted so that the second click has to reset it.
    display->blinkCounter = 9;
    mouse.click({ 10.0f, 30.0f });
    EXPECT_EQ(toggles, (std::vector<bool> { true, false }));
    EXPECT_FALSE(display->blinking);
    EXPECT_EQ(display->blinkCounter, 0);
}

TEST_F(WaveFollowerTest, DotsShowTheTwoLevels)
{
    display->firstLevel = 1.0f;
    display->secondLevel = 0.0f;
    const auto img = vesk::test::paintOver(*display);
    const juce::Colour first = juce::Colour(0xFF0A0A1E).interpolatedWith(display->colour, 0.8f);
    const juce::Colour second = juce::Colour(0xFF0A0A1E).interpolatedWith(display->colour.brighter(0.6f), 0.9f);
    // Level 1 puts its dot at the top and level 0 at the bottom of the 60 pixel box. The middle
    // and a point left of the upper dot must keep the background, so neither dot may spread into a
    // bar.
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(10, 1), first, 30));
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(10, 58), second, 30));
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(10, 30), juce::Colour(0xFF0A0A1E)));
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(3, 1), juce::Colour(0xFF0A0A1E)));

    display->blinking = true; // first blink frame lights the whole box
    const auto lit = vesk::test::paintOver(*display);
    EXPECT_FALSE(vesk::test::colourNear(lit.getPixelAt(10, 30), juce::Colour(0xFF0A0A1E)));
    EXPECT_EQ(display->blinkCounter, 1);
}

TEST_F(WaveFollowerTest, RightClickPicksAColourAndInfoModeShowsHelp)
{
    PickerCapture capture;
    std::vector<juce::Colour> changed, grouped;
    display->onColourChanged = [&](juce::Colour c) { changed.push_back(c); };
    display->onGroupColour = [&](juce::Colour c) { grouped.push_back(c); };

    vesk::test::InfoHostStub editor;
    editor.addAndMakeVisible(*display);
    editor.setInfoMode(true);
    MouseDriver(*display).rightClick({ 10.0f, 30.0f }); // no help text: the colour choice
    ASSERT_EQ(capture.opened.size(), 1u);
    EXPECT_TRUE(toggles.empty());

    display->helpText = "Drag to assign the follower.";
    MouseDriver(*display).rightClick({ 10.0f, 30.0f });
    // Still one picker: with a help text present, info mode answers the right click instead of the
    // colour choice.
    EXPECT_EQ(capture.opened.size(), 1u);
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "Wave Follower");
    editor.setInfoMode(false);

    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFF8080FF), juce::sendNotification);
    // The selector sends its change message asynchronously. Delivering it here makes the callback
    // run before the checks, without a message loop.
    selector->dispatchPendingMessages();
    EXPECT_EQ(display->colour, juce::Colour(0xFF8080FF));
    ASSERT_EQ(changed.size(), 1u);

    display->colourGroup = "Followers";
    MouseDriver(*display).rightClick({ 10.0f, 30.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    panel->chooseGroup();
    EXPECT_EQ(grouped.size(), 1u);
    EXPECT_EQ(changed.size(), 2u); // the group choice reports to both
    // The group choice hands on the colour set before, so the panel must have started from the
    // display's current one.
    EXPECT_EQ(display->colour, juce::Colour(0xFF8080FF));
    EXPECT_TRUE(toggles.empty());
    editor.removeChildComponent(display.get());
}
