/*
 * Builds the ordered list that pairs knobs with parameter IDs, and supplies the rounding and ID
 * helpers that go with it. build() appends rows through a Builder, so the order of its statements
 * is the order of the walk. resyncRows() runs it once and hands out the same vector from then on.
 */
#include "editor/SyncTables.h"

#include "modulation/ModTargets.h"

#include <cmath>

namespace synctables
{
namespace
{
using controls::KnobGroup;

struct Builder
{
    std::vector<ResyncRow> rows;

    // Holders other than group are passed KnobGroup::main as a filler, so the holder must be
    // checked first: "pitch" and "lfo1Speed" both have group main, index 0 and part 0.
    void add(Holder holder, KnobGroup group, int index, int part, const juce::String& id, bool restoreOnly = false)
    {
        rows.push_back({ { holder, group, index, part }, id, restoreOnly, false });
    }
    // The position in the list becomes the knob's index, so "chorusRate" is chorus knob 2.
    // Inserting an ID in the middle shifts the ones after it onto other knobs.
    void groupRow(KnobGroup group, std::initializer_list<const char*> ids)
    {
        int i = 0;
        for (auto* id : ids)
            add(Holder::group, group, i++, 0, id);
    }
    // n counts from 0 but the IDs count from 1: lfo(0) adds "lfo1Speed" to "lfo1Exp" as parts 0 to
    // 3.
    void lfo(int n)
    {
        const juce::String base = "lfo" + juce::String(n + 1);
        const char* parts[] = { "Speed", "Depth", "Phase", "Exp" };
        for (int p = 0; p < 4; ++p)
            add(Holder::lfo, KnobGroup::main, n, p, base + parts[p]);
    }
    void envelope(int n, const juce::String& suffix)
    {
        const char* bases[] = { "attack", "decay", "sustain", "release", "envDepth" };
        for (int p = 0; p < 5; ++p)
            add(Holder::envelope, KnobGroup::main, n, p, bases[p] + suffix);
    }
};

std::vector<ResyncRow> build()
{
    Builder b;
    const char* mainIds[] = { "pitch", "gain", "filterCutoff", "filterReso", "filterDrive",
                              "filterMorph", "filterSlope", "filterVowel", "filterFormantShift", "filterDryWet" };
    // The bound is written out, so it has to change together with the list above.
    for (int i = 0; i < 10; ++i)
        b.add(Holder::group, KnobGroup::main, i, 0, mainIds[i]);
    b.groupRow(KnobGroup::preFilter, { "pfCycleSkip", "pfCurvature", "pfCutoff", "pfReso", "pfDryWet" });
    b.groupRow(KnobGroup::chorus, { "chorusAmt", "chorusDetune", "chorusRate", "chorusFilter" });
    b.envelope(0, "");
    b.envelope(1, "2");
    b.lfo(0);
    // Must directly follow lfo(0): the last row is then "lfo1Exp", and a row added in between
    // would take the flag instead.
    b.rows.back().lfoStateLineAfter = true;
    for (int n = 1; n < 8; ++n)
        b.lfo(n);
    b.add(Holder::macro, KnobGroup::main, 0, 0, "macro1");
    for (int k = 0; k < vesk::modtargets::numMagnetMacros; ++k)
        b.add(Holder::group, KnobGroup::allMagnets, k, 0, vesk::modtargets::magnetMacros[k].macroId);
    b.groupRow(KnobGroup::magnetView, { "magZoom", "magCenter", "magAbsolute", "macroMacro" });
    b.groupRow(KnobGroup::delay,
               { "delayFeedback", "delayMix", "delayMs", "delayPingPong", "delayWidth", "delayFilter" });
    b.groupRow(KnobGroup::reverb, { "reverbSize", "reverbPreDelay", "reverbDamping", "reverbMix" });
    b.groupRow(KnobGroup::extraFilter,
               { "efCutoff", "efReso", "efDrive", "efMorph", "efSlope", "efDryWet", "efVowel", "efFormantShift" });
    const KnobGroup seqGroups[] = { KnobGroup::stepSeqSpeed, KnobGroup::stepSeqDepth, KnobGroup::stepSeqSwing,
                                    KnobGroup::stepSeqSmooth };
    const char* seqParts[] = { "Speed", "Depth", "Swing", "Smooth" };
    // Rows run sequencer by sequencer, while p picks both the group and the name: k = 2, p = 1
    // adds "stepSeq2Depth" as entry 2 of the depth group. The two arrays must keep the same order.
    for (int k = 0; k < 8; ++k)
        for (int p = 0; p < 4; ++p)
            b.add(Holder::group, seqGroups[p], k, 0, stepSeqId(k, seqParts[p]));
    // The eight scale knobs lie in the group in their own order.
    const char* scaleIds[] = { "magSp", "lfoSpeedScale", "lfoDepthScale", "envSpeedScale",
                               "envDepthScale", "allSpeed", "allDepth", "allSpeedDepth" };
    for (int i = 0; i < 8; ++i)
        b.add(Holder::group, KnobGroup::globalScale, i, 0, scaleIds[i]);
    b.add(Holder::group, KnobGroup::glide, 0, 0, "glideTime");
    const char* oscParts[] = { "Blend", "Detune", "Pan", "MainVoice" };
    for (int p = 0; p < 5; ++p)
        for (int k = 0; k < 4; ++k)
            b.add(Holder::extraOsc, KnobGroup::main, p, k, "extraOsc" + juce::String(p + 1) + oscParts[k]);
    for (int n = 2; n < 8; ++n)
        b.envelope(n, juce::String(n + 1));
    // Zoom Y, Zoom X, Warp X, Center X, Straight M, Phase, Noise, Center Y.
    const char* viewIds[] = { "zoomX", "warpX", "zoomY", "centerX", "centerY", "straighten", "phaseGlobal", "noiseLayer" };
    // Pairs with viewIds by position, so the walk order can differ from the knob order: "zoomX"
    // comes first but is knob 1, "zoomY" comes third and is knob 0.
    const int viewIndex[] = { 1, 2, 0, 3, 7, 4, 5, 6 };
    for (int i = 0; i < 8; ++i)
        b.add(Holder::group, KnobGroup::waveView, viewIndex[i], 0, viewIds[i]);
    b.groupRow(KnobGroup::octave, { "pan12", "pan12Detune", "panSplit", "splitDetune", "oct2Up", "oct2Detune" });
    // Detune, spread and flipPan further down are the only rows marked restoreOnly.
    b.add(Holder::unison, KnobGroup::main, 0, 0, "detune", true);
    b.add(Holder::unison, KnobGroup::main, 0, 1, "spread", true);
    b.groupRow(KnobGroup::sub, { "subMix", "sub2Mix", "subSource" });
    b.add(Holder::group, KnobGroup::mainVol, 0, 0, "mainVol");
    b.add(Holder::flipPan, KnobGroup::main, 0, 0, "flipPan", true);
    b.groupRow(KnobGroup::action, { "attraction", "actionRepulsion", "actionFriction", "actionDepth", "actionSmooth" });
    b.groupRow(KnobGroup::sourceDepth, { "sourceDepth", "source2Depth", "source3Depth", "source4Depth" });
    b.add(Holder::group, KnobGroup::scrub, 0, 0, "looperScrub");
    for (int n = 0; n < 3; ++n)
    {
        b.add(Holder::group, KnobGroup::followerDepth, n, 0, "wf" + juce::String(n + 1) + "Depth");
        b.add(Holder::group, KnobGroup::followerSmooth, n, 0, "wf" + juce::String(n + 1) + "Smooth");
    }
    // These IDs count from 0, unlike the followers above: the first lane is "motionRec0Speed", the
    // first follower "wf1Depth".
    for (int m = 0; m < 8; ++m)
    {
        b.add(Holder::group, KnobGroup::motionSpeed, m, 0, "motionRec" + juce::String(m) + "Speed");
        b.add(Holder::group, KnobGroup::motionDepth, m, 0, "motionRec" + juce::String(m) + "Depth");
    }
    b.groupRow(KnobGroup::saturator, { "tanhDrive", "tanhMix" });
    // A member of a local is not moved implicitly on return; without std::move the whole vector
    // and its strings would be copied.
    return std::move(b.rows);
}
} // namespace

const std::vector<ResyncRow>& resyncRows()
{
    // Initialising a local static is thread-safe, and later calls reuse the finished vector.
    static const std::vector<ResyncRow> rows = build();
    return rows;
}

int nearestInt(float v) noexcept
{
    // Has to precede the clamp, since a NaN would pass through jlimit and reach the cast.
    if (!std::isfinite(v))
        return 0;
    // Clamping first keeps the cast within int range, where an overflow would be undefined: 3.0e7
    // becomes 1000000, while 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::round(juce::jlimit(-1.0e6f, 1.0e6f, v)));
}

juce::String stepSeqId(int k, const char* suffix)
{
    return (k == 0 ? juce::String("stepSeq") : "stepSeq" + juce::String(k)) + suffix;
}
} // namespace synctables
