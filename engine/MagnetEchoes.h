#pragma once

// The arithmetic of a magnet's echoes that does not depend on the engine:
// the phase term shared by the mirror and the delay taps, and the gains of
// the delay taps.

constexpr int kMaxDelayTaps = 7;

struct EchoPhaseTerm
{
    float strength = 0.0f; // a': weight of the reflected copy
    float ramp = 0.0f;     // k: 0 up to |phase| 0.5, then rising to 1 at |phase| 1
    float shift = 0.0f;    // off: how far the reflection sits from the exact mirror image
};

// The phase term of a magnet with "Phase" `phase` and transformed size sizeT.
inline EchoPhaseTerm echoPhaseTerm(float phase, float sizeT) noexcept
{
    EchoPhaseTerm t;
    const float sg = phase > 0.0f ? 1.0f : -1.0f;
    const float a = phase < 0.0f ? -phase : phase;
    if (a <= 0.5f)
    {
        t.strength = 2.0f * a;
        t.ramp = 0.0f;
    }
    else
    {
        t.strength = 1.0f;
        t.ramp = 2.0f * (a - 0.5f);
    }
    t.shift = 2.0f * sg * sizeT * (1.0f - t.ramp);
    return t;
}

// Writes the gains of the delay taps 1 .. 7 (seven entries) for feedback fb
// and returns how many are taken. Loop mode takes (-fb)^j until it falls below 0.01 in
// magnitude; otherwise every tap is taken with min(7 |fb| / j, 1), negated on
// odd taps when fb is positive.
inline int delayTapGains(float fb, bool loop, float* gains) noexcept
{
    const float afb = fb < 0.0f ? -fb : fb;
    if (loop)
    {
        float g = -fb;
        int count = 0;
        for (; count < kMaxDelayTaps; ++count)
        {
            if (!(g >= 0.01f || g <= -0.01f))
                break;
            gains[count] = g;
            g *= -fb;
        }
        for (int j = count; j < kMaxDelayTaps; ++j)
            gains[j] = 0.0f;
        return count;
    }
    for (int j = 1; j <= kMaxDelayTaps; ++j)
    {
        float gain = 7.0f * afb / static_cast<float>(j);
        gain = gain < 1.0f ? gain : 1.0f;
        gains[j - 1] = (fb > 0.0f && (j & 1) != 0) ? -gain : gain;
    }
    return kMaxDelayTaps;
}
