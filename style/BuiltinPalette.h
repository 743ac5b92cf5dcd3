#pragma once

#include "processor/PaletteSelection.h"

#include <juce_graphics/juce_graphics.h>

// Colour `colourIndex` of the selected built-in palette: the row of
// colourPalettes whose colours the editor gives its knob captions. Only the
// low three bits of the index count, so every integer names one of the eight
// colours; a stray selection still picks a real row.
juce::Colour getPaletteColour(const PaletteSelection& selection, int colourIndex);

// The selection among the built-in colour palettes with its colours.
class BuiltinPalette : public PaletteSelection
{
public:
    BuiltinPalette() = default;

    juce::Colour getPaletteColour(int colourIndex) const { return ::getPaletteColour(*this, colourIndex); }
    // Empty for an index outside 0..9.
    static juce::String getPaletteName(int index);
};
