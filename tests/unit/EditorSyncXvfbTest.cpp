/*
 * Checks on a real X display that a state loaded into the processor reaches an open editor without
 * the test calling its tick. The processor's stateRestored flag links the two: a load raises it
 * and the showing editor's timer clears it. Each wait on the flag therefore shows that a tick has
 * run.
 */
#include "support/InterfaceFixture.h"
#include "support/StateSupport.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <memory>

// Last: the X headers define short macros the other headers do not expect.
#include "hosted/RealInput.h"

using vesk::test::InterfaceTest;

namespace
{
class EditorSyncXvfbTest : public InterfaceTest
{
};
} // namespace

TEST_F(EditorSyncXvfbTest, AHostRestoreReachesTheShowingEditorThroughItsOwnTimer)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";

    vesk::test::setParam(proc(), "chorusAmt", 0.7f);
    proc().setModuleOrder("C,L", "-1,2");
    const auto blob = vesk::test::saveBlob(proc());
    // Moves the live value off the saved 0.7, so finding 0.7 again later proves the blob was
    // applied.
    vesk::test::setParam(proc(), "chorusAmt", 0.0f);

    vesk::test::RealInput input;
    auto editor = std::make_unique<VeskEditor>(proc());
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible(true);
    ASSERT_TRUE(vesk::test::waitFor([&] { return input.isViewable(*editor); })) << "the editor's window never showed";
    ASSERT_TRUE(editor->isShowing());
    // The constructor's own restore flag, taken up by the first tick.
    ASSERT_TRUE(vesk::test::waitFor([this] { return !proc().stateRestored.load(); })) << "the editor's timer never ran";

    vesk::test::loadBlob(proc(), blob);
    ASSERT_TRUE(vesk::test::waitFor([this] { return !proc().stateRestored.load(); }))
        << "the editor's timer did not take the restore up";
    EXPECT_NE(editor->chorusShown, 0);
    EXPECT_EQ(editor->spawnedLfoCount, 1);
    EXPECT_FLOAT_EQ(vesk::test::rawParam(proc(), "chorusAmt"), 0.7f);
    // The parameter's getValue() is normalised to 0..1, so the knob must hold that same scale.
    EXPECT_NEAR(editor->chorusKnobs[0].getValue(), proc().parameters.getParameter("chorusAmt")->getValue(), 1e-6);

    editor->setVisible(false);
    vesk::test::loadBlob(proc(), blob);
    // Past the next ticks of the 30 Hz timer.
    ASSERT_TRUE(vesk::test::waitForTimerInterval(100));
    // 100 ms spans about three 33 ms ticks, so a flag still set means they passed it over.
    EXPECT_TRUE(proc().stateRestored.load()) << "a hidden window leaves the restore waiting";
}
