#pragma once

#include "support/InterfaceFixture.h"

#include "editor/VeskEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace vesk::test
{
// The fixture of the editor tests: the interface fixture's prepared
// processor with a real editor on it, released before the processor goes,
// and the parameter reads and writes the tests check the editor through.
class EditorTest : public InterfaceTest
{
protected:
    // A test of what the editor reads as it is built sets the processor up
    // first and then opens the editor itself.
    enum class Opening
    {
        inSetUp,
        byTest
    };

    explicit EditorTest(Opening when = Opening::inSetUp) : opening(when) {}

    void SetUp() override;
    void TearDown() override;

    // Makes the fixture's editor on the processor, in place of any before it.
    VeskEditor& open();
    VeskEditor& ed() { return *editor; }

    // An editor the test owns and closes itself, past its first tick and
    // laid out at a size, for tests that open and close several in turn.
    std::unique_ptr<VeskEditor> makeEditor(int width = 800, int height = 700);

    // The processor's parameters by ID; an unknown ID ends the test with
    // its name. Writes go through the host path, as an automation would.
    juce::RangedAudioParameter& param(const juce::String& id);
    float normalised(const juce::String& id) { return param(id).getValue(); }
    float plain(const juce::String& id);
    void setNormalised(const juce::String& id, float value) { param(id).setValueNotifyingHost(value); }
    void setPlain(const juce::String& id, float value);

    std::unique_ptr<VeskEditor> editor;

private:
    Opening opening;
};

// What the host hears of the processor's parameters.
struct HostGestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    int changes = 0, begins = 0, ends = 0;
};

// Builds an editor in storage the caller owns, lets `beforeClosing` leave
// something pending on it (a posted message, a running timer), closes it,
// fills its bytes, runs `afterClosing` (which runs the message loop past
// what was pending) and counts the bytes changed since: anything that still
// reached the closed editor shows as changed bytes.
size_t bytesTouchedAfterClosing(VeskProcessor& processor, const std::function<void(VeskEditor&)>& beforeClosing,
                                const std::function<void()>& afterClosing);
} // namespace vesk::test
