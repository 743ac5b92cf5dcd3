// The Settings pop-up in a real call-out box on a real desktop: it stays
// open until the user dismisses it, and closing the editor takes the open
// box, and the background picker it opened, with it.

#include "support/InterfaceFixture.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"
#include "style/UiColours.h"
#include "widgets/DismissableColourSelector.h"
// Last: it brings the X11 headers, whose macros clash with the framework's names.
#include "hosted/RealInput.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::InterfaceTest;
using vesk::test::waitFor;

namespace
{
class EditorSettingsXvfbTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";
        input = std::make_unique<vesk::test::RealInput>();
        ASSERT_TRUE(input->ready()) << "no X test extension";
    }

    void TearDown() override
    {
        editor.reset();
        input.reset();
        InterfaceTest::TearDown();
    }

    // The editor in a window with a title bar, as the standalone shows it.
    // Whether the server has mapped it yet is left to the test.
    void openEditor()
    {
        editor = std::make_unique<VeskEditor>(proc());
        editor->setTopLeftPosition(40, 40);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
    }

    juce::Component* openBox()
    {
        editor->setButton.onClick();
        return editor->settingsPanel.getOpenPopup();
    }

    std::unique_ptr<vesk::test::RealInput> input;
    std::unique_ptr<VeskEditor> editor;
};
} // namespace

TEST_F(EditorSettingsXvfbTest, ClosingTheEditorClosesAnOpenSettingsBox)
{
    openEditor();
    ASSERT_TRUE(waitFor([this] { return input->isViewable(*editor); })) << "the editor's window never showed";

    juce::Component::SafePointer<juce::Component> box(openBox());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isOnDesktop());
    auto* panel = box->getNumChildComponents() > 0 ? dynamic_cast<Settings*>(box->getChildComponent(0)) : nullptr;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->onLoadInit);

    // A second opening replaces the box rather than stacking a second one.
    juce::Component::SafePointer<juce::Component> second(openBox());
    EXPECT_EQ(box, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitFor([this, &second] { return second != nullptr && input->isViewable(*second); }))
        << "the box never showed";

    editor.reset();
    EXPECT_EQ(second, nullptr);
}

// A box opened while its window is still being mapped (a slow machine, a host
// that shows its window late), or whose window is then placed or moved by the
// window manager, stays open: the framework reports such a configure of the
// window as an input attempt, which is not the user's.
TEST_F(EditorSettingsXvfbTest, TheSettingsBoxStaysOpenWhileItsWindowIsMappedAndMoved)
{
    openEditor();
    juce::Component::SafePointer<juce::Component> box(openBox());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(waitFor([this] { return input->isViewable(*editor); })) << "the editor's window never showed";

    for (const auto offset : { juce::Point<int>(37, 23), juce::Point<int>(-20, 11) })
    {
        const auto target = editor->getScreenPosition() + offset;
        input->moveWindow(*editor, target);
        // Once the editor knows where it is, the framework has handled the
        // configure, and with it whatever it does to a box in front.
        ASSERT_TRUE(waitFor([this, target] { return editor->getScreenPosition() == target; }))
            << "the move never reached the editor";
        ASSERT_NE(box, nullptr) << "the box closed itself";
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isCurrentlyModal());
    }

    // The user's press beside it closes it.
    const auto boxArea = box->getScreenBounds();
    const auto editorArea = editor->getScreenBounds();
    const auto beside = boxArea.getCentreX() < editorArea.getCentreX() ? editorArea.getBottomRight() - juce::Point<int>(20, 20)
                                                                        : editorArea.getBottomLeft() + juce::Point<int>(20, -20);
    ASSERT_FALSE(boxArea.contains(beside));
    input->click(beside);
    EXPECT_TRUE(waitFor([&box] { return box == nullptr; })) << "a press beside the box leaves it open";
}

TEST_F(EditorSettingsXvfbTest, TheBackgroundPickerIsARealBoxThatClosesWithTheEditor)
{
    struct RestoreBackground
    {
        ~RestoreBackground() { backgroundColour = juce::Colour(0xFF1A1A2Eu); }
    } restore;
    openEditor();
    ASSERT_TRUE(waitFor([this] { return input->isViewable(*editor); })) << "the editor's window never showed";

    auto* box = openBox();
    ASSERT_NE(box, nullptr);
    auto* panel = box->getNumChildComponents() > 0 ? dynamic_cast<Settings*>(box->getChildComponent(0)) : nullptr;
    ASSERT_NE(panel, nullptr);
    panel->backgroundButton.onClick();
    juce::Component::SafePointer<juce::Component> picker(editor->settingsPanel.getOpenPicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_NE(dynamic_cast<juce::CallOutBox*>(picker.getComponent()), nullptr);
    EXPECT_TRUE(picker->isOnDesktop());
    ASSERT_TRUE(waitFor([this, &picker] { return picker != nullptr && input->isViewable(*picker); }))
        << "the picker never showed";

    auto* selector = picker->getNumChildComponents() > 0
                         ? dynamic_cast<DismissableColourSelector*>(picker->getChildComponent(0))
                         : nullptr;
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFF204060u), juce::sendNotification);
    ASSERT_TRUE(waitFor([] { return backgroundColour.getARGB() == 0xFF204060u; })) << "the choice never arrived";

    editor.reset();
    EXPECT_EQ(picker, nullptr) << "no picker outlives the editor";
}
