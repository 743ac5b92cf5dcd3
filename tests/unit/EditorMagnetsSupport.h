#pragma once

#include "support/EditorFixture.h"

#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk::test
{
// The editor fixture with the magnets' own state names and slot handling.
class EditorMagnetsTest : public EditorTest
{
protected:
    static juce::String stateId(int magnet, const char* name) { return "mag" + juce::String(magnet) + "_" + name; }

    // Creates magnets through the empty-slot handler, then lets one block
    // bring their records into existence.
    void addMagnets(const std::vector<int>& slots)
    {
        for (int s : slots)
            ed().addMagnetAt(s, 0.0f);
        runBlocks(1);
    }

    // A fresh patch starts with magnet 0; this empties every slot.
    void removeAllMagnets()
    {
        for (int k = 0; k < 8; ++k)
            setNormalised(stateId(k, "exists"), 0.0f);
        runBlocks(1);
    }
};
} // namespace vesk::test
