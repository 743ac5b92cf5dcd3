// The twelve magnet effects: waveshapers and small synthesis voices that act
// on the samples within one magnet's reach, dosed by its "FX" amount.

#include "engine/MagnetEngine.h"

#include "engine/LookupTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707963f;
constexpr float kTurn = 6.2832f;
constexpr int kMaxHarmonics = 32;

// Three formants per vowel, swept by the "Vowel" effect's amount.
constexpr float kVowelFormants[5][3] = {
    { 800.0f, 1200.0f, 2800.0f }, { 400.0f, 2250.0f, 2800.0f }, { 350.0f, 2700.0f, 2900.0f },
    { 450.0f, 800.0f, 2830.0f },  { 325.0f, 700.0f, 2530.0f },
};

struct HarmonicWeights
{
    float inverse[kMaxHarmonics + 4] {};
    constexpr HarmonicWeights()
    {
        for (int i = 1; i <= kMaxHarmonics; ++i)
            inverse[i - 1] = 1.0f / static_cast<float>(i);
    }
};
constexpr HarmonicWeights kHarmonicWeights;

// Sum over i = 1 .. count of sin(g i) x weight(i) / i, where the weight is
// oddWeight for odd i and evenWeight for even ones.
//
// The sines come from one table read of sin g and cos g and are then rotated
// on, four interleaved harmonics at a time; that is the same sum as reading
// every sin(g i) from the table, to within the table's own rounding, at a
// quarter of the table reads.
float harmonicSum(float g, int count, float oddWeight, float evenWeight) noexcept
{
    const float s1 = fastSin(g), c1 = fastSin(g + kHalfPi);
    const float s2 = 2.0f * s1 * c1, c2 = c1 * c1 - s1 * s1;
    const float s3 = s2 * c1 + c2 * s1, c3 = c2 * c1 - s2 * s1;
    const float s4 = 2.0f * s2 * c2, c4 = c2 * c2 - s2 * s2;

    float re[4] = { c1, c2, c3, c4 };
    float im[4] = { s1, s2, s3, s4 };
    const float w[4] = { oddWeight, evenWeight, oddWeight, evenWeight };
    float acc[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

    const float* inv = kHarmonicWeights.inverse;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            acc[k] += im[k] * inv[i + k];
            const float r = re[k] * c4 - im[k] * s4;
            im[k] = re[k] * s4 + im[k] * c4;
            re[k] = r;
        }
    }
    for (int k = 0; i + k < count; ++k)
        acc[k] += im[k] * inv[i + k];

    return (acc[0] + acc[2]) * w[0] + (acc[1] + acc[3]) * w[1];
}

// Which harmonics "Harm Filter" (type 10) or "Odd/Even" (11) sums for an
// amount of magnitude e, with `harmonics` below half the sample rate.
struct HarmonicSet
{
    int count;
    float odd, even;
};

inline HarmonicSet harmonicSet(int type, float e, int harmonics) noexcept
{
    if (type == 10)
    {
        const int N = harmonics < 2 ? 1 : harmonics;
        // A modulated amount beyond 1 adds no harmonics above half the sample rate.
        return { std::clamp(static_cast<int>(static_cast<float>(N) * e), 1, N), 1.0f, 1.0f };
    }
    const int N = std::max(harmonics, 2);
    return { N, e <= 0.5f ? 1.0f : 2.0f * (1.0f - e), e <= 0.5f ? 2.0f * e : 1.0f };
}

#if defined(__SSE2__)
// fastSin of four angles, lane by lane the same arithmetic; false when a lane
// is beyond the range it reads the table in (the caller then takes them one
// by one).
inline bool fastSin4(__m128 x, __m128& out) noexcept
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 t = _mm_mul_ps(x, _mm_set1_ps(2607.5945f));
    const __m128 turns = _mm_mul_ps(t, _mm_set1_ps(1.0f / 16384.0f));
    if (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(turns, absMask), _mm_set1_ps(8388608.0f))) != 0xF)
        return false;
    const __m128i whole = _mm_cvttps_epi32(turns);
    __m128 w = _mm_cvtepi32_ps(whole);
    w = _mm_sub_ps(w, _mm_and_ps(_mm_cmpgt_ps(w, turns), _mm_set1_ps(1.0f))); // floor for negative angles
    t = _mm_sub_ps(t, _mm_mul_ps(w, _mm_set1_ps(16384.0f)));
    t = _mm_add_ps(t, _mm_and_ps(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_set1_ps(16384.0f)));
    const __m128i i = _mm_cvttps_epi32(t);
    const __m128i mask = _mm_set1_epi32(sineTableSize - 1);
    alignas(16) int32_t ia[4], ib[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ia), _mm_and_si128(i, mask));
    _mm_store_si128(reinterpret_cast<__m128i*>(ib), _mm_and_si128(_mm_add_epi32(i, _mm_set1_epi32(1)), mask));
    const __m128 a = _mm_set_ps(sineTable[ia[3]], sineTable[ia[2]], sineTable[ia[1]], sineTable[ia[0]]);
    const __m128 b = _mm_set_ps(sineTable[ib[3]], sineTable[ib[2]], sineTable[ib[1]], sineTable[ib[0]]);
    out = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_sub_ps(t, _mm_cvtepi32_ps(i))));
    return true;
}

// harmonicSum of four angles, one in each lane: the same rotations and sums
// lane by lane, so the same results.
inline bool harmonicSum4(__m128 g, const HarmonicSet& set, __m128& out) noexcept
{
    __m128 s1, c1;
    if (!fastSin4(g, s1) || !fastSin4(_mm_add_ps(g, _mm_set1_ps(kHalfPi)), c1))
        return false;
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 s2 = _mm_mul_ps(_mm_mul_ps(two, s1), c1), c2 = _mm_sub_ps(_mm_mul_ps(c1, c1), _mm_mul_ps(s1, s1));
    const __m128 s3 = _mm_add_ps(_mm_mul_ps(s2, c1), _mm_mul_ps(c2, s1));
    const __m128 c3 = _mm_sub_ps(_mm_mul_ps(c2, c1), _mm_mul_ps(s2, s1));
    const __m128 s4 = _mm_mul_ps(_mm_mul_ps(two, s2), c2), c4 = _mm_sub_ps(_mm_mul_ps(c2, c2), _mm_mul_ps(s2, s2));
    __m128 re[4] = { c1, c2, c3, c4 };
    __m128 im[4] = { s1, s2, s3, s4 };
    __m128 acc[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
    const float* inv = kHarmonicWeights.inverse;
    int i = 0;
    for (; i + 4 <= set.count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            acc[k] = _mm_add_ps(acc[k], _mm_mul_ps(im[k], _mm_set1_ps(inv[i + k])));
            const __m128 r = _mm_sub_ps(_mm_mul_ps(re[k], c4), _mm_mul_ps(im[k], s4));
            im[k] = _mm_add_ps(_mm_mul_ps(re[k], s4), _mm_mul_ps(im[k], c4));
            re[k] = r;
        }
    for (int k = 0; i + k < set.count; ++k)
        acc[k] = _mm_add_ps(acc[k], _mm_mul_ps(im[k], _mm_set1_ps(inv[i + k])));
    out = _mm_add_ps(_mm_mul_ps(_mm_add_ps(acc[0], acc[2]), _mm_set1_ps(set.odd)),
                     _mm_mul_ps(_mm_add_ps(acc[1], acc[3]), _mm_set1_ps(set.even)));
    return true;
}
#endif

// Harmonics below half the sample rate for a note at hz (at least 20 Hz).
inline int harmonicsBelowNyquist(double sampleRate, float hz) noexcept
{
    const double n = sampleRate * 0.5 / static_cast<double>(hz);
    return n >= kMaxHarmonics ? kMaxHarmonics : static_cast<int>(n);
}
} // namespace

void MagnetEngine::refreshFxRates() noexcept
{
    fxRates.frequencyKey = frequency;
    fxRates.sampleRateKey = sampleRate;
    fxRates.period = static_cast<float>(sampleRate / static_cast<double>(frequency));
    fxRates.noteHz = std::max(frequency, 20.0f);
    fxRates.harmonics = harmonicsBelowNyquist(sampleRate, fxRates.noteHz);
}

void MagnetEngine::harmonicSumsFor(float amount, int type, const float* phases, int count, float* sums) noexcept
{
    if (fxRates.frequencyKey != frequency || fxRates.sampleRateKey != sampleRate)
        refreshFxRates();
    const HarmonicSet set = harmonicSet(type, std::fabs(amount), fxRates.harmonics);
    int q = 0;
#if defined(__SSE2__)
    for (; q + 4 <= count; q += 4)
    {
        __m128 sum;
        if (!harmonicSum4(_mm_mul_ps(_mm_loadu_ps(phases + q), _mm_set1_ps(kTurn)), set, sum))
            break;
        _mm_storeu_ps(sums + q, sum);
    }
#endif
    for (; q < count; ++q)
        sums[q] = harmonicSum(phases[q] * kTurn, set.count, set.odd, set.even);
}

void MagnetEngine::applyMagnetFx(float* sample, float amount, int type, float dn, float phase, float size, int m,
                                 const float* harmonic) noexcept
{
    const float e = std::fabs(amount);
    if (!(e > 0.001f) || dn > 1.0f)
        return;

    if (fxRates.frequencyKey != frequency || fxRates.sampleRateKey != sampleRate)
        refreshFxRates();

    // Raised-cosine window: the full amount at the magnet, none at its edge.
    const float wv = (fastSin(dn * kPi + kHalfPi) + 1.0f) * 0.5f * e;
    const float g = phase * kTurn;
    const float h = amount < 0.0f ? fastSin(g) : *sample;
    // Small magnets and large amounts drive harder.
    const float l = 0.1f / std::max(size, 0.01f) * (19.0f * e + 1.0f);
    const float P = fxRates.period;
    const float F = fxRates.noteHz;

    float u;
    switch (type)
    {
        case 1: // "Wavefold"
        {
            float v = std::fmod(h * l + 1.0f, 4.0f);
            if (v < 0.0f)
                v += 4.0f;
            u = v < 2.0f ? v - 1.0f : 3.0f - v;
            break;
        }
        case 2: // "Bitcrush"
        {
            const float L = std::max(64.0f / l, 2.0f);
            u = std::round(L * h) / L;
            break;
        }
        case 3: // "Random": a factor that depends only on the phase, so the pattern repeats every cycle
        {
            uint32_t a = static_cast<uint32_t>(static_cast<int64_t>(phase * 73856096.0f)) ^ 0x9E3779B9u;
            a ^= a << 13;
            a ^= a >> 17;
            a ^= a << 5;
            const float r = static_cast<float>(a) * (1.0f / 2147483648.0f) - 1.0f;
            u = (r * (l - 1.0f) * 0.5f + 1.0f) * h;
            break;
        }
        case 4: // "FM"
        {
            const float k = 7.0f * l + 1.0f;
            const float t = e * kPi * h;
            u = (fastSin((0.5f / P + phase) * k * kTurn + t) + fastSin(k * phase * kTurn + t)) * 0.5f;
            break;
        }
        case 5: // "Ring Mod"
        {
            const float v = P * phase;
            u = (fastSin((v + 0.5f) * 0.1f * l) * h + fastSin(0.1f * l * v) * h) * 0.5f;
            break;
        }
        case 6: // "Sync"
            u = fastSin(std::fmod((7.0f * e + 1.0f) * phase, 1.0f) * kTurn + kHalfPi) * h;
            break;
        case 7: // "FM/Size"
        {
            const float k = 0.21875f * l + 0.0078125f;
            const float o = std::max(dn, 0.001f);
            const float t = e * kPi * h;
            u = (fastSin((0.5f / (std::max(P, 0.001f) * o) + dn) * k * kTurn + t) + fastSin(k * dn * kTurn + t))
                * 0.5f;
            break;
        }
        case 8: // "RingM/Size"
        {
            const float k = 0.09375f * l + 0.0078125f;
            const float o = std::max(dn, 0.001f);
            u = (fastSin((0.5f / (std::max(P, 0.001f) * o) + dn) * k * kTurn) * h + fastSin(k * dn * kTurn) * h)
                * 0.5f;
            break;
        }
        case 9: // "Vowel": the amount sweeps from the first vowel to the fifth
        {
            const float v = 4.0f * e;
            const int j = std::min(static_cast<int>(v), 3);
            const float f = v - static_cast<float>(j);
            const float* lo = kVowelFormants[j];
            const float* hi = kVowelFormants[j + 1];
            const float F1 = lo[0] + (hi[0] - lo[0]) * f;
            const float F2 = lo[1] + (hi[1] - lo[1]) * f;
            const float F3 = lo[2] + (hi[2] - lo[2]) * f;
            const float s = 0.6f * fastSin(F1 / F * g) + 0.3f * fastSin(F2 / F * g) + 0.1f * fastSin(F3 / F * g);
            u = fastTanh(s * h * 6.0f + h);
            break;
        }
        case 10: // "Harm Filter"
        case 11: // "Odd/Even"
        {
            float s;
            if (harmonic != nullptr)
                s = *harmonic;
            else
            {
                const HarmonicSet set = harmonicSet(type, e, fxRates.harmonics);
                s = harmonicSum(g, set.count, set.odd, set.even);
            }
            u = s * h * harmonicGain[m];
            // The gain settles where the output just stays within full scale.
            if (std::fabs(u) > 1.0f)
                harmonicGain[m] *= 0.99f;
            else if (harmonicGain[m] < 6.0f)
                harmonicGain[m] += 0.001f;
            break;
        }
        default: // "Clip", and any type out of range
            u = fastTanh(h * l);
            break;
    }

    if (amount > 0.0f)
        *sample = h + (u - h) * wv;
    else
        *sample = *sample + u * wv;
}
