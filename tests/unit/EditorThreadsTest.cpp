// The editor opens, ticks and closes on the message thread while the audio
// thread renders, a host restores whole states from another thread and
// automates parameters from a third. Run under ThreadSanitizer in CI, where
// any data race between them outside the framework is a report; and under
// AddressSanitizer, where fifty open and close cycles leave nothing leaked.
#include "support/InterfaceFixture.h"
#include "support/TestDesktop.h"

#include "bench/patches/ReferencePatches.h"
#include "editor/VeskEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
 #define VESK_LEAK_CHECK 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #include <sanitizer/lsan_interface.h>
  #define VESK_LEAK_CHECK 1
 #endif
#endif

using vesk::test::InterfaceTest;

namespace
{
class EditorThreadsTest : public InterfaceTest
{
protected:
    // Opens the editor on a window when there is a display, so its timer's
    // tick does its whole work (it waits while hidden).
    std::unique_ptr<VeskEditor> open(bool onDesktop)
    {
        auto editor = std::make_unique<VeskEditor>(proc());
        if (onDesktop)
        {
            editor->addToDesktop(0);
            editor->setVisible(true);
        }
        return editor;
    }
};
} // namespace

TEST_F(EditorThreadsTest, OpenCloseRestoreAndAutomationFromAnotherThreadWhileAudioRuns)
{
    const bool onDesktop = vesk::test::prepareTestDesktop();
    auto& p = proc();
    const auto error = vesk::patches::applyReferencePatch(p, *vesk::patches::findReferencePatch("rich"), sampleRate, blockSize);
    ASSERT_TRUE(error.isEmpty()) << error;
    juce::MemoryBlock richState;
    p.getStateInformation(richState);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, restores { 0 }, automations { 0 };
    std::atomic<bool> finite { true };

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (long b = 0; !stop.load(); ++b)
        {
            midi.clear();
            if (b % 20 == 0)
                for (int k = 0; k < 3; ++k)
                    midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote((int) (b / 20) + k), 0.8f), k * 8);
            if (b % 20 == 15)
                for (int k = 0; k < 3; ++k)
                    midi.addEvent(juce::MidiMessage::noteOff(1, vesk::patches::chordNote((int) (b / 20) + k)), k * 8);
            {
                // As a host calls it: under the callback lock, and not while
                // a restore has processing suspended.
                const juce::ScopedLock callback(p.getCallbackLock());
                if (p.isSuspended())
                    buffer.clear();
                else
                    p.processBlock(buffer, midi);
            }
            for (int c = 0; c < 2; ++c)
                if (!std::isfinite(buffer.getMagnitude(c, 0, blockSize)))
                    finite.store(false);
            blocks.fetch_add(1);
        }
    });
    // A host reopening a project, again and again.
    std::thread restorer([&] {
        while (!stop.load())
        {
            p.setStateInformation(richState.getData(), (int) richState.getSize());
            restores.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    // A host's automation lanes on the controls the editor shows.
    std::thread automation([&] {
        std::mt19937 random(11u);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const char* ids[] = { "filterCutoff", "filterReso", "magForce0", "magSize0", "chorusAmt", "oscShape", "gain" };
        while (!stop.load())
        {
            for (const char* id : ids)
                if (auto* parameter = p.parameters.getParameter(id))
                    parameter->setValueNotifyingHost(unit(random));
            automations.fetch_add(1);
            std::this_thread::yield();
        }
    });

    // The message thread opens the editor, lets it tick and closes it.
    for (int cycle = 0; cycle < 6; ++cycle)
    {
        auto editor = open(onDesktop);
        for (int tick = 0; tick < 10; ++tick)
        {
            editor->tickForTest();
            pumpMessages(10);
        }
        EXPECT_TRUE(p.editorOpen.load());
        editor.reset();
        EXPECT_FALSE(p.editorOpen.load());
        pumpMessages(5);
    }
    // Until each of the others has had its turn several times.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while ((blocks.load() < 50 || restores.load() < 5 || automations.load() < 50)
           && juce::Time::getMillisecondCounter() < until)
        pumpMessages(10);
    stop.store(true);
    audio.join();
    restorer.join();
    automation.join();

    EXPECT_TRUE(finite.load());
    EXPECT_GE(blocks.load(), 50);
    EXPECT_GE(restores.load(), 5);
    EXPECT_GE(automations.load(), 50);
}

// Under AddressSanitizer (its leak check switched on for this test alone, see
// tests/CMakeLists.txt) nothing the fifty editors allocated is left
// unreachable.
TEST_F(EditorThreadsTest, FiftyOpenCloseCyclesLeakNothing)
{
#if defined(VESK_LEAK_CHECK)
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options == nullptr || juce::String(options).contains("detect_leaks=0"))
        GTEST_SKIP() << "leak checking is off (ASAN_OPTIONS)";
    const bool onDesktop = vesk::test::prepareTestDesktop();
    // The first editor fills the framework's caches (fonts, images, the look
    // and feel's singletons); those stay reachable and are no leak.
    open(onDesktop).reset();
    ASSERT_TRUE(vesk::test::drainMessages());
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaked before the cycles";
    for (int i = 0; i < 50; ++i)
    {
        auto editor = open(onDesktop);
        editor->tickForTest();
        ASSERT_TRUE(vesk::test::drainMessages());
    }
    ASSERT_TRUE(vesk::test::drainMessages());
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the report above shows what leaked";
#else
    GTEST_SKIP() << "needs the AddressSanitizer build";
#endif
}
