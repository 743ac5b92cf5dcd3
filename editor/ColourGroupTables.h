#pragma once

#include "editor/ControlTables.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The colour groups and the colour-scheme save hooks as data: which controls
// share a group colour, what a group's colour recolours and in which order,
// and which controls write the scheme after the user recoloured them. The
// editor walks these tables once at construction.
namespace colourgroups
{
// The kind of control a row names, and with it where the editor finds it.
enum class Part : uint8_t
{
    tableKnob,       // a knob of the binding table: group, index
    unisonKnob,      // index 0 Detune, 1 Spread
    macroKnob,
    flipPanKnob,
    octaveBox,
    voicesBox,
    delayBox,
    envKnob,         // strip 0..1 (ENV1, ENV2), index 0..4 (attack .. depth)
    envGraph,        // strip 0..1
    envArrow,        // strip 0..1
    lfoKnob,         // strip 0..7 (LFO1 .. LFO8), index 0..3 (speed .. exponential)
    lfoButtons,      // strip 0..7
    lfoDisplay,      // strip 0..7
    followerDisplay, // index 0..2
    followerArrow,   // index 0..2
    actionArrow,
    extraOscKnob,    // strip = panel 0..4, index 0..3 (Osc Vol, Detune, Pan, FM)
    stepSeqButtons,  // index 0..7
    stepSeqDisplay,  // index 0..7
};

struct ControlRef
{
    Part part;
    controls::KnobGroup group = controls::KnobGroup::main; // tableKnob only
    int strip = 0;
    int index = 0;
};

// What the group's colour does to a member.
enum class Recolour : uint8_t
{
    now,   // at once, in table order
    later, // on the next turn of the message loop (the delay time box)
    never, // a member (it offers the group pop-up) that keeps its own colour
};

struct MemberRow
{
    int group; // index into groups[]
    ControlRef control;
    Recolour recolour;
};

// What a group does after its members: a wave follower's group also gives
// its router source the colour, stores it in the state and saves the scheme.
enum class After : uint8_t
{
    nothing,
    followerSource, // follower = the group's `follower`
};

struct GroupRow
{
    const char* name;
    After after;
    int follower;
};

extern const GroupRow groups[];
extern const int numGroups;
// Members in callback order within each group.
extern const MemberRow members[];
extern const int numMembers;

// Controls whose colour edits write the colour scheme.
extern const ControlRef saveHooks[];
extern const int numSaveHooks;

// The knob behind each "K:" key of the fixed part of the colour scheme
// (the file order itself is the scheme's key list), but for the magnet
// macro and edit knobs.
struct KnobKeyRow
{
    const char* key;
    ControlRef control;
};
extern const KnobKeyRow knobKeyRows[];
extern const int numKnobKeyRows;
// The knob behind a "K:" key of the fixed part, magnet knobs included;
// false for a key that names none.
bool findKnobKey(const juce::String& key, ControlRef& control) noexcept;
} // namespace colourgroups
