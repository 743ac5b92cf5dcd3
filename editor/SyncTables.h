#pragma once

#include "editor/ControlTables.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The knob rows that a whole-state re-read walks: which knob shows which
// parameter, in the order the re-read takes them. One table serves both the
// full re-sync and the editor's restore.
namespace synctables
{
// Where a knob lives: a binding-table group, or one of the strips, panels
// and single knobs outside that table.
enum class Holder : uint8_t
{
    group,     // controls::KnobGroup `group`, entry `index`
    lfo,       // LFO `index` (0..7), part 0 speed, 1 depth, 2 phase, 3 exponent
    envelope,  // envelope `index` (0..7), part 0 attack .. 4 depth
    extraOsc,  // panel `index` (0..4), part 0 volume, 1 detune, 2 pan, 3 FM
    macro,
    flipPan,
    unison     // part 0 detune, 1 spread
};

struct KnobSlot
{
    Holder holder;
    controls::KnobGroup group;
    int index;
    int part;
};

struct ResyncRow
{
    KnobSlot knob;
    juce::String parameterId;
    // Knobs without a parameter of their own: only the restore clears them.
    bool restoreOnly;
    // The LFO1 diagnostic line follows this row.
    bool lfoStateLineAfter;
};

// Every row, built once on first use.
const std::vector<ResyncRow>& resyncRows();

// Rounds halves away from zero, as the integer displays do.
int nearestInt(float v) noexcept;

// Parameter IDs of step sequencer k's button row (sequencer 0 has no number).
juce::String stepSeqId(int k, const char* suffix);
} // namespace synctables
