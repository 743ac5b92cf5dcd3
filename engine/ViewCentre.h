#pragma once

#include <algorithm>

// Maps between the stored cycle and the waveform screen's view, whose centre
// the user can shift ("centerX", "centerY", each -1 .. 1). None of them clamps
// its result: outside the range the end segments continue linearly.

// Horizontal view position -> cycle position. The view position
// b = centre * 0.5 + 0.5 is where the middle of the cycle is drawn.
inline float removeCentreShift(float x, float centre)
{
    const float b = std::clamp(centre, -1.0f, 1.0f) * 0.5f + 0.5f;
    if (b <= 0.0001f)
        return x * 0.5f + 0.5f;
    if (b >= 0.9999f)
        return x * 0.5f;
    if (b > x)
        return x * 0.5f / b;
    return (x - b) * 0.5f / (1.0f - b) + 0.5f;
}

// Cycle position -> horizontal view position; the inverse of removeCentreShift.
inline float applyCentreShift(float x, float centre)
{
    const float b = std::clamp(centre, -1.0f, 1.0f) * 0.5f + 0.5f;
    if (b <= 0.0001f)
        return (x - 0.5f) * 2.0f;
    if (b >= 0.9999f)
        return x * 2.0f;
    if (x < 0.5f)
        return 2.0f * x * b;
    return (x - 0.5f) * 2.0f * (1.0f - b) + b;
}

// Bipolar vertical view value (1 - 2y) -> bipolar cycle value; the view value
// b = centre (kept inside +-0.999) goes to 0.
inline float remapAroundCentre(float x, float centre)
{
    const float b = std::clamp(centre, -0.999f, 0.999f);
    if (x >= b)
        return (x - b) / (1.0f - b);
    return (x - b) / (b + 1.0f);
}

// Bipolar cycle value -> bipolar vertical view value; the inverse of
// remapAroundCentre, for showing or moving a stored value in the view.
inline float unmapAroundCentre(float v, float centre)
{
    const float b = std::clamp(centre, -0.999f, 0.999f);
    if (v >= 0.0f)
        return v * (1.0f - b) + b;
    return v * (1.0f + b) + b;
}
