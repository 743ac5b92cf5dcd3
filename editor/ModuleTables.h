#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KnobController;

// The optional modules as data: every kind's code, limit, width in the grid
// and "+" menu entry, and the fixed parameter writes of the single kinds.
namespace modules
{
constexpr int gridColumns = 25;
constexpr int fixedRows = 12;

struct KindRow
{
    char code;
    const char* name;
    int maximum;
    int widthUnits;      // grid cells the module takes in its row
    const char* menuText; // null: not offered by the "+" menu
    int menuId;
};

extern const KindRow kindRows[];
extern const int numKindRows;

// The row of a code, or null.
const KindRow* kindFor(char code) noexcept;
// Cells a module of `code` takes; 0 for anything that is not a module.
int moduleWidthUnits(char code) noexcept;

// The "+" menu in its order; 0 marks a separator.
extern const int menuLayout[];
extern const int numMenuLayout;

// A parameter set from a plain value through its range.
struct PlainReset
{
    const char* id;
    float value;
};

// What a single kind writes besides showing and hiding its controls.
struct SingleKindRow
{
    char code;
    int effect;              // EffectsChain enable index, -1: none
    const char* switchId;    // written 1 on spawn, 0 on removal; null: none
    bool knobsFromParameters; // spawn re-reads the module's knobs
    PlainReset resets[8];    // on removal, in order; ends at a null id
};

extern const SingleKindRow singleKindRows[];
extern const int numSingleKindRows;
const SingleKindRow* singleKindFor(char code) noexcept;

// Source device i: its code and its "spawned" parameter.
extern const char sourceCodes[4];
extern const char* const sourceSpawnedIds[4];

// Index of a source device's code, -1 for other codes.
int sourceDeviceFor(char code) noexcept;
} // namespace modules

// Sets a knob from its parameter without notifying anyone. A knob holding a
// normalised value (range 0..1, as the binder leaves it) takes the range's
// own mapping, skew and custom mappings included, so the next drag starts
// where the parameter stands; any other knob maps the plain range linearly
// onto its own. A missing parameter changes nothing.
void setKnobFromParameter(KnobController& knob, juce::AudioProcessorValueTreeState& tree, const juce::String& id);

namespace modules
{
// Help texts the spawned LFO and envelope strips receive on every spawn:
// the four LFO knobs (speed, depth, phase, exponential) and the display;
// the five envelope knobs (attack, decay, sustain, release, depth) and the
// arrow.
extern const char* const spawnedLfoKnobHelp[4];
extern const char* const spawnedLfoDisplayHelp;
extern const char* const spawnedEnvKnobHelp[5];
extern const char* const spawnedEnvArrowHelp;
} // namespace modules
