#pragma once

#include "processor/VeskProcessor.h"
#include "support/InterfaceFixture.h"
#include "support/ScreenBinding.h"
#include "widgets/WaveformScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vesk::test
{
// The interface fixture's prepared processor and a screen bound to it, sized
// but not on the desktop: 603 x 303 gives an inner box of 600 x 300 at (1.5, 1.5).
class ScreenTest : public InterfaceTest
{
protected:
    static constexpr int width = 603, height = 303;

    void SetUp() override
    {
        InterfaceTest::SetUp();
        screen = std::make_unique<WaveformScreen>(&processor->displayBuffers[0], &processor->displayBuffers[1]);
        bindScreen(*screen, *processor);
        screen->setSize(width, height);
        mouse = std::make_unique<MouseDriver>(*screen);
        // A clock the tests move by hand.
        screen->clock = [this] { return clockMs; };
        // What the editor does when the screen selects a magnet.
        screen->onMagnetSelected = [this](int m) { selectMagnet(m); };
        // Start with no magnet at all.
        for (int m = 0; m < kNumMagnets; ++m)
            setNormalised("mag" + juce::String(m) + "_exists", 0.0f);
        runBlock();
    }

    void selectMagnet(int m)
    {
        selected.push_back(m);
        screen->selectedMagnet = m;
        const auto n = juce::String(m);
        screen->editedLeftRight = dynamic_cast<juce::RangedAudioParameter*>(processor->parameters.getParameter("magLeftRight" + n));
        screen->editedUpDown = dynamic_cast<juce::RangedAudioParameter*>(processor->parameters.getParameter("magUpDown" + n));
    }

    void TearDown() override
    {
        mouse.reset();
        screen.reset();
        InterfaceTest::TearDown();
    }

    // One audio block: among other things the processor copies the "_exists"
    // parameters into the records, which the screen never sets itself.
    void runBlock() { runBlocks(1); }

    juce::RangedAudioParameter& param(const juce::String& id)
    {
        auto* p = processor->parameters.getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    float normalised(const juce::String& id) { return param(id).getValue(); }
    float value(const juce::String& id) { return param(id).convertFrom0to1(param(id).getValue()); }
    void setNormalised(const juce::String& id, float v) { param(id).setValueNotifyingHost(v); }
    void setValue(const juce::String& id, float v) { param(id).setValueNotifyingHost(param(id).convertTo0to1(v)); }

    // Puts a magnet into slot m as the processor would after its parameter.
    MagnetState& addMagnet(int m, float x, float y, float size = 0.1f, float polarity = 0.0f)
    {
        auto& rec = processor->magnets[m];
        rec = MagnetState {};
        rec.posX = x;
        rec.posY = y;
        rec.size = size;
        rec.polarity = polarity;
        const auto n = juce::String(m);
        setNormalised("mag" + n + "_exists", 1.0f);
        // The audio block places a magnet from its position knobs.
        setValue("magLeftRight" + n, 2.0f * x - 1.0f);
        setValue("magUpDown" + n, 1.0f - 2.0f * y);
        setNormalised("mag" + n + "_posX", x);
        setNormalised("mag" + n + "_posY", y);
        setValue("magSize" + n, 4.0f * size - 1.0f);
        setNormalised("magPolarity" + n, polarity);
        runBlock();
        EXPECT_TRUE(processor->magnets[m].exists);
        return rec;
    }

    // Screen point of a position in the inner box.
    static juce::Point<float> at(float fx, float fy) { return { 1.5f + 600.0f * fx, 1.5f + 300.0f * fy }; }

    static juce::ModifierKeys leftButton() { return MouseDriver::left(); }
    static juce::ModifierKeys rightButton() { return MouseDriver::right(); }

    void press(juce::Point<float> p, juce::ModifierKeys mods = leftButton()) { mouse->down(p, mods); }
    void dragTo(juce::Point<float> p) { mouse->drag(p); }
    void release(juce::Point<float> p) { mouse->up(p); }

    juce::Image paintScreen() { return paintToImage(*screen); }

    // A trace the display voice would deliver: one cycle of a sine.
    void deliverSine(int n = 2048, float amplitude = 1.0f)
    {
        std::vector<float> cycle((size_t) n);
        for (int i = 0; i < n; ++i)
            cycle[(size_t) i] = amplitude * std::sin(2.0f * juce::MathConstants<float>::pi * (float) i / (float) n);
        processor->displayBuffers[0].push(cycle.data(), n);
        processor->displayBuffers[1].push(cycle.data(), n);
        screen->timerCallback();
    }

    std::unique_ptr<WaveformScreen> screen;
    std::unique_ptr<MouseDriver> mouse;
    std::vector<int> selected;
    double clockMs = 1000.0;
};

// Colour distance on the 0..255 scale, the largest channel difference.
inline int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()) });
}

inline ::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 24)
{
    if (colourDistance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(true) << " is not near "
                                         << expected.toDisplayString(true);
}

// Whether any pixel of a small square around (x, y) is near a colour.
inline bool anyNear(const juce::Image& image, int x, int y, int radius, juce::Colour c, int tolerance = 24)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
        {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image.getWidth() && py < image.getHeight()
                && colourDistance(image.getPixelAt(px, py), c) <= tolerance)
                return true;
        }
    return false;
}
} // namespace vesk::test
