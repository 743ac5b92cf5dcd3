#include "support/EditorFixture.h"
#include "support/DoomedStorage.h"

#include "processor/VeskProcessor.h"

#include <stdexcept>

namespace vesk::test
{
void EditorTest::SetUp()
{
    InterfaceTest::SetUp();
    if (opening == Opening::inSetUp)
        open();
}

void EditorTest::TearDown()
{
    editor.reset();
    InterfaceTest::TearDown();
}

VeskEditor& EditorTest::open()
{
    editor = std::make_unique<VeskEditor>(proc());
    return *editor;
}

std::unique_ptr<VeskEditor> EditorTest::makeEditor(int width, int height)
{
    auto e = std::make_unique<VeskEditor>(proc());
    // The first tick of a showing window: the editor takes the processor's
    // modules before any gesture can reach it.
    e->runTick();
    e->setSize(width, height);
    return e;
}

namespace
{
// Thrown rather than asserted: the callers go on to use what they asked
// for, and the framework reports the exception as the test's failure.
[[noreturn]] void noParameter(const juce::String& id)
{
    throw std::invalid_argument(("no parameter \"" + id + "\"").toStdString());
}
} // namespace

juce::RangedAudioParameter& EditorTest::param(const juce::String& id)
{
    auto* p = dynamic_cast<juce::RangedAudioParameter*>(proc().parameters.getParameter(id));
    if (p == nullptr)
        noParameter(id);
    return *p;
}

float EditorTest::plain(const juce::String& id)
{
    // The stored value itself, not a round trip through the normalised one.
    auto* raw = proc().parameters.getRawParameterValue(id);
    if (raw == nullptr)
        noParameter(id);
    return raw->load();
}

void EditorTest::setPlain(const juce::String& id, float value)
{
    auto& p = param(id);
    p.setValueNotifyingHost(p.convertTo0to1(value));
}

size_t bytesTouchedAfterClosing(VeskProcessor& processor, const std::function<void(VeskEditor&)>& beforeClosing,
                                const std::function<void()>& afterClosing)
{
    return bytesTouchedAfterDestroying<VeskEditor>(beforeClosing, afterClosing, processor);
}
} // namespace vesk::test
