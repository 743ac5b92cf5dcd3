#pragma once

#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Helpers for the small-control tests: components are sized but never put on
// the desktop, mouse events are built by hand and pictures are painted into
// images whose pixels the tests read back.
namespace vesk::test
{
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = std::make_unique<TempHome>();
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juceInit.reset();
        home.reset();
    }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

// A mouse event on c at pos (local coordinates) whose press happened at down.
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> pos,
                                juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::Point<float> down = { -1.0e6f, -1.0e6f }, int clicks = 1,
                                bool dragged = false)
{
    if (down.x < -1.0e5f)
        down = pos;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down,
                            now, clicks, dragged);
}

inline juce::ModifierKeys leftButton() { return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier); }
inline juce::ModifierKeys rightButton() { return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier); }

// Press at from, drag to to (when different) and release there.
inline void clickOn(juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                    juce::ModifierKeys mods = leftButton())
{
    c.mouseDown(mouseAt(c, from, mods, from));
    if (to != from)
        c.mouseDrag(mouseAt(c, to, mods, from, 1, true));
    c.mouseUp(mouseAt(c, to, mods.withoutMouseButtons(), from, 1, to != from));
}

inline void clickOn(juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = leftButton())
{
    clickOn(c, at, at, mods);
}

// The component's own drawing (children included) on an opaque background.
inline juce::Image paintOver(juce::Component& c, juce::Colour under = juce::Colours::black)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true);
    juce::Graphics g(image);
    g.fillAll(under);
    c.paintEntireComponent(g, true);
    return image;
}

inline bool colourNear(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// How many pixels of a rectangle are close to a colour.
inline int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourNear(image.getPixelAt(x, y), colour, tolerance))
                ++n;
    return n;
}

// Pixels that differ from the given background by more than the tolerance.
inline int countNotNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    area = area.getIntersection(image.getBounds());
    return area.getWidth() * area.getHeight() - countNear(image, area, colour, tolerance);
}
} // namespace vesk::test
