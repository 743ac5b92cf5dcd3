#pragma once

#include "editor/ParameterAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter writes of the magnet handlers: by ID, with host notification and
// no change gesture; a missing parameter is skipped.
namespace magnets
{
// "mag" + magnet + "_" + name, the per-magnet state switches.
inline juce::String magnetParameterId(int magnet, const char* name)
{
    return "mag" + juce::String(magnet) + "_" + name;
}

// base + magnet, the per-magnet dynamics parameters ("magForce3").
inline juce::String dynamicsId(const char* base, int magnet)
{
    return juce::String(base) + juce::String(magnet);
}

using params::rangedParameter;
using params::writeNormalised;
using params::writePlain;
using params::writeSwitch;

inline float plainValue(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback)
{
    const auto* raw = tree.getRawParameterValue(id);
    return raw != nullptr ? raw->load() : fallback;
}
} // namespace magnets
