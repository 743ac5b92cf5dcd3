// Every widget path that changes the routing table (the gesture's adds and
// removals, the right-click clear, the info panel's amount edits) runs on
// the message thread while the audio thread reads the slots. They all go
// through the router's own methods, which publish and withdraw a slot in
// the order the readers rely on. Run under ThreadSanitizer in CI, where a
// slot written behind the router's back is a report.
#include "support/InterfaceFixture.h"

#include "modulation/ModRouter.h"
#include "widgets/InfoPanel.h"
#include "widgets/KnobController.h"

#include <atomic>
#include <cmath>
#include <thread>

using vesk::test::InfoHostStub;
using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;

namespace
{
class WidgetRoutingTest : public InterfaceTest
{
};
} // namespace

TEST_F(WidgetRoutingTest, SlotsChangedByWidgetsWhileAnotherThreadRenders)
{
    constexpr int targets[] = { 7, 8, 1 }; // "filterCutoff", "filterReso", "gain"
    InfoHostStub editor;
    KnobController knobs[3];
    for (int i = 0; i < 3; ++i)
    {
        editor.addAndMakeVisible(knobs[i]);
        knobs[i].setBounds(100 * i, 0, 80, 94);
        knobs[i].setRange(0.0, 1.0, 0.5);
        knobs[i].gesture.router = &router();
        knobs[i].gesture.target = targets[i];
        knobs[i].helpText = "Help.";
    }

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    bool finite = true;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
        while (!stop.load())
        {
            proc().processBlock(buffer, midi);
            midi.clear();
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite(buffer.getSample(0, i));
            blocks.fetch_add(1);
        }
    });

    const juce::Point<float> cap(40.0f, 43.0f);
    for (int round = 0; round < 60; ++round)
    {
        auto& knob = knobs[round % 3];
        MouseDriver mouse(knob);
        // Fill the target from the gesture: clicks add mappings of several sources.
        for (int source : { 2, 5, 0, 20, 12 })
        {
            router().enterAssignMode(source);
            mouse.click(cap);
        }
        router().exitAssignMode();
        // Amount edits from the info panel's row slider.
        editor.setInfoMode(true);
        mouse.click(cap);
        vesk::test::paintToImage(editor.panel);
        MouseDriver panelMouse(editor.panel);
        const auto row = editor.panel.rowSlider[0];
        panelMouse.down({ row.getX() + row.getWidth() * 0.3f, row.getCentreY() });
        for (int k = 0; k < 8; ++k)
            panelMouse.drag({ row.getX() + row.getWidth() * (0.3f + 0.05f * (float) k), row.getCentreY() });
        panelMouse.up();
        editor.panel.dismiss();
        editor.setInfoMode(false);
        // A removal through the gesture, then the right-click clear.
        router().enterAssignMode(5);
        mouse.click(cap);
        router().exitAssignMode();
        if (round % 2 == 0)
            mouse.rightClick(cap);
        else
            knob.gesture.clearTargetModulation();
        EXPECT_EQ(router().getNumMappings(targets[round % 3]), 0);
        std::this_thread::yield();
    }
    // Let the audio thread see the last changes.
    const int seen = blocks.load();
    while (blocks.load() < seen + 4)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(blocks.load(), 4);
}
