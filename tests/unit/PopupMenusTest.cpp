/*
 * Shows a menu through the popup helper while a capture object stands in for the screen, then
 * picks an entry and checks the callback's result.
 */
#include "support/InterfaceFixture.h"

#include "widgets/PopupMenus.h"

#include <gtest/gtest.h>

using vesk::test::InterfaceTest;
using vesk::test::MenuCapture;

namespace
{
class PopupMenusTest : public InterfaceTest
{
};
} // namespace

TEST_F(PopupMenusTest, CaptureListsItemsAndAnswersTheMenu)
{
    MenuCapture capture;
    juce::PopupMenu menu, sub;
    menu.addItem(1, "One");
    sub.addItem(7, "Seven");
    menu.addSubMenu("More", sub);
    int result = -1;
    PopupMenus::show(menu, juce::PopupMenu::Options(), [&](int id) { result = id; });
    ASSERT_EQ(capture.shown.size(), 1u);
    const auto items = capture.items();
    // Submenu entries are listed flat, and the "More" heading is not counted.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, 1);
    EXPECT_EQ(items[1].second, "Seven");
    EXPECT_TRUE(capture.choose(7));
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(capture.choose(1)) << "nothing is open any more";
}
