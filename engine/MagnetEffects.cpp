// The twelve magnet effects: waveshapers and small synthesis voices that act
// on the samples within one magnet's reach, dosed by its "FX" amount.

#include "engine/MagnetEngine.h"

#include "engine/LookupTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

void MagnetEngine::applyMagnetFx(float* sample, float amount, int type, float dn, float phase, float size,
                                 int m) noexcept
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
            if (type == 10)
            {
                const int N = fxRates.harmonics < 2 ? 1 : fxRates.harmonics;
                // A modulated amount beyond 1 adds no harmonics above half the sample rate.
                const int count = std::clamp(static_cast<int>(static_cast<float>(N) * e), 1, N);
                s = harmonicSum(g, count, 1.0f, 1.0f);
            }
            else
            {
                const int N = std::max(fxRates.harmonics, 2);
                const float odd = e <= 0.5f ? 1.0f : 2.0f * (1.0f - e);
                const float even = e <= 0.5f ? 2.0f * e : 1.0f;
                s = harmonicSum(g, N, odd, even);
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
