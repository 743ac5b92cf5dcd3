// Magnet parameter operations the editor calls when it places, removes,
// duplicates or moves magnets, and the voice oscillator wiring. Every write
// goes to both the raw value (the audio thread sees it at once) and the
// host-visible parameter (the host and the knobs are told).
#include "processor/VeskProcessor.h"

#include "engine/BufferOscNode.h"
#include "engine/MagnetEngine.h"
#include "engine/SubOscNode.h"
#include "engine/SynthVoice.h"
#include "modulation/DebugLog.h"

namespace
{
// One per-magnet state parameter: the reset value is in the parameter's own units, and `copied`
// decides whether copyMagnetParameters carries it to the target magnet.
struct StateSuffix
{
    const char* suffix;
    float resetValue;
    bool copied;
};

// Per-magnet state parameters ("mag" + m + "_" + suffix), in reset order.
constexpr StateSuffix kStateSuffixes[] = {
    { "speedLR", 1.0f, true },    { "speedDU", 0.0f, true }, { "openLR", 0.0f, true },
    { "openDU", 0.0f, true },     { "distortType", 0.0f, true }, { "anchored", 0.0f, true },
    { "reversed", 0.0f, true },   { "muted", 0.0f, false },  { "parked", 0.0f, false },
    { "dirX", 1.0f, false },      { "dirY", 1.0f, false },
};

juce::String dynamicsId(vesk::modtargets::MagnetParam p, int magnet)
{
    return juce::String(vesk::modtargets::magnetBase(p)) + juce::String(magnet);
}

// Magnet 3 with "anchored" gives "mag3_anchored", the form createParameterLayout registers.
juce::String stateId(int magnet, const char* suffix)
{
    return "mag" + juce::String(magnet) + "_" + suffix;
}

// Sets a parameter to a normalised value, raw value first.
void writeBoth(juce::AudioProcessorValueTreeState& tree, const juce::String& id, juce::RangedAudioParameter& param, float normalised)
{
    // The raw value is in plain units, so the normalised value is converted first; the host call
    // below takes it normalised.
    if (auto* raw = tree.getRawParameterValue(id))
        raw->store(param.convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised)), std::memory_order_relaxed);
    param.setValueNotifyingHost(normalised);
}

// The value travels in normalised form, so it keeps its meaning only between parameters of the
// same range. If either ID is unknown, nothing is written.
void copyParameter(juce::AudioProcessorValueTreeState& tree, const juce::String& fromId, const juce::String& toId)
{
    auto* from = tree.getParameter(fromId);
    auto* to = tree.getParameter(toId);
    if (from == nullptr || to == nullptr)
        return;
    writeBoth(tree, toId, *to, juce::jlimit(0.0f, 1.0f, from->getValue()));
}
} // namespace

// Sets the waveform on every voice and connects the sub oscillator to its neighbours. The node
// positions are fixed: 1 is the oscillator, 2 the magnet engine, 3 the sub oscillator. A voice or
// node of another type fails its cast and is skipped.
void VeskProcessor::wireVoiceOscillators(int shape)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<SynthVoice*>(synth.getVoice(i));
        if (voice == nullptr)
            continue;
        auto* osc = dynamic_cast<BufferOscNode*>(voice->chain.getNode(1));
        if (osc == nullptr)
            continue;
        osc->osc.setWaveform(shape);
        if (auto* sub = dynamic_cast<SubOscNode*>(voice->chain.getNode(3)))
        {
            // Read after setWaveform, so the sub oscillator gets the table the oscillator holds
            // for the new shape.
            sub->table = osc->osc.table;
            sub->tableLength = 2048;
            if (auto* engine = dynamic_cast<MagnetEngine*>(voice->chain.getNode(2)))
                sub->engine = engine;
            // The node keeps the address of the processor's flag and follows later changes without
            // being wired again.
            sub->fullQuality = &subFullQuality;
        }
    }
}

// Puts one magnet back to its defaults: parameters first, then the processor's own copy of the
// state, then its modulation slots. Whether the magnet exists and where it stands are left alone.
void VeskProcessor::resetMagnet(int magnet)
{
    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", "RESET MAGNET " + juce::String(magnet) + " start");

    for (const auto p : vesk::modtargets::magnetLayoutOrder)
    {
        const auto id = dynamicsId(p, magnet);
        if (auto* param = parameters.getParameter(id))
            writeBoth(parameters, id, *param, param->getDefaultValue());
    }

    for (const auto& s : kStateSuffixes)
        if (auto* param = parameters.getParameter(stateId(magnet, s.suffix)))
            param->setValueNotifyingHost(param->convertTo0to1(s.resetValue));
    // -1 means no cluster. In the -1..7 range it normalises to 0.
    if (auto* param = parameters.getParameter(stateId(magnet, "cluster")))
        param->setValueNotifyingHost(param->convertTo0to1(-1.0f));

    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", "RESET MAGNET " + juce::String(magnet) + " done");

    // These plain fields repeat the values set above and must agree with kStateSuffixes: speedLR
    // is the one flag that resets to on.
    auto& state = magnets[magnet];
    state.cluster = -1;
    state.openLR = false;
    state.openDU = false;
    state.speedLR = true;
    state.speedDU = false;
    state.muted = false;
    state.anchored = false;
    state.reversed = false;
    state.parked = false;

    for (auto& slot : posModSlots[magnet])
        slot = PosModSlot {};
}

// Gives one magnet the sound and behaviour of another. The target keeps its own position, cluster,
// direction, mute and parked parameters.
void VeskProcessor::copyMagnetParameters(int from, int to)
{
    for (const auto p : vesk::modtargets::magnetLayoutOrder)
        copyParameter(parameters, dynamicsId(p, from), dynamicsId(p, to));

    for (const auto& s : kStateSuffixes)
        if (s.copied)
            copyParameter(parameters, stateId(from, s.suffix), stateId(to, s.suffix));

    for (int k = 0; k < kPosModSlotsPerMagnet; ++k)
        posModSlots[to][k] = posModSlots[from][k];
}
