#pragma once

#include <cstdint>

// The engine's own white-noise source: the linear congruential generator of
// the Windows C runtime's rand(), 15-bit values 0 .. 32767, so "r / 32767"
// never leaves [0, 1] whatever the platform's own rand() range is and every
// platform hears the same noise. Each owner holds its own seeded instance,
// which makes renders repeatable and keeps it free of shared state.
class Noise15
{
public:
    static constexpr int maxValue = 32767;

    explicit Noise15(std::uint32_t seed = 1) noexcept : state(seed) {}

    void seed(std::uint32_t newSeed) noexcept { state = newSeed; }

    // Uniform in 0 .. 32767.
    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }

    // Uniform in -1 .. +1, both ends included.
    float nextBipolar() noexcept
    {
        return static_cast<float>(next()) / static_cast<float>(maxValue) * 2.0f - 1.0f;
    }

private:
    std::uint32_t state;
};
