#include "editor/ModuleTables.h"

#include "engine/EffectsChain.h"
#include "widgets/KnobController.h"

namespace modules
{
const KindRow kindRows[] = {
    { 'L', "LFO", 6, 6, "LFO", 6 },
    { 'N', "envelope", 6, 10, "ENV", 9 },
    { 'Q', "step sequencer", 8, 10, "Step Seq", 15 },
    { 'S', "source device 1", 1, 3, "Source", 11 },
    { '6', "source device 2", 1, 3, nullptr, 0 },
    { '7', "source device 3", 1, 3, nullptr, 0 },
    { '8', "source device 4", 1, 3, nullptr, 0 },
    { 'H', "wave follower", 3, 3, "Wave Follower", 29 },
    { 'A', "action formula", 1, 8, "Action Formula", 17 },
    { 'B', "magnet recorder", 1, 8, "Recorder", 27 },
    { '3', "saturator", 1, 2, "Saturator", 33 },
    { 'C', "chorus", 1, 4, "Chorus", 1 },
    { 'D', "delay", 1, 7, "Delay", 2 },
    { 'R', "reverb", 1, 4, "Reverb", 3 },
    { 'F', "extra filter", 1, 8, "Extra Filter", 7 },
    { 'G', "main volume", 1, 1, "Main Vol", 28 },
    { 'U', "CPU meter", 1, 1, "CPU Meter", 23 },
    { 'E', "extra oscillator", 5, 6, nullptr, 0 },
    { 'K', "macro", 1, 2, nullptr, 0 },
    { 'M', "mono / glide", 1, 2, nullptr, 0 },
    { 'J', "magnet absolute knob", 1, 1, nullptr, 0 },
    { '2', "magnet zoom knob", 1, 1, nullptr, 0 },
    { '4', "macro-macro knob", 1, 1, nullptr, 0 },
    { '5', "normalize button", 1, 1, nullptr, 0 },
    { 'X', "hard wall button", 1, 1, nullptr, 0 },
    { 'O', "oscilloscope window", 1, 0, nullptr, 0 },
    { 'P', "save/load panel", 1, 1, nullptr, 0 },
    { 'T', "settings button", 1, 1, nullptr, 0 },
    { 'W', "unison", 1, 3, nullptr, 0 },
    { 'Y', "motion lane", 8, 3, nullptr, 0 },
};
const int numKindRows = static_cast<int>(sizeof(kindRows) / sizeof(kindRows[0]));

const KindRow* kindFor(char code) noexcept
{
    for (const auto& row : kindRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

int moduleWidthUnits(char code) noexcept
{
    const auto* row = kindFor(code);
    return row != nullptr ? row->widthUnits : 0;
}

const int menuLayout[] = { 6, 9, 15, 11, 29, 17, 27, 0, 33, 1, 2, 3, 7, 28, 0, 23 };
const int numMenuLayout = static_cast<int>(sizeof(menuLayout) / sizeof(menuLayout[0]));

const SingleKindRow singleKindRows[] = {
    { 'C', EffectsChain::chorusEffect, "chorusEnabled", true,
      { { "chorusAmt", 0.0f }, { "chorusDetune", 0.3f }, { "chorusRate", 0.3f }, { "chorusFilter", 0.0f } } },
    { '3', EffectsChain::saturatorEffect, "tanhCompEnabled", false, {} },
    { 'D', EffectsChain::delayEffect, "delayEnabled", true,
      { { "delayTime", 8.0f }, { "delayFeedback", 0.3f }, { "delayMix", 0.0f }, { "delayMs", 0.0f },
        { "delayPingPong", 0.0f }, { "delayWidth", 0.0f }, { "delayFilter", 0.0f } } },
    { 'R', EffectsChain::reverbEffect, "reverbEnabled", true,
      { { "reverbSize", 0.5f }, { "reverbDamping", 0.0f }, { "reverbMix", 0.0f }, { "reverbPreDelay", 0.0f } } },
    { 'F', EffectsChain::extraFilterEffect, "efEnabled", true,
      { { "efCutoff", 1.0f }, { "efReso", 0.0f }, { "efDrive", 0.0f }, { "efMorph", 0.0f }, { "efSlope", 0.5f },
        { "efDryWet", 1.0f }, { "efVowel", 0.0f }, { "efFormantShift", 0.5f } } },
    { 'G', EffectsChain::mainVolumeEffect, "mainVolEnabled", false, {} },
    { 'A', -1, nullptr, true,
      { { "attraction", 0.03f }, { "actionRepulsion", 0.03f }, { "actionFriction", 0.03f }, { "actionDepth", 1.0f },
        { "actionSmooth", 0.5f }, { "actionEnabled", 0.0f }, { "autoDampEnabled", 1.0f } } },
    { 'B', -1, nullptr, false, {} },
    { 'K', -1, "macroSpawned", false, {} },
    { 'M', -1, nullptr, true,
      { { "monoEnabled", 0.0f }, { "glideTime", 0.0f }, { "glideMode", 0.0f }, { "monoRetrigger", 1.0f } } },
    { 'J', -1, nullptr, false, {} },
    { '2', -1, "magZoomSpawned", false, {} },
    { '4', -1, nullptr, false, {} },
    { 'X', -1, nullptr, false, {} },
    { '5', -1, nullptr, false, {} },
    { 'W', -1, nullptr, false, {} },
    { 'T', -1, nullptr, false, {} },
    { 'P', -1, nullptr, false, {} },
    { 'U', -1, nullptr, false, {} },
    { 'O', -1, nullptr, false, {} },
};
const int numSingleKindRows = static_cast<int>(sizeof(singleKindRows) / sizeof(singleKindRows[0]));

const SingleKindRow* singleKindFor(char code) noexcept
{
    for (const auto& row : singleKindRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

const char sourceCodes[4] = { 'S', '6', '7', '8' };
const char* const sourceSpawnedIds[4] = { "sourceSpawned", "source2Spawned", "source3Spawned", "source4Spawned" };

int sourceDeviceFor(char code) noexcept
{
    for (int i = 0; i < 4; ++i)
        if (sourceCodes[i] == code)
            return i;
    return -1;
}
} // namespace modules

void setKnobFromParameter(KnobController& knob, juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    const auto* raw = tree.getRawParameterValue(id);
    if (raw == nullptr)
        return;
    const float v = raw->load();
    const auto range = tree.getParameterRange(id);
    double t = 0.0;
    if (knob.minimum == 0.0 && knob.maximum == 1.0)
        t = static_cast<double>(range.convertTo0to1(v));
    else if (range.end != range.start)
        t = static_cast<double>((v - range.start) / (range.end - range.start));
    knob.setValue(knob.minimum + (knob.maximum - knob.minimum) * t, false);
}

namespace modules
{
const char* const spawnedLfoKnobHelp[4] = {
    "LFO speed. How fast the LFO oscillates.",
    "Modulation depth. How much this LFO affects the assigned parameter. Negative inverts the modulation.",
    "Phase offset. Shifts the LFO's starting position within its cycle.",
    "Exponential curve. Warps the LFO shape. For Square wave, adjusts duty cycle.",
};
const char* const spawnedLfoDisplayHelp =
    "Click to enter modulation assignment. Then hover over any knob and assign:\n\n"
    "Left-click in center: Assigns LFO with maximum range on both sides. Range is limited by the shorter side  - "
    "center the knob first for full range.\n\n"
    "Right-click in center: Same as above but with inverted mapping.\n\n"
    "Drag on outer ring: Draw the modulation range. The knob jumps to the midpoint and the LFO swings along the "
    "drawn portion.\n\n"
    "Drag in center: Set modulation range while actively turning the knob  - useful for finding sweet spots.";
const char* const spawnedEnvKnobHelp[5] = {
    "Attack time. How fast the envelope rises after a note is pressed.",
    "Decay time. How fast the envelope falls from peak to sustain level.",
    "Sustain level. The level held while the note is held down.",
    "Release time. How fast the envelope fades after the note is released.",
    "Modulation depth. How much this envelope affects the assigned parameter.",
};
const char* const spawnedEnvArrowHelp =
    "Click to enter modulation assignment. Then hover over any knob and assign:\n\n"
    "Left-click in center: Assigns ENV in forward direction (knob moves toward the click position).\n\n"
    "Right-click in center: Assigns ENV in backward direction (inverted).\n\n"
    "Drag on outer ring: ENV starts at the drag start position and ends at the drag end position.\n\n"
    "Drag in center: Set modulation range while actively turning the knob.";
} // namespace modules
