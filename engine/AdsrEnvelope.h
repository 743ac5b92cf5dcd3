#pragma once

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
    int32_t stage = idle;
    float level = 0.0f;
    float releaseLevel = 0.0f;
    float startLevel = 0.0f;
    double sampleCounter = 0.0;

    void setSampleRate(double rate) noexcept { sampleRate = rate; }
    void noteOn() noexcept;
    void noteOff() noexcept;
    float step(const AdsrParams& params) noexcept;
    void reset() noexcept;

    bool isIdle() const noexcept { return stage == idle; }
};
