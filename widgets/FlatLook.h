#pragma once

#include <juce_graphics/juce_graphics.h>

// The flat look shared by the editor's small buttons: a rounded box inset by
// half a pixel, a little brighter while hovered and more while pressed.
namespace flatlook
{
// (0.5, 0.5, width - 1, height - 1), never negative.
inline juce::Rectangle<float> insetBox(int width, int height)
{
    return { 0.5f, 0.5f, static_cast<float>(juce::jmax(0, width - 1)), static_cast<float>(juce::jmax(0, height - 1)) };
}

inline juce::Colour stateFill(juce::Colour fill, bool highlighted, bool down)
{
    if (down)
        return fill.brighter(0.1f);
    if (highlighted)
        return fill.brighter(0.05f);
    return fill;
}
} // namespace flatlook
