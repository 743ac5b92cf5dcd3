#include "support/InterfaceFixture.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"

#include <gtest/gtest.h>

#include <memory>

// Last: the X headers define short macros the other headers do not expect.
#include "hosted/RealInput.h"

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

    // The real pointer, pressed and moved through the X server: the
    // framework's drag checks the server's button state while it runs, so
    // events handed to the window alone can lose the drag on a slow machine.
    vesk::test::RealInput input;
    if (!input.ready())
        GTEST_SKIP() << "no X test extension";
    input.drag(e->localPointToGlobal(from), e->localPointToGlobal(to), 10, 1, 100);
    EXPECT_TRUE(vesk::test::waitFor([&e] { return !e->spawnSystem.isMoveMode(); }, 5000));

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
