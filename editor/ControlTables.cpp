/*
 * Holds the editor's controls as constant data: what each knob is bound to, which controls exist
 * beside the knobs, and the help text they show. The two large tables, knobRows and fixedRows,
 * identify a control by a kind plus an index, and each has a count constant beside it so that a
 * reader can walk it from the first row to the last. Where a row in fixedRows has empty help for a
 * control with several states or buttons, such as the magnet slots and the step sequencer buttons,
 * separate strings or arrays further down carry the wording. The small arrays are read by
 * position, so their order is part of their meaning. Nothing here changes at run time; the two
 * functions only look up or build text.
 */
#include "editor/ControlTables.h"

#include "modulation/ModTargets.h"
#include "widgets/RecorderCommands.h"

namespace controls
{
namespace
{
// The paragraph every action formula control's help begins with.
#define kActionFormula                                                                                             \
    "Action Formula needs to have Action enabled (button on top of the magnet Number column) and have magnets of " \
    "opposite Polarities. The Magnets can be set in motion by flicking a magnet (drag magnet and release mouse "   \
    "button while still dragging), or by the Magnets Speed knobs, or by the right amount of Attraction or "        \
    "Repulsion.\n\n"
// This has to be a macro and not a constant, because the octave rows join it to their own text by
// placing two string literals side by side, which the compiler merges into one. The closing blank
// line makes the text of each row start a new paragraph. Macros ignore namespaces, so the name
// stays defined to the end of this source file.
#define kOctaveLayers "Octave layers add copies of every voice an octave or two above it.\n\n"
// Magnet macro knob k: its parameter is macro k of the target table's list.
#define VESK_MAGNET_MACRO_ROW(k, caption, moves, colour)                                                            \
    { KnobGroup::allMagnets, k, caption, vesk::modtargets::magnetMacros[k].macroId, colour, true, 0,                \
      "Moves the " moves " of every magnet at once, each from its own setting." },
} // namespace

// A knob is found by its group and index, not by its row position or caption: in waveView, index 7
// stands between 3 and 4, and captions such as Depth, Filter and Drive repeat. Colour group rows
// of the tableKnob kind use the same pair, so renumbering a knob here means changing them too. The
// fourth field is the parameter id, and its numbering differs by family: index 1 is wf2Depth for
// followers, source2Depth for sources, but stepSeq1Depth for step sequencers. The magnet macro
// rows take theirs from magnetMacros by position, so row 4, Size, needs entry 4 there to be the
// size macro.
const KnobRow knobRows[] = {
    { KnobGroup::main, 0, "Pitch", "pitch", 0, true, 0, "Fine-tunes the pitch of every voice up or down." },
    { KnobGroup::main, 1, "Volume", "gain", 0, false, 0, "Sets the output level of the instrument." },
    { KnobGroup::waveView, 0, "Zoom Y", "zoomY", 0, true, 0, "Zooms the waveform screen vertically." },
    { KnobGroup::waveView, 1, "Zoom X", "zoomX", 0, true, 0, "Zooms the waveform screen horizontally." },
    { KnobGroup::waveView, 2, "Warp X", "warpX", 0, true, 0, "Warps the horizontal scale of the waveform screen." },
    { KnobGroup::waveView, 3, "Center X", "centerX", 0, true, 0, "Moves the centre of the waveform view left or right." },
    { KnobGroup::waveView, 7, "Center Y", "centerY", 0, true, 0, "Moves the centre of the waveform view up or down." },
    { KnobGroup::waveView, 4, "Straight M", "straighten", 6, true, 0, "Straightens the bend that the magnets leave on the waveform." },
    { KnobGroup::waveView, 5, "Phase", "phaseGlobal", 0, true, 0, "Shifts the phase of the whole waveform." },
    { KnobGroup::waveView, 6, "Noise", "noiseLayer", 0, true, 0, "Blends a noise layer into the waveform." },
    { KnobGroup::sub, 0, "Sub", "subMix", 0, false, 0, "Level of the sub oscillator one octave below." },
    { KnobGroup::sub, 1, "SubBlend", "sub2Mix", 0, false, 0, "Blends between the two sub oscillator layers." },
    { KnobGroup::sub, 2, "SubSource", "subSource", 0, false, 0, "Chooses the waveform the sub oscillator follows." },
    { KnobGroup::globalScale, 1, "LFO Speed", "lfoSpeedScale", 0, true, 0, "Scales the speed of every LFO." },
    { KnobGroup::globalScale, 2, "LFO Depth", "lfoDepthScale", 0, true, 0, "Scales the depth of every LFO." },
    { KnobGroup::globalScale, 0, "Mag Speed", "magSp", 0, true, 0, "Scales the speed of every moving magnet." },
    { KnobGroup::globalScale, 3, "ENV Speed", "envSpeedScale", 0, true, 0, "Scales the times of every envelope." },
    { KnobGroup::globalScale, 4, "ENV Depth", "envDepthScale", 0, true, 0, "Scales the depth of every envelope." },
    { KnobGroup::globalScale, 5, "All Speed", "allSpeed", 0, true, 0, "Scales the speed of every modulation source at once." },
    { KnobGroup::globalScale, 6, "All Depth", "allDepth", 0, true, 0, "Scales the depth of every modulation source at once." },
    { KnobGroup::globalScale, 7, "All", "allSpeedDepth", 0, true, 0, "Scales speed and depth of every modulation source together." },
    { KnobGroup::glide, 0, "Glide", "glideTime", 0, false, 'M', "Time the pitch takes to glide from one note to the next in mono mode." },
    { KnobGroup::main, 2, "Cutoff", "filterCutoff", 5, false, 0, "Cutoff frequency of the main filter." },
    { KnobGroup::main, 3, "Resonance", "filterReso", 6, false, 0, "Resonance of the main filter at its cutoff." },
    { KnobGroup::main, 4, "Drive", "filterDrive", 7, false, 0, "Drives the signal into the main filter." },
    { KnobGroup::main, 5, "LP/BP/HP", "filterMorph", 0, false, 0, "Morphs the main filter from low-pass through band-pass to high-pass." },
    { KnobGroup::main, 6, "Slope", "filterSlope", 1, false, 0, "Steepness of the main filter." },
    { KnobGroup::main, 7, "Vowel", "filterVowel", 0, false, 0, "Morphs the main filter into a vowel (formant) filter." },
    { KnobGroup::main, 8, "Formant", "filterFormantShift", 0, true, 0, "Shifts the formants of the vowel filter up or down." },
    { KnobGroup::main, 9, "Dry/Wet", "filterDryWet", 2, false, 0, "Blends the unfiltered and the filtered signal." },
    { KnobGroup::preFilter, 0, "Cycle Skip", "pfCycleSkip", 3, true, 0, "Skips waveform cycles in a pattern before the filter." },
    { KnobGroup::preFilter, 1, "Curvature", "pfCurvature", 4, false, 0, "Bends the curve of the pre-filter." },
    { KnobGroup::preFilter, 2, "Prefilter", "pfCutoff", 5, true, 0, "Cutoff of the pre-filter ahead of the main filter." },
    { KnobGroup::preFilter, 3, "Resonance", "pfReso", 6, false, 0, "Resonance of the pre-filter." },
    { KnobGroup::preFilter, 4, "Dry/Wet", "pfDryWet", 7, false, 0, "Blends the signal before and after the pre-filter." },
    { KnobGroup::selectedMagnet, 0, "Force", "magForce0", 0, true, 0, "Strength with which the selected magnet bends the waveform." },
    { KnobGroup::selectedMagnet, 1, "Speed", "magSpeed0", 4, true, 0, "Speed at which the selected magnet travels." },
    { KnobGroup::selectedMagnet, 2, "Down/Up", "magUpDown0", 4, true, 0, "Moves the selected magnet down or up." },
    { KnobGroup::selectedMagnet, 3, "Left/Right", "magLeftRight0", 4, true, 0, "Moves the selected magnet left or right." },
    { KnobGroup::selectedMagnet, 4, "Size", "magSize0", 0, false, 0, "Width of the selected magnet's field." },
    { KnobGroup::selectedMagnet, 5, "Polarity", "magPolarity0", 0, true, 0, "Polarity of the selected magnet: pushing, neutral or pulling." },
    { KnobGroup::selectedMagnet, 6, "Shape", "magShape0", 0, true, 0, "Shape of the selected magnet's field." },
    { KnobGroup::selectedMagnet, 7, "Resolution", "magResolution0", 0, true, 0, "Resolution with which the selected magnet bends the waveform." },
    { KnobGroup::selectedMagnet, 8, "Phase", "magPhase0", 0, true, 0, "Phase of the selected magnet's motion." },
    { KnobGroup::selectedMagnet, 9, "Unfold", "magUnfold0", 0, true, 0, "Unfolds the bend of the selected magnet." },
    { KnobGroup::selectedMagnet, 10, "Bend", "magBend0", 0, true, 0, "Bends the field of the selected magnet." },
    { KnobGroup::selectedMagnet, 11, "Delay", "magDelay0", 4, true, 0, "Delays the selected magnet's effect on the waveform." },
    { KnobGroup::selectedMagnet, 12, "Feedback", "magFeedback0", 4, true, 0, "Feeds the selected magnet's delayed effect back into itself." },
    { KnobGroup::selectedMagnet, 13, "FX", "magFx0", 0, true, 0, "Amount of the selected magnet's FX type." },
    { KnobGroup::chorus, 0, "Chorus", "chorusAmt", 0, false, 'C', "Amount of chorus on the output." },
    { KnobGroup::chorus, 1, "Detune", "chorusDetune", 1, false, 'C', "Detuning of the chorus voices." },
    { KnobGroup::chorus, 2, "Rate", "chorusRate", 2, false, 'C', "Modulation rate of the chorus." },
    { KnobGroup::chorus, 3, "Filter", "chorusFilter", 3, true, 'C', "Tone filter of the chorus." },
    { KnobGroup::saturator, 0, "Drive", "tanhDrive", 0, false, '3', "Drives the output into the saturator." },
    { KnobGroup::saturator, 1, "Mix", "tanhMix", 1, false, '3', "Blends the dry and the saturated signal." },
    { KnobGroup::delay, 0, "Feedback", "delayFeedback", 4, false, 'D', "Amount of the delay fed back into itself." },
    { KnobGroup::delay, 1, "Mix", "delayMix", 4, false, 'D', "Blends the dry signal and the delay." },
    { KnobGroup::delay, 2, "Milliseconds", "delayMs", 4, true, 'D', "Adds a delay time in milliseconds to the tempo division." },
    { KnobGroup::delay, 3, "PingPong", "delayPingPong", 4, true, 'D', "Bounces the delay between the left and right channels." },
    { KnobGroup::delay, 4, "PhaseInv", "delayWidth", 4, true, 'D', "Inverts the phase of one delay channel for width." },
    { KnobGroup::delay, 5, "Filter", "delayFilter", 4, true, 'D', "Tone filter inside the delay loop." },
    { KnobGroup::reverb, 0, "Rev Size", "reverbSize", 5, false, 'R', "Size of the reverb room." },
    { KnobGroup::reverb, 1, "Pre-delay", "reverbPreDelay", 5, false, 'R', "Time before the reverb sets in." },
    { KnobGroup::reverb, 2, "Filter", "reverbDamping", 5, true, 'R', "Damping of the reverb tail." },
    { KnobGroup::reverb, 3, "Dry/Wet", "reverbMix", 5, false, 'R', "Blends the dry signal and the reverb." },
    { KnobGroup::action, 0, "Attraction", "attraction", 0, true, 'A', kActionFormula "Attraction sets how strongly magnets of opposite polarity pull each other." },
    { KnobGroup::action, 1, "Repulsion", "actionRepulsion", 0, true, 'A', kActionFormula "Repulsion sets how strongly magnets of the same polarity push each other away." },
    { KnobGroup::action, 2, "Friction", "actionFriction", 0, false, 'A', kActionFormula "Friction slows the magnets down as they move." },
    { KnobGroup::action, 3, "Depth", "actionDepth", 0, true, 'A', kActionFormula "Depth sets how far the action moves the magnets." },
    { KnobGroup::action, 4, "Smooth", "actionSmooth", 0, false, 'A', kActionFormula "Smooth softens the motion the action gives the magnets." },
    { KnobGroup::extraFilter, 0, "Cutoff", "efCutoff", 0, false, 'F', "Cutoff frequency of the extra filter." },
    { KnobGroup::extraFilter, 1, "Resonance", "efReso", 0, false, 'F', "Resonance of the extra filter." },
    { KnobGroup::extraFilter, 2, "Drive", "efDrive", 0, false, 'F', "Drives the signal into the extra filter." },
    { KnobGroup::extraFilter, 3, "LP/BP/HP", "efMorph", 0, true, 'F', "Morphs the extra filter from low-pass through band-pass to high-pass." },
    { KnobGroup::extraFilter, 4, "Slope", "efSlope", 0, false, 'F', "Steepness of the extra filter." },
    { KnobGroup::extraFilter, 5, "Dry/Wet", "efDryWet", 0, false, 'F', "Blends the signal before and after the extra filter." },
    { KnobGroup::extraFilter, 6, "Vowel", "efVowel", 0, false, 'F', "Morphs the extra filter into a vowel filter." },
    { KnobGroup::extraFilter, 7, "Formant", "efFormantShift", 0, true, 'F', "Shifts the formants of the extra filter's vowel." },
    { KnobGroup::mainVol, 0, "Main Vol", "mainVol", 0, false, 'G', "Final output volume after every effect." },
    { KnobGroup::followerDepth, 0, "Depth", "wf1Depth", 0, true, 'H', "Modulation depth of this wave follower." },
    { KnobGroup::followerSmooth, 0, "Smooth", "wf1Smooth", 0, false, 'H', "Smoothing of this wave follower's output." },
    { KnobGroup::followerDepth, 1, "Depth", "wf2Depth", 0, true, 'H', "Modulation depth of this wave follower." },
    { KnobGroup::followerSmooth, 1, "Smooth", "wf2Smooth", 0, false, 'H', "Smoothing of this wave follower's output." },
    { KnobGroup::followerDepth, 2, "Depth", "wf3Depth", 0, true, 'H', "Modulation depth of this wave follower." },
    { KnobGroup::followerSmooth, 2, "Smooth", "wf3Smooth", 0, false, 'H', "Smoothing of this wave follower's output." },
    VESK_MAGNET_MACRO_ROW(0, "Force", "force", 0)
    VESK_MAGNET_MACRO_ROW(1, "Speed", "speed", 4)
    VESK_MAGNET_MACRO_ROW(2, "Up/Down", "up/down", 4)
    VESK_MAGNET_MACRO_ROW(3, "Left/Right", "left/right", 4)
    VESK_MAGNET_MACRO_ROW(4, "Size", "size", 0)
    VESK_MAGNET_MACRO_ROW(5, "Polarity", "polarity", 0)
    VESK_MAGNET_MACRO_ROW(6, "Shape", "shape", 0)
    VESK_MAGNET_MACRO_ROW(7, "Resolution", "resolution", 0)
    VESK_MAGNET_MACRO_ROW(8, "Phase", "phase", 0)
    VESK_MAGNET_MACRO_ROW(9, "Unfold", "unfold", 0)
    VESK_MAGNET_MACRO_ROW(10, "Bend", "bend", 0)
    VESK_MAGNET_MACRO_ROW(11, "Delay", "delay", 4)
    VESK_MAGNET_MACRO_ROW(12, "Feedback", "feedback", 4)
    VESK_MAGNET_MACRO_ROW(13, "FX", "fx", 0)
    { KnobGroup::magnetView, 0, "Zoom M", "magZoom", 6, true, '2', "Zooms the magnet view of the waveform screen." },
    { KnobGroup::magnetView, 1, "Center M", "magCenter", 6, true, 0, "Moves the centre of the magnet view." },
    { KnobGroup::magnetView, 2, "Absolute", "magAbsolute", 6, false, 'J', "Blends the magnets' bend from relative to absolute." },
    { KnobGroup::magnetView, 3, "Macro-Macro", "macroMacro", 6, false, '4', "Drives every magnet macro knob at once." },
    { KnobGroup::octave, 0, "Pan 1&2", "pan12", 0, true, 0, kOctaveLayers "Spreads the first two layers across the stereo field." },
    { KnobGroup::octave, 1, "Detune", "pan12Detune", 0, true, 0, kOctaveLayers "Detunes the first two layers against each other." },
    { KnobGroup::octave, 2, "+1 Oct", "panSplit", 0, true, 0, kOctaveLayers "Level of the layer one octave up." },
    { KnobGroup::octave, 3, "+1 Det", "splitDetune", 0, true, 0, kOctaveLayers "Detuning of the layer one octave up." },
    { KnobGroup::octave, 4, "+2 Oct", "oct2Up", 0, true, 0, kOctaveLayers "Level of the layer two octaves up." },
    { KnobGroup::octave, 5, "+2 Det", "oct2Detune", 0, true, 0, kOctaveLayers "Detuning of the layer two octaves up." },
    { KnobGroup::sourceDepth, 0, "Depth", "sourceDepth", 0, true, 'S', "Controls the modulation depth of this external MIDI source." },
    { KnobGroup::sourceDepth, 1, "Depth", "source2Depth", 0, true, '6', "Controls the modulation depth of this external MIDI source." },
    { KnobGroup::sourceDepth, 2, "Depth", "source3Depth", 0, true, '7', "Controls the modulation depth of this external MIDI source." },
    { KnobGroup::sourceDepth, 3, "Depth", "source4Depth", 0, true, '8', "Controls the modulation depth of this external MIDI source." },
    { KnobGroup::stepSeqSpeed, 0, "Speed", "stepSeqSpeed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 0, "Depth", "stepSeqDepth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 0, "Swing", "stepSeqSwing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 0, "Smooth", "stepSeqSmooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::stepSeqSpeed, 1, "Speed", "stepSeq1Speed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 1, "Depth", "stepSeq1Depth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 1, "Swing", "stepSeq1Swing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 1, "Smooth", "stepSeq1Smooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::stepSeqSpeed, 2, "Speed", "stepSeq2Speed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 2, "Depth", "stepSeq2Depth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 2, "Swing", "stepSeq2Swing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 2, "Smooth", "stepSeq2Smooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::stepSeqSpeed, 3, "Speed", "stepSeq3Speed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 3, "Depth", "stepSeq3Depth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 3, "Swing", "stepSeq3Swing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 3, "Smooth", "stepSeq3Smooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::stepSeqSpeed, 4, "Speed", "stepSeq4Speed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 4, "Depth", "stepSeq4Depth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 4, "Swing", "stepSeq4Swing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 4, "Smooth", "stepSeq4Smooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::stepSeqSpeed, 5, "Speed", "stepSeq5Speed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 5, "Depth", "stepSeq5Depth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 5, "Swing", "stepSeq5Swing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 5, "Smooth", "stepSeq5Smooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::stepSeqSpeed, 6, "Speed", "stepSeq6Speed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 6, "Depth", "stepSeq6Depth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 6, "Swing", "stepSeq6Swing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 6, "Smooth", "stepSeq6Smooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::stepSeqSpeed, 7, "Speed", "stepSeq7Speed", 5, false, 'Q', "Speed at which this step sequencer advances." },
    { KnobGroup::stepSeqDepth, 7, "Depth", "stepSeq7Depth", 5, true, 'Q', "Modulation depth of this step sequencer." },
    { KnobGroup::stepSeqSwing, 7, "Swing", "stepSeq7Swing", 5, true, 'Q', "Swing between the even and odd steps." },
    { KnobGroup::stepSeqSmooth, 7, "Smooth", "stepSeq7Smooth", 5, false, 'Q', "Smooths the jumps between steps." },
    { KnobGroup::motionSpeed, 0, "Speed", "motionRec0Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 0, "Depth", "motionRec0Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::motionSpeed, 1, "Speed", "motionRec1Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 1, "Depth", "motionRec1Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::motionSpeed, 2, "Speed", "motionRec2Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 2, "Depth", "motionRec2Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::motionSpeed, 3, "Speed", "motionRec3Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 3, "Depth", "motionRec3Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::motionSpeed, 4, "Speed", "motionRec4Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 4, "Depth", "motionRec4Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::motionSpeed, 5, "Speed", "motionRec5Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 5, "Depth", "motionRec5Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::motionSpeed, 6, "Speed", "motionRec6Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 6, "Depth", "motionRec6Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::motionSpeed, 7, "Speed", "motionRec7Speed", 7, false, 'Y', "Playback speed of this motion lane." },
    { KnobGroup::motionDepth, 7, "Depth", "motionRec7Depth", 7, true, 'Y', "Depth with which this motion lane moves its magnet." },
    { KnobGroup::scrub, 0, "Scrub", "looperScrub", 0, false, 'B', "Scrubs through the magnet recording by hand." },
};
#undef VESK_MAGNET_MACRO_ROW

// The row count is derived from the array, so adding or removing a knob needs no second edit. It
// must be computed where the full initialiser is visible, since sizeof cannot be applied to an
// array declared without a bound. A reader may use row positions from 0 up to, but not including,
// this value.
const int numKnobRows = static_cast<int>(sizeof(knobRows) / sizeof(knobRows[0]));

// Text for a slot that holds a magnet. The magnetSlot rows of fixedRows leave their help empty
// because the wording depends on whether the slot is filled, which a constant row cannot express.
// One string serves all eight slots, so it must not mention a slot number. The gestures it lists
// are plain text with no link to the code that handles them, so a change to a gesture has to be
// repeated here.
const char* const filledMagnetSlotHelp =
    "Magnet Slot. Click to select this magnet and edit it with the magnet knobs; shift-click adds it to the "
    "group that the all-magnet knobs move together.\n\n"
    "The small boxes mute, anchor, reverse or park the magnet and give it a cluster; double-click removes it.\n\n"
    "Click-drag the slot onto an empty slot to copy the magnet there.";
// Counterpart of the filled slot text, for a slot without a magnet. Both strings describe the copy
// gesture, one from the slot being dragged and the other from the slot receiving it, so they
// should be edited together.
const char* const emptyMagnetSlotHelp =
    "Empty Magnet Slot. Click on it to spawn a Magnet, or click-drag a filled Slot to copy it.";

namespace
{
// Help for the action arrow, used by the actionArrow row below. The shared action paragraph comes
// first and ends in a blank line, so the user reads the general conditions and then, as a separate
// paragraph, what this arrow does. It has to stand above fixedRows, which copies the pointer while
// it is being initialised.
const char* const actionFormulaArrowHelp = kActionFormula
    "Assign a modulation which will be triggered whenever forces of attraction or repulsion are acting on the "
    "magnet that is currently selected in the magnet number box.";
// Used by the autoDamp row. That row carries the character A, the same one found on the five
// action knobs in knobRows and on the sameForm and actionArrow rows, so these controls form one
// set and a change of the character should cover them all.
const char* const autoDampHelp = kActionFormula
    "When enabled, automatically dampens magnet speed over time to prevent runaway oscillation. Disable for "
    "free-running magnet motion.";
// Used by the sameForm row. Like the two strings above, it opens with the shared action paragraph,
// so an edit to that macro alters this text, the other two and the help of the five action knobs
// at once.
const char* const sameFormHelp = kActionFormula
    "When enabled, all magnets use the same force shape regardless of polarity. Normally, positive and negative "
    "polarity magnets have different shapes (V vs W). Same Form makes them all use the single-peak V shape.";
// Used by the waveformScreen row. It goes without the action paragraph, because the screen is
// described as usable whether or not the action formula is on. The blank lines split it into three
// parts: what is displayed, how magnets are edited with the mouse, and what a drag means while a
// modulation source is armed.
const char* const waveformScreenHelp =
    "The waveform screen shows one cycle of the sound as the magnets bend it.\n\n"
    "Click on the screen to place a magnet, drag a magnet to move it, drag its edge to change its size and "
    "double-click it to remove it.\n\n"
    "While a modulation source is armed, dragging a magnet assigns the source to its position.";
} // namespace

// Controls outside the binding table, keyed by kind and index; the index tells apart repeated
// controls, such as magnet slots 0 to 7. The third field is kShown, kNeverShown or a character,
// and many characters recur in the seventh field of knobRows: Q marks the step sequencer knobs
// there and their display, arrow and buttons here. The escaped bytes in the first row are a UTF-8
// dash, so the help must be read as UTF-8, not ASCII. A hex escape swallows any hex digits after
// it, so the space behind the dash must stay. Each use of VESK_STEP_SEQ_ROWS adds three rows.
const FixedRow fixedRows[] = {
    { Fixed::waveformSelector, 0, kShown,
      "Selects the base waveform shape. Buffer mode uses no predetermined shape \xe2\x80\x94 magnets leave their "
      "imprint on a blank waveform which consolidates over time." },
    { Fixed::waveformScreen, 0, kShown, waveformScreenHelp },
    { Fixed::octaveDisplay, 0, kShown,
      "Shifts the pitch up or down by whole octaves (-3 to +3). Click to cycle, or drag vertically." },
    { Fixed::voicesDisplay, 0, 'W',
      "Controls the maximum number of simultaneous voices. Click to cycle between voice counts." },
    { Fixed::delayTimeDisplay, 0, 'D',
      "Delay time signature. Sets the delay time as a musical note value synced to the DAW tempo." },
    { Fixed::autoZoom, 0, kShown, "Zooms the waveform screen vertically by itself so the waveform fills it." },
    { Fixed::action, 0, kShown, "Switches the action formula on: magnets attract and repel one another." },
    { Fixed::pause, 0, kShown, "Pauses the motion of every magnet." },
    { Fixed::unisonDetune, 0, 'W', "Detunes the unison voices against each other." },
    { Fixed::unisonSpread, 0, 'W', "Spreads the unison voices across the stereo field." },
    { Fixed::flipPan, 0, kNeverShown, "Flips the voice between the left and right channels with the cycle skip." },
    { Fixed::macroKnob, 0, 'K', "The macro: one knob that drives every parameter assigned to it." },
    { Fixed::macroArrow, 0, 'K', "Arms the macro as a modulation source: click it, then drag on a knob." },
    { Fixed::settingsButton, 0, 'T',
      "Opens the Settings panel for save/load defaults, visual preferences, and synthesizer options." },
    { Fixed::saveLoadPanel, 0, 'P', "" },
    { Fixed::setButton, 0, kShown, "" },
    { Fixed::saveButton, 0, kShown, "" },
    { Fixed::plusButton, 0, kShown, "Adds a new magnet with positive (plus) polarity." },
    { Fixed::minusButton, 0, kShown, "Adds a new magnet with negative (minus) polarity." },
    { Fixed::magnetFx, 0, kShown, "FX type for the selected magnet. Choose from Clip, Wavefold, Bitcrush, FM, Ring Mod, and more." },
    { Fixed::magnetTravel, 0, kShown, "Enables horizontal travel for the selected magnet." },
    { Fixed::magnetTravel, 1, kShown, "Enables vertical travel for the selected magnet." },
    { Fixed::magnetTravel, 2, kShown, "When active, the selected magnet wraps around the left/right edges instead of bouncing." },
    { Fixed::magnetTravel, 3, kShown, "When active, the selected magnet wraps around the top/bottom edges instead of bouncing." },
    { Fixed::allMagnetFx, 0, kShown, "FX type applied within each magnet's radius. Choose from Clip, Wavefold, Bitcrush, FM, Ring Mod, and more." },
    { Fixed::allMagnetTravel, 0, kShown, "Enables horizontal travel. When active, magnets move left and right." },
    { Fixed::allMagnetTravel, 1, kShown, "Enables vertical travel. When active, magnets move up and down." },
    { Fixed::allMagnetTravel, 2, kShown, "When active, magnets wrap around the left and right edges instead of bouncing." },
    { Fixed::allMagnetTravel, 3, kShown, "When active, magnets wrap around the top and bottom edges instead of bouncing." },
    { Fixed::autoDamp, 0, 'A', autoDampHelp },
    { Fixed::sameForm, 0, 'A', sameFormHelp },
    { Fixed::actionArrow, 0, 'A', actionFormulaArrowHelp },
    { Fixed::freeze, 0, kShown, "" },
    { Fixed::hardWall, 0, 'X',
      "When enabled, magnets cannot wrap around the waveform boundaries. They bounce off the edges instead." },
    { Fixed::norm, 0, '5', "Normalizes the output level to prevent volume changes when adding or removing magnets." },
    { Fixed::mono, 0, 'M', "" },
    { Fixed::magnetSlot, 0, kShown, "" },
    { Fixed::magnetSlot, 1, kShown, "" },
    { Fixed::magnetSlot, 2, kShown, "" },
    { Fixed::magnetSlot, 3, kShown, "" },
    { Fixed::magnetSlot, 4, kShown, "" },
    { Fixed::magnetSlot, 5, kShown, "" },
    { Fixed::magnetSlot, 6, kShown, "" },
    { Fixed::magnetSlot, 7, kShown, "" },
    { Fixed::compactPresetBrowser, 0, kShown, "" },
    { Fixed::infoButton, 0, kShown, "" },
    { Fixed::followerArrow, 0, 'H', "Arms this wave follower as a modulation source." },
    { Fixed::followerArrow, 1, 'H', "Arms this wave follower as a modulation source." },
    { Fixed::followerArrow, 2, 'H', "Arms this wave follower as a modulation source." },
#define VESK_STEP_SEQ_ROWS(i)                                                                              \
    { Fixed::stepSeqDisplay, i, 'Q', "Draw the steps of this step sequencer: each bar is one step's value." }, \
    { Fixed::stepSeqArrow, i, 'Q', "Arms this step sequencer as a modulation source." },                     \
    { Fixed::stepSeqButtons, i, 'Q', "" },
    VESK_STEP_SEQ_ROWS(0) VESK_STEP_SEQ_ROWS(1) VESK_STEP_SEQ_ROWS(2) VESK_STEP_SEQ_ROWS(3)
    VESK_STEP_SEQ_ROWS(4) VESK_STEP_SEQ_ROWS(5) VESK_STEP_SEQ_ROWS(6) VESK_STEP_SEQ_ROWS(7)
#undef VESK_STEP_SEQ_ROWS
#define VESK_MOTION_ROW(i) { Fixed::motionRec, i, 'Y', "Records the motion of the selected magnet into this lane." },
    VESK_MOTION_ROW(0) VESK_MOTION_ROW(1) VESK_MOTION_ROW(2) VESK_MOTION_ROW(3)
    VESK_MOTION_ROW(4) VESK_MOTION_ROW(5) VESK_MOTION_ROW(6) VESK_MOTION_ROW(7)
#undef VESK_MOTION_ROW
    { Fixed::recorderStrip, 0, 'B',
      "The magnet recorder: records the motion of the magnets and plays it back in a loop." },
    { Fixed::extraOsc, 0, 'E', "" },
    { Fixed::extraOsc, 1, 'E', "" },
    { Fixed::extraOsc, 2, 'E', "" },
    { Fixed::extraOsc, 3, 'E', "" },
    { Fixed::extraOsc, 4, 'E', "" },
    { Fixed::cpuMeter, 0, 'U', "" },
    { Fixed::stepSequencer, 0, kNeverShown, "" },
};
// Counts the rows after macro expansion: the eight step sequencer uses contribute 8 x 3 = 24 rows
// and the motion lanes another 8. Counting source lines by hand would therefore give a wrong
// number.
const int numFixedRows = static_cast<int>(sizeof(fixedRows) / sizeof(fixedRows[0]));

// Position 0 is the entry without a note value. After it come six note lengths from 1/32 to 1/1,
// each as dotted, plain and triplet, which gives 1 + 6 x 3 = 19 names. The position is 1 + 3 x
// length + variant: 1/4 is length 3, so 1/4d, 1/4 and 1/4t sit at 10, 11 and 12. The list is not
// sorted by duration: 1/32d lasts 3/64 of a whole note, longer than 1/16t at 1/24, although it
// comes first. Inserting a name shifts the meaning of every later position. With the size fixed at
// 19, a forgotten name would leave a null pointer at the end.
const char* const delayDivisionNames[19] = { "0",    "1/32d", "1/32", "1/32t", "1/16d", "1/16", "1/16t",
                                             "1/8d", "1/8",   "1/8t", "1/4d",  "1/4",   "1/4t", "1/2d",
                                             "1/2",  "1/2t",  "1/1d", "1/1",   "1/1t" };

// Turns a loop length, counted in sixteenth notes, into the label of the matching row in the
// recorder's length table. The search is linear and exact: it neither rounds to the nearest length
// nor clamps. The caller gets a pointer to text it does not own and must not free.
const char* barLengthText(int sixteenths) noexcept
{
    // The first row with an equal length wins, so a duplicate length further down the table would
    // never be reached. Binding each row by reference means the returned label comes from the
    // table itself and not from a copy that ends with the loop.
    for (const auto& row : MagnetLooper::loopLengthTable)
        if (row.sixteenths == sixteenths)
            return row.label;
    // Reached when no row matches, which includes zero or negative lengths unless the table lists
    // them. The caller always has some text to draw, but cannot tell this answer from a real
    // match, so validity has to be checked elsewhere if it matters.
    return "4";
}

// Each row covers modulation sources from its first to its last number, both included: 20 to 27
// are the eight step sequencers, and a single source such as LFO1 repeats its number. The ranges
// do not overlap, so the order of the rows does not affect which one a source falls into; keep it
// that way when adding a row. Not every source has a row: 3 to 11, 13 and 31 are in none, so a
// lookup needs its own answer for them. Colours carry alpha in the top byte, where FF is fully
// opaque. Wave followers and envelope 1 share a colour but differ in the fourth value.
const SourceColourRow sourceColourRows[] = {
    { 32, 39, 0xFFFF8A65, 0.0f }, // action formulas
    { 28, 30, 0xFF88FF88, 0.06f }, // wave followers
    { 14, 19, 0xFF66BB6A, 0.0f }, // spawnable envelopes
    { 2, 2, 0xFF42A5F5, 0.0f },   // LFO1
    { 0, 0, 0xFF88FF88, 0.0f },   // envelope 1
    { 1, 1, 0xFFFFFFBB, 0.0f },   // envelope 2
    { 12, 12, 0xFFFF8A65, 0.0f }, // macro
    { 20, 27, 0xFF44CCCC, 0.0f }, // step sequencers
};
// Follows the table by itself, so a new source range is picked up by any loop bounded by this
// count.
const int numSourceColourRows = static_cast<int>(sizeof(sourceColourRows) / sizeof(sourceColourRows[0]));
// Source numbers of the four source devices, by position, the same number of entries as there are
// sourceDepth knobs. They are listed because they are not consecutive: the first is 13 and the
// rest start at 40. Computing the third as 13 + 2 would give 15, which is a spawnable envelope in
// the table above, whereas the array gives 41. None of the four falls into a row of
// sourceColourRows.
const int sourceDeviceSources[4] = { 13, 40, 41, 42 };

// Ordered like the envelope knob index in the colour group tables, 0 for attack to 4 for depth, so
// index 2 must stay Sustain. The texts name no envelope number, which lets ENV1 and ENV2 share
// them.
const char* const envelopeKnobHelp[5] = {
    "Attack: the time the envelope takes to rise to its peak.",
    "Decay: the time the envelope takes to fall from its peak to the sustain level.",
    "Sustain: the level the envelope holds while the note is held.",
    "Release: the time the envelope takes to fall to silence after the note is released.",
    "Depth: how strongly the envelope modulates what it is assigned to.",
};
// Shared by the envelope arrows, and so worded without a number. Unlike the macro, follower and
// step sequencer arrows, whose help sits in fixedRows, the envelope arrows have no row there, so
// this string is the place to change their wording.
const char* const envelopeArrowHelp =
    "Envelope modulation source.\n\n"
    "Click the arrow to arm the envelope, then drag on any knob to assign it: drag up for a positive amount, "
    "down for a negative one.\n\n"
    "Right-click the arrow to choose its colour.";
// Ordered like the LFO knob index, 0 for speed to 3 for exponential, and shared by all eight LFO
// strips. The Speed text covers two cases, a free rate and a tempo division, because the same knob
// serves both and the text does not change with the sync state.
const char* const lfoKnobHelp[4] = {
    "Speed: the rate of the LFO, or its tempo division while it is synced.",
    "Depth: how strongly the LFO modulates what it is assigned to.",
    "Phase: where in its cycle the LFO starts.",
    "Exponential: bends the LFO's shape towards its low or its high end.",
};
// An LFO has no separate arrow, unlike an envelope, so its display does both jobs and the text has
// to explain where to click: the upper part arms the source, the lowest part picks the shape. If
// the split between the two areas changes, this wording must follow.
const char* const lfoDisplayHelp =
    "LFO modulation source.\n\n"
    "Click the upper part of the display to arm the LFO, then drag on any knob to assign it.\n\n"
    "Click the lowest part to choose the LFO's shape; right-click to choose its colour.";
// Read by button position: 0 resume, 1 capture, 2 forward, 3 backward, 4 retrigger, 5 bar length.
// Reordering the buttons without reordering this list would put the wrong help on them. The
// Capture entry spans two literals with no comma between them on purpose; a comma lost between two
// entries would join them just as silently and leave the last position null.
const char* const recorderButtonHelp[6] = {
    "Resume Recording: leaves the loop and records the motion of the magnets again.",
    "Capture: turns the motion recorded so far into a loop that moves the magnets. While a loop plays, it adds "
    "the magnets that are not in the loop yet.",
    "Forward: plays the loop forwards. With Backward on as well, the loop plays back and forth.",
    "Backward: plays the loop backwards. With Forward on as well, the loop plays back and forth.",
    "Retrigger: every new note starts the loop again from its beginning.",
    "Bar length: click to choose how long the loop is, from a sixteenth note to four bars.",
};
// Texts for the four buttons of one step sequencer, by position, and shared by all eight
// sequencers. In fixedRows the four buttons appear as a single stepSeqButtons row per sequencer
// with empty help, since one row could not hold four different texts. The note value entry also
// tells the user why the Speed knob may seem dead, so it depends on a set note value overriding
// that knob.
const char* const stepSeqButtonHelp[4] = {
    "Retrigger: every new note starts the step sequencer again from its first step.",
    "Per Note: the step sequencer moves one step with every new note instead of running in time. Shown while "
    "Retrigger is on.",
    "Note value: click to sync the steps to a note value of the host tempo; while one is set, the Speed knob has "
    "no effect.",
    "Step count: click to choose how many steps the sequence plays before it starts again.",
};
// Shared by the three follower displays, which have no row in fixedRows; only the follower arrows
// do, with a shorter text of their own. Both the display and the arrow are described as arming the
// follower, so the two texts should agree.
const char* const followerDisplayHelp =
    "Wave follower: follows the level of the waveform. Click to arm it as a modulation source, then drag on a knob.";

// One row per envelope and five columns, the same shape as the envelope knobs in the colour group
// tables with strip 0 to 1 and index 0 to 4. The second row equals the first plus 20, so [0][3] is
// 5 and [1][3] is 25. These are target numbers and must not be mixed with the source numbers
// above, where envelope 1 is 0, envelope 2 is 1 and 2 is LFO1.
const int envelopeTargets[2][5] = { { 2, 3, 4, 5, 6 }, { 22, 23, 24, 25, 26 } };

// Builds a new array on each call and hands it over by value, so a caller may change its copy
// without affecting anyone else. Code that needs the labels repeatedly, for instance while
// painting, should keep the result.
juce::StringArray travelLabels()
{
    // The order matches the index of the magnetTravel and allMagnetTravel rows in fixedRows: 0
    // horizontal travel, 1 vertical travel, 2 wrapping at the left and right edges, 3 wrapping at
    // the top and bottom. Open is thus the short label for wrapping instead of bouncing. Swapping
    // two labels here without swapping the rows would pair a button with the help of another.
    return { "Speed L/R", "Speed D/U", "Open L/R", "Open D/U" };
}
} // namespace controls
