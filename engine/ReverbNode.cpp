/*
 * Adds a stereo reverb to a buffer, one sample pair at a time. The node checks its switch, copies
 * limited settings from the registry into the engine's fields and calls processSample, which reads
 * those fields afresh for each pair. There the input passes a gliding pre-delay, joins the mixed
 * outputs of four delay lines and is written back into them; the wet signal is tapped from the
 * line outputs. The buffers exist only after prepare, which the constructor runs once.
 */
#include "engine/ReverbNode.h"

#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lineSeconds[ReverbEngine::numLines] = { 0.0673, 0.0831, 0.0977, 0.1139 };

// Cutoff of a damping filter: within 5 Hz .. 20 kHz, at least 20 Hz, and
// never above 0.45 x the sample rate, where the filter would turn unstable.
double limitCutoff(double hz, double sampleRate) noexcept
{
    hz = std::max(std::clamp(hz, 5.0, 20000.0), 20.0);
    return std::min(hz, maxFilterCutoff(sampleRate));
}

// Damping 0 gives 5 Hz, 0.5 about 158 Hz and 1 gives 5000 Hz. tune raises results below 20 Hz, so
// dampings up to about 0.2 share one cutoff.
double highPassCutoff(float damping, double nanValue) noexcept
{
    const double hz = 5.0 * std::pow(1000.0, static_cast<double>(damping));
    return std::isnan(hz) ? nanValue : hz;
}

// For negative damping: 0 gives 20 kHz, -0.5 about 1414 Hz and -1 gives 100 Hz.
double lowPassCutoff(float damping) noexcept
{
    const double hz = 100.0 * std::pow(200.0, static_cast<double>(damping) + 1.0);
    return std::isnan(hz) ? 1000.0 : hz;
}

float finiteOrZero(float x) noexcept { return std::isfinite(x) ? x : 0.0f; }

// Linear up to 1.5 in size, then bent toward a ceiling of 2: 2.5 becomes about 1.88. This bounds
// what the loop can store however loud the input is.
float softLimit(float x) noexcept
{
    if (x > 1.5f)
        return std::tanh(x - 1.5f) * 0.5f + 1.5f;
    if (x < -1.5f)
        return std::tanh(x + 1.5f) * 0.5f - 1.5f;
    return x;
}
} // namespace

ReverbEngine::ReverbEngine()
{
    prepare(44100.0);
    dcCoefficient = 0.9993f; // until a prepare for a new rate computes it
}

void ReverbEngine::prepare(double newSampleRate)
{
    // A repeated call with the same rate leaves the buffers and the ringing tail alone; a rate
    // that is not finite or not positive is ignored.
    if (!(std::isfinite(newSampleRate) && newSampleRate > 0.0) || newSampleRate == sampleRate)
        return;
    sampleRate = newSampleRate;

    capacity = 1 + static_cast<int32_t>(0.2 * sampleRate);
    for (int k = 0; k < numLines; ++k)
    {
        line[k].assign(static_cast<size_t>(capacity), 0.0f);
        const int32_t len = static_cast<int32_t>(lineSeconds[k] * sampleRate);
        lineLength[k] = len < 2 ? 1 : len;
        lineWrite[k] = 0;
    }
    preDelayLength = 1 + static_cast<int32_t>(0.25 * sampleRate);
    preDelayLeft.assign(static_cast<size_t>(preDelayLength), 0.0f);
    preDelayRight.assign(static_cast<size_t>(preDelayLength), 0.0f);
    preDelayWrite = 0;

    // tune recomputes only when the cutoff or q changes, so coefficients made for the old rate
    // have to be renewed here.
    for (auto* f : { &lineFilter[0], &lineFilter[1], &lineFilter[2], &lineFilter[3], &outputFilterLeft,
                     &outputFilterRight })
    {
        f->sampleRate = sampleRate;
        f->cutoff = std::min(f->cutoff, maxFilterCutoff(sampleRate));
        f->computeCoefficients();
    }
    dcCoefficient = static_cast<float>(1.0 - 31.415928 / sampleRate);
    preDelaySmoothing = static_cast<float>(1.0 - std::exp(-1.0 / (0.01 * sampleRate)));
    ready = true;
}

void ReverbEngine::reset() noexcept
{
    for (int k = 0; k < numLines; ++k)
    {
        std::fill(line[k].begin(), line[k].end(), 0.0f);
        lineWrite[k] = 0;
        dcIn[k] = dcOut[k] = 0.0f;
        lineFilter[k].reset();
    }
    outputFilterLeft.reset();
    outputFilterRight.reset();
    std::fill(preDelayLeft.begin(), preDelayLeft.end(), 0.0f);
    std::fill(preDelayRight.begin(), preDelayRight.end(), 0.0f);
    preDelayWrite = 0;
    // Jumps straight to the set time (10 ms at 44.1 kHz is 441 samples); gliding there would bend
    // the pitch of the first sounds.
    smoothedPreDelay = static_cast<float>(preDelayMs * 0.001 * sampleRate);
}

void ReverbEngine::tune(FixedMorphFilter& f, double hz, double morph) const noexcept
{
    hz = limitCutoff(hz, sampleRate);
    f.morph = morph;
    // Compared after limiting, so a request for 10 Hz matches the stored 20 Hz. processSample
    // calls this for each sample, and the test keeps the coefficients from being recomputed while
    // damping stands still.
    if (f.cutoff != hz || f.q != 0.5)
    {
        f.cutoff = hz;
        f.q = 0.5;
        f.computeCoefficients();
    }
}

void ReverbEngine::processSample(float& xL, float& xR) noexcept
{
    // Written this way round so that a NaN mix also returns. Nothing moves while the mix is this
    // low: the tail stays stored and goes on when the mix rises.
    if (!(mix >= 0.001f) || !ready)
        return;

    const bool broken = brokenMode != nullptr && *brokenMode;
    // The mixing below keeps the signal's energy, so a gain below 1 is what makes the tail decay:
    // size 0 gives 0.3, 0.5 gives 0.645 and 1 gives 0.99.
    const float loopGain = size * 0.69f + 0.3f;

    // Pre-delay.
    const float target = std::min(static_cast<float>(preDelayLength - 2),
                                  static_cast<float>(sampleRate * preDelayMs * 0.001));
    smoothedPreDelay += (target - smoothedPreDelay) * preDelaySmoothing;
    if (!std::isfinite(smoothedPreDelay))
        smoothedPreDelay = 0.0f;
    preDelayLeft[static_cast<size_t>(preDelayWrite)] = xL;
    preDelayRight[static_cast<size_t>(preDelayWrite)] = xR;
    double readPos = static_cast<double>(preDelayWrite) - std::clamp(smoothedPreDelay, 0.0f, static_cast<float>(preDelayLength - 2));
    if (readPos < 0.0)
        readPos += preDelayLength;
    // Interpolates between two slots: writing at 100 with a delay of 10.25 reads 89.75, a quarter
    // of slot 89 and three quarters of slot 90. The modulo also covers a position that rounds up
    // to the full length.
    const int i0 = static_cast<int>(readPos);
    const float t = static_cast<float>(readPos - i0);
    const size_t a = static_cast<size_t>(i0 % preDelayLength);
    const size_t b = static_cast<size_t>((i0 + 1) % preDelayLength);
    const float dL = (1.0f - t) * preDelayLeft[a] + t * preDelayLeft[b];
    const float dR = (1.0f - t) * preDelayRight[a] + t * preDelayRight[b];
    if (++preDelayWrite >= preDelayLength)
        preDelayWrite = 0;

    // The four line outputs.
    float r[numLines];
    for (int k = 0; k < numLines; ++k)
        r[k] = line[k][static_cast<size_t>((lineWrite[k] + capacity - lineLength[k]) % capacity)];
    const float h = r[0], l = r[1], m = r[2], o = r[3];

    float fbk[numLines] = {
        finiteOrZero((h + l + m + o) * 0.5f) * loopGain,
        finiteOrZero((h - l + m - o) * 0.5f) * loopGain,
        finiteOrZero((h + l - m - o) * 0.5f) * loopGain,
        finiteOrZero((h - l - m + o) * 0.5f) * loopGain,
    };

    if (!broken)
    {
        if (damping > 0.001f)
        {
            const double hz = highPassCutoff(damping, 5.0);
            for (int k = 0; k < numLines; ++k)
            {
                tune(lineFilter[k], hz, 1.0);
                fbk[k] = static_cast<float>(lineFilter[k].processSample(fbk[k]));
            }
        }
        else
        {
            for (int k = 0; k < numLines; ++k)
            {
                // Passes changes and lets a constant fade: a step to 1 gives 1, then about 0.9993,
                // and so on down. Without it an offset would build up as it circulates.
                const float y = dcCoefficient * dcOut[k] + (fbk[k] - dcIn[k]);
                dcIn[k] = fbk[k];
                dcOut[k] = y;
                fbk[k] = y;
            }
        }
    }
    else if (std::abs(damping) > 0.001f)
    {
        const bool highPass = damping > 0.0f;
        const double hz = highPass ? highPassCutoff(damping, 1000.0) : lowPassCutoff(damping);
        for (int k = 0; k < numLines; ++k)
        {
            tune(lineFilter[k], hz, highPass ? 1.0 : 0.0);
            fbk[k] = static_cast<float>(lineFilter[k].processSample(fbk[k]));
        }
    }

    const float g = inputGain;
    float in[numLines] = { g * (dL + dR) + fbk[0], g * (dL - dR) + fbk[1], 0.7f * g * dL + fbk[2],
                           0.7f * g * dR + fbk[3] };
    for (int k = 0; k < numLines; ++k)
    {
        float v = finiteOrZero(in[k]);
        if (!broken)
            v = softLimit(v);
        line[k][static_cast<size_t>(lineWrite[k])] = v;
        if (++lineWrite[k] >= capacity)
            lineWrite[k] = 0;
    }

    float wetL = (h + m) * 0.5f;
    float wetR = (o + l) * 0.5f;
    // Applied after the loop, so the darkening acts once on the sound instead of on each pass, and
    // the decay time stays unchanged.
    if (!broken && damping < -0.001f)
    {
        const double hz = lowPassCutoff(damping);
        tune(outputFilterLeft, hz, 0.0);
        tune(outputFilterRight, hz, 0.0);
        wetL = static_cast<float>(outputFilterLeft.processSample(wetL));
        wetR = static_cast<float>(outputFilterRight.processSample(wetR));
    }

    xL = wetL * mix + (1.0f - mix) * xL;
    xR = wetR * mix + (1.0f - mix) * xR;
}

//==============================================================================
namespace
{
float limited(float v, float lo, float hi, float fallback) noexcept
{
    // std::clamp returns a NaN unchanged, so it needs its own test.
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}
} // namespace

void ReverbNode::processStereo(float* left, float* right, int numSamples)
{
    if (enabled == nullptr || !enabled->load(std::memory_order_relaxed) || left == nullptr)
        return;
    if (right == nullptr)
        right = left;

    if (registry == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float l = left[i], r = right[i];
            engine.processSample(l, r);
            left[i] = l;
            right[i] = r;
        }
        return;
    }

    ModulatedParam& sizeParam = registry->reverbSize;
    ModulatedParam& dampingParam = registry->reverbDamping;
    ModulatedParam& mixParam = registry->reverbMix;
    ModulatedParam& preDelayParam = registry->reverbPreDelay;

    // Block values come first, as an unmodulated setting is not read again below; a modulated one
    // is overwritten at each sample.
    engine.size = limited(sizeParam.getBlockValue(), 0.0f, 1.0f, 0.5f);
    engine.damping = limited(dampingParam.getBlockValue(), -1.0f, 1.0f, 0.0f);
    engine.mix = limited(mixParam.getBlockValue(), 0.0f, 1.0f, 0.0f);
    engine.preDelayMs = limited(preDelayParam.getBlockValue() * 250.0f, 0.0f, 250.0f, 0.0f);
    const bool sizeMod = sizeParam.isModulated(), dampingMod = dampingParam.isModulated();
    const bool mixMod = mixParam.isModulated(), preDelayMod = preDelayParam.isModulated();

    for (int i = 0; i < numSamples; ++i)
    {
        if (sizeMod) engine.size = limited(sizeParam.getSampleValueAt(i), 0.0f, 1.0f, 0.5f);
        if (dampingMod) engine.damping = limited(dampingParam.getSampleValueAt(i), -1.0f, 1.0f, 0.0f);
        if (mixMod) engine.mix = limited(mixParam.getSampleValueAt(i), 0.0f, 1.0f, 0.0f);
        if (preDelayMod) engine.preDelayMs = limited(preDelayParam.getSampleValueAt(i) * 250.0f, 0.0f, 250.0f, 0.0f);
        float l = left[i], r = right[i];
        engine.processSample(l, r);
        left[i] = l;
        right[i] = r;
    }
}
