/*
 * Places the parts of the modulation sources in the slot grid and gives them help texts, mappings
 * and colours. buildStrips creates the strips for envelopes 3 to 8 and the follower displays, so
 * it comes before anything that should reach them; the other methods skip those still null. The
 * two fixed envelopes and LFOs start visible, the rest hidden. pushSourceColoursToIndicators then
 * copies colours from the router by source number, and linkEnvelopeTaps gives the envelope strips
 * pointers into the synth's voices.
 */
#include "editor/VeskEditor.h"

#include "engine/EnvCompute.h"
#include "engine/SynthVoice.h"
#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

namespace
{
// addChildComponent leaves the visibility flag alone, so a part meant to be hidden is not shown on
// its way into the grid.
void place(SlotGrid& grid, juce::Component& part, bool visible)
{
    grid.addChildComponent(part);
    part.setVisible(visible);
}

juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}
} // namespace

// The parts become direct children of the grid, not of the strip. The casts give the braced list
// one element type, which the range-for needs to deduce it.
void VeskEditor::addStripParts(EnvStrip& strip, bool visible)
{
    for (juce::Component* part : { static_cast<juce::Component*>(&strip.attackKnob),
                                   static_cast<juce::Component*>(&strip.decayKnob),
                                   static_cast<juce::Component*>(&strip.sustainKnob),
                                   static_cast<juce::Component*>(&strip.releaseKnob),
                                   static_cast<juce::Component*>(&strip.depthKnob),
                                   static_cast<juce::Component*>(&strip.graph),
                                   static_cast<juce::Component*>(&strip.arrowButton) })
        place(grid, *part, visible);
}

void VeskEditor::addStripParts(LfoStrip& strip, bool visible)
{
    for (juce::Component* part : { static_cast<juce::Component*>(&strip.display),
                                   static_cast<juce::Component*>(&strip.speedKnob),
                                   static_cast<juce::Component*>(&strip.depthKnob),
                                   static_cast<juce::Component*>(&strip.phaseKnob),
                                   static_cast<juce::Component*>(&strip.expKnob),
                                   static_cast<juce::Component*>(&strip.buttonSlot) })
        place(grid, *part, visible);
}

void VeskEditor::buildStrips()
{
    auto& router = processor.modRouter;
    auto& tree = processor.parameters;

    // The two fixed envelopes: their knobs carry mappings on fixed targets.
    EnvStrip* fixedEnvelopes[2] = { &envStrip1, &envStrip2 };
    for (int e = 0; e < 2; ++e)
    {
        auto& strip = *fixedEnvelopes[e];
        const auto* t = controls::envelopeTargets[e];
        // The log channel is asked before the line is put together, so a mapping change builds no
        // string while logging is off. finishAssignment runs either way.
        strip.bindModulation(&router, t[0], t[1], t[2], t[3], t[4], [this](int target, int source, bool created) {
            if (DebugLog::wants("modassign"))
            {
                const auto line = "onMappingChanged pid=" + juce::String(target) + " srcIdx=" + juce::String(source)
                                  + " created=" + juce::String(created ? 1 : 0);
                DebugLog::getInstance().log("modassign", line.toRawUTF8());
            }
            finishAssignment(modassign::Finish::envelopeKnobs);
        });
        // The order has to match controls::envelopeKnobHelp, since the index alone pairs a knob
        // with its text.
        KnobController* knobs[5] = { &strip.attackKnob, &strip.decayKnob, &strip.sustainKnob, &strip.releaseKnob,
                                     &strip.depthKnob };
        for (int k = 0; k < 5; ++k)
            knobs[k]->helpText = utf8(controls::envelopeKnobHelp[k]);
        strip.arrowButton.helpText = utf8(controls::envelopeArrowHelp);
        addStripParts(strip, true);
    }

    // LFO1 and LFO2 are always there; the other six are modules.
    LfoStrip* fixedLfos[2] = { &lfo1, &lfo2 };
    for (int l = 0; l < 2; ++l)
    {
        auto& strip = *fixedLfos[l];
        KnobController* knobs[4] = { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob, &strip.expKnob };
        for (int k = 0; k < 4; ++k)
            knobs[k]->helpText = utf8(controls::lfoKnobHelp[k]);
        strip.display.helpText = utf8(controls::lfoDisplayHelp);
        addStripParts(strip, true);
    }
    for (auto& strip : lfoStrips)
        addStripParts(strip, false);

    // Envelopes 3 to 8.
    for (int e = 0; e < 6; ++e)
    {
        // The strips are named "3" to "8". modulatedKnobs caches raw pointers to their knobs, so
        // it should first be called after this loop, and replacing a strip later would leave that
        // list pointing at freed knobs.
        envStrips[e] = std::make_unique<EnvStrip>(juce::String(e + 3), tree, processor.paramRegistry);
        addStripParts(*envStrips[e], false);
    }

    for (int n = 0; n < 3; ++n)
    {
        followerDisplays[n] = std::make_unique<WaveFollowerDisplay>();
        followerDisplays[n]->helpText = utf8(controls::followerDisplayHelp);
        place(grid, *followerDisplays[n], false);
    }

    for (int d = 0; d < 4; ++d)
    {
        place(grid, sourceDevices[d], false);
    }
}

void VeskEditor::pushSourceColoursToIndicators()
{
    auto& router = processor.modRouter;
    const auto colour = [&router](int source) { return juce::Colour(router.getSourceColour(source)); };
    for (int l = 0; l < 8; ++l)
    {
        // The first two LFOs are separate members, so LFO index 2 is lfoStrips[0] and index 7 is
        // lfoStrips[5].
        auto& strip = l == 0 ? lfo1 : (l == 1 ? lfo2 : lfoStrips[l - 2]);
        strip.display.colour = colour(ModRouter::lfoSource(l));
        strip.display.repaint();
    }
    envStrip1.arrowButton.setArrowColour(colour(0));
    envStrip2.arrowButton.setArrowColour(colour(1));
    // Envelopes do not have one run of source numbers: the fixed pair uses 0 and 1, and these six
    // use 14 to 19. Envelope 5 is envStrips[2] and takes the colour of source 16.
    for (int e = 0; e < 6; ++e)
        if (envStrips[e] != nullptr)
            envStrips[e]->arrowButton.setArrowColour(colour(14 + e));
    macroArrow.setArrowColour(colour(12));
    for (int d = 0; d < 4; ++d)
        sourceDevices[d].arrowButton.setArrowColour(colour(controls::sourceDeviceSources[d]));
    for (int s = 0; s < 8; ++s)
        stepSeqArrows[s].setArrowColour(colour(20 + s));
    for (int n = 0; n < 3; ++n)
    {
        followerArrows[n].setArrowColour(colour(28 + n));
        if (followerDisplays[n] != nullptr)
        {
            followerDisplays[n]->colour = colour(28 + n);
            followerDisplays[n]->repaint();
        }
    }
    actionArrow.setArrowColour(colour(32));
}

void VeskEditor::linkEnvelopeTaps()
{
    // The strips draw where the sounding voices' envelopes stand, from the
    // voices after the display voice.
    constexpr int maxTaps = 7;
    // The envelope comes first and the voice second, so one row can be handed to one strip as a
    // plain array.
    const AdsrEnvelope* taps[8][maxTaps] = {};
    int count = 0;
    auto& synth = processor.synth;
    // With 8 voices this visits 1 to 7, with 4 voices 1 to 3. A synth with a single voice gives a
    // count of zero.
    for (int v = 1; v <= maxTaps && v < synth.getNumVoices(); ++v)
    {
        auto* voice = dynamic_cast<SynthVoice*>(synth.getVoice(v));
        // Envelopes are expected in node 0 of the voice's chain. A voice with something else there
        // is skipped.
        auto* envelopes = voice != nullptr ? dynamic_cast<EnvCompute*>(voice->chain.getNode(0)) : nullptr;
        if (envelopes == nullptr)
            continue;
        taps[0][count] = &envelopes->env1;
        taps[1][count] = &envelopes->env2;
        // Rows 0 and 1 belong to the fixed pair, so the table has room for six extra envelopes; a
        // larger numExtra needs more rows.
        for (int k = 0; k < EnvCompute::numExtra; ++k)
            taps[2 + k][count] = &envelopes->extra[k];
        // Counting only voices that supplied envelopes keeps the rows packed, with no null entry
        // before count.
        ++count;
    }
    // The pointers lead into objects held by the voices, so they are good only while those voices
    // exist. Rebuilding the voices calls for linking again.
    envStrip1.bindVoiceEnvelopes(taps[0], count);
    envStrip2.bindVoiceEnvelopes(taps[1], count);
    for (int k = 0; k < 6; ++k)
        if (envStrips[k] != nullptr)
            envStrips[k]->bindVoiceEnvelopes(taps[2 + k], count);
}
