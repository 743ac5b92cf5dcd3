// The editor laid out at its smallest, default and largest sizes, and
// resized from its corner.
#include "support/InterfaceFixture.h"

#include "editor/VeskEditor.h"
#include "style/UiColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

using vesk::test::InterfaceTest;

namespace
{
class EditorWindowSizesTest : public InterfaceTest
{
protected:
    std::unique_ptr<VeskEditor> open(int width, int height)
    {
        auto editor = std::make_unique<VeskEditor>(proc());
        editor->setSize(width, height);
        return editor;
    }
};

std::string describe(const juce::Component* c)
{
    return (c->getName().isNotEmpty() ? c->getName() : juce::String(typeid(*c).name())).toStdString() + " at "
         + c->getBounds().toString().toStdString();
}

// The shown children of `parent` (less those named in `except`): each has a
// size, lies inside its parent, and none covers another.
::testing::AssertionResult laidOutWithoutOverlap(const juce::Component& parent,
                                                 const std::vector<const juce::Component*>& except = {})
{
    std::vector<const juce::Component*> shown;
    for (auto* child : parent.getChildren())
        if (child->isVisible() && std::find(except.begin(), except.end(), child) == except.end())
            shown.push_back(child);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto r = shown[i]->getBounds();
        if (r.isEmpty())
            return ::testing::AssertionFailure() << describe(shown[i]) << " has no size";
        if (!parent.getLocalBounds().contains(r))
            return ::testing::AssertionFailure() << describe(shown[i]) << " sticks out of " << parent.getLocalBounds().toString();
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (r.intersects(shown[j]->getBounds()))
                return ::testing::AssertionFailure() << describe(shown[i]) << " overlaps " << describe(shown[j]);
    }
    return ::testing::AssertionSuccess() << shown.size() << " controls";
}

struct SizeCase
{
    int width, height;
};
} // namespace

TEST_F(EditorWindowSizesTest, AtTheSmallestDefaultAndLargestSizesNoFixedControlsOverlap)
{
    for (const auto size : { SizeCase { 400, 300 }, SizeCase { 800, 700 }, SizeCase { 4000, 3000 } })
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        auto editor = open(size.width, size.height);
        ASSERT_EQ(editor->getWidth(), size.width);
        ASSERT_EQ(editor->getHeight(), size.height);

        // The frame fills the window; the screen is one of the grid's cells.
        EXPECT_EQ(editor->pluginWindow.getBounds(), editor->getLocalBounds());
        const auto screenArea = editor->getLocalArea(&editor->waveformScreen, editor->waveformScreen.getLocalBounds());
        EXPECT_TRUE(editor->getLocalArea(&editor->grid, editor->grid.getLocalBounds()).contains(screenArea));
        EXPECT_FALSE(editor->waveformScreen.getBounds().isEmpty());
        EXPECT_FALSE(editor->grid.getBounds().isEmpty());
        // The grid's controls; the drop zone is a layer over all of them.
        EXPECT_TRUE(laidOutWithoutOverlap(editor->grid, { &editor->dropZone }));
        // The buttons on the editor itself, over the frame (and the pop-up
        // panels, which open over everything).
        EXPECT_TRUE(laidOutWithoutOverlap(*editor, { &editor->pluginWindow, &editor->presetBrowser, &editor->paletteBrowser,
                                                     &editor->settingsPanel, &editor->infoPanel }));

        // Painting the whole window at this size reaches every control's paint.
        const auto image = vesk::test::paintToImage(*editor);
        EXPECT_EQ(image.getWidth(), size.width);
        // The background shows between the controls, and they paint over it.
        const int background = vesk::test::countPixelsNear(image, image.getBounds(), backgroundColour, 0);
        EXPECT_GT(background, 0);
        EXPECT_LT(background, size.width * size.height / 2);
    }
}

TEST_F(EditorWindowSizesTest, DraggingTheCornerResizesWithinTheLimitsAndTheLayoutFollows)
{
    auto editor = open(800, 700);
    auto* corner = editor->pluginWindow.getResizeCorner();
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getParentComponent(), editor.get());
    auto drag = [&](int dx, int dy) {
        juce::Component& c = *corner;
        vesk::test::MouseDriver(c).dragBy({ 8.0f, 8.0f }, (float) dx, (float) dy, 4);
    };

    drag(-300, -200);
    EXPECT_EQ(editor->getWidth(), 500);
    EXPECT_EQ(editor->getHeight(), 500);
    // The grid keeps its one-pixel margin inside the frame's content.
    EXPECT_EQ(editor->grid.getRight(), editor->pluginWindow.getContentArea().getRight() - 1);
    EXPECT_EQ(editor->grid.getBottom(), editor->pluginWindow.getContentArea().getBottom() - 1);
    EXPECT_TRUE(laidOutWithoutOverlap(editor->grid, { &editor->dropZone }));
    // The corner follows the window's corner.
    EXPECT_EQ(corner->getRight(), 500);
    EXPECT_EQ(corner->getBottom(), 500);

    const struct
    {
        int dx, dy, width, height;
    } limits[] = { { -5000, -5000, 400, 300 }, { 9000, 9000, 4000, 3000 } };
    for (const auto& limit : limits)
    {
        drag(limit.dx, limit.dy);
        EXPECT_EQ(editor->getWidth(), limit.width);
        EXPECT_EQ(editor->getHeight(), limit.height);
        EXPECT_TRUE(laidOutWithoutOverlap(editor->grid, { &editor->dropZone }));
    }
}
