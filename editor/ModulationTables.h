#pragma once

#include <cstdint>

// Which assign indicators stop blinking when a source is armed or an
// assignment ends. Every handler stops a fixed set of indicator groups; the
// sets differ per handler, and these tables are the whole of that
// behaviour: the editor's handlers walk them instead of naming indicators.
namespace modassign
{
// Indicator groups, as bits of a set.
enum Group : uint8_t
{
    // ENV1 and ENV2 arrows, the LFO1 display, the Macro arrow, the four
    // source-device arrows.
    core = 1 << 0,
    // The displays of LFO2 to LFO8.
    lfos = 1 << 1,
    // The arrows of the spawnable envelopes ENV3 to ENV8.
    envelopeStrips = 1 << 2,
    // The eight step-sequencer arrows.
    steps = 1 << 3,
    // The action formula's arrow.
    action = 1 << 4,
    // The wave followers' arrows, and the assign flags of their displays.
    followerArrows = 1 << 5,
    followerDisplays = 1 << 6,
    followers = followerArrows | followerDisplays
};
using GroupSet = uint8_t;

constexpr GroupSet everyGroup = core | lfos | envelopeStrips | steps | action | followers;

// A whole state applied through the editor (a preset, "Load Default"): no
// source stays armed, and every arrow stops; the followers' displays keep
// their flags.
constexpr GroupSet wholeStateStops = core | lfos | envelopeStrips | steps | action | followerArrows;

// The handlers that arm a source (a click on its indicator).
enum class Arming : uint8_t
{
    fixedEnvelope,   // ENV1, ENV2 arrows
    spawnedEnvelope, // ENV3 .. ENV8 arrows
    macro,
    sourceDevice,
    stepSequencer,
    lfo              // an LFO strip's display
};

struct ArmingRow
{
    Arming kind;
    const char* name;
    GroupSet stops;
};

extern const ArmingRow armingRows[];
extern const int numArmingRows;

// The handlers that end an assignment once a control added or removed a
// mapping.
enum class Finish : uint8_t
{
    boundKnob,         // a knob of the generic binder: everything
    envelopeKnobs,     // the knobs of all eight envelope strips
    fixedCurveDots,    // ENV1 and ENV2 curve dots
    spawnedCurveDots,  // ENV3 .. ENV8 curve dots
    octaveDisplay,
    macroKnob,
    envelopeGraph,     // the ENV1 and ENV2 graph drag
    lfo1Knobs,
    lfoKnobs,          // LFO2 .. LFO8 knobs
    delayTimeDisplay,
    magnetDrop         // a magnet dropped while a source was armed
};

struct FinishRow
{
    Finish handler;
    const char* name;
    GroupSet stops;
};

extern const FinishRow finishRows[];
extern const int numFinishRows;

// The set of a handler; an unknown one stops everything.
GroupSet stopsFor(Arming kind) noexcept;
GroupSet stopsFor(Finish handler) noexcept;

// The knobs whose arcs the one-pass refresh rebuilds, in its order. A bound
// row names the parameter its knob was bound to; the strip rows stand for
// the listed knobs of a run of strips.
enum class ArcKnobs : uint8_t
{
    bound,
    fixedEnvelopes,   // ENV1, ENV2: Attack, Decay, Sustain, Release
    fixedLfos,        // LFO1, LFO2: Speed, Depth, Phase, Exponential
    spawnedLfos,      // LFO3 .. LFO8: the same four
    spawnedEnvelopes  // ENV3 .. ENV8: Attack, Decay, Sustain, Release, Depth
};

struct ArcRow
{
    ArcKnobs kind;
    const char* parameterId; // bound rows only
};

extern const ArcRow arcRows[];
extern const int numArcRows;
// The most knobs the rows stand for.
constexpr int maxArcKnobs = 160;
} // namespace modassign
