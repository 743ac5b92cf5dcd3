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

// Writes a normalised value, held at the ends of 0..1, only when it differs
// from the parameter's own (as the parameter would store it): every
// notification makes a host mark its project modified, and one writing
// automation records it.
inline void writeIfChanged(juce::AudioProcessorParameter& p, float normalised)
{
    const float value = juce::jlimit(0.0f, 1.0f, normalised);
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(&p))
    {
        if (ranged->convertFrom0to1(value) == ranged->convertFrom0to1(ranged->getValue()))
            return;
    }
    else if (p.getValue() == value)
    {
        return;
    }
    p.setValueNotifyingHost(value);
}

// A normalised value; one outside 0..1 is held at its end.
inline void writeNormalised(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter(id))
        writeIfChanged(*p, value);
}

inline void writeSwitch(juce::AudioProcessorValueTreeState& tree, const juce::String& id, bool on)
{
    writeNormalised(tree, id, on ? 1.0f : 0.0f);
}

// A value in the parameter's own units, written as its range's normalised value.
inline void writePlain(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plain)
{
    if (auto* p = rangedParameter(tree, id))
        writeIfChanged(*p, p->convertTo0to1(plain));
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
