/*
 * Builds the named patches as plain lists of settings, routes and module codes, and plays one into
 * a processor. The lists are made once, on first use, and then handed out by reference or pointer.
 * Applying a patch goes through parameters, routes and module order, and ends by preparing the
 * processor, so an unknown ID stops it before that last step.
 */
#include "bench/patches/ReferencePatches.h"

#include "modulation/ModTargets.h"
#include "processor/VeskProcessor.h"

namespace vesk::patches
{
namespace
{
// Router source numbers for the routes of "heavy"; they have to agree with the router's own
// numbering.
constexpr int env2Source = 1;
constexpr int lfo1Source = 2;

// Builds indexed IDs such as "magForce3"; magnetState below puts the index in the middle, as in
// "mag3_posX".
juce::String id(const char* base, int index) { return juce::String(base) + juce::String(index); }
juce::String magnetState(int m, const char* suffix) { return "mag" + juce::String(m) + "_" + suffix; }

// Eight placed magnets spread over the cycle, each with its own force, shape,
// polarity, size and a slow drift, so every one of them bends the sound.
void addLiveMagnets(std::vector<Setting>& s)
{
    for (int m = 0; m < 8; ++m)
    {
        // Runs from 0 at the first magnet to 1 at the last, so each setting below spans its range
        // evenly. Polarity, for example, goes from 1 to -1.
        const float t = (float) m / 7.0f;
        s.push_back({ magnetState(m, "exists"), 1.0f });
        s.push_back({ magnetState(m, "posX"), 0.06f + 0.12f * (float) m });
        s.push_back({ magnetState(m, "posY"), 0.3f + 0.4f * t });
        // The sign alternates while the strength grows: magnet 0 gets +0.5 and magnet 7 gets -1.3.
        s.push_back({ id("magForce", m), (m % 2 == 0 ? 1.0f : -1.0f) * (0.5f + 0.8f * t) });
        s.push_back({ id("magShape", m), -0.6f + 1.2f * t });
        s.push_back({ id("magPolarity", m), 1.0f - 2.0f * t });
        s.push_back({ id("magSize", m), -0.7f + 0.5f * t });
        s.push_back({ id("magSpeed", m), 0.05f + 0.03f * (float) m });
    }
}

std::vector<ReferencePatch> makePatches()
{
    std::vector<ReferencePatch> patches;
    patches.push_back({ "init", {}, {}, "" });

    // The two "E" codes are the extra oscillators set up below as eoShape0 and eoShape1.
    ReferencePatch rich { "rich", {}, {}, "E,E,C,D" };
    auto& r = rich.settings;
    r.push_back({ "oscShape", 3.0f }); // saw
    addLiveMagnets(r);
    // Envelope 2 sweeps the filter down from open over about half a second.
    r.push_back({ "filterCutoff", 0.25f });
    r.push_back({ "filterReso", 0.35f });
    r.push_back({ "envDepth2", 0.7f });
    r.push_back({ "attack2", 0.005f });
    r.push_back({ "decay2", 0.6f });
    r.push_back({ "sustain2", 0.3f });
    r.push_back({ "pfCutoff", 0.4f });
    r.push_back({ "extraOsc1Blend", 0.5f });
    r.push_back({ "eoShape0", 3.0f });
    r.push_back({ "eoOctave0", 1.0f });
    r.push_back({ "extraOsc2Blend", 0.35f });
    r.push_back({ "eoShape1", 2.0f });
    r.push_back({ "eoOctave1", -1.0f });
    r.push_back({ "extraOsc2Pan", 0.5f });
    r.push_back({ "chorusEnabled", 1.0f });
    r.push_back({ "chorusAmt", 0.5f });
    r.push_back({ "delayEnabled", 1.0f });
    r.push_back({ "delayMix", 0.3f });
    r.push_back({ "delayFeedback", 0.4f });
    // push_back copies the patch, so settings added through r after this line would not reach the
    // list.
    patches.push_back(rich);

    ReferencePatch heavy { "heavy", {}, {}, "E,C,D,R,F,3,G" };
    auto& h = heavy.settings;
    h.push_back({ "oscShape", 3.0f });
    addLiveMagnets(h);
    for (int m = 0; m < 8; ++m)
    {
        // Echo taps on every magnet and a harmonic effect type.
        h.push_back({ id("magDelay", m), 0.05f + 0.02f * (float) m });
        h.push_back({ id("magFeedback", m), 0.6f });
        h.push_back({ magnetState(m, "distortType"), m % 2 == 0 ? 10.0f : 11.0f }); // "Harm Filter", "Odd/Even"
        h.push_back({ id("magFx", m), 0.6f });
    }
    h.push_back({ "filterVowel", 0.5f });
    h.push_back({ "filterCutoff", 0.7f });
    h.push_back({ "lfo1Speed", 0.5f });
    h.push_back({ "lfo1Depth", 0.8f });
    h.push_back({ "pfCutoff", 0.3f });
    h.push_back({ "extraOsc1Blend", 0.4f });
    h.push_back({ "eoShape0", 3.0f });
    h.push_back({ "eoOctave0", 1.0f });
    h.push_back({ "subMix", 0.3f });
    h.push_back({ "unisonVoices", 1.0f });
    for (const char* fx : { "chorusEnabled", "delayEnabled", "reverbEnabled", "efEnabled", "tanhCompEnabled",
                            "mainVolEnabled", "freezeEnabled" })
        h.push_back({ fx, 1.0f });
    h.push_back({ "chorusAmt", 0.5f });
    h.push_back({ "delayMix", 0.3f });
    h.push_back({ "reverbMix", 0.3f });
    h.push_back({ "efCutoff", 0.8f });
    h.push_back({ "tanhDrive", 0.3f });
    heavy.routes.push_back({ lfo1Source, "filterVowel", 0.4f });
    heavy.routes.push_back({ env2Source, "pfCutoff", 0.3f });
    patches.push_back(heavy);
    return patches;
}
} // namespace

const std::vector<ReferencePatch>& referencePatches()
{
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid.
    static const std::vector<ReferencePatch> patches = makePatches();
    return patches;
}

const ReferencePatch& plainPatch()
{
    static const ReferencePatch plain { "plain", { { "oscShape", 3.0f }, { magnetState(0, "exists"), 0.0f } }, {}, "" };
    return plain;
}

// The result points into static storage, so the caller must not delete it; an unknown name gives
// null.
const ReferencePatch* findReferencePatch(const juce::String& name)
{
    for (auto& p : referencePatches())
        if (name == p.name)
            return &p;
    if (name == plainPatch().name)
        return &plainPatch();
    return nullptr;
}

// Adds to what the processor already holds: parameters not listed keep their values and existing
// routes stay, so applying a second patch mixes the two. On an error the earlier settings and
// routes remain applied.
juce::String applyReferencePatch(VeskProcessor& processor, const ReferencePatch& patch, double sampleRate, int blockSize)
{
    for (auto& s : patch.settings)
    {
        auto* parameter = processor.parameters.getParameter(s.id);
        if (parameter == nullptr)
            return "unknown parameter " + s.id;
        // The host-facing call takes a normalised value, so the setting is converted from the
        // parameter's own range first.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(s.value));
    }
    for (auto& r : patch.routes)
    {
        const int target = vesk::modtargets::targetForId(r.target);
        if (target < 0)
            return juce::String("unknown target ") + r.target;
        processor.modRouter.addMapping(r.source, target, r.amount);
    }
    // Extra-oscillator modules are numbered in order; the others are single.
    const auto codes = juce::StringArray::fromTokens(patch.moduleOrder, ",", "");
    // Each code gets a matching index: "E,E,C,D" gives "0,1,0,0". An empty order gives an empty
    // list.
    juce::StringArray indices;
    int extraOscs = 0;
    for (const auto& code : codes)
        indices.add(juce::String(code == "E" ? extraOscs++ : 0));
    processor.setModuleOrder(patch.moduleOrder, indices.joinIntoString(","));
    processor.prepareToPlay(sampleRate, blockSize);
    return {};
}

// Steps up in fifths and wraps within five octaves, giving notes 36 to 95: 36, 43, 50 and so on,
// with i = 9 wrapping to 39. As 7 and 60 share no factor, the first 60 notes all differ; i = 60
// repeats 36, so a 64-note chord strikes four keys twice.
int chordNote(int i) { return 36 + (i * 7) % 60; }
} // namespace vesk::patches
