#pragma once

#include "widgets/BoxSize.h"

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

// The buttons' dark fill.
inline const juce::Colour defaultFill { 0xFF0A0A1E };

// A control too small to use is filled plain over its whole bounds; returns
// whether that happened, so the caller paints nothing more.
inline bool paintedTooSmall(juce::Graphics& g, int width, int height, juce::Colour fill)
{
    if (!isTooSmallToUse(width, height))
        return false;
    g.setColour(fill);
    g.fillRect(0, 0, width, height);
    return true;
}

// The rounded box lit by the mouse, with the grey of a button held on laid
// over it.
inline void paintButtonBox(juce::Graphics& g, juce::Rectangle<float> box, float cornerSize, juce::Colour fill,
                           bool highlighted, bool down, bool on)
{
    g.setColour(stateFill(fill, highlighted, down));
    g.fillRoundedRectangle(box, cornerSize);
    if (on)
    {
        g.setColour(juce::Colour(0xFF3A3A3A));
        g.fillRoundedRectangle(box, cornerSize);
    }
}
} // namespace flatlook
