#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The data behind the wiring of the LFO, envelope, extra-oscillator and
// step-sequencer strips: which parameter and router target every strip
// control drives, each LFO's source and start colour, the indicator groups an
// assignment stops, and the step sequencers' note-sync divisions.
namespace strips
{
enum class StripKind : uint8_t
{
    lfo,      // strip 0..7 = LFO1..LFO8; control 0..3 = Speed, Depth, Phase, Exponential
    envelope, // strip 0..7 = ENV1..ENV8; control 0..4 = Attack, Decay, Sustain, Release, Depth,
              // 5..7 = the attack, decay and release curve dots
    extraOsc  // strip 0..4 = panel 1..5; control 0..3 = Osc Vol, Detune, Pan, FM
};

constexpr int numLfoControls = 4;
constexpr int numEnvelopeKnobs = 5;
constexpr int numEnvelopeControls = 8;
constexpr int numExtraOscControls = 4;

struct TargetRow
{
    StripKind kind;
    int strip;
    int control;
    const char* parameterId;
    int target;
};

extern const TargetRow targetRows[];
extern const int numTargetRows;

// The row of one strip control, or null.
const TargetRow* targetRow(StripKind kind, int strip, int control) noexcept;

// LFO n = index + 1: its router source and the colour its source starts with.
int lfoSource(int index) noexcept;
juce::Colour lfoStartColour(int index) noexcept;

// Envelope n = index + 1: its router source.
int envelopeSource(int index) noexcept;

// Wave follower j: its router source and start colour.
int followerSource(int index) noexcept;
juce::Colour followerStartColour(int index) noexcept;

// The indicator groups an arming or a finished assignment stops blinking.
// The step sequencers' note-sync divisions, in menu order.
struct SyncDivision
{
    int id;
    const char* label;
    double quarterNotes;
};
constexpr int numSyncDivisions = 19;
extern const SyncDivision syncDivisionTable[numSyncDivisions];

// The division a stored note-sync length shows: the first row other than
// "Off" within 0.01 of it (compared as floats), null when none is.
const SyncDivision* divisionForQuarterNotes(float quarterNotes) noexcept;

// Parameter IDs of step sequencer k (0..7): sequencer 0's switches carry no
// number, its step values do.
enum class StepRole : uint8_t
{
    retrig,
    perNote,
    noteSyncBeat,
    stepCount
};
juce::String stepSeqId(int k, StepRole role);
juce::String stepValueId(int k, int step);

// Colours of the step-sequencer buttons.
const juce::Colour retrigOnColour { 0xFF2A6A3E };
const juce::Colour buttonOffColour { 0xFF0A0A1E };
const juce::Colour perNoteOnColour = juce::Colour(0xFF44CCCC).withAlpha(0.4f);
} // namespace strips
