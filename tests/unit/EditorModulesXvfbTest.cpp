#include "support/InterfaceFixture.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::InterfaceTest;

namespace
{
class EditorModulesXvfbTest : public InterfaceTest
{
protected:
    std::unique_ptr<VeskEditor> openOnDesktop()
    {
        auto e = std::make_unique<VeskEditor>(proc());
        e->setSize(800, 700);
        e->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        e->setVisible(true);
        pumpMessages(200);
        return e;
    }

    // Real mouse input through the window's peer, as the system would deliver it.
    static void mouse(VeskEditor& e, juce::Point<int> at, bool down)
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        time += 20;
        e.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                      down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)
                                           : juce::ModifierKeys(),
                                      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                      time);
        pumpMessages(20);
    }
};
} // namespace

TEST_F(EditorModulesXvfbTest, DraggingAModuleInMoveModeMovesItThere)
{
    if (!vesk::test::prepareTestDesktop())
        GTEST_SKIP() << "no X display";
    auto e = openOnDesktop();
    ASSERT_TRUE(e->isShowing());
    e->spawnChorus();
    e->spawnDelay();
    e->spawnReverb();
    e->spawnSystem.setMoveMode(true);

    const auto from = e->getLocalPoint(&e->chorusKnobs[1], e->chorusKnobs[1].getLocalBounds().getCentre());
    ASSERT_EQ(e->dropZone.rows.size(), 1u);
    const auto& row = e->dropZone.rows[0];
    const auto to = e->getLocalPoint(&e->dropZone, juce::Point<int>(row.xs.back() - 1, row.y + row.height / 2));

    mouse(*e, from, false);
    mouse(*e, from, true);
    for (int step = 1; step <= 10; ++step)
        mouse(*e, from + (to - from) * step / 10, true);
    mouse(*e, to, false);
    pumpMessages(100);

    ASSERT_EQ(e->spawnOrder.count, 3);
    EXPECT_EQ(e->spawnOrder.codes[0], 'D');
    EXPECT_EQ(e->spawnOrder.codes[1], 'R');
    EXPECT_EQ(e->spawnOrder.codes[2], 'C');
    EXPECT_FALSE(e->spawnSystem.isMoveMode());
    EXPECT_GT(e->chorusKnobs[0].getX(), e->reverbKnobs[3].getX());
    e->removeFromDesktop();
}

TEST_F(EditorModulesXvfbTest, TheOscilloscopeWindowComesBackAfterItsCloseButtonRemovedIt)
{
    if (!vesk::test::prepareTestDesktop())
        GTEST_SKIP() << "no X display";
    auto e = std::make_unique<VeskEditor>(proc());
    e->setSize(800, 700);
    e->spawnOscilloscope();
    ASSERT_NE(e->oscilloscopeWindow, nullptr);
    auto* window = e->oscilloscopeWindow.get();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_EQ(window->getName(), "Oscilloscope");
    EXPECT_TRUE(proc().scopeOpen.load());
    ASSERT_EQ(e->spawnOrder.count, 1);
    EXPECT_EQ(e->spawnOrder.codes[0], 'O');
    EXPECT_EQ(e->grid.rows, 13) << "an oscilloscope takes no room in the grid";

    window->closeButtonPressed();
    EXPECT_EQ(e->spawnOrder.count, 0);
    EXPECT_FALSE(proc().scopeOpen.load());
    EXPECT_FALSE(window->isVisible());

    e->spawnOscilloscope();
    EXPECT_EQ(e->oscilloscopeWindow.get(), window) << "the same window shows again";
    EXPECT_TRUE(window->isVisible());
    e.reset();
    EXPECT_FALSE(proc().scopeOpen.load());
}
