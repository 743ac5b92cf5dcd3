#pragma once

#include "modulation/RelaxedAtomic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The settings handed to one step of an envelope.
struct AdsrParams
{
    float attack = 0.01f;   // seconds
    float decay = 0.1f;     // seconds
    float sustain = 0.8f;   // 0 .. 1
    float release = 0.3f;   // seconds
    float attackCurve = 1.0f;  // ramp exponents, 1 = linear
    float decayCurve = 1.0f;
    float releaseCurve = 1.0f;
    bool adr = false;       // decay leads straight into the release
};

// One ADSR state machine whose ramps are bent by power curves. A retrigger
// rises from wherever the envelope stands, a release falls from the level
// reached, so neither clicks.
class AdsrEnvelope
{
public:
    enum Stage : int32_t
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    double sampleRate = 44100.0;
    // The editor's envelope display reads these two while the voice runs.
    RelaxedAtomic<int32_t> stage = idle;
    RelaxedAtomic<float> level = 0.0f;
    float releaseLevel = 0.0f;
    float startLevel = 0.0f;
    double sampleCounter = 0.0;

    void setSampleRate(double rate) noexcept { sampleRate = rate; }
    void noteOn() noexcept;
    void noteOff() noexcept;
    float step(const AdsrParams& params) noexcept;
    // In a decay towards a sustain of exactly 1 without "adr", every step
    // gives 1: takes up to `steps` of them at once, stopping after the one
    // that reaches the sustain, exactly as that many step() calls. Returns
    // the steps taken.
    int stepFlatDecay(const AdsrParams& params, int steps) noexcept;
    // In a release with a linear curve: takes up to `steps` steps, writing
    // each one's level to levels[0 ..], exactly as that many step() calls,
    // and stops after the one that ends the release. Returns the steps taken
    // (0 when the counter is not a whole number it can count ahead from).
    int stepLinearRelease(const AdsrParams& params, int steps, float* levels) noexcept;
    // Up to `steps` steps at once wherever a stretch of them can be counted
    // ahead: an attack, decay or release with a linear curve (stopping after
    // the step that ends the stage), or a held sustain or idle envelope.
    // Writes each step's level to levels[0 ..] exactly as that many step()
    // calls would return them and leaves the same state; returns the steps
    // taken, 0 where the caller has to step one by one.
    int stepLinear(const AdsrParams& params, int steps, float* levels) noexcept;
    void reset() noexcept;

    bool isIdle() const noexcept { return stage == idle; }

private:
    // The "general" log line of a sustain level that moved while held.
    static void reportSustainMove(float from, float to) noexcept;
};

namespace adsr_detail
{
inline float clamp01(float t) noexcept
{
    return std::min(1.0f, std::max(0.0f, t));
}

// t bent by the curve exponent; a curve that gives nothing finite is linear.
inline float shape(float t, float curve) noexcept
{
    if (curve == 1.0f)
        return t;
    const float s = std::pow(t, curve);
    return std::isfinite(s) ? s : t;
}
} // namespace adsr_detail

inline int AdsrEnvelope::stepFlatDecay(const AdsrParams& p, int steps) noexcept
{
    const float rate = static_cast<float>(sampleRate);
    const float length = std::max(1.0f, rate * p.decay);
    // t = counter / length never falls as the counter rises: when even the
    // last step of the stretch stays below 1, every step only counts. The
    // counter holds whole numbers far below 2^53, so adding them is exact.
    if (steps > 0 && sampleCounter >= 0.0 && sampleCounter < 1.0e15
        && adsr_detail::clamp01(static_cast<float>(sampleCounter + static_cast<double>(steps - 1)) / length) < 1.0f)
    {
        sampleCounter += static_cast<double>(steps);
        level = 1.0f;
        return steps;
    }
    int taken = 0;
    float lv = level;
    while (taken < steps)
    {
        const float t = adsr_detail::clamp01(static_cast<float>(sampleCounter) / length);
        sampleCounter += 1.0;
        ++taken;
        if (t >= 1.0f)
        {
            lv = p.sustain;
            stage = sustain;
            break;
        }
        lv = 1.0f; // (sustain - 1) x a finite shape, plus 1
    }
    level = lv;
    return taken;
}

inline int AdsrEnvelope::stepLinearRelease(const AdsrParams& p, int steps, float* levels) noexcept
{
    if (steps <= 0 || !(sampleCounter >= 0.0 && sampleCounter < 1.0e15) || sampleCounter != std::floor(sampleCounter))
        return 0;
    const float length = std::max(1.0f, static_cast<float>(sampleRate) * p.release);
    // t = counter / length never falls as the counter rises, and the counter
    // holds whole numbers far below 2^53, so adding them is exact: the steps
    // that stay in the release are the ones before the first t >= 1.
    const double counter = sampleCounter;
    const auto ends = [&](int i) { return static_cast<float>(counter + static_cast<double>(i)) / length >= 1.0f; };
    int moving = steps;
    if (ends(steps - 1))
    {
        int lo = 0, hi = steps - 1;
        while (lo < hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (ends(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        moving = lo;
    }
    const float from = releaseLevel;
    for (int i = 0; i < moving; ++i)
        levels[i] = (1.0f - static_cast<float>(counter + static_cast<double>(i)) / length) * from;
    sampleCounter = counter + static_cast<double>(moving);
    if (moving > 0)
        level = levels[moving - 1];
    if (moving == steps)
        return steps;
    levels[moving] = step(p); // the step that ends it
    return moving + 1;
}

inline int AdsrEnvelope::stepLinear(const AdsrParams& p, int steps, float* levels) noexcept
{
    if (steps <= 0)
        return 0;
    const int32_t now = stage;
    switch (now)
    {
        case idle:
        {
            const float held = level;
            std::fill(levels, levels + steps, held);
            return steps;
        }
        case sustain:
        {
            // The first step takes the sustain (and reports a move); every
            // later one finds the level already there.
            levels[0] = step(p);
            std::fill(levels + 1, levels + steps, levels[0]);
            return steps;
        }
        case release: return p.releaseCurve == 1.0f ? stepLinearRelease(p, steps, levels) : 0;
        case attack:
        case decay:
            break;
        default: return 0;
    }
    const bool rising = now == attack;
    if ((rising ? p.attackCurve : p.decayCurve) != 1.0f || !(sampleCounter >= 0.0 && sampleCounter < 1.0e15)
        || sampleCounter != std::floor(sampleCounter))
        return 0;
    const float rate = static_cast<float>(sampleRate);
    const float length = rising ? std::max(rate * 0.002f, rate * p.attack) : std::max(1.0f, rate * p.decay);
    // t = counter / length never falls as the whole-numbered counter rises:
    // the steps within the stage are the ones before the first t >= 1.
    const double counter = sampleCounter;
    const auto t = [&](int i) {
        return adsr_detail::clamp01(static_cast<float>(counter + static_cast<double>(i)) / length);
    };
    int moving = steps;
    if (t(steps - 1) >= 1.0f)
    {
        int lo = 0, hi = steps - 1;
        while (lo < hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (t(mid) >= 1.0f)
                hi = mid;
            else
                lo = mid + 1;
        }
        moving = lo;
    }
    if (rising)
    {
        const float from = startLevel;
        for (int i = 0; i < moving; ++i)
            levels[i] = (1.0f - from) * t(i) + from;
    }
    else
    {
        const float down = p.sustain - 1.0f;
        for (int i = 0; i < moving; ++i)
            levels[i] = down * t(i) + 1.0f;
    }
    sampleCounter = counter + static_cast<double>(moving);
    if (moving > 0)
        level = levels[moving - 1];
    if (moving == steps)
        return steps;
    levels[moving] = step(p); // the step that ends the stage
    return moving + 1;
}

// Inline: the envelope computer steps up to eight envelopes every sample.
// The shared fields are read once and written once per step.
inline float AdsrEnvelope::step(const AdsrParams& p) noexcept
{
    const float rate = static_cast<float>(sampleRate);
    const float counter = static_cast<float>(sampleCounter);
    const int32_t now = stage;
    float lv;

    switch (now)
    {
        case attack:
        {
            // No attack is shorter than 2 ms: an instant jump would click. The
            // floor comes first so that a NaN time falls back to it.
            const float length = std::max(rate * 0.002f, rate * p.attack);
            const float t = adsr_detail::clamp01(counter / length);
            lv = (1.0f - startLevel) * adsr_detail::shape(t, p.attackCurve) + startLevel;
            sampleCounter += 1.0;
            if (t >= 1.0f)
            {
                lv = 1.0f;
                stage = decay;
                sampleCounter = 0.0;
            }
            break;
        }
        case decay:
        {
            const float length = std::max(1.0f, rate * p.decay);
            const float t = adsr_detail::clamp01(counter / length);
            lv = (p.sustain - 1.0f) * adsr_detail::shape(t, p.decayCurve) + 1.0f;
            sampleCounter += 1.0;
            if (t >= 1.0f)
            {
                lv = p.sustain;
                if (p.adr)
                {
                    releaseLevel = p.sustain;
                    stage = release;
                    sampleCounter = 0.0;
                }
                else
                {
                    stage = sustain;
                }
            }
            break;
        }
        case sustain:
        {
            const float held = level;
            if (std::abs(p.sustain - held) > 0.0001f)
                reportSustainMove(held, p.sustain);
            lv = p.sustain;
            break;
        }
        case release:
        {
            const float length = std::max(1.0f, rate * p.release);
            const float t = counter / length;
            if (t >= 1.0f)
            {
                stage = idle;
                lv = 0.0f;
            }
            else
            {
                lv = (1.0f - adsr_detail::shape(t, p.releaseCurve)) * releaseLevel;
            }
            sampleCounter += 1.0;
            break;
        }
        default:
            return level;
    }
    level = lv;
    return lv;
}
