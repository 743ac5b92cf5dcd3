/*
 * Connects one envelope's knobs and graph to host parameters and to the modulation records. The
 * constructor installs the callbacks that carry a user's edit out: a knob or graph change is
 * turned into a normalised 0..1 value and written to the parameter. The timer brings values back:
 * it copies the modulated record values and the sounding voices into the graph, then moves the
 * four time and sustain knobs to their parameters. Both directions find their targets through the
 * ID suffix, and a missing parameter or record is skipped. bindModulation and bindVoiceEnvelopes
 * add the modulation gestures and the voice dots later, and the strip runs without them.
 */
#include "widgets/EnvStrip.h"

#include "engine/AdsrEnvelope.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "style/UiColours.h"

#include <cmath>

namespace
{
constexpr int kMacroSource = 12;

// The Depth knob shows -1..1, the parameter and gesture values run 0..1.
double depthKnobFromNormalised(float v)
{
    return 2.0 * (double) v - 1.0;
}

// True as soon as one used slot of the knob's gesture has the macro as its source;
// syncKnobFromParameter then leaves the knob alone.
bool macroDriven(const KnobController& knob)
{
    return knob.gesture.anyUsedSlot([](int source) { return source == kMacroSource; });
}
} // namespace

float skewedModulatedValue(const ModulatedParam& p, float minimum, float maximum, float skew)
{
    const float range = maximum - minimum;
    // An empty or inverted range would make the divisions below meaningless, so the modulated
    // value goes through as it is.
    if (range < 1.0e-6f)
        return p.value;
    // The clamp comes before the power because a negative number raised to a fractional exponent
    // gives NaN.
    float n = std::pow(juce::jlimit(0.0f, 1.0f, (p.base - minimum) / range), skew);
    // The offset is taken as a fraction of the whole range and is itself not skewed.
    n += (p.value - p.base) / range;
    // Clamped again, since the offset can push the position past either end; the result therefore
    // stays within minimum..maximum.
    return std::pow(juce::jlimit(0.0f, 1.0f, n), 1.0f / skew) * range + minimum;
}

EnvStrip::EnvStrip(const juce::String& suffix, juce::AudioProcessorValueTreeState& tree, ParamRegistry& reg)
    : idSuffix(suffix),
      state(tree),
      registry(reg),
      arrowButton(suffix.isEmpty() ? juce::Colour(0xFF88FF88) : juce::Colour(0xFFFFFFBB))
{
    struct TimeKnob
    {
        KnobController* knob;
        const char* baseId;
    };
    // The order of this list fixes the slots of timeParameters: 0 attack, 1 decay, 2 sustain, 3
    // release. timerCallback pairs them with the knobs by the same numbers.
    int timeKnob = 0;
    for (const auto& tk : { TimeKnob { &attackKnob, "attack" }, TimeKnob { &decayKnob, "decay" },
                            TimeKnob { &sustainKnob, "sustain" }, TimeKnob { &releaseKnob, "release" } })
    {
        auto& knob = *tk.knob;
        // Null when the tree has no such parameter; the handlers below capture the pointer and
        // test it on each call.
        auto* p = param(tk.baseId);
        timeParameters[timeKnob++] = p;
        auto* record = findEnvParam(tk.baseId + idSuffix);
        knob.setRange(0.0, 1.0, 0.5);
        if (p != nullptr)
            knob.setValue(p->getValue(), false);
        knob.face.captionColour = juce::Colour(0xFF008916);
        knob.face.repaint();
        // The knob runs 0..1 like the parameter's normalised value, so no conversion is needed.
        // The captured reference is to a member of the strip, not to the loop's temporary entry.
        knob.onValueChange = [p, record, &knob] {
            if (p != nullptr)
                p->setValueNotifyingHost((float) knob.getValue());
            if (record != nullptr)
                record->markDirty();
        };
        // Begin and end bracket a drag, so that the host can record it as one gesture.
        knob.onDragStart = [p, record] {
            if (p != nullptr)
                p->beginChangeGesture();
            if (record != nullptr)
                record->markDirty();
        };
        knob.onDragEnd = [p] {
            if (p != nullptr)
                p->endChangeGesture();
        };
        addAndMakeVisible(knob);
    }

    {
        auto* p = param("envDepth");
        auto* record = findEnvParam("envDepth" + idSuffix);
        depthKnob.setRange(-1.0, 1.0, 1.0);
        // This knob shows real depth, -1..1, so the start value is converted out of the normalised
        // form, unlike the four knobs above.
        if (p != nullptr)
            depthKnob.setValue(p->convertFrom0to1(p->getValue()), false);
        depthKnob.face.bipolar = true;
        depthKnob.face.repaint();
        // The inverse of depthKnobFromNormalised: -1 becomes 0, -0.5 becomes 0.25 and 1 becomes 1.
        depthKnob.onValueChange = [this, p] {
            if (p != nullptr)
                p->setValueNotifyingHost((float) ((depthKnob.getValue() + 1.0) * 0.5));
        };
        depthKnob.onDragStart = [p, record] {
            if (p != nullptr)
                p->beginChangeGesture();
            if (record != nullptr)
                record->markDirty();
        };
        depthKnob.onDragEnd = [p] {
            if (p != nullptr)
                p->endChangeGesture();
        };
        addAndMakeVisible(depthKnob);
    }

    // The graph reports all four values together, so all four parameters are written even if one
    // handle moved. The knobs are set here as well, because the timer does not touch them while
    // the graph is being dragged.
    graph.onEnvelopeChanged = [this](float a, float d, float s, float r) {
        const char* ids[4] = { "attack", "decay", "sustain", "release" };
        const float raw[4] = { a, d, s, r };
        KnobController* knobs[4] = { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob };
        float normalised[4] = { a, d, s, r };
        for (int i = 0; i < 4; ++i)
            if (auto* p = param(ids[i]))
            {
                // Index 2 is sustain, already a 0..1 level; the others are times and go through
                // the parameter's own range.
                normalised[i] = i == 2 ? raw[i] : p->convertTo0to1(raw[i]);
                p->setValueNotifyingHost(normalised[i]);
            }
        for (int i = 0; i < 4; ++i)
            if (auto* record = findEnvParam(ids[i] + idSuffix))
                record->markDirty();
        for (int i = 0; i < 4; ++i)
            knobs[i]->setValue(normalised[i], false);
    };

    graph.onCurveChanged = [this](int index, float v) {
        const char* ids[3] = { "attackCurve", "decayCurve", "releaseCurve" };
        // Keeps the index inside the three-entry table.
        if (index < 0 || index > 2)
            return;
        if (auto* p = param(ids[index]))
            p->setValueNotifyingHost(p->convertTo0to1(v));
    };

    // Envelopes 1 and 2 have an ADR parameter; for any other suffix the ID stays empty and the
    // graph gets no ADR callback.
    const juce::String adrId = idSuffix.isEmpty() ? "env1Adr" : (idSuffix == "2" ? "env2Adr" : "");
    if (adrId.isNotEmpty())
        if (auto* adr = dynamic_cast<juce::RangedAudioParameter*>(state.getParameter(adrId)))
        {
            // The stored state is shown first; after that the callback keeps parameter and dimmed
            // sustain knob in step with the graph's switch.
            const bool on = adr->convertFrom0to1(adr->getValue()) > 0.5f;
            graph.adrMode = on;
            sustainKnob.face.dim = on;
            graph.onAdrChanged = [this, adr](bool nowOn) {
                adr->setValueNotifyingHost(nowOn ? 1.0f : 0.0f);
                sustainKnob.face.dim = nowOn;
                sustainKnob.repaint();
                sustainKnob.face.repaint();
            };
        }

    addAndMakeVisible(graph);
    arrowButton.setColour(juce::TextButton::buttonColourId, buttonFillColour);
    arrowButton.setColour(juce::TextButton::buttonOnColourId, buttonFillColour);
    addAndMakeVisible(arrowButton);
    // Started last, when the children and timeParameters that a tick uses are in place.
    startTimerHz(30);
}

EnvStrip::~EnvStrip()
{
    // The Timer base is destroyed after the members, so the ticks are ended here, while the graph
    // and knobs still exist.
    stopTimer();
}

juce::RangedAudioParameter* EnvStrip::param(const char* baseId) const
{
    return dynamic_cast<juce::RangedAudioParameter*>(state.getParameter(juce::String(baseId) + idSuffix));
}

// Takes the full ID, suffix included, and gives null for an unknown one. Curve IDs are not in
// these tables; records() supplies those.
ModulatedParam* EnvStrip::findEnvParam(const juce::String& id) const
{
    auto& r = registry;
    struct Fixed
    {
        const char* id;
        ModulatedParam* record;
    };
    const Fixed fixed[] = { { "attack", &r.attack },   { "decay", &r.decay },     { "sustain", &r.sustain },
                            { "release", &r.release }, { "envDepth", &r.envDepth }, { "attack2", &r.attack2 },
                            { "decay2", &r.decay2 },   { "sustain2", &r.sustain2 }, { "release2", &r.release2 },
                            { "envDepth2", &r.envDepth2 } };
    for (const auto& f : fixed)
        if (id == f.id)
            return f.record;
    // Envelopes 3 to 8 live in arrays that start at 0: "release5" matches at n = 5 and yields
    // releaseN[2].
    for (int n = 3; n <= 8; ++n)
    {
        const juce::String s(n);
        ModulatedParam* family[5] = { &r.attackN[n - 3], &r.decayN[n - 3], &r.sustainN[n - 3], &r.releaseN[n - 3],
                                      &r.envDepthN[n - 3] };
        const char* bases[5] = { "attack", "decay", "sustain", "release", "envDepth" };
        for (int i = 0; i < 5; ++i)
            if (id == bases[i] + s)
                return family[i];
    }
    return nullptr;
}

EnvStrip::Records EnvStrip::records() const
{
    auto& r = registry;
    if (idSuffix.isEmpty())
        return { &r.attack, &r.decay, &r.sustain, &r.release, &r.envDepth, &r.attackCurve, &r.decayCurve, &r.releaseCurve };
    if (idSuffix == "2")
        return { &r.attack2,     &r.decay2,      &r.sustain2,    &r.release2,
                 &r.envDepth2,   &r.attackCurve2, &r.decayCurve2, &r.releaseCurve2 };
    // getIntValue reads leading digits and ignores what follows, so "4x" would pass as 4 without
    // the digits-only test.
    const int n = idSuffix.containsOnly("0123456789") ? idSuffix.getIntValue() : 0;
    if (n < 3 || n > 8)
        return {};
    const int i = n - 3;
    return { &r.attackN[i], &r.decayN[i], &r.sustainN[i], &r.releaseN[i],
             &r.envDepthN[i], &r.attackCurveN[i], &r.decayCurveN[i], &r.releaseCurveN[i] };
}

void EnvStrip::setLabelHeight(int height)
{
    for (auto* k : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob, &depthKnob })
    {
        k->face.captionHeight = height;
        k->face.repaint();
    }
}

// May be called again to rebind: each call overwrites the router, target and callbacks of all five
// gestures. Every knob keeps its own copy of onMappingChanged, which may be empty.
void EnvStrip::bindModulation(ModRouter* router, int attackTarget, int decayTarget, int sustainTarget,
                              int releaseTarget, int depthTarget, std::function<void(int, int, bool)> onMappingChanged)
{
    struct Binding
    {
        KnobController* knob;
        int target;
        const char* baseId;
    };
    for (const auto& b : { Binding { &attackKnob, attackTarget, "attack" }, Binding { &decayKnob, decayTarget, "decay" },
                           Binding { &sustainKnob, sustainTarget, "sustain" },
                           Binding { &releaseKnob, releaseTarget, "release" },
                           Binding { &depthKnob, depthTarget, "envDepth" } })
    {
        auto* knob = b.knob;
        auto& gesture = knob->gesture;
        gesture.router = router;
        gesture.target = b.target;
        gesture.onMappingChanged = [knob, onMappingChanged](int target, int source, bool added) {
            // The caller hears of the change first, then the knob is refreshed and redrawn.
            if (onMappingChanged)
                onMappingChanged(target, source, added);
            knob->refresh();
            knob->face.repaint();
        };
        auto* p = param(b.baseId);
        const bool isDepth = knob == &depthKnob;
        // The gesture reports a normalised base. The parameter takes it unchanged, while the Depth
        // knob needs it stretched: 0.75 is shown as 0.5.
        gesture.onBaseValue = [knob, p, isDepth](float v) {
            knob->setValue(isDepth ? depthKnobFromNormalised(v) : (double) v, false);
            if (p != nullptr)
                p->setValueNotifyingHost(v);
        };
    }
}

// Copies the pointers, not the records, so the records must outlive the binding while the passed
// array need not.
void EnvStrip::bindVoiceEnvelopes(const AdsrEnvelope* const* recordsIn, int count)
{
    // A null array counts as empty, and a count of 80 becomes 64.
    voiceEnvelopeCount = juce::jlimit(0, maxVoiceEnvelopes, recordsIn != nullptr ? count : 0);
    // Runs over the whole array so that a shorter binding leaves no pointers from a longer one
    // behind.
    for (int i = 0; i < maxVoiceEnvelopes; ++i)
        voiceEnvelopes[i] = i < voiceEnvelopeCount ? recordsIn[i] : nullptr;
}

void EnvStrip::syncKnobFromParameter(KnobController& knob, juce::RangedAudioParameter* p)
{
    // A drag on the graph or the knob, or a macro, has control of the position, and following the
    // parameter would pull against it.
    if (graph.dragMode != 0 || knob.dragging || macroDriven(knob))
        return;
    if (p == nullptr)
        return;
    const float n = p->getValue();
    // Differences up to 0.001 are ignored: 0.5005 leaves a knob at 0.5, 0.502 moves it.
    if (std::abs(n - (float) knob.getValue()) > 0.001f)
        knob.setValue(n, false);
}

void EnvStrip::timerCallback()
{
    const auto r = records();
    // records() fills all eight pointers or none, so testing one is enough.
    if (r.attack != nullptr)
    {
        // The three times use the skewed offset; sustain, depth and the curves below are only
        // clamped to the range the graph is given.
        graph.attack = skewedModulatedValue(*r.attack, 0.001f, 5.0f, 0.3f);
        graph.decay = skewedModulatedValue(*r.decay, 0.001f, 5.0f, 0.3f);
        graph.release = skewedModulatedValue(*r.release, 0.001f, 10.0f, 0.3f);
        graph.sustain = juce::jlimit(0.0f, 1.0f, r.sustain->value.get());
        graph.depth = juce::jlimit(-1.0f, 1.0f, r.depth->value.get());
        graph.attackCurve = juce::jlimit(0.1f, 4.0f, r.attackCurve->value.get());
        graph.decayCurve = juce::jlimit(0.1f, 4.0f, r.decayCurve->value.get());
        graph.releaseCurve = juce::jlimit(0.1f, 4.0f, r.releaseCurve->value.get());
    }

    // The count is public to the creator: never walk past the array.
    const int count = juce::jlimit(0, maxVoiceEnvelopes, voiceEnvelopeCount);
    // Counts the dots filled, apart from i: idle voices are skipped and the rest close up. If
    // voice 0 is idle and 1 and 2 sound, they take dots 0 and 1.
    int k = 0;
    for (int i = 0; i < count && k < EnvGraph::maxVoiceDots; ++i)
    {
        const auto* env = voiceEnvelopes[i];
        if (env == nullptr || env->stage == AdsrEnvelope::idle)
            continue;
        graph.voiceStages[k] = env->stage;
        graph.voiceLevels[k] = env->level;
        ++k;
    }
    graph.voiceCount = k;
    // Comes after all graph fields are set, so the comparison sees one complete state.
    graph.repaintIfChanged();

    syncKnobFromParameter(attackKnob, timeParameters[0]);
    syncKnobFromParameter(decayKnob, timeParameters[1]);
    syncKnobFromParameter(sustainKnob, timeParameters[2]);
    syncKnobFromParameter(releaseKnob, timeParameters[3]);
}
