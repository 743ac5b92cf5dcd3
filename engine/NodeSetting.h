#pragma once

#include "modulation/ModulatedParam.h"

// One modulatable setting as a signal node sees it during a call: read once
// per block, and again per sample only while its parameter carries
// modulation. Unmodulated settings therefore cost nothing inside the sample
// loop, and values derived from them can be computed once per block.
struct NodeSetting
{
    ModulatedParam* record = nullptr;
    float value = 0.0f;
    bool perSample = false;

    // Block read; without a record the fallback is used and never re-read.
    float readBlock(ModulatedParam* source, float fallback) noexcept
    {
        record = source;
        if (record != nullptr)
        {
            value = record->getBlockValue();
            perSample = record->isModulated();
        }
        else
        {
            value = fallback;
            perSample = false;
        }
        return value;
    }

    // Per-sample re-read at block position `index`; true when the value moved.
    bool readSample(int index) noexcept
    {
        if (!perSample)
            return false;
        const float v = record->getSampleValueAt(index);
        const bool moved = v != value;
        value = v;
        return moved;
    }
};
