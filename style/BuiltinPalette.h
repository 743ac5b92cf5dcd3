#pragma once

#include <cstdint>

// The selection among the built-in colour palettes.
class BuiltinPalette
{
public:
    BuiltinPalette() = default;

    int32_t paletteIndex = 0;
};
