// A host or the editor changes parameters from another thread while the
// audio thread renders. Run under ThreadSanitizer in CI, where any data race
// between the two is a report.
#include "bench/patches/ReferencePatches.h"
#include "support/RenderSupport.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using vesk::test::ProcessorTest;

TEST_F(ProcessorTest, ParametersChangedFromAnotherThreadWhileRendering)
{
    for (const char* name : { "rich", "heavy" })
    {
        SCOPED_TRACE(name);
        processor = makeProcessor();
        auto& p = *processor;
        const auto error = vesk::patches::applyReferencePatch(p, *vesk::patches::findReferencePatch(name), 48000.0, 256);
        ASSERT_TRUE(error.isEmpty()) << error;
        p.editorOpen.store(true);

        std::atomic<bool> stop { false };
        std::atomic<long> changes { 0 };
        std::thread other([&] {
            std::mt19937 random(7u);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            const auto& all = p.getParameters();
            std::uniform_int_distribution<int> pick(0, all.size() - 1);
            while (!stop.load())
            {
                // Sweeps, as a host's automation or a dragged control gives.
                for (int k = 0; k < 64; ++k)
                    all[pick(random)]->setValueNotifyingHost(unit(random));
                // What the editor writes while it is open.
                p.waveFollowerMask.store(static_cast<uint32_t>(unit(random) * 16.0f));
                p.captureRequested.store(true);
                changes.fetch_add(64);
                std::this_thread::yield();
            }
        });

        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        bool finite = true;
        for (int b = 0; b < 400; ++b)
        {
            midi.clear();
            if (b % 25 == 0)
                for (int k = 0; k < 3; ++k)
                    midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(b / 25 + k), 0.8f), k * 10);
            if (b % 25 == 20)
                for (int k = 0; k < 3; ++k)
                    midi.addEvent(juce::MidiMessage::noteOff(1, vesk::patches::chordNote(b / 25 + k)), k * 10);
            p.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    finite = finite && std::isfinite(buffer.getSample(c, i));
        }
        stop.store(true);
        other.join();
        EXPECT_TRUE(finite);
        EXPECT_GT(changes.load(), 0);
    }
}
