#pragma once

#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"
#include "modulation/ParamRegistry.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace vesk::test
{
// A router and a registry whose records are bound by hand to raw values the
// test owns, so an effect node can be driven without a processor.
struct EffectTestRig
{
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();
    std::deque<std::atomic<float>> raws;
    double sampleRate = 44100.0;

    // Binds a record to a new raw value; returns the raw value for later moves.
    std::atomic<float>& bind(ModulatedParam& record, int target, float value, float minValue = 0.0f,
                             float maxValue = 1.0f)
    {
        raws.emplace_back(value);
        record.bind(&raws.back(), sampleRate, target, router.get(), minValue, maxValue);
        return raws.back();
    }

    // Maps a source onto a record's target and fills the source's row with
    // row(i) for every position of the block.
    void modulate(ModulatedParam& record, int source, float amount, const std::function<float(int)>& row)
    {
        for (int i = 0; i < ModRouter::bufferSize; ++i)
            router->sourceBuffers[source][i] = row(i);
        router->addMapping(source, record.targetIndex, amount);
    }
};
} // namespace vesk::test
