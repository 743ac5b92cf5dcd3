#include "engine/MorphFilterStage.h"

#include <algorithm>
#include <cmath>

using namespace morphfilter;

namespace
{
constexpr double kPi = 3.14159265358979323846;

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

void MorphFilterStage::updateGain(float gainDb) noexcept
{
    cachedGainDb = gainDb;
    linearGain = gainDb == 0.0f ? 1.0 : std::pow(10.0, static_cast<double>(gainDb) / 20.0);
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
