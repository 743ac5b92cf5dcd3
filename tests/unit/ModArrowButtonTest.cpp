/*
 * Drives a single arrow button by hand and checks its colours, blink phases, right-click colour
 * picking and behaviour in info mode. The fixture builds the button after JUCE is up and records
 * the colours its onColourChange reports, so a test can tell a choice for this arrow from a choice
 * for its group. Blink ticks are direct calls to timerCallback, so no test waits for real time. A
 * PickerCapture has to be in place before the right click whose picker it should catch.
 */
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"
#include "style/UiColours.h"
#include "widgets/ColourPicker.h"
#include "widgets/GroupColourPickerPanel.h"
#include "widgets/InfoPanel.h"
#include "widgets/ModArrowButton.h"

#include <vector>

using vesk::test::InfoHostStub;
using vesk::test::MouseDriver;
using vesk::test::PickerCapture;

namespace
{
class ModArrowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The home is in place before JUCE starts and the button is built; TearDown undoes the
        // three in reverse.
        home = std::make_unique<vesk::test::TempHome>();
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        arrow = std::make_unique<ModArrowButton>(juce::Colour(0xFFFF0000));
        arrow->setSize(24, 24);
        arrow->setVisible(true);
        arrow->onColourChange = [this](juce::Colour c) { individual.push_back(c); };
    }

    void TearDown() override
    {
        // The button is a component with a timer, so it has to go while JUCE is still initialised.
        arrow.reset();
        juceInit.reset();
        home.reset();
    }

    // The blink works on the background colour, so reading this colour id tells which phase the
    // button is in.
    juce::Colour fill() const { return arrow->findColour(juce::TextButton::buttonColourId); }

    std::unique_ptr<vesk::test::TempHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<ModArrowButton> arrow;
    // Colours reported by onColourChange, in order; it stays empty while only the group is being
    // coloured.
    std::vector<juce::Colour> individual;
};

TEST_F(ModArrowTest, StartsAsAnArrowInItsColourOnTheButtonFill)
{
    EXPECT_EQ(arrow->getButtonText(), juce::String(juce::CharPointer_UTF8("\xe2\x9e\x9c")));
    EXPECT_EQ(arrow->findColour(juce::TextButton::textColourOffId), juce::Colour(0xFFFF0000));
    EXPECT_EQ(arrow->findColour(juce::TextButton::textColourOnId), juce::Colour(0xFFFF0000));
    EXPECT_EQ(fill(), buttonFillColour);
    EXPECT_EQ(makeGreenModArrowButton()->arrowColour, juce::Colour(0xFF88FF88));

    arrow->setArrowColour(juce::Colour(0xFF00FF00));
    EXPECT_EQ(arrow->findColour(juce::TextButton::textColourOffId), juce::Colour(0xFF00FF00));
    EXPECT_EQ(arrow->findColour(juce::TextButton::textColourOnId), juce::Colour(0xFF00FF00));
}

TEST_F(ModArrowTest, BlinkAlternatesEverySixTicks)
{
    arrow->startBlinking();
    EXPECT_TRUE(arrow->blinking);
    EXPECT_TRUE(arrow->isTimerRunning());
    const auto dimmed = juce::Colour(0xFFFF0000).withAlpha(0.25f);
    for (int tick = 1; tick <= 24; ++tick)
    {
        arrow->timerCallback(); // the timer's own tick, driven by hand
        // The first dimmed phase has five ticks (1 to 5) and later phases six: fill from 6, dimmed
        // from 12, fill from 18, dimmed from 24.
        const bool showsFill = (tick >= 6 && tick <= 11) || (tick >= 18 && tick <= 23);
        EXPECT_EQ(fill(), showsFill ? buttonFillColour : dimmed) << "tick " << tick;
    }
    // Tick 24 left the button dimmed, so the fill seen below shows that stopping restores it.
    arrow->stopBlinking();
    EXPECT_FALSE(arrow->blinking);
    EXPECT_EQ(arrow->blinkCounter, 0);
    EXPECT_FALSE(arrow->isTimerRunning());
    EXPECT_EQ(fill(), buttonFillColour);
}

TEST_F(ModArrowTest, TheBlinkRepaintsOnlyWhenItsPhaseTurns)
{
    vesk::test::RepaintCounter counter(*arrow);
    arrow->startBlinking();
    // Lit from the first tick, dark from the sixth, lit from the twelfth,
    // dark from the eighteenth and lit from the 24th: five turns.
    for (int tick = 1; tick <= 24; ++tick)
        arrow->timerCallback();
    // The counter was attached before startBlinking, so a repaint asked for by the start itself
    // would also count and make this six.
    EXPECT_EQ(counter.requestsOf(*arrow), 5);
    arrow->stopBlinking();
}

TEST_F(ModArrowTest, RightClickWithoutGroupPicksThisArrowsColour)
{
    PickerCapture capture;
    arrow->onGroupColour = [](juce::Colour) { FAIL() << "no group name: no group callback"; };
    MouseDriver(*arrow).rightClick({ 12.0f, 12.0f });
    auto* selector = capture.last<juce::ColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xFFFF0000));
    EXPECT_EQ(capture.opened.back().area.getWidth(), 24);
    selector->setCurrentColour(juce::Colour(0xFF0000FF), juce::sendNotification);
    // ColourSelector announces a change asynchronously; this delivers it now, without a message
    // loop.
    selector->dispatchPendingMessages();
    EXPECT_EQ(individual, std::vector<juce::Colour> { juce::Colour(0xFF0000FF) });
    EXPECT_EQ(arrow->arrowColour, juce::Colour(0xFF0000FF));
    EXPECT_EQ(arrow->findColour(juce::TextButton::textColourOnId), juce::Colour(0xFF0000FF));
    EXPECT_FALSE(arrow->isDown());
}

TEST_F(ModArrowTest, GroupChoiceLeavesTheArrowToItsOwner)
{
    PickerCapture capture;
    std::vector<juce::Colour> group;
    // The previous test shows that the callback alone does not count: the group route needs this
    // name as well.
    arrow->colourGroup = "Sources";
    arrow->onGroupColour = [&](juce::Colour c) { group.push_back(c); };
    MouseDriver(*arrow).rightClick({ 12.0f, 12.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    panel->chooseGroup();
    panel->selector.setCurrentColour(juce::Colour(0xFF00FFFF), juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    // One call comes from switching to the group and one from the new colour.
    EXPECT_EQ(group.size(), 2u);
    EXPECT_EQ(group.back(), juce::Colour(0xFF00FFFF));
    EXPECT_EQ(arrow->arrowColour, juce::Colour(0xFFFF0000));
    EXPECT_TRUE(individual.empty());

    // Switching back applies the colour currently selected, cyan, to this arrow at once and
    // reports it.
    panel->chooseIndividual();
    EXPECT_EQ(arrow->arrowColour, juce::Colour(0xFF00FFFF));
    EXPECT_EQ(individual.size(), 1u);
}

TEST_F(ModArrowTest, InInfoModeAPressOnlyShowsHelpWithOrWithoutText)
{
    InfoHostStub editor;
    editor.addAndMakeVisible(*arrow);
    editor.setInfoMode(true);
    int clicks = 0;
    arrow->onClick = [&] { ++clicks; };
    PickerCapture capture;
    MouseDriver mouse(*arrow);

    mouse.down({ 12.0f, 12.0f });
    mouse.drag({ 12.0f, 14.0f });
    EXPECT_FALSE(arrow->isDown()) << "no help text, and still the button is not pressed";
    mouse.up();
    mouse.rightClick({ 12.0f, 12.0f });
    EXPECT_TRUE(capture.opened.empty());
    EXPECT_FALSE(editor.panel.isVisible());

    arrow->helpText = "Drag onto a knob.";
    mouse.click({ 12.0f, 12.0f });
    EXPECT_TRUE(editor.panel.isVisible());
    EXPECT_EQ(editor.panel.title, "Mod Assign");
    EXPECT_EQ(clicks, 0);

    editor.setInfoMode(false);
    mouse.down({ 12.0f, 12.0f });
    EXPECT_TRUE(arrow->isDown()) << "outside info mode the button takes the press";
    mouse.up();
    // The arrow belongs to the fixture and outlives this local host, so it is detached first.
    editor.removeChildComponent(arrow.get());
}
} // namespace

#include "widgets/InfoButton.h"

namespace
{
TEST_F(ModArrowTest, InfoModeWithoutAPanelStillKeepsThePressFromTheButton)
{
    InfoButton infoButton;
    infoButton.isOn = true;
    arrow->info.button = &infoButton; // no panel anywhere
    arrow->helpText = "Drag onto a knob.";
    MouseDriver mouse(*arrow);
    mouse.down({ 12.0f, 12.0f });
    EXPECT_FALSE(arrow->isDown());
    mouse.up();
    // Only the flag changes between the two presses, so the button must read it at press time.
    infoButton.isOn = false;
    mouse.down({ 12.0f, 12.0f });
    EXPECT_TRUE(arrow->isDown());
    mouse.up();
}
} // namespace
