#include "style/BuiltinPalette.h"

#include "style/Palettes.h"

juce::Colour BuiltinPalette::getPaletteColour(int colourIndex) const
{
    // paletteIndex is public; a stray value must still select a real row.
    const int row = juce::jlimit(0, numPalettes - 1, static_cast<int>(paletteIndex));
    return juce::Colour(colourPalettes[row * coloursPerPalette + (colourIndex & (coloursPerPalette - 1))]);
}

void BuiltinPalette::setPaletteIndex(int index) { paletteIndex = juce::jlimit(0, numPalettes - 1, index); }

juce::String BuiltinPalette::getPaletteName(int index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(numPalettes))
        return {};
    return paletteNames[index];
}
