#pragma once

#include "support/InterfaceFixture.h"

#include "editor/StripTables.h"
#include "editor/VeskEditor.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test
{
// What the host hears of the processor's parameters.
struct HostGestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    int changes = 0, begins = 0, ends = 0;
};

// An editor over the fixture's prepared processor, with the parameter
// accessors the strip tests read and write through.
class StripWiringTest : public InterfaceTest
{
protected:
    void TearDown() override
    {
        editor.reset();
        InterfaceTest::TearDown();
    }

    VeskEditor& open()
    {
        editor = std::make_unique<VeskEditor>(proc());
        return *editor;
    }

    juce::RangedAudioParameter& param(const juce::String& id)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(proc().parameters.getParameter(id));
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    void setPlain(const juce::String& id, float plain) { param(id).setValueNotifyingHost(param(id).convertTo0to1(plain)); }
    float plain(const juce::String& id) { return proc().parameters.getRawParameterValue(id)->load(); }
    float normalised(const juce::String& id) { return param(id).getValue(); }

    std::unique_ptr<VeskEditor> editor;
};
} // namespace vesk::test
