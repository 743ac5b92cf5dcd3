#pragma once

// A control squeezed below 2 pixels of width or 3 of height has no room for
// its insets, fitted text or tick arithmetic (they turn negative or divide by
// nothing). Such a control paints its background only and ignores the mouse.
inline bool isTooSmallToUse(int width, int height) noexcept
{
    return width < 2 || height < 3;
}
