#include "modulation/Waveforms.h"

#include <cmath>

namespace
{
// Index 0 .. 5 of the step holding position 6a, for any finite or
// non-finite a (truncation toward zero, then wrapped into the six steps).
int sixStepIndex(float a)
{
    float s = a * 6.0f;
    if (!(std::fabs(s) < 6.0e8f)) // NaN, inf, or too large for an int
        s = std::fmod(std::isfinite(s) ? s : 0.0f, 6.0f);
    int k = static_cast<int>(s) % 6;
    if (k < 0)
        k += 6;
    return k;
}

// Half-cycle cubic ease: positive exponents rush out of each half's start.
float bendPhase(float a, float exponent)
{
    float e;
    if (a < 0.5f)
    {
        if (exponent > 0.0f)
        {
            const float r = 1.0f - 2.0f * a;
            e = 0.5f * (1.0f - r * r * r);
        }
        else
        {
            const float r = 2.0f * a;
            e = 0.5f * r * r * r;
        }
    }
    else
    {
        const float q = 2.0f * (a - 0.5f);
        if (exponent > 0.0f)
        {
            const float r = 1.0f - q;
            e = 0.5f * (1.0f - r * r * r) + 0.5f;
        }
        else
        {
            e = 0.5f * q * q * q + 0.5f;
        }
    }
    return a + (e - a) * std::fabs(exponent);
}

} // namespace

float lfoShape(float x, int shape, float exponent)
{
    if (!std::isfinite(x))
        return 0.0f;

    float a = x - std::floor(x);
    if (shape != 3 && std::fabs(exponent) > 0.001f)
        a = bendPhase(a, exponent);

    switch (shape)
    {
        case 0: return std::sin(a * 6.2831855f);
        case 1: return waveforms::triangle(a);
        case 2: return 2.0f * a - 1.0f;
        case 3: return a < exponent * 0.45f + 0.5f ? 1.0f : -1.0f;
        case 4:
        {
            static constexpr float steps[6] = { 0.7f, -0.4f, 0.3f, -0.8f, 0.5f, -0.2f };
            return steps[sixStepIndex(a)];
        }
        default: return 0.0f;
    }
}
