/*
 * Builds the plugin's complete parameter list from constant tables. Each table row holds a range,
 * a default and a kind; createParameterLayout walks the tables, completes the IDs and names of the
 * numbered families and passes every row to LayoutBuilder, which creates the matching JUCE
 * parameter. The order of those calls is the order the host sees, so some families are split or
 * interleaved on purpose. The cycle-skip parameter is the one with its own curve, given by three
 * mapping functions. IDs are the keys other code looks parameters up by, so a changed prefix or
 * number breaks those lookups.
 */
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Selects the JUCE class in LayoutBuilder::add: Int becomes an AudioParameterInt, while the other
// two become an AudioParameterFloat, CycleSkip with a custom range.
enum class Kind
{
    Float,
    Int,
    CycleSkip
};

// One parameter, or one member of an indexed family, where `id` and `name`
// are the base or suffix the family's loop completes.
struct Row
{
    const char* id;
    const char* name;
    float start, end;
    // The step that values snap to; 0 leaves the range continuous.
    float interval;
    // 1 is linear; below 1, more of the knob's travel goes to the low end.
    float skew;
    float defaultValue;
    Kind kind;
};

constexpr Row cont(const char* id, const char* name, float a, float b, float def)
{
    return { id, name, a, b, 0.0f, 1.0f, def, Kind::Float };
}

// Envelope times: most of the travel goes to the short times.
constexpr Row time(const char* id, const char* name, float a, float b, float def)
{
    // With a skew of 0.3 the value is the proportion raised to 1/0.3. The middle of a 0.001..5 s
    // knob is therefore about 0.5 s, not 2.5 s.
    return { id, name, a, b, 0.0f, 0.3f, def, Kind::Float };
}

// Choices: whole-numbered floats holding an index.
constexpr Row choice(const char* id, const char* name, float a, float b, float def)
{
    // The interval of 1 does the rounding: 2.4 becomes 2. The kind stays Float, so readers get a
    // float that holds a whole number.
    return { id, name, a, b, 1.0f, 1.0f, def, Kind::Float };
}

// An on/off switch is a two-step choice, so it reads as 0.0 or 1.0 and is not a JUCE bool
// parameter.
constexpr Row toggle(const char* id, const char* name, float def)
{
    return choice(id, name, 0.0f, 1.0f, def);
}

// The limits pass through Row's floats and are cast back to int in LayoutBuilder::add, which is
// exact for small whole numbers like these.
constexpr Row integer(const char* id, const char* name, int a, int b, int def)
{
    return { id, name, (float) a, (float) b, 1.0f, 1.0f, (float) def, Kind::Int };
}

// Only the ID, name, default and kind of this row are used: the builder takes the range from
// cycleSkipRange. Changing the limits here alone has no effect.
constexpr Row cycleSkip(const char* id, const char* name)
{
    return { id, name, -4.0f, 4.0f, 0.0f, 1.0f, 0.0f, Kind::CycleSkip };
}

// ---------------------------------------------------------------------------
// Runs of single parameters, each in host order.

constexpr Row globalsAndVoice[] = {
    cont("gain", "Gain", 0, 1, 0.5f),
    cont("pitch", "Pitch", -12, 12, 0),
    cont("lfoSpeedScale", "LFO Speed", 0, 1, 0.5f),
    cont("lfoDepthScale", "LFO Depth", 0, 1, 0.5f),
    cont("envSpeedScale", "ENV Speed", 0, 1, 0.5f),
    cont("envDepthScale", "ENV Depth", 0, 1, 0.5f),
    cont("allSpeed", "All Speed", 0, 1, 0.5f),
    cont("allDepth", "All Depth", 0, 1, 0.5f),
    cont("allSpeedDepth", "All", 0, 1, 0.5f),
    toggle("monoEnabled", "Mono", 0),
    cont("glideTime", "Glide", 0, 1, 0),
    toggle("glideMode", "Glide Mode", 0),
    toggle("monoRetrigger", "Retrigger", 1),
    cont("attackCurve", "Attack Curve", 0.1f, 4, 1),
    cont("decayCurve", "Decay Curve", 0.1f, 4, 1),
    cont("releaseCurve", "Release Curve", 0.1f, 4, 1),
    cont("attackCurve2", "Attack Curve 2", 0.1f, 4, 1),
    cont("decayCurve2", "Decay Curve 2", 0.1f, 4, 1),
    cont("releaseCurve2", "Release Curve 2", 0.1f, 4, 1),
    choice("octaveShift", "Octave", -3, 3, 0),
    cont("macro1", "Macro 1", -1, 1, 0),
    cont("magMacroForce", "Mag Macro Force", -1, 1, 0),
    cont("magMacroSpeed", "Mag Macro Speed", -1, 1, 0),
    cont("magMacroUpDown", "Mag Macro Up/Down", -1, 1, 0),
    cont("magMacroLeftRight", "Mag Macro Left/Right", -1, 1, 0),
    cont("magMacroSize", "Mag Macro Size", -1, 1, 0),
    cont("magMacroPolarity", "Mag Macro Polarity", -1, 1, 0),
    cont("magMacroShape", "Mag Macro Shape", -1, 1, 0),
    cont("magMacroResolution", "Mag Macro Resolution", -1, 1, 0),
    cont("magMacroPhase", "Mag Macro Phase", -1, 1, 0),
    cont("magMacroUnfold", "Mag Macro Unfold", -1, 1, 0),
    cont("magMacroBend", "Mag Macro Bend", -1, 1, 0),
    cont("magMacroDelay", "Mag Macro Delay", -1, 1, 0),
    cont("magMacroFeedback", "Mag Macro Feedback", -1, 1, 0),
    cont("magMacroFx", "Mag Macro FX", -1, 1, 0),
    cont("magAbsolute", "Mag Absolute", 0, 1, 0),
    cont("macroMacro", "Macro-Macro", 0, 1, 0),
    cont("magZoom", "Mag Zoom", -1, 1, 0),
    cont("magCenter", "Mag Center", -1, 1, 0),
    time("attack", "Attack", 0.001f, 5, 0.01f),
    time("decay", "Decay", 0.001f, 5, 0.1f),
    cont("sustain", "Sustain", 0, 1, 0.8f),
    time("release", "Release", 0.001f, 10, 0.3f),
    cont("envDepth", "Env Depth", -1, 1, 1),
    cont("filterCutoff", "Cutoff", 0, 1, 1),
    cont("filterReso", "Resonance", 0, 1, 0),
    cont("filterDrive", "Drive", 0, 36, 0),
    cont("filterMorph", "Morph", 0, 1, 0),
    cont("filterSlope", "Slope", 0, 1, 0.5f),
    cont("filterVowel", "Vowel", 0, 1, 0),
    cont("filterFormantShift", "Formant", 0, 1, 0.5f),
    cont("filterDryWet", "Dry/Wet", 0, 1, 1),
    cycleSkip("pfCycleSkip", "Cycle Skip"),
    cont("pfCurvature", "Curvature", 0, 1, 0),
    cont("pfCutoff", "PF Cutoff", -1, 1, 0),
    cont("pfReso", "PF Reso", 0, 1, 0),
    cont("pfDryWet", "PF Dry/Wet", 0, 1, 1),
};

// Envelope 2 is written out here with its number in the IDs, which is why the loop over the
// envelope table starts at 3.
constexpr Row layersAndEnvelope2[] = {
    cont("magSp", "Mag Speed", 0, 1, 0.5f),
    cont("wfEnd", "Reserved", -1, 1, 0),
    cont("zoomX", "Zoom X", -1, 1, 0),
    cont("warpX", "Warp X", -1, 1, 0),
    cont("looperScrub", "Looper Scrub", -1, 1, 0),
    cont("pan12", "Pan 1&2", -1, 1, 0),
    cont("pan12Detune", "Pan 1&2 Detune", -1, 1, 0),
    cont("panSplit", "Pan Split", -1, 1, 0),
    cont("splitDetune", "Split Detune", -1, 1, 0),
    cont("oct2Up", "+2 Oct", -1, 1, 0),
    cont("oct2Detune", "+2 Det", -1, 1, 0),
    cont("subMix", "SubOct1", 0, 1, 0),
    cont("sub2Mix", "SubOct2", 0, 1, 0),
    cont("subSource", "SubSource", 0, 1, 0),
    cont("zoomY", "Zoom Y", -1, 1, 0),
    cont("centerX", "Center X", -1, 1, 0),
    cont("centerY", "Center Y", -1, 1, 0),
    cont("straighten", "Straighten", -1, 1, 0),
    cont("phaseGlobal", "Phase Global", -1, 1, 0),
    cont("noiseLayer", "Noise", -1, 1, 0),
    cont("chorusAmt", "Chorus", 0, 1, 0),
    cont("chorusDetune", "Chr Detune", 0, 1, 0.3f),
    cont("chorusRate", "Chr Rate", 0, 1, 0.3f),
    cont("chorusFilter", "Chr Filter", -1, 1, 0),
    time("attack2", "Attack 2", 0.001f, 5, 0.01f),
    time("decay2", "Decay 2", 0.001f, 5, 0.3f),
    cont("sustain2", "Sustain 2", 0, 1, 1),
    time("release2", "Release 2", 0.001f, 10, 0.5f),
    cont("envDepth2", "Env2 Depth", -1, 1, 1),
};

constexpr Row envelopeModes[] = {
    toggle("env1Adr", "ENV1 ADR", 0),
    toggle("env2Adr", "ENV2 ADR", 0),
};

// A run of its own because LFO 1's waveform and retrigger come directly after it in host order.
constexpr Row oscShape[] = { integer("oscShape", "Osc Shape", 1, 8, 7) };
// Stands alone because it sits between the LFO per-voice switches and the extra oscillators.
constexpr Row unisonVoices[] = { integer("unisonVoices", "Unison Voices", 1, 8, 1) };

constexpr Row moduleFlags[] = {
    toggle("macroSpawned", "Macro Spawned", 0),
    toggle("sourceSpawned", "Source Spawned", 0),
    toggle("source2Spawned", "Source 2 Spawned", 0),
    toggle("source3Spawned", "Source 3 Spawned", 0),
    toggle("source4Spawned", "Source 4 Spawned", 0),
};

// Kept out of moduleFlags because the source depths come between the two.
constexpr Row magZoomFlag[] = { toggle("magZoomSpawned", "Zoom M Spawned", 0) };

constexpr Row effectsAndAction[] = {
    toggle("chorusEnabled", "Chorus On", 0),
    cont("tanhDrive", "Drive", 0, 1, 0),
    cont("tanhMix", "Mix", 0, 1, 1),
    toggle("tanhCompEnabled", "TanhComp On", 0),
    cont("mainVol", "Main Vol", 0, 1, 0.5f),
    toggle("mainVolEnabled", "Main Vol On", 0),
    toggle("delayEnabled", "Delay On", 0),
    choice("delayTime", "Delay Time", 0, 18, 8),
    cont("delayFeedback", "Delay Feedback", 0, 0.95f, 0.3f),
    cont("delayMix", "Delay Mix", 0, 1, 0),
    cont("delayMs", "Delay Ms", -500, 500, 0),
    cont("delayPingPong", "Delay PingPong", -1, 1, 0),
    cont("delayWidth", "Delay Width", -1, 1, 0),
    cont("delayFilter", "Delay Filter", -1, 1, 0),
    toggle("reverbEnabled", "Reverb On", 0),
    cont("reverbSize", "Rev Size", 0, 1, 0.5f),
    cont("reverbDamping", "Damping", -1, 1, 0),
    cont("reverbMix", "Rev Dry/Wet", 0, 1, 0.3f),
    cont("reverbPreDelay", "Rev Pre-Delay", 0, 1, 0),
    cont("attraction", "Attraction", -1, 1, 0.03f),
    cont("actionRepulsion", "Repulsion", -1, 1, 0.03f),
    cont("actionFriction", "Friction", 0, 1, 0.03f),
    cont("actionDepth", "Action Depth", -1, 1, 1),
    cont("actionSmooth", "Action Smooth", 0, 1, 0.5f),
    toggle("actionEnabled", "Action On", 0),
};

constexpr Row freezeAndExtraFilter[] = {
    toggle("freezeEnabled", "Freeze On", 0),
    toggle("efEnabled", "Extra Filter On", 0),
    cont("efCutoff", "EF Cutoff", 0, 1, 1),
    cont("efReso", "EF Reso", 0, 1, 0),
    cont("efDrive", "EF Drive", 0, 36, 0),
    cont("efMorph", "EF Morph", 0, 1, 0),
    cont("efSlope", "EF Slope", 0, 1, 0.5f),
    cont("efDryWet", "EF Dry/Wet", 0, 1, 1),
    cont("efVowel", "EF Vowel", 0, 1, 0),
    cont("efFormantShift", "EF Formant", 0, 1, 0.5f),
    toggle("stereoPath", "Stereo Path", 0),
    toggle("stripTextBlack", "Strip Text Black", 0),
};

// The last run added, so a row appended at its end leaves the position of every existing parameter
// unchanged.
constexpr Row options[] = {
    toggle("delayFeedbackLoop", "Delay Feedback Loop", 0),
    toggle("brickwallLimiter", "Brickwall Limiter", 1),
    toggle("reverbBroken", "Reverb Broken", 0),
    toggle("zoomOutRepeat", "Zoom Out Repeat", 1),
    choice("vowelSet", "Vowel Set", 0, 6, 0),
    toggle("vowelContrast", "Vowel Contrast", 1),
    toggle("octaveMode12", "Octave Mode 12", 0),
    toggle("octNegFM", "Oct Neg FM", 0),
    toggle("phaseDelayFull", "Phase Delay Full", 1),
    toggle("outlineMagnets", "Outline Magnets", 0),
    choice("delayFbMode", "Delay Fb Mode", 0, 2, 0),
    toggle("looperPlaying", "Looper Playing", 0),
    cont("looperLoopStart", "Looper Loop Start", 0, 1, 0),
    cont("looperLoopEnd", "Looper Loop End", 0, 1, 1),
    toggle("subFullQuality", "Sub Full Quality", 1),
    toggle("autoZoomEnabled", "Auto Zoom", 0),
    toggle("autoDampEnabled", "Auto Damp", 1),
    toggle("sameFormEnabled", "Same Form", 0),
    toggle("hardWallEnabled", "Hard Wall", 0),
    toggle("normalizeEnabled", "Normalize", 0),
    toggle("magnetsPaused", "Magnets Paused", 0),
    toggle("freezeActive", "Freeze", 0),
    toggle("looperNoteRetrig", "Looper Retrig", 0),
    toggle("looperPingPong", "Looper Ping Pong", 0),
    toggle("looperPlayDirFwd", "Looper Direction", 1),
    choice("looperBarLength", "Looper Bar Length", 1, 64, 64),
};

// ---------------------------------------------------------------------------
// Member tables of the indexed families: ID base or suffix, name base or
// suffix, range and default of one member.

constexpr Row magnetDynamics[] = {
    cont("magForce", "Force", -2, 2, 1),
    cont("magSpeed", "Speed", -1, 1, 0),
    cont("magSpeedY", "Speed Y", -1, 1, 0),
    cont("magUpDown", "Up/Down", -1, 1, 0),
    cont("magLeftRight", "Left/Right", -1, 1, 0),
    cont("magPhase", "Phase", -1, 1, 0),
    cont("magSize", "Size", -1, 1, -0.6f),
    cont("magPolarity", "Polarity", -1, 1, -1),
    cont("magShape", "Shape", -1, 1, 0),
    cont("magResolution", "Resolution", -1, 1, 0),
    cont("magFx", "FX", -1, 1, 0),
    cont("magUnfold", "Unfold", -1, 1, 0),
    cont("magBend", "Bend", -1, 1, 0),
    cont("magDelay", "Delay", -0.25f, 0.25f, 0),
    cont("magFeedback", "Feedback", -1, 1, 0),
};

// Envelopes 3 ... 8. Envelopes 1 and 2 are single parameters above, with a
// longer release and their own defaults.
constexpr Row envelope[] = {
    time("attack", "Attack", 0.001f, 5, 0.01f),
    time("decay", "Decay", 0.001f, 5, 0.3f),
    cont("sustain", "Sustain", 0, 1, 1),
    time("release", "Release", 0.001f, 5, 0.3f),
    cont("envDepth", "Depth", -1, 1, 1),
    cont("attackCurve", "Attack Curve", 0.1f, 4, 1),
    cont("decayCurve", "Decay Curve", 0.1f, 4, 1),
    cont("releaseCurve", "Release Curve", 0.1f, 4, 1),
};

// Indexes into the lfo table, used to add LFO 1's members in separate groups. The order must match
// the rows below.
enum LfoMember
{
    lfoSpeed,
    lfoDepth,
    lfoPhase,
    lfoExp,
    lfoWaveform,
    lfoRetrig,
    numLfoMembers
};

// Sized by the enum, so a surplus row fails to compile. A missing row would compile as a zeroed
// entry with null strings, so add both together.
constexpr Row lfo[numLfoMembers] = {
    cont("Speed", "Speed", 0, 1, 0.3f),
    cont("Depth", "Depth", -1, 1, 0),
    cont("Phase", "Phase", -0.5f, 0.5f, 0),
    cont("Exp", "Exp", -1, 1, 0),
    integer("Waveform", "Wave", 0, 4, 0),
    toggle("Retrig", "Retrig", 0),
};

// Not part of the lfo table because the eight per-voice switches form one block after all the
// other LFO members.
constexpr Row lfoPerVoice = toggle("PerVoice", "PerVoice", 0);

// IDs count from 1 here, while the shape and octave of the same oscillators count from 0:
// "extraOsc1Blend" belongs with "eoShape0".
constexpr Row extraOsc[] = {
    cont("Blend", "Osc Vol", -1, 1, 0),
    cont("Detune", "Detune", -0.5f, 0.5f, 0),
    cont("Pan", "Pan", -1, 1, 0),
    cont("MainVoice", "AM/FM", -1, 1, 0),
    cont("MainVol", "Main Vol", -1, 1, 0),
};

// Supplies only the range and default; createParameterLayout builds the ID and name itself.
constexpr Row sourceDepth = cont("", "", -1, 1, 1);

// Step sequencers 1 ... 8; sequencer 1 has unnumbered IDs.
constexpr Row stepSeq[] = {
    cont("Speed", "Speed", 0, 1, 0.5f),
    cont("Depth", "Depth", -1, 1, 1),
    cont("Swing", "Swing", -1, 1, 0),
    cont("Smooth", "Smooth", 0, 1, 0),
    toggle("Retrig", "Retrig", 0),
    toggle("PerNote", "Per Note", 0),
    cont("NoteSyncBeat", "Note Sync", 0, 16, 0),
    choice("StepCount", "Steps", 1, 16, 16),
    toggle("Spawned", "Spawned", 0),
};

// IDs count from 0 and names from 1: "motionRec0Speed" is shown as "MotRec1 Speed".
constexpr Row motionRec[] = {
    cont("Speed", "Speed", 0, 1, 0),
    cont("Depth", "Depth", -1, 1, 0),
};

// The second member has the ID suffix "Smooth" but is shown as "Speed"; lookups must use the ID.
constexpr Row waveFollower[] = {
    cont("Depth", "Depth", -1, 1, 0),
    cont("Smooth", "Speed", 0, 1, 0.5f),
};

// The position of "exists" in magnetState. It must follow that row if the table is reordered, or
// magnet 0 gets the wrong default changed.
constexpr int magnetExistsMember = 0;

// MagnetOps.cpp resets and copies many of these by suffix, so a renamed suffix must change there
// too. An ID it cannot find is skipped silently.
constexpr Row magnetState[] = {
    toggle("exists", "Exists", 0), // 1 for magnet 0: the patch starts with one magnet
    cont("posX", "Pos X", 0, 1, 0.5f),
    cont("posY", "Pos Y", 0, 1, 0.5f),
    toggle("speedLR", "Speed LR", 1),
    toggle("speedDU", "Speed DU", 0),
    toggle("openLR", "Open LR", 0),
    toggle("openDU", "Open DU", 0),
    choice("distortType", "Distort Type", 0, 11, 0),
    toggle("anchored", "Anchored", 0),
    toggle("reversed", "Reversed", 0),
    toggle("muted", "Muted", 0),
    toggle("parked", "Parked", 0),
    choice("cluster", "Cluster", -1, 7, -1),
    cont("dirX", "Dir X", -1, 1, 1),
    cont("dirY", "Dir Y", -1, 1, 1),
};

constexpr Row stepValue = cont("", "", 0, 1, 0.5f);
// Beats of an LFO's tempo division, up to the 64 of "16B". States store the
// plain count, so counts saved under the earlier 0..16 range keep their length.
constexpr Row lfoBeatMult = cont("", "", 0, 64, 0);
// Used like sourceDepth, for range and default only. The 0..11 range gives twelve types.
constexpr Row sourceType = choice("", "", 0, 11, 0);
constexpr Row eoShape = choice("", "", 0, 8, 0);
constexpr Row eoOctave = choice("", "", -3, 3, 0);

// These counts decide how many parameters exist: 8 magnets with 15 dynamics rows make 120, and 8
// sequencers with 16 steps make 128. Raising one inserts parameters in the middle of the list and
// moves everything after them.
constexpr int numMagnets = 8, numEnvelopes = 8, numLfos = 8, numExtraOscs = 5, numSources = 4,
              numStepSeqs = 8, numSteps = 16, numMotionRecs = 8, numWaveFollowers = 4;

// ---------------------------------------------------------------------------

juce::NormalisableRange<float> cycleSkipRange()
{
    // JUCE expects the functions in this order: from normalised, to normalised, snap. All three
    // have the same signature, so a swap would compile and bend the knob the wrong way.
    return { -4.0f, 4.0f, cycleSkipFromNormalised, cycleSkipToNormalised, cycleSkipSnapToLegal };
}

// Collects the parameters in the order they are added and owns them until finish hands them over.
class LayoutBuilder
{
public:
    void add(const juce::String& id, const juce::String& name, const Row& row)
    {
        // The 1 is JUCE's version hint, the same for every parameter here.
        const juce::ParameterID pid { id, 1 };

        switch (row.kind)
        {
            case Kind::Int:
                params.push_back(std::make_unique<juce::AudioParameterInt>(
                    pid, name, (int) row.start, (int) row.end, (int) row.defaultValue));
                break;
            case Kind::CycleSkip:
                // The row's start, end, interval and skew are ignored here in favour of the custom
                // range.
                params.push_back(
                    std::make_unique<juce::AudioParameterFloat>(pid, name, cycleSkipRange(), row.defaultValue));
                break;
            case Kind::Float:
                params.push_back(std::make_unique<juce::AudioParameterFloat>(
                    pid, name, juce::NormalisableRange<float>(row.start, row.end, row.interval, row.skew),
                    row.defaultValue));
                break;
        }
    }

    void add(const Row& row) { add(row.id, row.name, row); }

    // The array length is deduced, so a table can grow without a count to update.
    template <size_t N>
    void addRun(const Row (&rows)[N])
    {
        for (auto& row : rows)
            add(row);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout finish()
    {
        // The layout moves the pointers out of the vector, which leaves null entries behind. Call
        // this once, as the last step.
        return { params.begin(), params.end() };
    }

private:
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
};

juce::String str(int n) { return juce::String(n); }

// n counts from 1 and member is an LfoMember: 3 and lfoSpeed give the ID "lfo3Speed" and the name
// "LFO3 Speed".
void addLfoMember(LayoutBuilder& b, int n, int member)
{
    auto& row = lfo[member];
    b.add("lfo" + str(n) + row.id, "LFO" + str(n) + " " + row.name, row);
}

// Takes whole prefixes because the first sequencer has no number in either its IDs or its names.
void addStepSeq(LayoutBuilder& b, const juce::String& idPrefix, const juce::String& namePrefix)
{
    for (auto& row : stepSeq)
        b.add(idPrefix + row.id, namePrefix + row.name, row);
}

} // namespace

float cycleSkipFromNormalised(float, float, float proportion)
{
    const float d = (proportion - 0.5f) * 2.0f;
    const float sign = d >= 0.0f ? 1.0f : -1.0f;
    const float a = std::abs(d);
    // Both branches give 1 at a = 0.9, so the curve has no jump where they meet.
    if (a <= 0.9f)
        return sign * a / 0.9f;
    return sign * ((a - 0.9f) / 0.1f * 3.0f + 1.0f);
}

float cycleSkipToNormalised(float, float, float value)
{
    const float sign = value >= 0.0f ? 1.0f : -1.0f;
    const float a = std::abs(value);
    const float q = a <= 1.0f ? a * 0.9f : (a - 1.0f) / 3.0f * 0.1f + 0.9f;
    return q * sign * 0.5f + 0.5f;
}

// Clamps without rounding, so fractional values are legal: 5 becomes 4 and 2.3 stays 2.3.
float cycleSkipSnapToLegal(float, float, float value)
{
    return value < -4.0f ? -4.0f : std::min(4.0f, value);
}

// Adds every parameter in host order. Moving a block changes the positions hosts see, even though
// the IDs stay the same.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    LayoutBuilder b;

    b.addRun(globalsAndVoice);

    // All of one magnet's members come before the next magnet's. IDs count from 0 and names from
    // 1: "magForce0" is shown as "Force 1".
    for (int m = 0; m < numMagnets; ++m)
        for (auto& row : magnetDynamics)
            b.add(row.id + str(m), juce::String(row.name) + " " + str(m + 1), row);

    b.addRun(layersAndEnvelope2);

    // Starts at 3 because the runs above already hold envelopes 1 and 2; starting lower would
    // register IDs such as "attack2" twice.
    for (int k = 3; k <= numEnvelopes; ++k)
        for (auto& row : envelope)
            b.add(row.id + str(k), "ENV" + str(k) + " " + row.name, row);

    b.addRun(envelopeModes);

    // LFO 1's members stand apart from the other seven's.
    for (int member : { lfoSpeed, lfoDepth, lfoPhase, lfoExp })
        addLfoMember(b, 1, member);

    // LFOs 2 to 8 get all six members together, waveform and retrigger included.
    for (int n = 2; n <= numLfos; ++n)
        for (int member = 0; member < numLfoMembers; ++member)
            addLfoMember(b, n, member);

    b.addRun(oscShape);
    // The two members left out of LFO 1's first group. Together the groups add each of its six
    // members once.
    addLfoMember(b, 1, lfoWaveform);
    addLfoMember(b, 1, lfoRetrig);

    for (int n = 1; n <= numLfos; ++n)
        b.add("lfo" + str(n) + lfoPerVoice.id, "LFO" + str(n) + " " + lfoPerVoice.name, lfoPerVoice);

    b.addRun(unisonVoices);

    for (int n = 1; n <= numExtraOscs; ++n)
        for (auto& row : extraOsc)
            b.add("extraOsc" + str(n) + row.id, "ExOsc" + str(n) + " " + row.name, row);

    b.addRun(moduleFlags);

    // Source 1 has no number in its ID: "sourceDepth", then "source2Depth". The explicit
    // juce::String gives both arms of the conditional the same type.
    for (int s = 1; s <= numSources; ++s)
        b.add(s == 1 ? juce::String("sourceDepth") : "source" + str(s) + "Depth",
              "Source " + str(s) + " Depth", sourceDepth);

    b.addRun(magZoomFlag);

    addStepSeq(b, "stepSeq", "Step Seq ");
    // n is one behind the sequencer's number: the ID "stepSeq1Speed" belongs to the second one,
    // shown as "StepSeq2 Speed".
    for (int n = 1; n < numStepSeqs; ++n)
        addStepSeq(b, "stepSeq" + str(n), "StepSeq" + str(n + 1) + " ");

    b.addRun(effectsAndAction);

    for (int n = 0; n < numMotionRecs; ++n)
        for (auto& row : motionRec)
            b.add("motionRec" + str(n) + row.id, "MotRec" + str(n + 1) + " " + row.name, row);

    b.addRun(freezeAndExtraFilter);

    for (int n = 1; n <= numWaveFollowers; ++n)
        for (auto& row : waveFollower)
            b.add("wf" + str(n) + row.id, "WF" + str(n) + " " + row.name, row);

    for (int m = 0; m < numMagnets; ++m)
        for (int j = 0; j < (int) std::size(magnetState); ++j)
        {
            // A copy, because the table is constant and shared by all magnets; only magnet 0's
            // "exists" default is changed.
            Row row = magnetState[j];
            if (j == magnetExistsMember && m == 0)
                row.defaultValue = 1.0f;
            // Here the name counts from 0 as well, so "Mag0 Pos X" and "Force 1" belong to the
            // same magnet.
            b.add("mag" + str(m) + "_" + row.id, "Mag" + str(m) + " " + row.name, row);
        }

    // Both indexes count from 0 in the ID and from 1 in the name: "stepVal0_15" is "StepSeq1 Step
    // 16".
    for (int s = 0; s < numStepSeqs; ++s)
        for (int k = 0; k < numSteps; ++k)
            b.add("stepVal" + str(s) + "_" + str(k), "StepSeq" + str(s + 1) + " Step " + str(k + 1), stepValue);

    // Counts from 0, unlike the other LFO IDs: "lfoBeatMult0" belongs to the LFO whose speed is
    // "lfo1Speed".
    for (int n = 0; n < numLfos; ++n)
        b.add("lfoBeatMult" + str(n), "LFO" + str(n + 1) + " Beat Mult", lfoBeatMult);

    for (int n = 1; n <= numSources; ++n)
        b.add("sourceType" + str(n), "Source " + str(n) + " Type", sourceType);

    for (int n = 0; n < numExtraOscs; ++n)
    {
        // Shape and octave alternate for each oscillator instead of forming two blocks.
        b.add("eoShape" + str(n), "ExtraOsc" + str(n + 1) + " Shape", eoShape);
        b.add("eoOctave" + str(n), "ExtraOsc" + str(n + 1) + " Octave", eoOctave);
    }

    b.addRun(options);

    return b.finish();
}
