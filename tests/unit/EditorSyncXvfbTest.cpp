#include "support/InterfaceFixture.h"
#include "support/StateSupport.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::InterfaceTest;

namespace
{
class EditorSyncXvfbTest : public InterfaceTest
{
};
} // namespace

TEST_F(EditorSyncXvfbTest, AHostRestoreReachesTheShowingEditorThroughItsOwnTimer)
{
    if (!vesk::test::prepareTestDesktop())
        GTEST_SKIP() << "no X display";

    vesk::test::setParam(proc(), "chorusAmt", 0.7f);
    proc().setModuleOrder("C,L", "-1,2");
    const auto blob = vesk::test::saveBlob(proc());
    vesk::test::setParam(proc(), "chorusAmt", 0.0f);

    auto editor = std::make_unique<VeskEditor>(proc());
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    pumpMessages(300);
    ASSERT_TRUE(editor->isShowing());

    vesk::test::loadBlob(proc(), blob);
    pumpMessages(200); // several 30 Hz ticks
    EXPECT_FALSE(proc().stateRestored.load());
    EXPECT_NE(editor->chorusShown, 0);
    EXPECT_EQ(editor->spawnedLfoCount, 1);
    EXPECT_FLOAT_EQ(vesk::test::rawParam(proc(), "chorusAmt"), 0.7f);
    EXPECT_NEAR(editor->chorusKnobs[0].getValue(), proc().parameters.getParameter("chorusAmt")->getValue(), 1e-6);

    editor->setVisible(false);
    pumpMessages(50);
    vesk::test::loadBlob(proc(), blob);
    pumpMessages(200);
    EXPECT_TRUE(proc().stateRestored.load()) << "a hidden window leaves the restore waiting";
}
