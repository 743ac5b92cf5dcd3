/*
 * Samples one shape's profile evenly from 0 to 1, so readers interpolate instead of recomputing
 * it.
 */
#include "engine/MagnetProfile.h"

void fillMagnetProfileCurve(float* curve, float shape) noexcept
{
    constexpr int last = magnetProfileTableSize - 1;
    for (int i = 0; i < magnetProfileTableSize; ++i)
        curve[i] = magnetProfile(static_cast<float>(i) / static_cast<float>(last), shape);
}
