#pragma once

// The pure waveform functions shared by the engine and the editor's pictures.
// Both keep no state and are safe on any thread.

#include <cmath>

// One sample of an LFO shape (0 Sine, 1 Triangle, 2 Saw, 3 Square, 4 six-step
// S&H; any other shape 0) at phase x, of which only the fractional part
// counts. For every shape but Square a non-zero exponent bends the phase
// within each half-cycle (positive: fast out of the start, slow into the end);
// for Square it sets the pulse width instead. Non-finite phases give 0.
float lfoShape(float x, int shape, float exponent);

namespace waveforms
{
// 0 at 0, 1 at a quarter, -1 at three quarters, 0 again at 1.
inline float triangle(float x) noexcept
{
    if (x < 0.25f)
        return 4.0f * x;
    if (x < 0.75f)
        return 2.0f - 4.0f * x;
    return 4.0f * x - 4.0f;
}
} // namespace waveforms

// One sample of an oscillator waveform id (1 Sine, 2 Triangle, 3 Saw,
// 4 Square, 5 Pulse, 6 the fixed six-step pattern; 0, 7, 8 and any other id
// give 0) at cycle position x in [0, 1). Inline: oscillators call it every
// sample.
inline float oscillatorWaveform(float x, int shape) noexcept
{
    switch (shape)
    {
        case 1: return std::sin(x * 6.2831855f);
        case 2: return waveforms::triangle(x);
        case 3: return 2.0f * x - 1.0f;
        case 4: return x < 0.5f ? 1.0f : -1.0f;
        case 5: return x < 0.25f ? 1.0f : -1.0f;
        case 6:
        {
            // Parity of the integer part of 6x, without an int conversion that
            // could overflow for a wild x.
            const float whole = std::trunc(6.0f * x);
            const float half = whole * 0.5f;
            return half == std::trunc(half) ? 0.7f : -0.4f;
        }
        default: return 0.0f;
    }
}
