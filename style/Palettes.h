#pragma once

#include <cstdint>

// The ten built-in palettes of eight colours (ARGB), row by row: colour c of
// palette p is colourPalettes[p * coloursPerPalette + c]. Constant data, set
// before any code runs.
constexpr int numPalettes = 10;
constexpr int coloursPerPalette = 8;

extern const uint32_t colourPalettes[numPalettes * coloursPerPalette];
extern const char* const paletteNames[numPalettes];
