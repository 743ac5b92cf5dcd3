/*
 * Answers two questions from constant tables: which groups of assign indicators a handler stops,
 * and which knobs the arc refresh visits in which order. The two stopsFor overloads turn a handler
 * into a bit set by scanning the arming or the finish rows, while the arc rows are plain data for
 * a walker. The row counts are computed from the arrays, so adding a row needs no number changed.
 * Nothing here keeps state between calls.
 */
#include "editor/ModulationTables.h"

namespace modassign
{
// The extern declarations in the header give these const arrays external linkage; without the
// include above they would be local to this translation unit. A set is the OR of its bits: the
// macro row's core | steps is 1 | 8 = 9.
const ArmingRow armingRows[] = {
    { Arming::fixedEnvelope, "ENV1/ENV2 arrow", core },
    { Arming::spawnedEnvelope, "ENV3..ENV8 arrow", core | lfos | envelopeStrips },
    { Arming::macro, "Macro arrow", core | steps },
    { Arming::sourceDevice, "source-device arrow", core | steps },
    { Arming::stepSequencer, "step-sequencer arrow", core | steps },
    { Arming::lfo, "LFO display", core | lfos },
};
// Must be computed here, where the array's size is known: the header declares the array without
// one, so sizeof would not compile there.
const int numArmingRows = static_cast<int>(sizeof(armingRows) / sizeof(armingRows[0]));

// A source's finish set can differ from its arming set: arming the Macro arrow stops core | steps,
// finishing on the Macro knob stops core | lfos. Only boundKnob reaches the follower groups;
// magnetDrop comes to 1 + 2 + 4 + 8 + 16 = 31 out of everyGroup's 127.
const FinishRow finishRows[] = {
    { Finish::boundKnob, "bound knob", everyGroup },
    { Finish::envelopeKnobs, "envelope strip knobs", core | lfos | envelopeStrips },
    { Finish::fixedCurveDots, "ENV1/ENV2 curve dots", core },
    { Finish::spawnedCurveDots, "ENV3..ENV8 curve dots", core | lfos | envelopeStrips },
    { Finish::octaveDisplay, "Octave display", core | lfos },
    { Finish::macroKnob, "Macro knob", core | lfos },
    { Finish::envelopeGraph, "envelope graph", core },
    { Finish::lfo1Knobs, "LFO1 knobs", core | lfos },
    { Finish::lfoKnobs, "LFO2..LFO8 knobs", core | lfos | envelopeStrips },
    { Finish::delayTimeDisplay, "delay Time display", core | lfos },
    { Finish::magnetDrop, "magnet drop", core | lfos | envelopeStrips | steps | action },
};
const int numFinishRows = static_cast<int>(sizeof(finishRows) / sizeof(finishRows[0]));

// Scans in row order and returns at the first match, so a second row for the same kind would have
// no effect.
GroupSet stopsFor(Arming kind) noexcept
{
    for (const auto& row : armingRows)
        if (row.kind == kind)
            return row.stops;
    // A kind without a row stops too much rather than leaving an indicator blinking.
    return everyGroup;
}

// The enums are scoped, so the argument's type picks the table. Arming::macro and
// Finish::fixedCurveDots both have the value 2, yet give core | steps and core.
GroupSet stopsFor(Finish handler) noexcept
{
    for (const auto& row : finishRows)
        if (row.handler == handler)
            return row.stops;
    return everyGroup;
}

// Row order is refresh order. Strip rows carry a null parameterId, so check kind before using the
// string. With the strip sizes noted in the header, the rows stand for 84 bound knobs plus 8 + 8 +
// 24 + 30 strip knobs, 154 in total; that leaves room for six more under maxArcKnobs.
const ArcRow arcRows[] = {
    // Main.
    { ArcKnobs::bound, "pitch" },
    { ArcKnobs::bound, "gain" },
    { ArcKnobs::bound, "filterCutoff" },
    { ArcKnobs::bound, "filterReso" },
    { ArcKnobs::bound, "filterDrive" },
    { ArcKnobs::bound, "filterMorph" },
    { ArcKnobs::bound, "filterSlope" },
    { ArcKnobs::bound, "filterVowel" },
    { ArcKnobs::bound, "filterFormantShift" },
    { ArcKnobs::bound, "filterDryWet" },
    // Pre-filter.
    { ArcKnobs::bound, "pfCycleSkip" },
    { ArcKnobs::bound, "pfCurvature" },
    { ArcKnobs::bound, "pfCutoff" },
    { ArcKnobs::bound, "pfReso" },
    { ArcKnobs::bound, "pfDryWet" },
    // Chorus.
    { ArcKnobs::bound, "chorusAmt" },
    { ArcKnobs::bound, "chorusDetune" },
    { ArcKnobs::bound, "chorusRate" },
    { ArcKnobs::bound, "chorusFilter" },
    // Reverb.
    { ArcKnobs::bound, "reverbSize" },
    { ArcKnobs::bound, "reverbPreDelay" },
    { ArcKnobs::bound, "reverbDamping" },
    { ArcKnobs::bound, "reverbMix" },
    // Delay.
    { ArcKnobs::bound, "delayFeedback" },
    { ArcKnobs::bound, "delayMix" },
    { ArcKnobs::bound, "delayMs" },
    { ArcKnobs::bound, "delayFilter" },
    { ArcKnobs::bound, "delayPingPong" },
    { ArcKnobs::bound, "delayWidth" },
    // Octave layers.
    { ArcKnobs::bound, "pan12" },
    { ArcKnobs::bound, "pan12Detune" },
    { ArcKnobs::bound, "panSplit" },
    { ArcKnobs::bound, "splitDetune" },
    { ArcKnobs::bound, "oct2Up" },
    { ArcKnobs::bound, "oct2Detune" },
    // Waveform view.
    { ArcKnobs::bound, "zoomX" },
    { ArcKnobs::bound, "warpX" },
    { ArcKnobs::bound, "zoomY" },
    { ArcKnobs::bound, "centerX" },
    { ArcKnobs::bound, "centerY" },
    { ArcKnobs::bound, "straighten" },
    { ArcKnobs::bound, "phaseGlobal" },
    { ArcKnobs::bound, "noiseLayer" },
    // Output.
    { ArcKnobs::bound, "mainVol" },
    // The selected magnet's panel (its knobs keep the IDs they were bound
    // with, whichever magnet they edit now); Speed has no arcs.
    { ArcKnobs::bound, "magForce0" },
    { ArcKnobs::bound, "magSize0" },
    { ArcKnobs::bound, "magPolarity0" },
    { ArcKnobs::bound, "magShape0" },
    { ArcKnobs::bound, "magResolution0" },
    { ArcKnobs::bound, "magPhase0" },
    { ArcKnobs::bound, "magUpDown0" },
    { ArcKnobs::bound, "magLeftRight0" },
    { ArcKnobs::bound, "magUnfold0" },
    { ArcKnobs::bound, "magBend0" },
    { ArcKnobs::bound, "magFx0" },
    { ArcKnobs::bound, "magDelay0" },
    { ArcKnobs::bound, "magFeedback0" },
    // Strips.
    { ArcKnobs::fixedEnvelopes, nullptr },
    { ArcKnobs::fixedLfos, nullptr },
    { ArcKnobs::spawnedLfos, nullptr },
    { ArcKnobs::spawnedEnvelopes, nullptr },
    // Step sequencers: Swing and Smooth of each.
    { ArcKnobs::bound, "stepSeqSwing" },
    { ArcKnobs::bound, "stepSeqSmooth" },
    { ArcKnobs::bound, "stepSeq1Swing" },
    { ArcKnobs::bound, "stepSeq1Smooth" },
    { ArcKnobs::bound, "stepSeq2Swing" },
    { ArcKnobs::bound, "stepSeq2Smooth" },
    { ArcKnobs::bound, "stepSeq3Swing" },
    { ArcKnobs::bound, "stepSeq3Smooth" },
    { ArcKnobs::bound, "stepSeq4Swing" },
    { ArcKnobs::bound, "stepSeq4Smooth" },
    { ArcKnobs::bound, "stepSeq5Swing" },
    { ArcKnobs::bound, "stepSeq5Smooth" },
    { ArcKnobs::bound, "stepSeq6Swing" },
    { ArcKnobs::bound, "stepSeq6Smooth" },
    { ArcKnobs::bound, "stepSeq7Swing" },
    { ArcKnobs::bound, "stepSeq7Smooth" },
    // Wave followers.
    { ArcKnobs::bound, "wf1Depth" },
    { ArcKnobs::bound, "wf1Smooth" },
    { ArcKnobs::bound, "wf2Depth" },
    { ArcKnobs::bound, "wf2Smooth" },
    { ArcKnobs::bound, "wf3Depth" },
    { ArcKnobs::bound, "wf3Smooth" },
    // Action formula.
    { ArcKnobs::bound, "actionDepth" },
    { ArcKnobs::bound, "actionSmooth" },
    // Modulation scales.
    { ArcKnobs::bound, "lfoSpeedScale" },
    { ArcKnobs::bound, "lfoDepthScale" },
    // Recorder.
    { ArcKnobs::bound, "looperScrub" },
};
// Counts rows, not knobs: the four strip rows count once each, which makes 88.
const int numArcRows = static_cast<int>(sizeof(arcRows) / sizeof(arcRows[0]));
} // namespace modassign
