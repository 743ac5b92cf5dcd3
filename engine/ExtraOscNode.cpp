/*
 * Runs one oscillator per voice and adds it to the buffer already there. generate() advances the
 * phase and writes raw samples to a stack buffer, and the mono and stereo entry points then mix
 * these in with the returned gain. The phase and the last output persist between blocks, which
 * keeps the waveform continuous and lets the oscillator modulate itself.
 */
#include "engine/ExtraOscNode.h"

#include "modulation/Waveforms.h"

#include <algorithm>
#include <cmath>

// Both branches meet at level 0, where 10^(-3/20) is 0.7079; level 1 gives 10^(6/20), about 1.995.
float ExtraOscNode::levelToGain(float lv) noexcept
{
    if (lv <= 0.0f)
        return (lv + 1.0f) * 0.7079f;
    return std::pow(10.0f, (9.0f * lv - 3.0f) / 20.0f);
}

float ExtraOscNode::generate(float* out, int n) noexcept
{
    const int32_t form = shape.load(std::memory_order_relaxed);
    const int32_t octaves = octave.load(std::memory_order_relaxed);
    // A return of 0 leaves out unwritten, so callers test the gain before they read it.
    if (form == 0 || form == 7 || level <= -1.0f)
        return 0.0f;
    const float gain = levelToGain(level);
    if (!(gain > 0.0f))
        return 0.0f;
    n = std::min(n, maxBlock);

    const int32_t L = (waveLength != nullptr) ? *waveLength : 0;
    const bool bufferRead = form == 8 && waveBuffer != nullptr && waveLength != nullptr && L > 1;

    // detune counts in semitones: octave 1 with detune -12 gives a ratio of 1.
    const float ratio = std::pow(2.0f, (12.0f * (float) octaves + detune) / 12.0f);
    const float base = ratio * frequency;
    const double inc0 = (double) base / sampleRate;
    const float fmDepth = std::abs(fm);
    const float fbDepth = fm < 0.0f ? -fm : 0.0f;

    for (int i = 0; i < n; ++i)
    {
        double inc = inc0;
        if (fmDepth > 0.001f)
        {
            const float m = modulator != nullptr ? modulator[i] : 0.0f;
            inc += (double) (base * fmDepth * m) / sampleRate;
        }
        if (fbDepth > 0.001f)
            inc += (double) (base * fbDepth * lastOutput) / sampleRate;

        // u - floor(u) and x - floor(x); within (0, 2) that is u or u - 1,
        // exactly, without the library call.
        const double u = phase + inc;
        // Modulation can make the step negative; floor then wraps -0.25 to 0.75.
        phase = u > 0.0 && u < 2.0 ? (u < 1.0 ? u : u - 1.0) : u - std::floor(u);
        float x = (float) phase;
        // Narrowing to float can round a phase just below 1 up to 1, so it is wrapped once more.
        x = x > 0.0f && x < 2.0f ? (x < 1.0f ? x : x - 1.0f) : x - std::floor(x);

        float v;
        if (bufferRead)
        {
            // With L = 5 and x = 0.9, t is 3.6: point 3 gets weight 0.4 and point 4 gets 0.6.
            // Should t round up to L - 1, the last pair is used with full weight on its end.
            const float t = (float) (L - 1) * x;
            int k = (int) t;
            float weight;
            if (k < L - 1)
                weight = t - (float) k;
            else
            {
                k = L - 2;
                weight = 1.0f;
            }
            if (k < 0)
                k = 0;
            v = (1.0f - weight) * waveBuffer[k] + weight * waveBuffer[k + 1];
        }
        else
            v = oscillatorWaveform(x, form);

        lastOutput = v;
        out[i] = v;
    }
    return gain;
}

void ExtraOscNode::process(float* x, int n)
{
    float out[maxBlock];
    n = std::min(n, maxBlock);
    const float g = generate(out, n);
    if (g <= 0.0f)
        return;
    for (int i = 0; i < n; ++i)
        x[i] += g * out[i];
}

void ExtraOscNode::processStereo(float* left, float* right, int n)
{
    float out[maxBlock];
    n = std::min(n, maxBlock);
    const float g = generate(out, n);
    if (g <= 0.0f)
        return;
    // Constant-power pan: the centre gives both sides 0.7071 of the gain, and -1 leaves the left
    // side alone.
    const float theta = (pan + 1.0f) * 0.5f * 1.5707964f;
    const float gl = g * std::cos(theta);
    const float gr = g * std::sin(theta);
    for (int i = 0; i < n; ++i)
    {
        left[i] += gl * out[i];
        // A shared buffer takes the left gain only, otherwise the oscillator would be added twice.
        if (right != nullptr && right != left)
            right[i] += gr * out[i];
    }
}

void ExtraOscNode::reset()
{
    phase = 0.0;
    lastOutput = 0.0f;
}
