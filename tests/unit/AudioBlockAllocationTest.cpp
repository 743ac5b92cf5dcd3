// processBlock must not touch the heap: every operator new while the audio
// block runs is counted. Sanitizer builds bring their own allocator, so the
// count is only taken in plain builds.
#include "support/RenderSupport.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VESK_COUNT_ALLOCATIONS 1

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
} // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

using vesk::test::ProcessorTest;

TEST_F(ProcessorTest, AudioBlockDoesNotAllocateAfterTheFirstBlock)
{
#ifndef VESK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#else
    // Polyphonic, then mono legato and mono retrigger (the held-note rewrite).
    for (int mode = 0; mode < 3; ++mode)
    {
        processor = makeProcessor();
        auto& p = *processor;
        if (mode > 0)
        {
            p.parameters.getParameter("monoEnabled")->setValueNotifyingHost(1.0f);
            p.parameters.getParameter("monoRetrigger")->setValueNotifyingHost(mode == 2 ? 1.0f : 0.0f);
            p.parameters.getParameter("glideTime")->setValueNotifyingHost(0.2f);
        }
        p.prepareToPlay(48000.0, 512);
        p.monoShown.store(mode > 0);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        midi.ensureSize(4096);
        auto block = [&](int index) {
            midi.clear();
            if (index % 7 == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 48 + index % 24, 0.8f), index % 512);
            if (index % 11 == 0)
                midi.addEvent(juce::MidiMessage::noteOff(1, 48 + (index + 5) % 24), (index * 3) % 512);
            p.processBlock(buffer, midi);
        };

        // The counter sees a heap allocation made on purpose.
        counting = true;
        ::operator delete(::operator new(16));
        counting = false;
        ASSERT_GE(allocations.load(), 1);

        block(0);
        allocations = 0;
        counting = true;
        for (int i = 1; i < 300; ++i)
            block(i);
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "mode " << mode;
    }
#endif
}

TEST_F(ProcessorTest, DisplayCapturesAndTheInteractionDoNotAllocate)
{
#ifndef VESK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#else
    // A capture in every block (a wave follower asks for it without an
    // editor): the simple capture, then the full-voice capture with both
    // cluster pictures, while the magnets interact.
    for (bool fullVoice : { false, true })
    {
        processor = makeProcessor();
        auto& p = *processor;
        auto set = [&p](const char* id, float v) {
            auto* param = p.parameters.getParameter(id);
            ASSERT_NE(param, nullptr) << id;
            param->setValueNotifyingHost(param->convertTo0to1(v));
        };
        set("oscShape", 1.0f);
        set("actionEnabled", 1.0f);
        set("mag0_cluster", 0.0f);
        set("mag1_exists", 1.0f);
        set("mag1_cluster", 1.0f);
        p.prepareToPlay(48000.0, 512);
        p.fullVoiceDisplay.store(fullVoice);
        p.waveFollowerCount.store(1);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
        float picture[DisplaySnapshotBuffer::capacity];
        allocations = 0;
        counting = true;
        for (int i = 0; i < 50; ++i)
            p.processBlock(buffer, midi);
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "full voice " << fullVoice;
        EXPECT_GT(p.displayBuffers[0].pull(picture, DisplaySnapshotBuffer::capacity), 0);
        for (int k = 1; k < 4; ++k)
        {
            const int count = p.displayBuffers[k].pull(picture, DisplaySnapshotBuffer::capacity);
            EXPECT_EQ(count > 0, fullVoice) << k;
        }
    }
#endif
}
