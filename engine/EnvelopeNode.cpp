#include "engine/EnvelopeNode.h"

#include "engine/NodeSetting.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>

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
    return (envelope != nullptr && envelope->stage != AdsrEnvelope::idle) || (fading && fadeGain > 0.0f);
}

void EnvelopeNode::process(float* buffer, int numSamples)
{
    run<false>(buffer, nullptr, numSamples);
}

void EnvelopeNode::processStereo(float* left, float* right, int numSamples)
{
    if (right == nullptr || right == left)
        run<false>(left, nullptr, numSamples);
    else
        run<true>(left, right, numSamples);
}

template <bool stereo>
void EnvelopeNode::run(float* left, float* right, int numSamples) noexcept
{
    const int start = std::clamp(static_cast<int>(sampleOffset), 0, bufferSize);
    const int n = std::max(0, numSamples);

    const int idleAt = idleFrom != nullptr ? static_cast<int>(*idleFrom) : 0;

    NodeSetting depth;
    depth.readBlock(registry != nullptr ? &registry->envDepth : nullptr, 1.0f);

    for (int i = 0; i < n; ++i)
    {
        depth.readSample(start + i);

        // Past the end of the row the last written level holds.
        const int p = std::min(start + i, bufferSize - 1);
        const float level = levelBuffer != nullptr ? levelBuffer[p] : 0.0f;
        float g = depth.value >= 0.0f ? level : 1.0f - level;
        g *= std::abs(depth.value);
        if (!std::isfinite(g))
            g = 0.0f;

        // The envelope was stepped through the whole sub-block before this
        // node runs: it counts as idle only from the sample where it ended.
        if (!fading && (envelope == nullptr || (envelope->stage == AdsrEnvelope::idle && start + i >= idleAt)))
        {
            fadeGain = g;
            fading = true;
        }

        if (fading)
        {
            fadeGain -= fadeStep;
            if (fadeGain <= 0.0f)
            {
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
