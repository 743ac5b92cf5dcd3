// The block's magnet interaction step and the inputs it leaves for the
// Action sources of the display voice's engine.
#include "processor/VeskProcessor.h"

#include "engine/MagnetEngine.h"

namespace
{
inline float rawOr(const std::atomic<float>* raw, float fallback) noexcept
{
    return raw != nullptr ? raw->load(std::memory_order_relaxed) : fallback;
}
} // namespace

void VeskProcessor::runMagnetInteraction(int)
{
    applyMagnetInteraction(magnetInteraction, magnets, kNumMagnets, rawOr(attractionRaw, 0.0f),
                           rawOr(repulsionRaw, 0.0f), 3.0f * rawOr(frictionRaw, 0.0f));

    auto* displayVoice = numVoices > 0 ? voices[0] : nullptr;
    if (displayVoice == nullptr || displayVoice->magnetEngine == nullptr)
        return;
    auto& engine = *displayVoice->magnetEngine;
    engine.contactRadius = magnetInteraction.contactRadius;
    engine.actionDepth = paramRegistry.actionDepth.getBlockValue();
    engine.actionSlew = 0.001f - 0.00099f * paramRegistry.actionSmooth.getBlockValue();
}
