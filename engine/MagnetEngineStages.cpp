// The stages of the magnet pass and of the output that come after the force
// law: echo taps, magnet effects, cluster levels, straighten, anchors, the
// vertical view and the display filter. Each does the least it may until its
// feature is built; the pipeline already calls every one in its place.

#include "engine/MagnetEngine.h"

#include "engine/PreFilter.h"

#include <cmath>

void MagnetEngine::applyMagnetFx(float* /*sample*/, float /*amount*/, int /*type*/, float /*dn*/, float /*phase*/,
                                 float /*size*/, int /*m*/) noexcept
{
}

void MagnetEngine::applyEchoTaps(const LiveMagnet& /*lm*/, const PassContext& /*ctx*/, const PassResult& /*r*/,
                                 float& /*sample*/) noexcept
{
}

void MagnetEngine::matchClusterLevels(int i) noexcept
{
    const float c0 = clusterBuffers[0][i];
    const float c1 = clusterBuffers[1][i];
    const float a0 = std::fabs(c0), a1 = std::fabs(c1);
    if (a0 > 1e-7f && a1 > 1e-7f)
    {
        const float a = (a0 + a1) * 0.5f;
        clusterBuffers[0][i] = c0 * a / a0;
        clusterBuffers[1][i] = c1 * a / a1;
    }
}

void MagnetEngine::applyStraighten(float& sample, float pf, float amount) noexcept
{
    sample = straightenSample(sample, pf, amount, magnets, kNumMagnets);
}

float straightenSample(float sample, float /*phase*/, float /*amount*/, const MagnetState* /*magnets*/,
                       int /*count*/) noexcept
{
    return sample;
}

void MagnetEngine::applyAnchors(float& /*sample*/, float /*rp*/, int /*i*/) noexcept
{
}

void MagnetEngine::applyVerticalStages(float& /*sample*/, const PassContext& /*ctx*/,
                                       const BlockSetup& /*setup*/) noexcept
{
}

void MagnetEngine::runDisplayFilter(float* buffer, int n) noexcept
{
    // The display voice runs its pre-filter over a captured cycle with the
    // filter's fixed settings, so its registry link is lifted for the call.
    if (displayFilter == nullptr || n <= 0)
        return;
    ParamRegistry* const link = displayFilter->registry;
    displayFilter->registry = nullptr;
    displayFilter->process(buffer, n);
    displayFilter->registry = link;
}
