// The single-sample force map: one sample bent by the magnets' pull and
// effect, for the readers that have no cycle of their own to run through the
// engine (the sub oscillator's octave-down reads, the display's raw picture).

#include "engine/MagnetEngine.h"

#include "engine/LookupTables.h"
#include "engine/MagnetEngineDetail.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace magnet_detail;

namespace
{
constexpr float kTwoPi = 6.2831998f;
constexpr float kHalfPi = 1.5707963f;
constexpr float kPi = 3.1415927f;

// A magnet's effect on the effect input D (the twelve types; those without a
// single-sample form clip).
float forceMapEffect(int type, float D, float C, float v, float p, float d, float N) noexcept
{
    const float absV = std::fabs(v);
    switch (type)
    {
        case 1: // wavefold
        {
            float r = std::fmod(D * C + 1.0f, 4.0f);
            if (r < 0.0f)
                r += 4.0f;
            return r < 2.0f ? r - 1.0f : 3.0f - r;
        }
        case 2: // bitcrush
        {
            const float L = std::max(64.0f / C, 2.0f);
            return std::round(D * L) / L;
        }
        case 3: // random, a fixed hash of the position
        {
            double t = std::trunc(static_cast<double>(p) * 73856096.0);
            if (!(std::fabs(t) < 9.0e18))
                t = 0.0;
            uint32_t h = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t))) ^ 0x9E3779B9u;
            h ^= h << 13;
            h ^= h >> 17;
            h ^= h << 5;
            const float r = static_cast<float>(static_cast<double>(h) * (1.0 / 2147483648.0) - 1.0);
            return D * (1.0f + 0.5f * (C - 1.0f) * r);
        }
        case 4: // FM
        {
            const float E = absV * kPi * D;
            const float f = 7.0f * C + 1.0f;
            return (fastSin((0.5f / N + p) * f * kTwoPi + E) + fastSin(f * p * kTwoPi + E)) * 0.5f;
        }
        case 5: // ring modulation
        {
            const float F = N * p;
            const float c = 0.1f * C;
            return D * (fastSin((F + 0.5f) * c) + fastSin(F * c)) * 0.5f;
        }
        case 6: // sync
            return D * fastSin(frac((7.0f * absV + 1.0f) * p) * kTwoPi + kHalfPi);
        case 7: // FM by size
        {
            const float c = 0.21875f * C + 0.0078125f;
            const float E = absV * kPi * D;
            const float g = 0.5f / (std::max(N, 0.001f) * std::max(d, 0.001f));
            return (fastSin((g + d) * c * kTwoPi + E) + fastSin(c * d * kTwoPi + E)) * 0.5f;
        }
        case 8: // ring modulation by size
        {
            const float c = 0.09375f * C + 0.0078125f;
            const float g = 0.5f / (std::max(N, 0.001f) * std::max(d, 0.001f));
            return D * (fastSin((g + d) * c * kTwoPi) + fastSin(c * d * kTwoPi)) * 0.5f;
        }
        case 9: // vowel: no single-sample form, passes the input
            return D;
        default: // clip, and the filters that need a history
            return fastTanh(D * C);
    }
}
} // namespace

float MagnetEngine::applyMagnetForces(float s, float p, bool wrap) const noexcept
{
    if (magnets == nullptr || !std::isfinite(p))
        return s;
    // A cyclic reader may hand a phase that rounded up to 1 (or beyond);
    // with wrapping it is the same place in the cycle.
    if (wrap && !(p >= 0.0f && p < 1.0f))
        p = frac(p);

    float magCenter = 0.0f, magZoom = 0.0f;
    if (registry != nullptr)
    {
        magCenter = registry->magCenter.value;
        magZoom = registry->magZoom.value;
    }
    const bool centreOn = std::fabs(magCenter) > 0.001f;
    const bool zoomOn = std::fabs(magZoom) > 0.001f;
    const float z = zoomOn ? magZoomFactorFrom(magZoom) : 1.0f;

    for (int m = 0; m < kNumMagnets; ++m)
    {
        const MagnetState& ms = magnets[m];
        if (!ms.exists || ms.muted || !(std::fabs(ms.force) >= 0.001f))
            continue;

        // 1. Reach, after the magnet centre and zoom.
        float x = ms.posX;
        float R = ms.size;
        if (centreOn)
        {
            if (magCenter > 0.0f)
                x += (0.5f - x) * magCenter;
            else
                x = std::clamp(x + 2.0f * std::fabs(magCenter) * (x - 0.5f), 0.0f, 1.0f);
        }
        if (zoomOn)
        {
            x = (x - 0.5f) * z + 0.5f;
            R = std::max(ms.size * z, 0.0001f);
        }

        // 2. Normalised distance.
        float d = std::fabs(p - x);
        if (wrap && d > 0.5f)
            d = 1.0f - d;
        d = R > 0.0001f ? d / R : 999.0f;
        if (!(d < 1.0f))
            continue;

        // 3. Polarity turns the peak into a ring.
        float u = d;
        if (ms.polarity >= 0.001f)
        {
            const float h = ms.polarity * 0.5f;
            u = std::fabs(d - h) / std::max(1.0f - h, h);
        }

        // 4.-5. Profile and amount.
        const float P = magnetProfile(u, ms.shape);
        float a;
        if (ms.resolution > 0.01f)
        {
            const float K = (1.0f - ms.resolution) * 31.0f + 1.0f;
            float q = std::max(1.0f / K, std::floor(P * K + 0.5f) / K);
            if (std::fabs(ms.unfold) > 0.001f)
            {
                const float w = std::fabs(ms.unfold) * ms.resolution;
                q = (1.0f - d) * w + (1.0f - w) * q;
            }
            if (ms.shape < -0.001f && ms.resolution > 0.99f && std::fabs(ms.shape) > d)
                q = q * d / std::fabs(ms.shape);
            a = ms.force * q;
        }
        else
        {
            a = ms.force * P;
            if (ms.resolution < -0.01f
                && std::fabs(ms.resolution) * std::max(ms.polarity.get(), 1.0f - ms.polarity) * std::fabs(ms.force) * 0.98f
                       > std::fabs(a))
                a = 0.0f;
        }

        // 6. Pull towards the magnet's level.
        const float t = levelFromY(ms.posY, ms.openDU);
        s = s + (t - s) * a;

        // 7. Effect, windowed over the reach.
        const float v = registry != nullptr ? registry->magFx[m].value.get() : forceMapFx[m];
        if (std::fabs(v) > 0.001f)
        {
            const float weight = (1.0f + fastSin(kPi * d + kHalfPi)) * 0.5f * std::fabs(v);
            const float C = 0.1f / std::max(ms.size.get(), 0.01f) * (19.0f * std::fabs(v) + 1.0f);
            const float D = v < 0.0f ? fastSin(kTwoPi * p) : s;
            // Cycle length in samples, for the effects tied to the note.
            const float N = static_cast<float>(sampleRate / static_cast<double>(frequency));
            const float Dp = forceMapEffect(ms.distortType, D, C, v, p, d, N);
            if (v < 0.0f)
                s = s + weight * Dp;
            else
                s = s + weight * (Dp - s);
        }
    }
    return s;
}
