#pragma once

#include "widgets/EnvGraph.h"
#include "widgets/KnobController.h"
#include "widgets/ModArrowButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AdsrEnvelope;
class ModRouter;
class ParamRegistry;
struct ModulatedParam;

// The control strip of one envelope: Attack, Decay, Sustain, Release and
// Depth knobs, the graph and the source's arrow. It binds its knobs and the
// graph to the envelope's parameters (named by the ID suffix: "" for
// envelope 1, "2" .. "8"), and a 30 Hz timer mirrors the modulated values,
// the sounding voices and the parameters back into the graph and the knobs.
class EnvStrip : public juce::Component, public juce::Timer
{
public:
    // Room for the envelope record of every voice the processor can play.
    static constexpr int maxVoiceEnvelopes = 64;

    EnvStrip(const juce::String& idSuffix, juce::AudioProcessorValueTreeState& state, ParamRegistry& registry);
    ~EnvStrip() override;

    void resized() override {}

    void setLabelHeight(int height);
    void bindModulation(ModRouter* router, int attackTarget, int decayTarget, int sustainTarget, int releaseTarget,
                        int depthTarget, std::function<void(int, int, bool)> onMappingChanged);
    // Points the voice dots at up to maxVoiceEnvelopes records (more are
    // dropped, a negative count is none).
    void bindVoiceEnvelopes(const AdsrEnvelope* const* records, int count);

    void timerCallback() override;

    ModulatedParam* findEnvParam(const juce::String& id) const;

    const juce::String idSuffix;
    juce::AudioProcessorValueTreeState& state;
    ParamRegistry& registry;

    KnobController attackKnob { "Attack" };
    KnobController decayKnob { "Decay" };
    KnobController sustainKnob { "Sustain" };
    KnobController releaseKnob { "Release" };
    KnobController depthKnob { "Depth" };
    EnvGraph graph;
    ModArrowButton arrowButton;

    const AdsrEnvelope* voiceEnvelopes[maxVoiceEnvelopes] {};
    int voiceEnvelopeCount = 0;

private:
    struct Records
    {
        ModulatedParam *attack = nullptr, *decay = nullptr, *sustain = nullptr, *release = nullptr, *depth = nullptr;
        ModulatedParam *attackCurve = nullptr, *decayCurve = nullptr, *releaseCurve = nullptr;
    };
    // This envelope's records, all null for a suffix outside "" and "2".."8".
    Records records() const;
    juce::RangedAudioParameter* param(const char* baseId) const;
    void syncKnobFromParameter(KnobController& knob, juce::RangedAudioParameter* p);
    // Attack, Decay, Sustain and Release, looked up once: the timer re-reads
    // them thirty times a second.
    juce::RangedAudioParameter* timeParameters[4] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnvStrip)
};

// A modulated time in seconds as its knob would show it: the modulation
// offset is added in the skewed knob position, not in seconds.
float skewedModulatedValue(const ModulatedParam& p, float minimum, float maximum, float skew);
