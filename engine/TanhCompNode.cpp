#include "engine/TanhCompNode.h"

#include "modulation/ParamRegistry.h"

#include <cmath>

namespace
{
// Sample i of one channel; its successor is still unprocessed when this runs,
// and the last sample of the call looks ahead at itself.
inline void saturateAt(float* x, int i, int n, float k, float mix) noexcept
{
    const float in = x[i];
    const float next = i + 1 < n ? x[i + 1] : in;
    const float y = (std::tanh(0.5f * (in + next) * k) + std::tanh(in * k)) * 0.5f;
    x[i] = y * mix + (1.0f - mix) * in;
}
} // namespace

void TanhCompNode::processStereo(float* left, float* right, int numSamples)
{
    if (enabled == nullptr || !enabled->load(std::memory_order_relaxed) || registry == nullptr || left == nullptr)
        return;

    ModulatedParam& driveParam = registry->tanhDrive;
    ModulatedParam& mixParam = registry->tanhMix;
    float drive = driveParam.getBlockValue();
    float mix = mixParam.getBlockValue();
    const bool driveModulated = driveParam.isModulated();
    const bool mixModulated = mixParam.isModulated();
    const bool stereo = right != nullptr && right != left;

    for (int i = 0; i < numSamples; ++i)
    {
        // Read once per sample index; both channels share the value.
        if (driveModulated)
            drive = driveParam.getSampleValueAt(i);
        if (mixModulated)
            mix = mixParam.getSampleValueAt(i);
        const float k = drive * 4.0f + 1.0f;
        saturateAt(left, i, numSamples, k, mix);
        if (stereo)
            saturateAt(right, i, numSamples, k, mix);
    }
}
