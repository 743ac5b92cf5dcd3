#include "engine/MorphFilterStage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kMinCutoff = 20.0;
constexpr double kMaxCutoff = 20000.0;
constexpr double kDenormalGuard = 1e-18;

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
    sa = 2.0 * band - sa + kDenormalGuard;
    sb = 2.0 * low - sb + kDenormalGuard;
    return { low, band, u - damping * band - low };
}

inline double morphWithShortcuts(const SectionOut& s, double m) noexcept
{
    if (m <= 0.001)
        return s.low;
    if (m >= 0.999)
        return s.high;
    if (m <= 0.5)
        return (1.0 - 2.0 * m) * s.low + 2.0 * m * s.band;
    const double t = 2.0 * (m - 0.5);
    return (1.0 - t) * s.band + t * s.high;
}

inline double morphPlain(const SectionOut& s, double m) noexcept
{
    if (m <= 0.5)
        return (1.0 - 2.0 * m) * s.low + 2.0 * m * s.band;
    const double t = 2.0 * (m - 0.5);
    return (1.0 - t) * s.band + t * s.high;
}

inline void sectionCoefficients(double g, double damping, double& c1, double& c2, double& c3) noexcept
{
    c1 = 1.0 / (1.0 + g * (g + damping));
    c2 = g * c1;
    c3 = g * c2;
}

inline double limitCutoff(double hz, double sampleRate) noexcept
{
    if (std::isnan(hz))
        return kMinCutoff;
    return std::max(kMinCutoff, std::min(hz, maxFilterCutoff(sampleRate)));
}
} // namespace

double maxFilterCutoff(double sampleRate) noexcept
{
    return std::min(0.45 * sampleRate, kMaxCutoff);
}

//==============================================================================
void MorphFilterStage::configure(float resonance, float slopeDbPerOctave) noexcept
{
    float s = std::min(slopeDbPerOctave, 24.0f);
    s = std::max(s, 0.5f);
    if (std::isnan(s))
        s = 12.0f; // a NaN slope would otherwise reach the section weights
    double newQ = static_cast<double>(resonance) * 0.01 * 24.5 + 0.5;
    if (!std::isfinite(newQ) || newQ < 0.5)
        newQ = 0.5;

    if (newQ == q && s == slopeDb)
        return;

    cachedCutoff = -1.0;
    slopeDb = s;
    k = k1 = k2 = 1.0 / newQ;
    stages = s / 12.0f;
    q = newQ;
    amount1 = std::min(1.0f, s / 12.0f);
    amount2 = std::max(0.0f, s / 12.0f - 1.0f);
}

void MorphFilterStage::updateCoefficients(double fc) noexcept
{
    cachedCutoff = fc;
    const double w = std::tan(kPi * fc / sampleRate);
    ++updateCount;
    sectionCoefficients(static_cast<double>(amount1) * w, k, a1, a2, a3);
    sectionCoefficients(static_cast<double>(amount2) * w, k, b1, b2, b3);
}

float MorphFilterStage::processSample(float x, const MorphSettings& settings) noexcept
{
    const double fc = limitCutoff(static_cast<double>(settings.cutoff), sampleRate);
    if (fc != cachedCutoff)
        updateCoefficients(fc);

    if (settings.gain != cachedGainDb)
    {
        cachedGainDb = settings.gain;
        linearGain = settings.gain == 0.0f ? 1.0 : std::pow(10.0, static_cast<double>(settings.gain) / 20.0);
    }

    const double m = static_cast<double>(settings.morph);
    const double u = static_cast<double>(x) * linearGain;
    const double y1 = morphWithShortcuts(runSection(u, s1a, s1b, a1, a2, a3, k1), m);
    if (amount2 <= 0.001f)
        return static_cast<float>(y1);

    const double y2 = morphWithShortcuts(runSection(y1, s2a, s2b, b1, b2, b3, k2), m);
    const double w2 = static_cast<double>(amount2);
    return static_cast<float>((1.0 - w2) * y1 + w2 * y2);
}

void MorphFilterStage::reset() noexcept
{
    s1a = s1b = s2b = s2a = 0.0;
}

bool MorphFilterStage::adoptCoefficients(const MorphFilterStage& other) noexcept
{
    if (other.q != q || other.slopeDb != slopeDb || other.sampleRate != sampleRate || other.cachedCutoff < 0.0)
        return false;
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
    const double fc = limitCutoff(cutoff, sampleRate);
    const double w = std::tan(kPi * fc / sampleRate);
    k = k1 = k2 = 1.0 / q;
    sectionCoefficients(static_cast<double>(amount1) * w, k, a1, a2, a3);
    sectionCoefficients(static_cast<double>(amount2) * w, k, b1, b2, b3);
}

double FixedMorphFilter::processSample(double x) noexcept
{
    if (slopeDb < 0.01f)
        return x;

    const double u = x * gain;
    const double y1 = morphPlain(runSection(u, s1a, s1b, a1, a2, a3, k1), morph);
    if (amount2 <= 0.001f)
        return y1;

    const double y2 = morphPlain(runSection(y1, s2a, s2b, b1, b2, b3, k2), morph);
    const double w2 = static_cast<double>(amount2);
    return (1.0 - w2) * y1 + w2 * y2;
}

void FixedMorphFilter::reset() noexcept
{
    s1a = s1b = s2b = s2a = 0.0;
}
