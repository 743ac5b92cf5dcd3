#pragma once

#include "engine/EnvCompute.h"
#include "engine/MagnetEngine.h"
#include "engine/PreFilter.h"
#include "engine/Synth.h"
#include "engine/SynthVoice.h"
#include "processor/ModRouter.h"
#include "processor/ParamRegistry.h"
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

        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = s.getSynthVoice(i);
            v->modRouter = router.get();
            v->processor = &p;
            v->paramRegistry = registry.get();
            v->octaveShift = &p.octaveShiftValue;
            v->magnetEngine->registry = registry.get();
            v->magnetEngine->octNegFM = &p.octNegFM;
            v->envCompute->registry = registry.get();
            v->envCompute->router = v->isDisplayVoice ? nullptr : router.get();
            if (auto* pf = v->getPreFilter())
            {
                pf->registry = registry.get();
                pf->router = router.get();
            }
        }
    }

    void setParameter(const char* id, float value)
    {
        auto* param = processor.parameters.getParameter(id);
        ASSERT_NE(param, nullptr) << id;
        param->setValueNotifyingHost(param->convertTo0to1(value));
    }

    VeskProcessor& processor;
    std::unique_ptr<ModRouter> router;
    std::unique_ptr<ParamRegistry> registry;
    std::unique_ptr<Synth> synth;
};
} // namespace vesk::test
