#pragma once

// How strongly a magnet pulls at normalised distance u (0 at the magnet, 1 at
// the edge of its reach) for a shape s in -1 .. 1: 0 gives a parabolic fall,
// positive shapes a flat top, negative shapes an ever sharper peak.
// Non-finite or out-of-reach distances give 0.
inline float magnetProfile(float u, float s) noexcept
{
    if (!(u < 1.0f)) // also catches NaN
        return 0.0f;

    const float a = 1.0f - (1.0f - u) * (1.0f - u);
    const float b = 1.0f - a;

    if (s > -0.001f && s < 0.001f)
        return b;

    if (s > 0.0f)
    {
        const float t = s < 0.999f ? s : 0.999f;
        if (a < t)
            return 1.0f;
        return 1.0f - (a - t) / (1.0f - t);
    }

    // s <= -0.001: b to the power e = 7|s| + 1, the fraction of e
    // interpolated linearly. A modulated shape may leave -1 .. 1; the
    // exponent is bounded (NaN included) so the loop stays short.
    float e = 7.0f * (s < 0.0f ? -s : s) + 1.0f;
    if (!(e <= 64.0f))
        e = 64.0f;
    const int k = static_cast<int>(e);
    float g = 1.0f;
    for (int i = 0; i < k; ++i)
        g *= b;
    return g + (g * b - g) * (e - static_cast<float>(k));
}

// Number of entries of a tabulated profile: entry i holds the profile at
// distance i / (magnetProfileTableSize - 1).
constexpr int magnetProfileTableSize = 256;

// Tabulates magnetProfile for one shape into `curve` (magnetProfileTableSize
// floats); entry 0 is 1 and the last entry 0 for every shape.
void fillMagnetProfileCurve(float* curve, float shape) noexcept;

// Reads a tabulated profile at distance u with linear interpolation. Distances
// at or beyond the reach (and NaN) give 0, distances at or below 0 entry 0.
inline float readMagnetProfileCurve(const float* curve, float u) noexcept
{
    if (!(u < 1.0f))
        return 0.0f;
    if (u <= 0.0f)
        return curve[0];
    constexpr int last = magnetProfileTableSize - 1;
    const float t = u * static_cast<float>(last);
    const int k = static_cast<int>(t);
    // u just below 1 may round up to the last entry.
    if (k >= last)
        return curve[last];
    return curve[k] + (curve[k + 1] - curve[k]) * (t - static_cast<float>(k));
}
