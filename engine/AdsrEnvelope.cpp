#include "engine/AdsrEnvelope.h"

#include "processor/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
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
} // namespace

void AdsrEnvelope::noteOn() noexcept
{
    startLevel = level;
    stage = attack;
    sampleCounter = 0.0;
}

void AdsrEnvelope::noteOff() noexcept
{
    if (stage == idle)
        return;
    releaseLevel = level;
    stage = release;
    sampleCounter = 0.0;
}

void AdsrEnvelope::reset() noexcept
{
    stage = idle;
    level = 0.0f;
    startLevel = 0.0f;
    sampleCounter = 0.0;
}

float AdsrEnvelope::step(const AdsrParams& p) noexcept
{
    const float rate = static_cast<float>(sampleRate);
    const float counter = static_cast<float>(sampleCounter);

    switch (stage)
    {
        case attack:
        {
            // No attack is shorter than 2 ms: an instant jump would click. The
            // floor comes first so that a NaN time falls back to it.
            const float length = std::max(rate * 0.002f, rate * p.attack);
            const float t = clamp01(counter / length);
            level = (1.0f - startLevel) * shape(t, p.attackCurve) + startLevel;
            sampleCounter += 1.0;
            if (t >= 1.0f)
            {
                level = 1.0f;
                stage = decay;
                sampleCounter = 0.0;
            }
            break;
        }
        case decay:
        {
            const float length = std::max(1.0f, rate * p.decay);
            const float t = clamp01(counter / length);
            level = (p.sustain - 1.0f) * shape(t, p.decayCurve) + 1.0f;
            sampleCounter += 1.0;
            if (t >= 1.0f)
            {
                level = p.sustain;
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
            if (std::abs(p.sustain - level) > 0.0001f && DebugLog::wants("general"))
            {
                char message[64];
                std::snprintf(message, sizeof(message), "sustain moved %.4f -> %.4f", static_cast<double>(level),
                              static_cast<double>(p.sustain));
                DebugLog::getInstance().log("general", message);
            }
            level = p.sustain;
            break;
        case release:
        {
            const float length = std::max(1.0f, rate * p.release);
            const float t = counter / length;
            if (t >= 1.0f)
            {
                stage = idle;
                level = 0.0f;
            }
            else
            {
                level = (1.0f - shape(t, p.releaseCurve)) * releaseLevel;
            }
            sampleCounter += 1.0;
            break;
        }
        default:
            break;
    }
    return level;
}
