#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The editor's reads and writes of parameters by ID: writes notify the host
// without a change gesture, and a missing parameter is skipped.
namespace params
{
inline juce::RangedAudioParameter* rangedParameter(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter(id));
}

// A normalised value; one outside 0..1 is held at its end.
inline void writeNormalised(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter(id))
        p->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, value));
}

inline void writeSwitch(juce::AudioProcessorValueTreeState& tree, const juce::String& id, bool on)
{
    writeNormalised(tree, id, on ? 1.0f : 0.0f);
}

// A value in the parameter's own units, written as its range's normalised value.
inline void writePlain(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plain)
{
    if (auto* p = rangedParameter(tree, id))
        p->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, p->convertTo0to1(plain)));
}

// The value in the parameter's own units, `fallback` for an unknown ID.
inline float rawValue(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback = 0.0f)
{
    const auto* raw = tree.getRawParameterValue(id);
    return raw != nullptr ? raw->load(std::memory_order_relaxed) : fallback;
}

inline float clamp01(float v) noexcept
{
    return juce::jlimit(0.0f, 1.0f, v);
}
} // namespace params
