/*
 * Builds a synthesiser outside the processor's audio block and connects it by raw pointers to the
 * processor's parameters and settings. The constructor prepares the registry with the router,
 * wires and prepares the synthesiser, then binds its voices one by one. Within a voice, the
 * envelope, filter, oscillator and magnet nodes are linked through shared buffers and one sample
 * index. The processor is borrowed, so it must outlive the rig.
 */
#pragma once

#include "engine/BufferOscNode.h"
#include "engine/EnvCompute.h"
#include "engine/EnvelopeNode.h"
#include "engine/FilterNode.h"
#include "engine/MagnetEngine.h"
#include "engine/PreFilter.h"
#include "engine/Synth.h"
#include "engine/SynthVoice.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test
{
// A synthesiser wired to a processor's parameters the way the processor's
// prepare wires its own: its own router and registry, so a test sees one
// synthesiser and nothing else of the audio block.
struct SynthRig
{
    explicit SynthRig(VeskProcessor& p, double sampleRate = 44100.0, int blockSize = 512) : processor(p)
    {
        router = std::make_unique<ModRouter>();
        registry = std::make_unique<ParamRegistry>();
        synth = std::make_unique<Synth>();
        registry->prepare(p.parameters, sampleRate, router.get());

        auto& s = *synth;
        s.paramRegistry = registry.get();
        // These are pointers to the live atomic values, so a later setParameter is seen without
        // binding again. An ID the processor lacks would give null here, with no failure reported.
        s.pan12Detune = p.parameters.getRawParameterValue("pan12Detune");
        s.splitDetune = p.parameters.getRawParameterValue("splitDetune");
        s.oct2Detune = p.parameters.getRawParameterValue("oct2Detune");
        s.panSplit = p.parameters.getRawParameterValue("panSplit");
        s.oct2Up = p.parameters.getRawParameterValue("oct2Up");
        s.subMix = p.parameters.getRawParameterValue("subMix");
        s.octaveMode12 = &p.octaveMode12;
        s.subFullQuality = &p.subFullQuality;
        s.voiceLimit = &p.voiceLimit;
        s.prepare(sampleRate, blockSize);

        // Voice 0's engine is fetched before the loop because the other voices are pointed at its
        // position arrays as they are bound.
        auto* display = s.getSynthVoice(0)->magnetEngine;
        for (int i = 0; i < s.getNumVoices(); ++i)
            bindVoice(*s.getSynthVoice(i), display);
    }

    // The voice's share of the processor's prepare: its own fields, then its
    // nodes by chain position.
    void bindVoice(SynthVoice& v, MagnetEngine* display)
    {
        auto& p = processor;
        auto* r = router.get();
        auto* reg = registry.get();
        v.modRouter = r;
        v.host = p.voiceHostView();
        v.paramRegistry = reg;
        v.octaveShift = &p.octaveShiftValue;

        auto& env = *v.envCompute;
        env.registry = reg;
        // The display voice's envelopes get no router, though its filter and magnet engine below
        // do.
        env.router = v.isDisplayVoice ? nullptr : r;
        env.env1Level = v.env1Level;
        env.env2Level = v.env2Level;
        env.env1Out = v.env1Out;
        env.env2Out = v.env2Out;
        for (int k = 0; k < SynthVoice::kNumExtraEnvelopes; ++k)
        {
            env.extraLevel[k] = v.extraLevel[k];
            env.extraOut[k] = v.extraOut[k];
        }
        env.env1Adr = p.parameters.getRawParameterValue("env1Adr");
        env.env2Adr = p.parameters.getRawParameterValue("env2Adr");

        v.envelopeNode->registry = reg;
        // The same array was given to envCompute above, so both work on one buffer. The envelope
        // itself lives inside envCompute, which must therefore stay in place after binding.
        v.envelopeNode->levelBuffer = v.env1Level;
        v.envelopeNode->envelope = &env.env1;

        v.filterNode->registry = reg;
        v.filterNode->env2Level = v.env2Level;
        v.filterNode->router = r;
        v.filterNode->vowelSet = &p.vowelSet;
        v.filterNode->vowelContrast = &p.vowelContrast;

        // A voice may have no pre-filter, and then there is nothing to bind.
        if (auto* pf = v.getPreFilter())
        {
            pf->registry = reg;
            pf->router = r;
            pf->cycleVariation = &p.displayCycleVariation;
        }

        auto& me = *v.magnetEngine;
        me.oscillator = &v.bufferOsc->osc;
        // The oscillator node and the magnet engine both point at the router's single sampleIndex,
        // so they cannot drift apart.
        v.bufferOsc->sampleIndexOut = &r->sampleIndex;
        me.magnets = p.magnets;
        me.posModSlots = &p.posModSlots[0][0];
        me.octaveMode12 = &p.octaveMode12;
        me.octNegFM = &p.octNegFM;
        me.phaseDelayFull = &p.phaseDelayFull;
        me.router = r;
        me.routerSampleIndex = &r->sampleIndex;
        me.registry = reg;
        // Copied by value, unlike the pointers around it: changing isDisplayVoice later needs
        // another bindVoice.
        me.isDisplayEngine = v.isDisplayVoice;
        me.autoZoomEnabled = &p.autoZoomEnabled;
        me.delayFeedbackLoop = &p.delayFeedbackLoop;
        me.hardWallEnabled = &p.hardWallEnabled;
        me.sameFormEnabled = &p.sameFormEnabled;
        me.zoomOutRepeat = &p.zoomOutRepeat;
        // The display voice is left out, so its own trajectory pointers are not set here.
        if (!v.isDisplayVoice && display != nullptr)
        {
            me.trajectoryX = &display->positionsX[0][0];
            me.trajectoryY = &display->positionsY[0][0];
        }
    }

    // Every voice plays one shape ("oscShape" 1 Sine ... 8 Buffer).
    void setWaveform(int shape)
    {
        // Sets the oscillators directly and leaves the "oscShape" parameter as it was.
        for (int i = 0; i < synth->getNumVoices(); ++i)
            synth->getSynthVoice(i)->bufferOsc->osc.setWaveform(shape);
    }

    void setParameter(const char* id, float value)
    {
        auto* param = processor.parameters.getParameter(id);
        // A failed ASSERT returns from this method only, so the calling test carries on with the
        // parameter unset.
        ASSERT_NE(param, nullptr) << id;
        param->setValueNotifyingHost(param->convertTo0to1(value));
    }

    VeskProcessor& processor;
    // Members are destroyed in reverse order, so the synthesiser goes before the registry and
    // router its voices point to.
    std::unique_ptr<ModRouter> router;
    std::unique_ptr<ParamRegistry> registry;
    std::unique_ptr<Synth> synth;
};
} // namespace vesk::test
