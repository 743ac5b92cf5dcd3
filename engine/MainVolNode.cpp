/*
 * Multiplies the buffers in place by twice the main volume, read per sample only while it is
 * modulated.
 */
#include "engine/MainVolNode.h"

#include "modulation/ParamRegistry.h"

void MainVolNode::processStereo(float* left, float* right, int numSamples)
{
    if (enabled == nullptr || !enabled->load(std::memory_order_relaxed) || registry == nullptr || left == nullptr)
        return;

    ModulatedParam& volume = registry->mainVol;
    const float blockGain = volume.getBlockValue() * 2.0f;
    const bool modulated = volume.isModulated();
    // process() passes one pointer twice; without this test that buffer would be multiplied by the
    // gain squared.
    const bool stereo = right != nullptr && right != left;

    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = modulated ? volume.getSampleValueAt(i) * 2.0f : blockGain;
        left[i] *= gain;
        if (stereo)
            right[i] *= gain;
    }
}
