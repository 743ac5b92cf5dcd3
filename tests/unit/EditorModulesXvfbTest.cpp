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
    // Shown once the server maps its window.
    std::unique_ptr<VeskEditor> openOnDesktop(vesk::test::RealInput& input)
    {
        auto e = std::make_unique<VeskEditor>(proc());
        e->setSize(800, 700);
        e->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        e->setVisible(true);
        EXPECT_TRUE(vesk::test::waitFor([&] { return input.isViewable(*e); })) << "the editor's window never showed";
        // Its first tick rebuilds the modules from the stored order: modules
        // spawned before it would be taken away again.
        EXPECT_TRUE(vesk::test::waitFor([this] { return !proc().stateRestored.load(); })) << "the first tick never ran";
        return e;
    }
};
} // namespace

TEST_F(EditorModulesXvfbTest, DraggingAModuleInMoveModeMovesItThere)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";
    // The real pointer, pressed and moved through the X server: the
    // framework's drag checks the server's button state while it runs, so
    // events handed to the window alone can lose the drag on a slow machine.
    vesk::test::RealInput input;
    ASSERT_TRUE(input.ready()) << "the X server has no test extension";
    auto e = openOnDesktop(input);
    ASSERT_TRUE(e->isShowing());
    e->spawnChorus();
    e->spawnDelay();
    e->spawnReverb();
    e->spawnSystem.setMoveMode(true);

    const auto from = e->getLocalPoint(&e->chorusKnobs[1], e->chorusKnobs[1].getLocalBounds().getCentre());
    ASSERT_EQ(e->dropZone.rows.size(), 1u);
    const auto& row = e->dropZone.rows[0];
    const auto to = e->getLocalPoint(&e->dropZone, juce::Point<int>(row.xs.back() - 1, row.y + row.height / 2));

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
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";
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
