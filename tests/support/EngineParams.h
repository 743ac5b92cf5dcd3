#pragma once

#include "tests/support/ParameterTreeHost.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vesk::test
{
// The instrument's real parameter layout on a bare processor, with a router
// and a registry bound to it: what a signal node sees after prepareToPlay,
// without the rest of the processor. Values are set in the parameters' own
// units through their raw values, as the host's automation would.
class EngineParams
{
public:
    explicit EngineParams(double sampleRate = 44100.0)
        : host(std::make_unique<Host>()), router(std::make_unique<ModRouter>()),
          registry(std::make_unique<ParamRegistry>())
    {
        registry->prepare(host->parameters, sampleRate, router.get());
    }

    void set(const char* id, float value)
    {
        auto* raw = host->parameters.getRawParameterValue(id);
        jassert(raw != nullptr);
        if (raw != nullptr)
            raw->store(value);
    }

    std::atomic<float>* raw(const char* id) { return host->parameters.getRawParameterValue(id); }

    // Modulates a target with a router source whose row holds `row` (a
    // function of the block position).
    template <typename RowFn>
    void modulate(ModulatedParam& record, int source, float amount, RowFn row)
    {
        router->addMapping(source, record.targetIndex, amount);
        for (int p = 0; p < ModRouter::bufferSize; ++p)
            router->sourceBuffers[source][p] = row(p);
        record.refreshMappingCache();
    }

private:
    using Host = ParameterTreeHost;

    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<Host> host;

public:
    std::unique_ptr<ModRouter> router;
    std::unique_ptr<ParamRegistry> registry;
};
} // namespace vesk::test
