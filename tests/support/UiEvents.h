#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
// A synthetic mouse event on a component that is not on the screen: the
// position now, where the press was, and how many clicks it counts.
inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, int clicks = 1,
                                   juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, pressedAt, now, clicks,
                            at != pressedAt);
}

inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> at) { return mouseEvent(c, at, at); }

// What a component paints, itself only, at its current size.
inline juce::Image paintToImage(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true);
    juce::Graphics g(image);
    c.paint(g);
    return image;
}

// True when two colours differ by at most `tolerance` in every channel.
inline bool near(juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace vesk::test
