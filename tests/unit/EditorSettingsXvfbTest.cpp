// The Settings pop-up in a real call-out box on a real desktop: closing the
// editor takes the open box with it.

#include "support/InterfaceFixture.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::InterfaceTest;

namespace
{
class EditorSettingsXvfbTest : public InterfaceTest
{
};
} // namespace

TEST_F(EditorSettingsXvfbTest, ClosingTheEditorClosesAnOpenSettingsBox)
{
    if (!vesk::test::prepareTestDesktop())
        GTEST_SKIP() << "no X display";

    auto editor = std::make_unique<VeskEditor>(proc());
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    pumpMessages(200);

    editor->setButton.onClick();
    pumpMessages(100);
    juce::Component::SafePointer<juce::Component> box(editor->settingsPanel.getOpenPopup());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isOnDesktop());
    auto* panel = box->getNumChildComponents() > 0 ? dynamic_cast<Settings*>(box->getChildComponent(0)) : nullptr;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->onLoadInit);

    // A second opening replaces the box rather than stacking a second one.
    editor->setButton.onClick();
    pumpMessages(100);
    EXPECT_EQ(box, nullptr);
    box = editor->settingsPanel.getOpenPopup();
    ASSERT_NE(box, nullptr);

    editor.reset();
    EXPECT_EQ(box, nullptr);
    pumpMessages(200);
}
