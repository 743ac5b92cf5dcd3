#pragma once

#include "support/InterfaceFixture.h"

#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <vector>
#include <memory>

namespace vesk::test
{
// An editor on the prepared processor of the interface fixture, with the
// parameter reads and writes the magnet tests use.
class EditorMagnetsTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        editor = std::make_unique<VeskEditor>(proc());
    }
    void TearDown() override
    {
        editor.reset();
        InterfaceTest::TearDown();
    }

    VeskEditor& ed() { return *editor; }

    juce::RangedAudioParameter& param(const juce::String& id)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(proc().parameters.getParameter(id));
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    float norm(const juce::String& id) { return param(id).getValue(); }
    float plain(const juce::String& id) { return param(id).convertFrom0to1(norm(id)); }
    void setNorm(const juce::String& id, float v) { param(id).setValueNotifyingHost(v); }
    void setPlain(const juce::String& id, float v) { param(id).setValueNotifyingHost(param(id).convertTo0to1(v)); }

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
            setNorm(stateId(k, "exists"), 0.0f);
        runBlocks(1);
    }

    std::unique_ptr<VeskEditor> editor;
};
} // namespace vesk::test
