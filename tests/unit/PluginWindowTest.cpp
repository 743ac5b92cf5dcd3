#include "support/InterfaceFixture.h"
#include "support/ParameterTreeHost.h"
#include "tests/support/ControlTestSupport.h"
#include "widgets/PluginWindow.h"

#include <memory>

using vesk::test::ControlTest;

namespace
{
struct StubEditor : juce::AudioProcessorEditor
{
    explicit StubEditor(juce::AudioProcessor& p) : juce::AudioProcessorEditor(p) {}
};

class PluginWindowTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        processor = std::make_unique<ParameterTreeHost>();
        editor = std::make_unique<StubEditor>(*processor);
        editor->setSize(800, 600);
    }

    void TearDown() override
    {
        // The editor goes first because it holds a reference to the processor.
        editor.reset();
        processor.reset();
        ControlTest::TearDown();
    }

    void dragCorner(juce::ResizableCornerComponent& resizer, int dx, int dy)
    {
        juce::Component& corner = resizer; // its mouse handlers are public through the base
        // The grab point is the middle of the 16 by 16 corner.
        vesk::test::MouseDriver(corner).dragBy({ 8.0f, 8.0f }, static_cast<float>(dx), static_cast<float>(dy), 1);
    }

    std::unique_ptr<ParameterTreeHost> processor;
    std::unique_ptr<StubEditor> editor;
};

TEST_F(PluginWindowTest, OutsideAnEditorNoCornerIsMade)
{
    juce::Component plain;
    PluginWindow window;
    plain.addAndMakeVisible(window);
    EXPECT_EQ(window.getResizeCorner(), nullptr);
}

TEST_F(PluginWindowTest, InsideAnEditorTheCornerSitsInTheEditorsBottomRight)
{
    juce::Component frame;
    PluginWindow window;
    frame.addAndMakeVisible(window);
    editor->addAndMakeVisible(frame); // the editor is found through a nesting level
    auto* corner = window.getResizeCorner();
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getParentComponent(), editor.get());
    EXPECT_TRUE(corner->isAlwaysOnTop());
    window.setBounds(0, 0, 500, 400);
    // The bounds are in the editor's coordinates: 800 - 16 = 784 and 600 - 16 = 584, whatever the
    // window's own size.
    EXPECT_EQ(corner->getBounds(), juce::Rectangle<int>(784, 584, 16, 16));
    EXPECT_EQ(window.getContentArea(), juce::Rectangle<int>(0, 0, 500, 400));

    // Leaving the editor and coming back must not create a second corner.
    editor->removeChildComponent(&frame);
    editor->addAndMakeVisible(frame);
    EXPECT_EQ(window.getResizeCorner(), corner); // made once
}

TEST_F(PluginWindowTest, TheCornerResizesTheWindowButNotBelowFourHundredByThreeHundred)
{
    PluginWindow window;
    editor->addAndMakeVisible(window);
    auto* corner = window.getResizeCorner();
    ASSERT_NE(corner, nullptr);

    dragCorner(*corner, -100, -50);
    EXPECT_EQ(editor->getWidth(), 700);
    EXPECT_EQ(editor->getHeight(), 550);

    // Starting from 700 by 550, this asks for 100 by -50, so both limits apply in a single drag.
    dragCorner(*corner, -600, -600);
    EXPECT_EQ(editor->getWidth(), 400);
    EXPECT_EQ(editor->getHeight(), 300);
}
} // namespace
