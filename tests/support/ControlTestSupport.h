#pragma once

#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Helpers for the small-control tests that need no processor: a lighter
// fixture than the interface one, and painting over a chosen background so
// that a control's own pixels (or their absence) can be told apart.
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
