#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The instrument's state-variable filter building block (trapezoidal,
// topology-preserving form, evaluated in double precision). Its output fades
// from low-pass (morph 0) through band-pass (0.5) to high-pass (1). A second
// section can be cascaded; the slope (0.5 .. 24 dB/oct) decides how far it
// takes part. Used by the pre-filter, the vowel filter, the extra filter and
// the chorus; a plain value type owned inside those nodes.

// What one sample asks of a stage. Resonance and slope are carried for the
// caller's convenience; the stage takes them through configure().
struct MorphSettings
{
    float cutoff = 1000.0f;    // Hz
    float resonance = 0.0f;    // not read by the stage
    float gain = 0.0f;         // dB applied to the input
    float morph = 0.0f;        // 0 low-pass, 0.5 band-pass, 1 high-pass
    float slope = 12.0f;       // not read by the stage
};

// Upper cutoff limit of every filter at a sample rate: 20 kHz, but never
// closer to Nyquist than 0.45 x rate, where the bilinear warp stays stable.
inline double maxFilterCutoff(double sampleRate) noexcept
{
    return std::min(0.45 * sampleRate, 20000.0);
}

// The per-sample arithmetic, inline so that a node running several stages
// side by side (two channels, three formants) lets them overlap.
namespace morphfilter
{
struct SectionOut
{
    double low, band, high;
};

// One trapezoidal state-variable section; the tiny constant keeps the
// integrators away from denormal numbers.
inline SectionOut runSection(double u, double& sa, double& sb, double c1, double c2, double c3,
                             double damping) noexcept
{
    const double d = u - sb;
    const double band = c1 * sa + c2 * d;
    const double low = sb + c2 * sa + c3 * d;
    sa = 2.0 * band - sa + 1e-18;
    sb = 2.0 * low - sb + 1e-18;
    return { low, band, u - damping * band - low };
}

// Low-pass at 0, band-pass at 0.5, high-pass at 1, linear in between.
inline double morphPlain(const SectionOut& s, double m) noexcept
{
    if (m <= 0.5)
        return (1.0 - 2.0 * m) * s.low + 2.0 * m * s.band;
    const double t = 2.0 * (m - 0.5);
    return (1.0 - t) * s.band + t * s.high;
}

// The same with exact outputs at the ends (and for morphs beyond them).
inline double morphWithShortcuts(const SectionOut& s, double m) noexcept
{
    if (m <= 0.001)
        return s.low;
    if (m >= 0.999)
        return s.high;
    return morphPlain(s, m);
}

#if defined(__SSE2__)
// runSection, then morphWithShortcuts, of two channels at once, one in each
// lane: the same arithmetic lane by lane, so the same results.
inline __m128d runSectionPair(__m128d u, __m128d& sa, __m128d& sb, __m128d c1, __m128d c2, __m128d c3,
                              __m128d damping, double m) noexcept
{
    const __m128d two = _mm_set1_pd(2.0), tiny = _mm_set1_pd(1e-18);
    const __m128d d = _mm_sub_pd(u, sb);
    const __m128d band = _mm_add_pd(_mm_mul_pd(c1, sa), _mm_mul_pd(c2, d));
    const __m128d low = _mm_add_pd(_mm_add_pd(sb, _mm_mul_pd(c2, sa)), _mm_mul_pd(c3, d));
    sa = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(two, band), sa), tiny);
    sb = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(two, low), sb), tiny);
    if (m <= 0.001)
        return low;
    const __m128d high = _mm_sub_pd(_mm_sub_pd(u, _mm_mul_pd(damping, band)), low);
    if (m >= 0.999)
        return high;
    if (m <= 0.5)
        return _mm_add_pd(_mm_mul_pd(_mm_set1_pd(1.0 - 2.0 * m), low), _mm_mul_pd(_mm_set1_pd(2.0 * m), band));
    const double t = 2.0 * (m - 0.5);
    return _mm_add_pd(_mm_mul_pd(_mm_set1_pd(1.0 - t), band), _mm_mul_pd(_mm_set1_pd(t), high));
}
#endif

// The sine and cosine series' terms (-1)^k / (2k + 1)! and (-1)^k / (2k)!,
// to the ninth: within a unit in the last place for |x| <= pi/4.
constexpr double prewarpSine[] = { 1.0, -1.6666666666666666e-01, 8.3333333333333332e-03, -1.9841269841269841e-04,
                                   2.7557319223985893e-06, -2.5052108385441720e-08, 1.6059043836821613e-10,
                                   -7.6471637318198164e-13, 2.8114572543455206e-15 };
constexpr double prewarpCosine[] = { 1.0, -0.5, 4.1666666666666664e-02, -1.3888888888888889e-03,
                                     2.4801587301587302e-05, -2.7557319223985888e-07, 2.0876756987868100e-09,
                                     -1.1470745597729725e-11, 4.7794773323873853e-14 };

// tan x for the bilinear warp of a cutoff, 0 <= x <= 1.5 (pi x cutoff / rate
// stays below 0.45 pi), within a few units in the last place of the
// library's tangent at a fraction of its cost: the sine and cosine series of
// x, or of pi/2 - x above pi/4, divided. Other arguments take std::tan.
inline double prewarpTan(double x) noexcept
{
    if (!(x >= 0.0 && x <= 1.5))
        return std::tan(x);
    constexpr double quarterPi = 0.78539816339744831, halfPiHigh = 1.5707963267948966,
                     halfPiLow = 6.123233995736766e-17;
    const bool far = x > quarterPi;
    const double y = far ? (halfPiHigh - x) + halfPiLow : x;
    const double y2 = y * y;
    // Horner's scheme on the series' terms.
    double s = prewarpSine[8], c = prewarpCosine[8];
    for (int k = 7; k >= 0; --k)
    {
        s = s * y2 + prewarpSine[k];
        c = c * y2 + prewarpCosine[k];
    }
    s *= y;
    return far ? c / s : s / c;
}

#if defined(__SSE2__)
// The two lanes of a pair of channels' state back into their stages' fields.
inline void storeLanes(__m128d v, double& left, double& right) noexcept
{
    left = _mm_cvtsd_f64(v);
    right = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}
#endif

// 20 Hz .. maxFilterCutoff(rate); NaN gives 20 Hz.
inline double limitCutoff(double hz, double sampleRate) noexcept
{
    if (std::isnan(hz))
        return 20.0;
    return std::max(20.0, std::min(hz, maxFilterCutoff(sampleRate)));
}
} // namespace morphfilter

class MorphFilterStage
{
public:
    double sampleRate = 44100.0;
    double s1a = 0.0, s1b = 0.0;
    double s2b = 0.0, s2a = 0.0;
    double k1 = 2.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double k2 = 2.0;
    double b1 = 0.0, b2 = 0.0, b3 = 0.0;
    float amount1 = 1.0f;
    float amount2 = 0.0f;
    double k = 2.0;
    float stages = 1.0f;
    double cachedCutoff = -1.0;
    double q = 0.5;
    float slopeDb = 12.0f;
    float cachedGainDb = 0.0f;
    double linearGain = 1.0;
    int32_t updateCount = 0;

    // Resonance r (0 .. 150 gives Q 0.5 .. 37.25) and slope in dB/oct.
    // Forces a coefficient update only when either actually changed.
    void configure(float resonance, float slopeDbPerOctave) noexcept;

    float processSample(float x, const MorphSettings& settings) noexcept
    {
        setLimitedCutoff(morphfilter::limitCutoff(static_cast<double>(settings.cutoff), sampleRate));
        setGain(settings.gain);

        const double m = static_cast<double>(settings.morph);
        const double u = static_cast<double>(x) * linearGain;
        const double y1 = morphfilter::morphWithShortcuts(morphfilter::runSection(u, s1a, s1b, a1, a2, a3, k1), m);
        if (amount2 <= 0.001f)
            return static_cast<float>(y1);

        const double y2 = morphfilter::morphWithShortcuts(morphfilter::runSection(y1, s2a, s2b, b1, b2, b3, k2), m);
        const double w2 = static_cast<double>(amount2);
        return static_cast<float>((1.0 - w2) * y1 + w2 * y2);
    }

    // What processSample does before its arithmetic: the coefficients of a
    // cutoff limitCutoff has limited, and the input gain, each worked out
    // again only when it moved. For owners that run the arithmetic
    // themselves, several stages side by side.
    void setLimitedCutoff(double fc) noexcept
    {
        if (fc != cachedCutoff)
            updateCoefficients(fc);
    }
    void setGain(float gainDb) noexcept
    {
        if (gainDb != cachedGainDb)
            updateGain(gainDb);
    }

    // The coefficients updateCoefficients gives each of `count` limited
    // cutoffs, into six rows (a1, a2, a3, b1, b2, b3: rows[0][j] is a1 of
    // cutoff j), two cutoffs at a time: the same arithmetic, so the same
    // numbers, at the pace of a loop whose steps do not wait for each other.
    void coefficientsFor(const double* fc, int count, double* const* rows) const noexcept;
    // Ends a run of cutoffs worked out by coefficientsFor as the stage would
    // stand after stepping through them: the last cutoff and its
    // coefficients, and `updates` more updates counted.
    void endRun(double fc, const double* coefficients, int updates) noexcept;

    // True when a stage computes exactly what this one does from the same
    // input: the same coefficients, gain, damping and second-section weight.
    bool sameArithmetic(const MorphFilterStage& o) const noexcept
    {
        return a1 == o.a1 && a2 == o.a2 && a3 == o.a3 && b1 == o.b1 && b2 == o.b2 && b3 == o.b3 && k1 == o.k1
               && k2 == o.k2 && amount2 == o.amount2 && linearGain == o.linearGain;
    }

    // Clears the integrator states; coefficients stay.
    void reset() noexcept;

    // Takes over the coefficients of a stage with the same configuration,
    // sample rate and a different cached cutoff, so that the second channel of
    // a stereo pair does not compute the same tangent again. False (and
    // nothing changed) when the two are configured differently.
    bool adoptCoefficients(const MorphFilterStage& other) noexcept;

private:
    void updateCoefficients(double cutoffHz) noexcept;
    void updateGain(float gainDb) noexcept;
};

// The same filter for owners that set cutoff, Q and morph directly and ask
// for coefficients explicitly (delay and reverb: 12 dB/oct low/high-pass).
class FixedMorphFilter
{
public:
    double s1a = 0.0, s1b = 0.0;
    double s2b = 0.0, s2a = 0.0;
    double cutoff = 20000.0;   // Hz
    double gain = 1.0;         // linear input gain
    double morph = 0.0;        // 0 low-pass .. 1 high-pass
    double sampleRate = 44100.0;
    double q = 0.5;
    double k = 2.0;
    double k1 = 2.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double k2 = 2.0;
    double b1 = 0.0, b2 = 0.0, b3 = 0.0;
    float slopeDb = 12.0f;
    float amount1 = 1.0f;
    float amount2 = 0.0f;

    // Call after changing cutoff, q or sampleRate. The cutoff is held within
    // 20 Hz .. maxFilterCutoff(sampleRate) here, so a 20 kHz setting stays
    // stable at 22.05 or 32 kHz.
    void computeCoefficients() noexcept;

    double processSample(double x) noexcept;

    void reset() noexcept;
};
