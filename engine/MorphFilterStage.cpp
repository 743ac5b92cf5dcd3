/*
 * Turns resonance, slope, cutoff and gain into the numbers the inline filter arithmetic of the
 * header runs on. For MorphFilterStage, configure() comes first and marks the cached cutoff stale,
 * so that the next setLimitedCutoff() works out the coefficients; coefficientsFor() and endRun()
 * do the same for a whole run of cutoffs. FixedMorphFilter has no such cache and relies on its
 * owner calling computeCoefficients(). Both classes share sectionCoefficients() and prewarpTan().
 */
#include "engine/MorphFilterStage.h"

#include <algorithm>
#include <cmath>

using namespace morphfilter;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Solves the section's implicit feedback loop once, so that runSection needs no division. With g =
// 1 and damping 2 all three come to 0.25; with g = 0 they are 1, 0, 0.
inline void sectionCoefficients(double g, double damping, double& c1, double& c2, double& c3) noexcept
{
    c1 = 1.0 / (1.0 + g * (g + damping));
    c2 = g * c1;
    c3 = g * c2;
}
} // namespace

//==============================================================================
void MorphFilterStage::configure(float resonance, float slopeDbPerOctave) noexcept
{
    // A NaN passes through both the min and the max, since its comparisons are false.
    float s = std::min(slopeDbPerOctave, 24.0f);
    s = std::max(s, 0.5f);
    if (std::isnan(s))
        s = 12.0f; // a NaN slope would otherwise reach the section weights
    double newQ = static_cast<double>(resonance) * 0.01 * 24.5 + 0.5;
    // Catches negative, infinite and NaN resonance, so the division by newQ below stays finite.
    if (!std::isfinite(newQ) || newQ < 0.5)
        newQ = 0.5;

    if (newQ == q && s == slopeDb)
        return;

    // No limited cutoff is ever negative, so the next setLimitedCutoff must recompute, and
    // adoptCoefficients refuses this stage until then.
    cachedCutoff = -1.0;
    slopeDb = s;
    k = k1 = k2 = 1.0 / newQ;
    stages = s / 12.0f;
    q = newQ;
    // 18 dB/oct gives 1 and 0.5, 6 dB/oct gives 0.5 and 0. The first amount scales the first
    // section's g; the second scales the other's g and also weights its output.
    amount1 = std::min(1.0f, s / 12.0f);
    amount2 = std::max(0.0f, s / 12.0f - 1.0f);
}

void MorphFilterStage::updateCoefficients(double fc) noexcept
{
    cachedCutoff = fc;
    const double w = prewarpTan(kPi * fc / sampleRate);
    ++updateCount;
    sectionCoefficients(static_cast<double>(amount1) * w, k, a1, a2, a3);
    sectionCoefficients(static_cast<double>(amount2) * w, k, b1, b2, b3);
}

// Leaves the stage itself untouched; the caller commits the last column through endRun.
void MorphFilterStage::coefficientsFor(const double* fc, int count, double* const* rows) const noexcept
{
    int j = 0;
#if defined(__SSE2__)
    const __m128d pi = _mm_set1_pd(kPi), rate = _mm_set1_pd(sampleRate), one = _mm_set1_pd(1.0);
    const __m128d damping = _mm_set1_pd(k), first = _mm_set1_pd(static_cast<double>(amount1)),
                  second = _mm_set1_pd(static_cast<double>(amount2));
    const __m128d low = _mm_setzero_pd(), high = _mm_set1_pd(1.5), quarterPi = _mm_set1_pd(0.78539816339744831);
    const __m128d halfPiHigh = _mm_set1_pd(1.5707963267948966), halfPiLow = _mm_set1_pd(6.123233995736766e-17);
    for (; j + 2 <= count; j += 2)
    {
        // prewarpTan of both, while both lie where it takes its series.
        const __m128d x = _mm_div_pd(_mm_mul_pd(pi, _mm_loadu_pd(fc + j)), rate);
        // A comparison with NaN is false too, so such a pair also leaves here. The scalar loop
        // then takes all that remains, including the odd last cutoff.
        if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(x, low), _mm_cmple_pd(x, high))) != 3)
            break;
        const __m128d far = _mm_cmpgt_pd(x, quarterPi);
        const __m128d y = _mm_or_pd(_mm_and_pd(far, _mm_add_pd(_mm_sub_pd(halfPiHigh, x), halfPiLow)),
                                    _mm_andnot_pd(far, x));
        const __m128d y2 = _mm_mul_pd(y, y);
        __m128d sn = _mm_set1_pd(morphfilter::prewarpSine[8]), cs = _mm_set1_pd(morphfilter::prewarpCosine[8]);
        for (int t = 7; t >= 0; --t)
        {
            sn = _mm_add_pd(_mm_mul_pd(sn, y2), _mm_set1_pd(morphfilter::prewarpSine[t]));
            cs = _mm_add_pd(_mm_mul_pd(cs, y2), _mm_set1_pd(morphfilter::prewarpCosine[t]));
        }
        sn = _mm_mul_pd(sn, y);
        // Both quotients are computed and the mask keeps one per lane; the infinite cs / sn of x =
        // 0 is masked away.
        const __m128d w = _mm_or_pd(_mm_and_pd(far, _mm_div_pd(cs, sn)), _mm_andnot_pd(far, _mm_div_pd(sn, cs)));
        // sectionCoefficients of amount1 x w and amount2 x w.
        for (int section = 0; section < 2; ++section)
        {
            const __m128d g = _mm_mul_pd(section == 0 ? first : second, w);
            const __m128d c1 = _mm_div_pd(one, _mm_add_pd(one, _mm_mul_pd(g, _mm_add_pd(g, damping))));
            const __m128d c2 = _mm_mul_pd(g, c1);
            _mm_storeu_pd(rows[3 * section] + j, c1);
            _mm_storeu_pd(rows[3 * section + 1] + j, c2);
            _mm_storeu_pd(rows[3 * section + 2] + j, _mm_mul_pd(g, c2));
        }
    }
#endif
    for (; j < count; ++j)
    {
        const double w = prewarpTan(kPi * fc[j] / sampleRate);
        sectionCoefficients(static_cast<double>(amount1) * w, k, rows[0][j], rows[1][j], rows[2][j]);
        sectionCoefficients(static_cast<double>(amount2) * w, k, rows[3][j], rows[4][j], rows[5][j]);
    }
}

// The coefficients come in the row order of coefficientsFor. Integrator states are left alone.
void MorphFilterStage::endRun(double fc, const double* coefficients, int updates) noexcept
{
    cachedCutoff = fc;
    a1 = coefficients[0];
    a2 = coefficients[1];
    a3 = coefficients[2];
    b1 = coefficients[3];
    b2 = coefficients[4];
    b3 = coefficients[5];
    updateCount += updates;
}

void MorphFilterStage::updateGain(float gainDb) noexcept
{
    cachedGainDb = gainDb;
    // 0 dB skips the power and gives exactly 1; 20 dB gives 10.
    linearGain = gainDb == 0.0f ? 1.0 : std::pow(10.0, static_cast<double>(gainDb) / 20.0);
}

void MorphFilterStage::reset() noexcept
{
    s1a = s1b = s2b = s2a = 0.0;
}

bool MorphFilterStage::adoptCoefficients(const MorphFilterStage& other) noexcept
{
    // A negative cached cutoff means the other stage has no coefficients for its present
    // configuration.
    if (other.q != q || other.slopeDb != slopeDb || other.sampleRate != sampleRate || other.cachedCutoff < 0.0)
        return false;
    // Copying the cutoff as well is what lets the next setLimitedCutoff at the same frequency skip
    // the tangent.
    cachedCutoff = other.cachedCutoff;
    a1 = other.a1;
    a2 = other.a2;
    a3 = other.a3;
    b1 = other.b1;
    b2 = other.b2;
    b3 = other.b3;
    return true;
}

//==============================================================================
void FixedMorphFilter::computeCoefficients() noexcept
{
    // The limit applies to a local copy, so the cutoff field keeps the value its owner set.
    const double fc = limitCutoff(cutoff, sampleRate);
    const double w = prewarpTan(kPi * fc / sampleRate);
    k = k1 = k2 = 1.0 / q;
    sectionCoefficients(static_cast<double>(amount1) * w, k, a1, a2, a3);
    sectionCoefficients(static_cast<double>(amount2) * w, k, b1, b2, b3);
}

double FixedMorphFilter::processSample(double x) noexcept
{
    // The bypass returns the input without the gain, and the integrators stand still.
    if (slopeDb < 0.01f)
        return x;

    const double u = x * gain;
    const double y1 = morphPlain(runSection(u, s1a, s1b, a1, a2, a3, k1), morph);
    if (amount2 <= 0.001f)
        return y1;

    const double y2 = morphPlain(runSection(y1, s2a, s2b, b1, b2, b3, k2), morph);
    const double w2 = static_cast<double>(amount2);
    // A crossfade, not a plain cascade: with amount2 at 0.5 the output is half of each section's.
    return (1.0 - w2) * y1 + w2 * y2;
}

void FixedMorphFilter::reset() noexcept
{
    s1a = s1b = s2b = s2a = 0.0;
}
