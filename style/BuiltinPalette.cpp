/*
 * Looks up colours and names in the flat built-in palette tables, bringing indices into range
 * first.
 */
#include "style/BuiltinPalette.h"

#include "style/Palettes.h"

static_assert(PaletteSelection::kNumPalettes == numPalettes, "the selection spans every built-in palette");

juce::Colour getPaletteColour(const PaletteSelection& selection, int colourIndex)
{
    // paletteIndex is public; a stray value must still select a real row.
    const int row = juce::jlimit(0, numPalettes - 1, static_cast<int>(selection.paletteIndex));
    // Row 3 with index 10 reads entry 3 * 8 + 2 = 26.
    return juce::Colour(colourPalettes[row * coloursPerPalette + (colourIndex & (coloursPerPalette - 1))]);
}

juce::String BuiltinPalette::getPaletteName(int index)
{
    // As unsigned, a negative index becomes huge, so one comparison rejects both ends.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(numPalettes))
        return {};
    return paletteNames[index];
}
