#include "support/InterfaceFixture.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"
#include "style/UiColours.h"

#include <gtest/gtest.h>

#include <memory>

// Last: the X headers define short macros the other headers do not expect.
#include "hosted/RealInput.h"

using vesk::test::InterfaceTest;

namespace
{
class EditorWindowXvfbTest : public InterfaceTest
{
};

juce::File screenshotFolder()
{
    // tests/vesk_tests lives one folder below the build folder.
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile("screenshots");
}
} // namespace

TEST_F(EditorWindowXvfbTest, TheEditorOnARealWindowShowsTheGridOverTheBackground)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";

    vesk::test::RealInput input;
    auto editor = std::make_unique<VeskEditor>(proc());
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    ASSERT_TRUE(vesk::test::waitFor([&] { return input.isViewable(*editor); })) << "the editor's window never showed";
    ASSERT_TRUE(editor->isShowing());

    // Showing, the tick takes up the restored state the constructor flagged.
    editor->tickForTest();
    EXPECT_FALSE(proc().stateRestored.load());

    const auto shot = editor->createComponentSnapshot(editor->getLocalBounds());
    ASSERT_EQ(shot.getWidth(), editor->getWidth());
    auto folder = screenshotFolder();
    ASSERT_TRUE(folder.createDirectory());
    auto file = folder.getChildFile("editor.png");
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out));
    }
    EXPECT_GT(file.getSize(), 0);

    // The one-pixel lines between the grid's cells and the grid's edge show
    // the background through.
    const auto grid = editor->grid.getBoundsInParent().translated(editor->pluginWindow.getX(), editor->pluginWindow.getY());
    // Probed beside the "Octave" box in the top row, whose neighbours take one cell each.
    const int pitch = editor->grid.cellWidth + 1;
    const int gapX = grid.getX() + 4 * pitch - 1;
    const int gapY = grid.getY() + editor->grid.cellHeight;
    EXPECT_EQ(juce::Colour(0xFF1A1A2E), backgroundColour);
    EXPECT_TRUE(vesk::test::pixelNear(shot, gapX, grid.getY() + editor->grid.cellHeight / 2, juce::Colour(0xFF1A1A2E), 0));
    EXPECT_TRUE(vesk::test::pixelNear(shot, grid.getX() + 3 * pitch + editor->grid.cellWidth / 2, gapY, juce::Colour(0xFF1A1A2E), 0));
    EXPECT_TRUE(vesk::test::pixelNear(shot, grid.getRight() - 1, grid.getY() + editor->grid.cellHeight / 2, juce::Colour(0xFF1A1A2E), 0));
    // And the controls paint over it.
    EXPECT_LT(vesk::test::countPixelsNear(shot, grid, juce::Colour(0xFF1A1A2E), 0), grid.getWidth() * grid.getHeight());

    editor->removeFromDesktop();
}
