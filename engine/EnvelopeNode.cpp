/*
 * Scales a voice's samples by a level row and a depth, then fades them linearly to silence once
 * the envelope has ended. Mono and stereo calls meet in one templated run(): a four-wide pass
 * takes the leading samples while the depth is steady and the envelope runs, and the scalar loop
 * does the remainder, depth modulation and the fade. fadeGain and fading carry an unfinished fade
 * from one call to the next, so noteOn() has to clear fading before a new note.
 */
#include "engine/EnvelopeNode.h"

#include "engine/NodeSetting.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void EnvelopeNode::reset()
{
    fadeGain = 0.0f;
    fading = false;
}

void EnvelopeNode::noteOn(float)
{
    fadeGain = 1.0f;
    fading = false;
}

bool EnvelopeNode::isSounding() const noexcept
{
    // An unfinished fade still counts as sounding, or the voice could be dropped before its gain
    // reached zero.
    return (envelope != nullptr && envelope->stage != AdsrEnvelope::idle) || (fading && fadeGain > 0.0f);
}

void EnvelopeNode::process(float* buffer, int numSamples)
{
    run<false>(buffer, nullptr, numSamples);
}

void EnvelopeNode::processStereo(float* left, float* right, int numSamples)
{
    // The same buffer passed twice is handled as mono, since the stereo loop would apply the gain
    // to it twice.
    if (right == nullptr || right == left)
        run<false>(left, nullptr, numSamples);
    else
        run<true>(left, right, numSamples);
}

template <bool stereo>
int EnvelopeNode::applyGains(float* left, float* right, int n, int start, float depth) const noexcept
{
#if defined(__SSE2__)
    const float* level = levelBuffer + start;
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 scale = _mm_set1_ps(std::abs(depth)), one = _mm_set1_ps(1.0f);
    // A NaN depth counts as inverted, as it does in the scalar loop.
    const bool inverted = !(depth >= 0.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps(level + i);
        __m128 g = _mm_mul_ps(inverted ? _mm_sub_ps(one, v) : v, scale);
        g = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(g, absMask), inf), g); // not finite: 0
        _mm_storeu_ps(left + i, _mm_mul_ps(_mm_loadu_ps(left + i), g));
        if constexpr (stereo)
            _mm_storeu_ps(right + i, _mm_mul_ps(_mm_loadu_ps(right + i), g));
    }
    return i;
#else
    (void) left, (void) right, (void) n, (void) start, (void) depth;
    return 0;
#endif
}

template <bool stereo>
void EnvelopeNode::run(float* left, float* right, int numSamples) noexcept
{
    const int start = std::clamp(static_cast<int>(sampleOffset), 0, bufferSize);
    const int n = std::max(0, numSamples);

    const int idleAt = idleFrom != nullptr ? static_cast<int>(*idleFrom) : 0;

    NodeSetting depth;
    depth.readBlock(registry != nullptr ? &registry->envDepth : nullptr, 1.0f);

    // applyGains() does not clamp its row index, hence the cap at the row's end; the scalar loop
    // resumes at the count it returns.
    int i = 0;
    // While the envelope runs and no fade-out has begun, every sample takes
    // its level's gain: four at a time, the same arithmetic as below.
    if (!depth.perSample && !fading && envelope != nullptr && envelope->stage != AdsrEnvelope::idle
        && levelBuffer != nullptr)
        i = applyGains<stereo>(left, right, std::min(n, bufferSize - start), start, depth.value);

    for (; i < n; ++i)
    {
        depth.readSample(start + i);

        // Past the end of the row the last written level holds.
        const int p = std::min(start + i, bufferSize - 1);
        const float level = levelBuffer != nullptr ? levelBuffer[p] : 0.0f;
        // Depth -0.5 with level 0.2 gives (1 - 0.2) * 0.5 = 0.4.
        float g = depth.value >= 0.0f ? level : 1.0f - level;
        g *= std::abs(depth.value);
        if (!std::isfinite(g))
            g = 0.0f;

        // The envelope was stepped through the whole sub-block before this
        // node runs: it counts as idle only from the sample where it ended.
        if (!fading && (envelope == nullptr || (envelope->stage == AdsrEnvelope::idle && start + i >= idleAt)))
        {
            // Starting from this sample's gain avoids a jump; a gain of 0.5 takes about 110
            // samples to fade.
            fadeGain = g;
            fading = true;
        }

        if (fading)
        {
            fadeGain -= fadeStep;
            if (fadeGain <= 0.0f)
            {
                // fading stays set, so later samples are silenced as well until noteOn() or
                // reset() clears it.
                fadeGain = 0.0f;
                left[i] = 0.0f;
                if constexpr (stereo)
                    right[i] = 0.0f;
                continue;
            }
            g = fadeGain;
        }

        left[i] *= g;
        if constexpr (stereo)
            right[i] *= g;
    }
}
