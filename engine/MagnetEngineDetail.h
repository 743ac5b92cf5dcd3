#pragma once

// Arithmetic shared by the magnet engine's translation units: the force law
// of one magnet and the small conversions around it. Internal to the engine.

#include "modulation/ModulatedParam.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace magnet_detail
{
// Order of a magnet's records in the engine's per-block gathering.
enum MagnetParam
{
    kForce,
    kSize,
    kPolarity,
    kShape,
    kResolution,
    kPhase,
    kFx,
    kUnfold,
    kBend,
    kDelay,
    kFeedback,
    kNumMagnetParams
};

inline void magnetRecords(ParamRegistry& r, int m, ModulatedParam** out) noexcept
{
    out[kForce] = &r.magForce[m];
    out[kSize] = &r.magSize[m];
    out[kPolarity] = &r.magPolarity[m];
    out[kShape] = &r.magShape[m];
    out[kResolution] = &r.magResolution[m];
    out[kPhase] = &r.magPhase[m];
    out[kFx] = &r.magFx[m];
    out[kUnfold] = &r.magUnfold[m];
    out[kBend] = &r.magBend[m];
    out[kDelay] = &r.magDelay[m];
    out[kFeedback] = &r.magFeedback[m];
}

inline bool isDirty(const ModulatedParam& p) noexcept { return p.dirty.load(std::memory_order_relaxed); }

// Clamp into [0, 1]; NaN becomes 0.
inline float clamp01(float x) noexcept
{
    // Written as a max then a min so that it compiles without branches.
    const float t = x > 0.0f ? x : 0.0f;
    return t < 1.0f ? t : 1.0f;
}

inline float frac(float x) noexcept { return x - std::floor(x); }

// Fractional part of a phase in [0, 1); non-finite phases start at 0.
inline double fracD(double x) noexcept
{
    if (!std::isfinite(x))
        return 0.0;
    const double f = x - std::floor(x);
    return f < 1.0 ? f : 0.0;
}

inline float sizeFromParam(float v) noexcept { return std::max((v + 1.0f) * 0.25f, 0.005f); }
inline float polarityFromParam(float v) noexcept { return (v + 1.0f) * 0.5f; }

inline float magZoomFactorFrom(float magZoom) noexcept
{
    if (magZoom > 0.001f)
        return 2.0f * magZoom + 1.0f;
    if (magZoom < -0.001f)
        return 1.0f / (9.0f * std::fabs(magZoom) + 1.0f);
    return 1.0f;
}

// The vertical target of a magnet at screen height y (0 top, 1 bottom); with
// openDU the range is doubled and folded back into [-1, 1].
inline float levelFromY(float y, bool openDU) noexcept
{
    if (!openDU)
        return 1.0f - 2.0f * y;
    const float v = 1.0f - 4.0f * (y - 0.25f);
    if (v > 1.0f)
        return 2.0f - v;
    if (v < -1.0f)
        return -2.0f - v;
    return v;
}

// Profile distance with the peak moved to the signed offset `unfold` inside
// the reach; o is the sample's offset from the magnet, size the magnet's size.
inline float unfoldDistance(float o, float size, float unfold) noexcept
{
    if (o > 0.5f)
        o -= 1.0f;
    else if (o < -0.5f)
        o += 1.0f;
    float q = size > 0.0001f ? o / size : 0.0f;
    q = std::clamp(q, -1.0f, 1.0f);
    return std::min(std::fabs(q - unfold), 1.0f);
}

// What the force law needs of a magnet's settings, worked out once for as
// long as they hold (a block, or one sample while they are modulated).
struct PullShape
{
    bool ring = false;          // polarity turns the profile into a ring
    float h = 0.0f, invRingSpan = 1.0f;
    float blend = 0.0f;         // weight of the cosine bump (phase)
    bool steps = false, gate = false;
    float K = 1.0f, invK = 1.0f;
    float gateFactor = 0.0f;    // |f| below |force| x this is cut by a negative resolution
    float stepUnfold = 0.0f;    // resolution x |unfold| when unfold applies
    bool stepRamp = false;      // sharp shape at full resolution: the step ramps up from the centre
    float invShape = 0.0f;
    float absShape = 0.0f;
};

inline PullShape makePullShape(float polarity, float shape, float resolution, float phase, float unfold,
                               float sizeT, bool sameForm) noexcept
{
    PullShape ps;
    if (!sameForm && polarity >= 0.001f)
    {
        ps.ring = true;
        ps.h = polarity * 0.5f;
        ps.invRingSpan = 1.0f / std::max(1.0f - ps.h, ps.h);
    }
    ps.blend = std::min(2.0f * sizeT, 1.0f) * std::min(2.0f * std::fabs(phase), 1.0f);
    const float r = resolution;
    if (r > 0.01f)
    {
        ps.steps = true;
        // A modulated resolution beyond 1 would drive K to 0 and below.
        ps.K = std::max((1.0f - r) * 31.0f + 1.0f, 1.0f);
        ps.invK = 1.0f / ps.K;
        ps.stepUnfold = std::fabs(unfold) > 0.001f ? r * std::fabs(unfold) : 0.0f;
        ps.stepRamp = shape < -0.001f && r > 0.99f;
        ps.absShape = std::fabs(shape);
        ps.invShape = ps.stepRamp ? 1.0f / ps.absShape : 0.0f;
    }
    else if (r < -0.01f)
    {
        ps.gate = true;
        ps.gateFactor = std::max(polarity, 1.0f - polarity) * 0.98f * std::fabs(r);
    }
    return ps;
}

// The pull f of one magnet at profile distance u: profile, polarity ring,
// phase blend and resolution. `profile` reads the magnet's force profile.
template <typename Profile>
inline float magnetPull(Profile&& profile, const PullShape& ps, float u, float force) noexcept
{
    float P = ps.ring ? profile(std::fabs(u - ps.h) * ps.invRingSpan) : profile(u);
    if (ps.blend > 0.001f)
        P = std::cos(u * 1.5707964f) * ps.blend + (1.0f - ps.blend) * P;

    float f = P * force;
    if (ps.steps)
    {
        float q = std::max(std::floor(ps.K * P + 0.5f) * ps.invK, ps.invK);
        if (ps.stepUnfold != 0.0f)
            q = (1.0f - ps.stepUnfold) * q + (1.0f - u) * ps.stepUnfold;
        if (ps.stepRamp && u < ps.absShape)
            q = q * u * ps.invShape;
        f = q * force;
    }
    else if (ps.gate)
    {
        if (std::fabs(force) * ps.gateFactor > std::fabs(f))
            f = 0.0f;
    }
    return f;
}

// Pulls s towards level by f (A = 0) or offsets it by the profile (A = 1).
inline float applyPull(float s, float level, float f, float force, float A) noexcept
{
    if (A == 0.0f)
        return s + (level - s) * f;
    const float F = std::max(std::fabs(force), 0.001f);
    return s + (level - s) * f * (1.0f - A) + (2.0f * f / F - 1.0f) * level * A;
}

// Reshapes a whole sample along the quarter-circle curve (bend > 0) or its
// inverse (bend < 0).
inline float bendSample(float s, float bend) noexcept
{
    const float g = s < 0.0f ? -1.0f : 1.0f;
    const float a = std::fabs(s);
    if (!(a > 0.0001f))
        return s;
    const float a1 = std::min(a, 1.0f);
    const float s1 = std::sqrt(2.0f * a1 - a1 * a1);
    const float s2 = std::sqrt(2.0f * s1 - s1 * s1);
    const float b = std::fabs(bend);
    float w = b > 0.5f ? 2.0f * (b - 0.5f) * (s2 - s1) + s1 : 2.0f * b * (s1 - a) + a;
    if (bend <= 0.0f)
        w = a * a / std::max(w, 0.0001f);
    w = std::min(w, 10.0f);
    if (!std::isfinite(w))
        w = a;
    return w * g;
}
} // namespace magnet_detail
