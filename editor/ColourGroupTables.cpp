/*
 * Fixed tables name the editor's controls for three uses: grouping them by colour, listing the
 * ones that carry a save hook, and finding a knob by its text key. A control is written as a
 * ControlRef, a small value of part, knob group, strip and index, so the tables hold no pointers
 * to live widgets. A member row names its group by position in the group table, which makes the
 * order of that table part of the data. The key lookup tries its own rows first and then the
 * magnet macros of the target table. Most of the lists are built from short helper functions and
 * macros, and each table's length is computed from the array itself.
 */
#include "editor/ColourGroupTables.h"

#include "modulation/ModTargets.h"

namespace colourgroups
{
namespace
{
using controls::KnobGroup;

// A knob of the table-built groups is told apart by group and index alone, so its strip stays 0:
// knob(KnobGroup::delay, 2) gives { tableKnob, delay, 0, 2 }.
constexpr ControlRef knob(KnobGroup group, int index) { return { Part::tableKnob, group, 0, index }; }
// For controls outside the knob tables. KnobGroup::main only fills the field here, since the part
// already tells what kind of control it is. Strip comes before index, so part(Part::envKnob, 1, 3)
// is knob 3 of the second envelope strip, while a control numbered by index alone needs an
// explicit 0 for the strip.
constexpr ControlRef part(Part p, int strip = 0, int index = 0) { return { p, KnobGroup::main, strip, index }; }

// Each enumerator is the position of its row in groups[]: filter is 1 and groups[1] is "Filter",
// env1 is 21 and lfo8 is 30. Nothing ties the two lists together at compile time, so a group added
// or moved in one has to be added or moved at the same place in the other. Otherwise every member
// row after that point lands in its neighbour's group.
enum Group : int
{
    pitchGain, filter, preFilter, chorus, compressor, delay, reverb, extraFilter, subOsc, panOct, transform,
    waveform, oscillator, globalSpeedDepth, magnetShape, magnetMotion, magnetGlobal, action,
    follower0, follower1, follower2, env1, env2, lfo1, lfo2, lfo3, lfo4, lfo5, lfo6, lfo7, lfo8
};

// A short name for the usual case, so the few rows marked later or never stand out in the member
// table.
constexpr Recolour now = Recolour::now;
} // namespace

// The rows stand in the order of the Group enum, because member rows refer to them by position.
// The last field is a follower number and carries meaning just for the three followerSource rows,
// where it runs from 0 to 2; the other rows leave it 0.
const GroupRow groups[] = {
    { "Pitch/Gain", After::nothing, 0 },
    { "Filter", After::nothing, 0 },
    { "PreFilter", After::nothing, 0 },
    { "Chorus", After::nothing, 0 },
    { "Compressor", After::nothing, 0 },
    { "Delay", After::nothing, 0 },
    { "Reverb", After::nothing, 0 },
    { "ExtraFilter", After::nothing, 0 },
    { "Sub Osc", After::nothing, 0 },
    { "Pan/Oct", After::nothing, 0 },
    { "Transform", After::nothing, 0 },
    { "Waveform", After::nothing, 0 },
    { "Oscillator", After::nothing, 0 },
    { "Global Speed/Depth", After::nothing, 0 },
    { "Magnet Shape", After::nothing, 0 },
    { "Magnet Motion", After::nothing, 0 },
    { "Magnet Global", After::nothing, 0 },
    { "Action", After::nothing, 0 },
    { "WaveFollower0", After::followerSource, 0 },
    { "WaveFollower1", After::followerSource, 1 },
    { "WaveFollower2", After::followerSource, 2 },
    { "ENV 1", After::nothing, 0 },
    { "ENV 2", After::nothing, 0 },
    { "LFO 1", After::nothing, 0 },
    { "LFO 2", After::nothing, 0 },
    { "LFO 3", After::nothing, 0 },
    { "LFO 4", After::nothing, 0 },
    { "LFO 5", After::nothing, 0 },
    { "LFO 6", After::nothing, 0 },
    { "LFO 7", After::nothing, 0 },
    { "LFO 8", After::nothing, 0 },
};
// Taken from the array, so adding a row needs no count changed by hand. It is 31 now, one more
// than lfo8, the last enumerator; a difference between the two would show that the lists have come
// apart.
const int numGroups = static_cast<int>(sizeof(groups) / sizeof(groups[0]));

// Four rows for one follower: two knobs, the display and the arrow. The follower number is the
// index in each of them, and the two parts therefore pass strip 0. The expansion ends with a
// comma, so the uses in the table are written without one.
#define VESK_FOLLOWER_GROUP(g, i)                                       \
    { g, knob(KnobGroup::followerDepth, i), now },                      \
    { g, knob(KnobGroup::followerSmooth, i), now },                     \
    { g, part(Part::followerDisplay, 0, i), now },                      \
    { g, part(Part::followerArrow, 0, i), now },
// Seven rows for one envelope strip: five knobs, the graph and the arrow. The arrow belongs to the
// group but is marked never. The second argument is the strip counted from 0, so env1 goes with 0
// and env2 with 1.
#define VESK_ENV_GROUP(g, s)                                                                              \
    { g, part(Part::envKnob, s, 0), now }, { g, part(Part::envKnob, s, 1), now },                         \
    { g, part(Part::envKnob, s, 2), now }, { g, part(Part::envKnob, s, 3), now },                         \
    { g, part(Part::envKnob, s, 4), now }, { g, part(Part::envGraph, s), now },                           \
    { g, part(Part::envArrow, s), Recolour::never },
// Six rows for one LFO strip: four knobs, the buttons and the display. Here the display is the
// member marked never. As with the envelopes, the strip counts from 0 while the names count from
// 1, so lfo8 is strip 7.
#define VESK_LFO_GROUP(g, s)                                                                              \
    { g, part(Part::lfoKnob, s, 0), now }, { g, part(Part::lfoKnob, s, 1), now },                         \
    { g, part(Part::lfoKnob, s, 2), now }, { g, part(Part::lfoKnob, s, 3), now },                         \
    { g, part(Part::lfoButtons, s), now }, { g, part(Part::lfoDisplay, s), Recolour::never },

// One row per control of a group: the group's position, the control and when it is recoloured. A
// colour group need not match a knob group. The waveView knobs are split over three of them: 6
// goes to waveform, 4 to magnetGlobal and the other six to transform. The fourteen indices of each
// magnet knob group are shared out between magnetShape (0, 4 to 10, 13) and magnetMotion (1 to 3,
// 11, 12), so a new magnet knob needs a row in one of the two, for both the selected and the
// all-magnets set.
const MemberRow members[] = {
    { pitchGain, knob(KnobGroup::main, 0), now },
    { pitchGain, knob(KnobGroup::main, 1), now },
    // Cutoff, Resonance, Drive, LP/BP/HP, Slope, Vowel, Formant, Dry/Wet.
    { filter, knob(KnobGroup::main, 2), now },
    { filter, knob(KnobGroup::main, 3), now },
    { filter, knob(KnobGroup::main, 4), now },
    { filter, knob(KnobGroup::main, 5), now },
    { filter, knob(KnobGroup::main, 6), now },
    { filter, knob(KnobGroup::main, 7), now },
    { filter, knob(KnobGroup::main, 8), now },
    { filter, knob(KnobGroup::main, 9), now },
    { preFilter, knob(KnobGroup::preFilter, 0), now },
    { preFilter, knob(KnobGroup::preFilter, 1), now },
    { preFilter, knob(KnobGroup::preFilter, 2), now },
    { preFilter, knob(KnobGroup::preFilter, 3), now },
    { preFilter, knob(KnobGroup::preFilter, 4), now },
    { chorus, knob(KnobGroup::chorus, 0), now },
    { chorus, knob(KnobGroup::chorus, 1), now },
    { chorus, knob(KnobGroup::chorus, 2), now },
    { chorus, knob(KnobGroup::chorus, 3), now },
    { compressor, knob(KnobGroup::saturator, 0), now },
    { compressor, knob(KnobGroup::saturator, 1), now },
    { delay, knob(KnobGroup::delay, 0), now },
    { delay, knob(KnobGroup::delay, 1), now },
    { delay, knob(KnobGroup::delay, 2), now },
    { delay, knob(KnobGroup::delay, 3), now },
    { delay, knob(KnobGroup::delay, 4), now },
    { delay, knob(KnobGroup::delay, 5), now },
    { delay, part(Part::delayBox), Recolour::later },
    { reverb, knob(KnobGroup::reverb, 0), now },
    { reverb, knob(KnobGroup::reverb, 1), now },
    { reverb, knob(KnobGroup::reverb, 2), now },
    { reverb, knob(KnobGroup::reverb, 3), now },
    { extraFilter, knob(KnobGroup::extraFilter, 0), now },
    { extraFilter, knob(KnobGroup::extraFilter, 1), now },
    { extraFilter, knob(KnobGroup::extraFilter, 2), now },
    { extraFilter, knob(KnobGroup::extraFilter, 3), now },
    { extraFilter, knob(KnobGroup::extraFilter, 4), now },
    { extraFilter, knob(KnobGroup::extraFilter, 5), now },
    { extraFilter, knob(KnobGroup::extraFilter, 6), now },
    { extraFilter, knob(KnobGroup::extraFilter, 7), now },
    { subOsc, knob(KnobGroup::sub, 0), now },
    { subOsc, knob(KnobGroup::sub, 1), now },
    { subOsc, knob(KnobGroup::sub, 2), now },
    { panOct, knob(KnobGroup::octave, 0), now },
    { panOct, knob(KnobGroup::octave, 1), now },
    { panOct, knob(KnobGroup::octave, 2), now },
    { panOct, knob(KnobGroup::octave, 3), now },
    { panOct, knob(KnobGroup::octave, 4), now },
    { panOct, knob(KnobGroup::octave, 5), now },
    // The box first, then Zoom Y, Zoom X, Warp X, Center X, Phase, Center Y.
    { transform, part(Part::octaveBox), now },
    { transform, knob(KnobGroup::waveView, 0), now },
    { transform, knob(KnobGroup::waveView, 1), now },
    { transform, knob(KnobGroup::waveView, 2), now },
    { transform, knob(KnobGroup::waveView, 3), now },
    { transform, knob(KnobGroup::waveView, 5), now },
    { transform, knob(KnobGroup::waveView, 7), now },
    { waveform, knob(KnobGroup::waveView, 6), now },
    // The knobs first, then the box.
    { oscillator, part(Part::unisonKnob, 0, 0), now },
    { oscillator, part(Part::unisonKnob, 0, 1), now },
    { oscillator, part(Part::voicesBox), now },
    // Mag Speed, LFO Speed, LFO Depth, ENV Speed, ENV Depth, All Speed, All Depth, All.
    { globalSpeedDepth, knob(KnobGroup::globalScale, 0), now },
    { globalSpeedDepth, knob(KnobGroup::globalScale, 1), now },
    { globalSpeedDepth, knob(KnobGroup::globalScale, 2), now },
    { globalSpeedDepth, knob(KnobGroup::globalScale, 3), now },
    { globalSpeedDepth, knob(KnobGroup::globalScale, 4), now },
    { globalSpeedDepth, knob(KnobGroup::globalScale, 5), now },
    { globalSpeedDepth, knob(KnobGroup::globalScale, 6), now },
    { globalSpeedDepth, knob(KnobGroup::globalScale, 7), now },
    // Force, Size, Polarity, Shape, Resolution, Phase, Unfold, Bend, FX of
    // the edited magnet and of all magnets.
    { magnetShape, knob(KnobGroup::selectedMagnet, 0), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 4), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 5), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 6), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 7), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 8), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 9), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 10), now },
    { magnetShape, knob(KnobGroup::selectedMagnet, 13), now },
    { magnetShape, knob(KnobGroup::allMagnets, 0), now },
    { magnetShape, knob(KnobGroup::allMagnets, 4), now },
    { magnetShape, knob(KnobGroup::allMagnets, 5), now },
    { magnetShape, knob(KnobGroup::allMagnets, 6), now },
    { magnetShape, knob(KnobGroup::allMagnets, 7), now },
    { magnetShape, knob(KnobGroup::allMagnets, 8), now },
    { magnetShape, knob(KnobGroup::allMagnets, 9), now },
    { magnetShape, knob(KnobGroup::allMagnets, 10), now },
    { magnetShape, knob(KnobGroup::allMagnets, 13), now },
    // Speed, Down/Up, Left/Right, Delay, Feedback of the edited magnet and of all.
    { magnetMotion, knob(KnobGroup::selectedMagnet, 1), now },
    { magnetMotion, knob(KnobGroup::selectedMagnet, 2), now },
    { magnetMotion, knob(KnobGroup::selectedMagnet, 3), now },
    { magnetMotion, knob(KnobGroup::selectedMagnet, 11), now },
    { magnetMotion, knob(KnobGroup::selectedMagnet, 12), now },
    { magnetMotion, knob(KnobGroup::allMagnets, 1), now },
    { magnetMotion, knob(KnobGroup::allMagnets, 2), now },
    { magnetMotion, knob(KnobGroup::allMagnets, 3), now },
    { magnetMotion, knob(KnobGroup::allMagnets, 11), now },
    { magnetMotion, knob(KnobGroup::allMagnets, 12), now },
    // Zoom M, Center M, Absolute, Macro-Macro, Straight M.
    { magnetGlobal, knob(KnobGroup::magnetView, 0), now },
    { magnetGlobal, knob(KnobGroup::magnetView, 1), now },
    { magnetGlobal, knob(KnobGroup::magnetView, 2), now },
    { magnetGlobal, knob(KnobGroup::magnetView, 3), now },
    { magnetGlobal, knob(KnobGroup::waveView, 4), now },
    { action, knob(KnobGroup::action, 0), now },
    { action, knob(KnobGroup::action, 1), now },
    { action, knob(KnobGroup::action, 2), now },
    { action, knob(KnobGroup::action, 3), now },
    { action, knob(KnobGroup::action, 4), now },
    { action, part(Part::actionArrow), Recolour::never },
    VESK_FOLLOWER_GROUP(follower0, 0)
    VESK_FOLLOWER_GROUP(follower1, 1)
    VESK_FOLLOWER_GROUP(follower2, 2)
    VESK_ENV_GROUP(env1, 0)
    VESK_ENV_GROUP(env2, 1)
    VESK_LFO_GROUP(lfo1, 0)
    VESK_LFO_GROUP(lfo2, 1)
    VESK_LFO_GROUP(lfo3, 2)
    VESK_LFO_GROUP(lfo4, 3)
    VESK_LFO_GROUP(lfo5, 4)
    VESK_LFO_GROUP(lfo6, 5)
    VESK_LFO_GROUP(lfo7, 6)
    VESK_LFO_GROUP(lfo8, 7)
};
// Counts the expanded rows, so one use of the follower, envelope or LFO macro adds 4, 7 or 6 to
// it.
const int numMembers = static_cast<int>(sizeof(members) / sizeof(members[0]));

#undef VESK_FOLLOWER_GROUP
#undef VESK_ENV_GROUP
#undef VESK_LFO_GROUP

// Pastes the count onto a macro name, so n has to be a literal for which a VESK_KNOBS_ macro
// exists: 2, 3, 4, 5, 6, 8, 10 or 14. A named constant would be pasted as its name and not as its
// value. VESK_KNOBS(chorus, 4) becomes VESK_KNOBS_4(chorus), which lists chorus knobs 0 to 3.
#define VESK_KNOBS(group, n) VESK_KNOBS_##n(group)
// The start of the chain: each longer list is a shorter one plus the next indices, so the knobs
// come out in rising order from 0. Unlike the row macros above, these end without a comma, and the
// table supplies it.
#define VESK_KNOBS_2(g) knob(KnobGroup::g, 0), knob(KnobGroup::g, 1)
#define VESK_KNOBS_3(g) VESK_KNOBS_2(g), knob(KnobGroup::g, 2)
#define VESK_KNOBS_4(g) VESK_KNOBS_3(g), knob(KnobGroup::g, 3)
#define VESK_KNOBS_5(g) VESK_KNOBS_4(g), knob(KnobGroup::g, 4)
#define VESK_KNOBS_6(g) VESK_KNOBS_5(g), knob(KnobGroup::g, 5)
// Adds two knobs to the list of six, as there is no list of seven.
#define VESK_KNOBS_8(g) VESK_KNOBS_6(g), knob(KnobGroup::g, 6), knob(KnobGroup::g, 7)
#define VESK_KNOBS_10(g) VESK_KNOBS_8(g), knob(KnobGroup::g, 8), knob(KnobGroup::g, 9)
// The full range 0 to 13 of the two magnet knob groups, the same indices that the member table
// divides between shape and motion.
#define VESK_KNOBS_14(g) \
    VESK_KNOBS_10(g), knob(KnobGroup::g, 10), knob(KnobGroup::g, 11), knob(KnobGroup::g, 12), knob(KnobGroup::g, 13)
// The five knobs and the graph of one envelope strip. The arrow, which the member table does list,
// is left out here.
#define VESK_ENV_HOOKS(s)                                                                                   \
    part(Part::envKnob, s, 0), part(Part::envKnob, s, 1), part(Part::envKnob, s, 2), part(Part::envKnob, s, 3), \
        part(Part::envKnob, s, 4), part(Part::envGraph, s)
// The four knobs and the buttons of one LFO strip, without the display that its colour group
// includes.
#define VESK_LFO_HOOKS(s)                                                                                   \
    part(Part::lfoKnob, s, 0), part(Part::lfoKnob, s, 1), part(Part::lfoKnob, s, 2), part(Part::lfoKnob, s, 3), \
        part(Part::lfoButtons, s)
// The argument is the strip, one for each extra oscillator, and the knob numbers 0 to 3 are the
// index.
#define VESK_EXTRA_OSC_HOOKS(p) \
    part(Part::extraOscKnob, p, 0), part(Part::extraOscKnob, p, 1), part(Part::extraOscKnob, p, 2), part(Part::extraOscKnob, p, 3)
// The sequencer number is the index throughout: each of the four knob kinds is a knob group of its
// own with one knob per sequencer, so sequencer 2 takes knob 2 of all four.
#define VESK_STEP_SEQ_HOOKS(k)                                                                               \
    knob(KnobGroup::stepSeqSpeed, k), knob(KnobGroup::stepSeqDepth, k), knob(KnobGroup::stepSeqSwing, k),      \
        knob(KnobGroup::stepSeqSmooth, k), part(Part::stepSeqButtons, 0, k), part(Part::stepSeqDisplay, 0, k)
// Just the two knobs; a follower's display and arrow appear in its colour group but not in this
// list.
#define VESK_FOLLOWER_HOOKS(i) knob(KnobGroup::followerDepth, i), knob(KnobGroup::followerSmooth, i)

// A flat list of controls with no group or recolour time. It is wider than the member table in
// places: glide, the macro knob, main volume, scrub, the extra oscillators and the step sequencers
// have entries here but belong to no colour group. The waveView knobs are written one by one
// because their order is not that of their indices; all eight are there, so a ninth would have to
// be added by hand, and so would a further strip of any kind.
const ControlRef saveHooks[] = {
    // Main and filter.
    VESK_KNOBS(main, 10),
    // Effects.
    VESK_KNOBS(preFilter, 5), VESK_KNOBS(chorus, 4), VESK_KNOBS(saturator, 2), VESK_KNOBS(delay, 6),
    part(Part::delayBox), VESK_KNOBS(reverb, 4), VESK_KNOBS(extraFilter, 8),
    // Global and macro.
    VESK_KNOBS(globalScale, 8), knob(KnobGroup::glide, 0), part(Part::macroKnob), VESK_KNOBS(allMagnets, 14),
    VESK_KNOBS(magnetView, 4),
    // Oscillator and view: Phase, Center X, Zoom X, Warp X, Center Y, Zoom Y, Noise, then Straight M.
    VESK_KNOBS(sub, 3), part(Part::unisonKnob, 0, 0), part(Part::unisonKnob, 0, 1), part(Part::octaveBox),
    part(Part::voicesBox), knob(KnobGroup::waveView, 5), knob(KnobGroup::waveView, 3), knob(KnobGroup::waveView, 1),
    knob(KnobGroup::waveView, 2), knob(KnobGroup::waveView, 7), knob(KnobGroup::waveView, 0),
    knob(KnobGroup::waveView, 6), part(Part::flipPanKnob), knob(KnobGroup::waveView, 4), knob(KnobGroup::mainVol, 0),
    knob(KnobGroup::scrub, 0),
    // Magnets and action.
    VESK_KNOBS(selectedMagnet, 14), VESK_KNOBS(action, 5),
    // Envelopes and LFOs.
    VESK_ENV_HOOKS(0), VESK_ENV_HOOKS(1),
    VESK_LFO_HOOKS(0), VESK_LFO_HOOKS(1), VESK_LFO_HOOKS(2), VESK_LFO_HOOKS(3),
    VESK_LFO_HOOKS(4), VESK_LFO_HOOKS(5), VESK_LFO_HOOKS(6), VESK_LFO_HOOKS(7),
    // Spawnable modules.
    VESK_EXTRA_OSC_HOOKS(0), VESK_EXTRA_OSC_HOOKS(1), VESK_EXTRA_OSC_HOOKS(2), VESK_EXTRA_OSC_HOOKS(3),
    VESK_EXTRA_OSC_HOOKS(4),
    VESK_STEP_SEQ_HOOKS(0), VESK_STEP_SEQ_HOOKS(1), VESK_STEP_SEQ_HOOKS(2), VESK_STEP_SEQ_HOOKS(3),
    VESK_STEP_SEQ_HOOKS(4), VESK_STEP_SEQ_HOOKS(5), VESK_STEP_SEQ_HOOKS(6), VESK_STEP_SEQ_HOOKS(7),
    VESK_FOLLOWER_HOOKS(0), VESK_FOLLOWER_HOOKS(1), VESK_FOLLOWER_HOOKS(2),
};
// Counts controls after expansion, not macro uses: VESK_KNOBS(main, 10) alone adds ten.
const int numSaveHooks = static_cast<int>(sizeof(saveHooks) / sizeof(saveHooks[0]));
// Text keys and the controls they stand for. The index is the knob's place in its own group and
// does not carry over between similar groups: "dryWet" is main 9, after the vowel and formant
// knobs, while "efDryWet" is extraFilter 5, before them. Numbers inside keys count from 1 and
// indices from 0, so "macro1" is index 0 and "source2Depth" is index 1. The keys of the magnet
// knobs are not listed, as findKnobKey() takes them from the target table.
const KnobKeyRow knobKeyRows[] = {
    { "pitch", knob(KnobGroup::main, 0) },
    { "gain", knob(KnobGroup::main, 1) },
    { "cutoff", knob(KnobGroup::main, 2) },
    { "reso", knob(KnobGroup::main, 3) },
    { "drive", knob(KnobGroup::main, 4) },
    { "morph", knob(KnobGroup::main, 5) },
    { "slope", knob(KnobGroup::main, 6) },
    { "vowel", knob(KnobGroup::main, 7) },
    { "formantShift", knob(KnobGroup::main, 8) },
    { "dryWet", knob(KnobGroup::main, 9) },
    { "pfCycleSkip", knob(KnobGroup::preFilter, 0) },
    { "pfCurvature", knob(KnobGroup::preFilter, 1) },
    { "pfCutoff", knob(KnobGroup::preFilter, 2) },
    { "pfReso", knob(KnobGroup::preFilter, 3) },
    { "pfDryWet", knob(KnobGroup::preFilter, 4) },
    { "chorusAmt", knob(KnobGroup::chorus, 0) },
    { "chorusDetune", knob(KnobGroup::chorus, 1) },
    { "chorusRate", knob(KnobGroup::chorus, 2) },
    { "chorusFilter", knob(KnobGroup::chorus, 3) },
    { "delayFb", knob(KnobGroup::delay, 0) },
    { "delayMix", knob(KnobGroup::delay, 1) },
    { "delayMs", knob(KnobGroup::delay, 2) },
    { "delayPP", knob(KnobGroup::delay, 3) },
    { "delayPhaseInv", knob(KnobGroup::delay, 4) },
    { "delayFilter", knob(KnobGroup::delay, 5) },
    { "reverbSize", knob(KnobGroup::reverb, 0) },
    { "reverbPreDelay", knob(KnobGroup::reverb, 1) },
    { "reverbDamp", knob(KnobGroup::reverb, 2) },
    { "reverbMix", knob(KnobGroup::reverb, 3) },
    { "efCutoff", knob(KnobGroup::extraFilter, 0) },
    { "efReso", knob(KnobGroup::extraFilter, 1) },
    { "efDrive", knob(KnobGroup::extraFilter, 2) },
    { "efMorph", knob(KnobGroup::extraFilter, 3) },
    { "efSlope", knob(KnobGroup::extraFilter, 4) },
    { "efDryWet", knob(KnobGroup::extraFilter, 5) },
    { "efVowel", knob(KnobGroup::extraFilter, 6) },
    { "efFormantShift", knob(KnobGroup::extraFilter, 7) },
    { "magSpeedScale", knob(KnobGroup::globalScale, 0) },
    { "lfoSpeedScale", knob(KnobGroup::globalScale, 1) },
    { "lfoDepthScale", knob(KnobGroup::globalScale, 2) },
    { "envSpeedScale", knob(KnobGroup::globalScale, 3) },
    { "envDepthScale", knob(KnobGroup::globalScale, 4) },
    { "allSpeed", knob(KnobGroup::globalScale, 5) },
    { "allDepth", knob(KnobGroup::globalScale, 6) },
    { "allSpeedDepth", knob(KnobGroup::globalScale, 7) },
    { "glide", knob(KnobGroup::glide, 0) },
    { "macro1", part(Part::macroKnob, 0, 0) },
    { "magZoom", knob(KnobGroup::magnetView, 0) },
    { "magCenter", knob(KnobGroup::magnetView, 1) },
    { "magAbsolute", knob(KnobGroup::magnetView, 2) },
    { "macroMacro", knob(KnobGroup::magnetView, 3) },
    { "pan12", knob(KnobGroup::octave, 0) },
    { "pan12Detune", knob(KnobGroup::octave, 1) },
    { "panSplit", knob(KnobGroup::octave, 2) },
    { "splitDetune", knob(KnobGroup::octave, 3) },
    { "oct2Up", knob(KnobGroup::octave, 4) },
    { "oct2Detune", knob(KnobGroup::octave, 5) },
    { "tanhDrive", knob(KnobGroup::saturator, 0) },
    { "tanhMix", knob(KnobGroup::saturator, 1) },
    { "zoomY", knob(KnobGroup::waveView, 0) },
    { "zoomX", knob(KnobGroup::waveView, 1) },
    { "warpX", knob(KnobGroup::waveView, 2) },
    { "centerX", knob(KnobGroup::waveView, 3) },
    { "straighten", knob(KnobGroup::waveView, 4) },
    { "phaseGlobal", knob(KnobGroup::waveView, 5) },
    { "noise", knob(KnobGroup::waveView, 6) },
    { "centerY", knob(KnobGroup::waveView, 7) },
    { "subMix", knob(KnobGroup::sub, 0) },
    { "sub2Mix", knob(KnobGroup::sub, 1) },
    { "subSource", knob(KnobGroup::sub, 2) },
    { "detune", part(Part::unisonKnob, 0, 0) },
    { "spread", part(Part::unisonKnob, 0, 1) },
    { "flipPan", part(Part::flipPanKnob, 0, 0) },
    { "attraction", knob(KnobGroup::action, 0) },
    { "repulsion", knob(KnobGroup::action, 1) },
    { "friction", knob(KnobGroup::action, 2) },
    { "actionDepth", knob(KnobGroup::action, 3) },
    { "actionSmooth", knob(KnobGroup::action, 4) },
    { "sourceDepth", knob(KnobGroup::sourceDepth, 0) },
    { "source2Depth", knob(KnobGroup::sourceDepth, 1) },
    { "source3Depth", knob(KnobGroup::sourceDepth, 2) },
    { "source4Depth", knob(KnobGroup::sourceDepth, 3) },
    { "mainVol", knob(KnobGroup::mainVol, 0) },
    { "looperScrub", knob(KnobGroup::scrub, 0) },
};
const int numKnobKeyRows = static_cast<int>(sizeof(knobKeyRows) / sizeof(knobKeyRows[0]));

// Returns true and fills control when the key is known. Otherwise it returns false and leaves
// control as the caller passed it, so the result has to be checked before control is used. The
// match is exact, including upper and lower case, and the search is linear through both sources.
bool findKnobKey(const juce::String& key, ControlRef& control) noexcept
{
    // The first match ends the search, so a key in these rows takes precedence over an equal
    // magnet key, and a second row with the same key would never be reached.
    for (const auto& row : knobKeyRows)
        if (key == row.key)
        {
            control = row.control;
            return true;
        }
    // The magnet macro knobs and the edit knobs go by the target table's
    // magnet macro list: macro k's ID, and the base it moves.
    for (int k = 0; k < vesk::modtargets::numMagnetMacros; ++k)
    {
        // The position k is used directly as the knob index in both magnet groups, so the macro
        // list must keep the order of those knobs. Inserting a macro in the middle would shift
        // each later key to the wrong knob.
        const auto& macro = vesk::modtargets::magnetMacros[k];
        if (key == macro.macroId || key == vesk::modtargets::magnetBase(macro.param))
        {
            // Which of the two names matched decides the group. For k = 2, the macro's ID gives
            // allMagnets knob 2 and the base gives selectedMagnet knob 2. Should both names ever
            // be equal, the macro knob wins, because its ID is tested first.
            control = knob(key == macro.macroId ? KnobGroup::allMagnets : KnobGroup::selectedMagnet, k);
            return true;
        }
    }
    return false;
}
} // namespace colourgroups
