/*
 * Note events switch the stage and restart the counter that the header's inline steppers turn into
 * ramp levels.
 */
#include "engine/AdsrEnvelope.h"

#include "modulation/DebugLog.h"

#include <cstdio>

void AdsrEnvelope::noteOn() noexcept
{
    startLevel = level;
    stage = attack;
    sampleCounter = 0.0;
}

void AdsrEnvelope::noteOff() noexcept
{
    // Otherwise an idle envelope would count as busy for a whole release time.
    if (stage == idle)
        return;
    // Fixed here because level itself falls during the release.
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

void AdsrEnvelope::reportSustainMove(float from, float to) noexcept
{
    if (!DebugLog::wants("general"))
        return;
    char message[64];
    std::snprintf(message, sizeof(message), "sustain moved %.4f -> %.4f", static_cast<double>(from),
                  static_cast<double>(to));
    DebugLog::getInstance().log("general", message);
}
