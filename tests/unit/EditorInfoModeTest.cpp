#include "support/InterfaceFixture.h"

#include "editor/VeskEditor.h"
#include "widgets/KnobController.h"

#include <gtest/gtest.h>

using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;

namespace
{
class EditorInfoModeTest : public InterfaceTest
{
};
} // namespace

// Two instances, each with its editor; the first one closes.
TEST_F(EditorInfoModeTest, TwoEditorsKeepTheirOwnInfoObjectsAndClosingClearsOnlyItsOwn)
{
    auto second = std::make_unique<VeskProcessor>();
    second->prepareToPlay(sampleRate, blockSize);

    auto a = std::make_unique<VeskEditor>(proc());
    auto b = std::make_unique<VeskEditor>(*second);
    EXPECT_EQ(gInfoPanel, &b->infoPanel);

    KnobController knob("Gain");
    knob.helpText = "Output level.";
    a->addAndMakeVisible(knob);
    knob.setBounds(100, 100, 80, 94);
    MouseDriver(a->infoButton).click({ 5.0f, 5.0f });
    ASSERT_TRUE(a->infoButton.isOn);
    MouseDriver(knob).click({ 40.0f, 40.0f });
    EXPECT_TRUE(a->infoPanel.isVisible());
    EXPECT_FALSE(b->infoPanel.isVisible());

    // Switching info mode off dismisses the panel.
    MouseDriver(a->infoButton).click({ 5.0f, 5.0f });
    EXPECT_FALSE(a->infoPanel.isVisible());

    b.reset();
    EXPECT_EQ(gInfoPanel, nullptr);
    EXPECT_EQ(gInfoButton, nullptr);
    a->removeChildComponent(&knob);
    a.reset();
    EXPECT_EQ(gInfoPanel, nullptr);

    auto c = std::make_unique<VeskEditor>(*second);
    auto d = std::make_unique<VeskEditor>(proc());
    c.reset();
    EXPECT_EQ(gInfoPanel, &d->infoPanel) << "closing an older editor leaves the newer one published";
    d.reset();
    EXPECT_EQ(gInfoPanel, nullptr);
}
