#pragma once

// The last step of a voice's render: each channel's sample times the voice's
// gain (0 where that is not finite), weighted by its pan and the
// pre-filter's spread, added into the output. Internal to the voice.

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace voice_mix
{
// The weights of the left and right channel for pan gains pl, pr and the
// spread's share m of a sample.
inline float leftWeight(float pl, float pr, float m) noexcept { return pl - m * pl * 0.5f + m * pr * 0.5f; }
inline float rightWeight(float pl, float pr, float m) noexcept { return pr + m * pl * 0.5f - m * pr * 0.5f; }

inline float finiteOr0(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }

// out0[i] += finiteOr0(g2 left[i]) x leftWeight, out1[i] likewise with the
// right channel, for i from 0 four at a time, with m = spread x marks[i] (0
// without marks): the same arithmetic lane by lane as one sample at a time.
// Returns how many samples it took; the caller's loop takes the rest.
inline int mixFourAtATime(float* out0, float* out1, const float* left, const float* right, int n, float g2, float pl,
                          float pr, float spread, const float* marks) noexcept
{
#if defined(__SSE2__)
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 gain = _mm_set1_ps(g2), vpl = _mm_set1_ps(pl), vpr = _mm_set1_ps(pr);
    const __m128 half = _mm_set1_ps(0.5f), vspread = _mm_set1_ps(spread);
    const auto finite = [&](__m128 v) { return _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(v, absMask), inf), v); };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 l = finite(_mm_mul_ps(gain, _mm_loadu_ps(left + i)));
        const __m128 r = finite(_mm_mul_ps(gain, _mm_loadu_ps(right + i)));
        const __m128 m = marks != nullptr ? _mm_mul_ps(vspread, _mm_loadu_ps(marks + i)) : _mm_setzero_ps();
        const __m128 mpl = _mm_mul_ps(_mm_mul_ps(m, vpl), half), mpr = _mm_mul_ps(_mm_mul_ps(m, vpr), half);
        const __m128 wl = _mm_add_ps(_mm_sub_ps(vpl, mpl), mpr);
        const __m128 wr = _mm_sub_ps(_mm_add_ps(vpr, mpl), mpr);
        _mm_storeu_ps(out0 + i, _mm_add_ps(_mm_loadu_ps(out0 + i), _mm_mul_ps(l, wl)));
        _mm_storeu_ps(out1 + i, _mm_add_ps(_mm_loadu_ps(out1 + i), _mm_mul_ps(r, wr)));
    }
    return i;
#else
    (void) out0, (void) out1, (void) left, (void) right, (void) n, (void) g2, (void) pl, (void) pr, (void) spread,
        (void) marks;
    return 0;
#endif
}
} // namespace voice_mix
