#pragma once

// Loops of the magnet engine's block path over a stretch of samples, four at
// a time where SSE2 is there. Each gives exactly what its scalar form gives:
// the vector forms compute both sides of a choice and pick one, which the
// compiler will not do by itself for float arithmetic. Internal to the engine.

#include "engine/MagnetEngineDetail.h"
#include "engine/MagnetProfile.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace magnet_detail
{
#if defined(__SSE2__)
// max then min, in that operand order, clamp NaN to 0 like clamp01.
inline __m128 clamp01x4(__m128 x) noexcept
{
    return _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

inline __m128 select4(__m128 mask, __m128 yes, __m128 no) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
#endif

// out[j] = clamp01(in[j])
inline void clamp01Stretch(const float* in, float* out, int count) noexcept
{
    int j = 0;
#if defined(__SSE2__)
    for (; j + 4 <= count; j += 4)
        _mm_storeu_ps(out + j, clamp01x4(_mm_loadu_ps(in + j)));
#endif
    for (; j < count; ++j)
    {
        const float t = in[j] > 0.0f ? in[j] : 0.0f;
        out[j] = t < 1.0f ? t : 1.0f;
    }
}

// out[j] = levelFromY(clamp01(y[j]), openDU)
inline void levelStretch(const float* y, float* out, int count, bool openDU) noexcept
{
    int j = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    if (openDU)
    {
        const __m128 four = _mm_set1_ps(4.0f), quarter = _mm_set1_ps(0.25f);
        const __m128 minusOne = _mm_set1_ps(-1.0f), minusTwo = _mm_set1_ps(-2.0f);
        for (; j + 4 <= count; j += 4)
        {
            const __m128 c = clamp01x4(_mm_loadu_ps(y + j));
            const __m128 v = _mm_sub_ps(one, _mm_mul_ps(four, _mm_sub_ps(c, quarter)));
            const __m128 high = _mm_sub_ps(two, v), low = _mm_sub_ps(minusTwo, v);
            const __m128 r = select4(_mm_cmpgt_ps(v, one), high, select4(_mm_cmplt_ps(v, minusOne), low, v));
            _mm_storeu_ps(out + j, r);
        }
    }
    else
    {
        for (; j + 4 <= count; j += 4)
            _mm_storeu_ps(out + j, _mm_sub_ps(one, _mm_mul_ps(two, clamp01x4(_mm_loadu_ps(y + j)))));
    }
#endif
    for (; j < count; ++j)
    {
        float c = y[j] > 0.0f ? y[j] : 0.0f;
        c = c < 1.0f ? c : 1.0f;
        if (!openDU)
        {
            out[j] = 1.0f - 2.0f * c;
            continue;
        }
        const float v = 1.0f - 4.0f * (c - 0.25f);
        out[j] = v > 1.0f ? 2.0f - v : (v < -1.0f ? -2.0f - v : v);
    }
}

// Normalised distance of each read position rp[j] from a magnet at xT[j]
// with the reciprocal size inv (> 0); without the hard wall distances run
// across the cycle's ends.
inline void reachDistanceStretch(const float* rp, const float* xT, float inv, bool hardWall, float* dn,
                                 int count) noexcept
{
    int j = 0;
#if defined(__SSE2__)
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 vInv = _mm_set1_ps(inv), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    for (; j + 4 <= count; j += 4)
    {
        __m128 d = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(rp + j), _mm_loadu_ps(xT + j)), absMask);
        if (!hardWall)
            d = select4(_mm_cmpgt_ps(d, half), _mm_sub_ps(one, d), d);
        _mm_storeu_ps(dn + j, _mm_mul_ps(d, vInv));
    }
#endif
    for (; j < count; ++j)
    {
        float d = std::fabs(rp[j] - xT[j]);
        if (!hardWall && d > 0.5f)
            d = 1.0f - d;
        dn[j] = d * inv;
    }
}

// The change one magnet makes to each sample when its pull is the plain
// one: a tabulated profile (or its ring), no steps, gate or phase blend, no
// unfold, bend or effect, and no absolute mix. dn[j] is the sample's
// normalised distance; samples out of reach (dn >= 1 or NaN) change by
// input - input. The same as magnetPull and applyPull sample by sample.
inline void plainPullStretch(const float* curve, const PullShape& ps, float force, const float* input,
                             const float* level, const float* dn, float* change, int count) noexcept
{
    int j = 0;
#if defined(__SSE2__)
    constexpr int last = magnetProfileTableSize - 1;
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 h = _mm_set1_ps(ps.h), invSpan = _mm_set1_ps(ps.invRingSpan);
    const __m128 scale = _mm_set1_ps(static_cast<float>(last)), lastEntry = _mm_set1_ps(curve[last]);
    const __m128 vForce = _mm_set1_ps(force);
    const __m128i lastIndex = _mm_set1_epi32(last);
    for (; j + 4 <= count; j += 4)
    {
        const __m128 in = _mm_loadu_ps(input + j);
        const __m128 unchanged = _mm_sub_ps(in, in);
        const __m128 d = _mm_loadu_ps(dn + j);
        const __m128 reached = _mm_cmplt_ps(d, one);
        if (_mm_movemask_ps(reached) == 0)
        {
            _mm_storeu_ps(change + j, unchanged);
            continue;
        }
        // The profile read: 0 beyond the reach (and for NaN), entry 0 at or
        // below 0, the last entry where the index rounds up to it.
        const __m128 v = ps.ring ? _mm_mul_ps(_mm_and_ps(_mm_sub_ps(d, h), absMask), invSpan) : d;
        const __m128 inside = _mm_cmplt_ps(v, one);
        const __m128 t = _mm_mul_ps(_mm_and_ps(_mm_max_ps(v, zero), inside), scale);
        const __m128i k = _mm_cvttps_epi32(t);
        const __m128 atLast = _mm_castsi128_ps(_mm_cmpgt_epi32(k, _mm_sub_epi32(lastIndex, _mm_set1_epi32(1))));
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), k);
        alignas(16) float c0[4], c1[4];
        for (int q = 0; q < 4; ++q)
        {
            const int i = idx[q] < last ? idx[q] : last - 1;
            c0[q] = curve[i];
            c1[q] = curve[i + 1];
        }
        const __m128 a = _mm_load_ps(c0), b = _mm_load_ps(c1);
        const __m128 lerp = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_sub_ps(t, _mm_cvtepi32_ps(k))));
        const __m128 P = _mm_and_ps(select4(atLast, lastEntry, lerp), inside);
        const __m128 f = _mm_mul_ps(P, vForce);
        const __m128 lv = _mm_loadu_ps(level + j);
        const __m128 s = _mm_add_ps(in, _mm_mul_ps(_mm_sub_ps(lv, in), f));
        _mm_storeu_ps(change + j, select4(reached, _mm_sub_ps(s, in), unchanged));
    }
#endif
    for (; j < count; ++j)
    {
        const float in = input[j];
        if (!(dn[j] < 1.0f))
        {
            change[j] = in - in;
            continue;
        }
        const float u = dn[j];
        const float P = readMagnetProfileCurve(curve, ps.ring ? std::fabs(u - ps.h) * ps.invRingSpan : u);
        change[j] = applyPull(in, level[j], P * force, force, 0.0f) - in;
    }
}
} // namespace magnet_detail
