#pragma once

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

inline juce::RangedAudioParameter* rangedParameter(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter(id));
}

inline void writeNormalised(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter(id))
        p->setValueNotifyingHost(value);
}

inline void writeSwitch(juce::AudioProcessorValueTreeState& tree, const juce::String& id, bool on)
{
    writeNormalised(tree, id, on ? 1.0f : 0.0f);
}

// An integer or real value written as its range's normalised value.
inline void writePlain(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plain)
{
    if (auto* p = rangedParameter(tree, id))
        p->setValueNotifyingHost(p->convertTo0to1(plain));
}

inline float plainValue(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback)
{
    const auto* raw = tree.getRawParameterValue(id);
    return raw != nullptr ? raw->load() : fallback;
}
} // namespace magnets
