#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The selection among the built-in colour palettes: the row of
// colourPalettes whose colours the editor gives its knob captions.
class BuiltinPalette
{
public:
    BuiltinPalette() = default;

    // Only the low three bits of the index count, so every integer names one
    // of the eight colours.
    juce::Colour getPaletteColour(int colourIndex) const;
    // Clamped into 0..9.
    void setPaletteIndex(int index);
    // Empty for an index outside 0..9.
    static juce::String getPaletteName(int index);

    int32_t paletteIndex = 0;
};
