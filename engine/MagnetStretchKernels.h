#pragma once

// Loops of the magnet engine's block path over a stretch of samples, four at
// a time where SSE2 is there. Each gives exactly what its scalar form gives:
// the vector forms compute both sides of a choice and pick one, which the
// compiler will not do by itself for float arithmetic. Internal to the engine.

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
} // namespace magnet_detail
