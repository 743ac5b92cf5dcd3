#pragma once

#include <cstdint>

// Which of the built-in colour palettes is selected; the colours themselves
// belong to the interface (BuiltinPalette).
struct PaletteSelection
{
    static constexpr int kNumPalettes = 10;

    // Clamped into 0..9.
    void setPaletteIndex(int index) noexcept
    {
        paletteIndex = index < 0 ? 0 : (index >= kNumPalettes ? kNumPalettes - 1 : index);
    }

    int32_t paletteIndex = 0;
};
