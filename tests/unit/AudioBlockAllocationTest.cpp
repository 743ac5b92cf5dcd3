// processBlock must not touch the heap or a lock: every operator new and,
// on Linux, every mutex lock the audio thread takes while the block runs is
// counted. Sanitizer builds bring their own allocator and intercept the
// locks, so the counts are only taken in plain builds.
#include "bench/patches/ReferencePatches.h"
#include "support/AllocationCounter.h"
#include "support/RenderSupport.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <dlfcn.h>
#include <pthread.h>
#endif

#ifdef VESK_COUNT_ALLOCATIONS
namespace
{
auto& counting = vesk::test::countingAllocations;
auto& allocations = vesk::test::allocationCount;
} // namespace

#if defined(__linux__)
#define VESK_COUNT_LOCKS 1
namespace
{
// Only the thread that asked counts: the framework's own threads may lock.
thread_local bool countLocksHere = false;
std::atomic<long> locks { 0 };
// Which mutexes were taken: the first few distinct addresses, and whether
// there were more.
constexpr int maxMutexes = 8;
const void* mutexesSeen[maxMutexes] {};
int mutexCount = 0;
bool moreMutexes = false;

void noteLock(const void* m)
{
    locks.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < mutexCount; ++i)
        if (mutexesSeen[i] == m)
            return;
    if (mutexCount < maxMutexes)
        mutexesSeen[mutexCount++] = m;
    else
        moreMutexes = true;
}

using LockFunction = int (*)(pthread_mutex_t*);
LockFunction realFunction(const char* name)
{
    return reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name));
}
LockFunction realLock = realFunction("pthread_mutex_lock");
LockFunction realTryLock = realFunction("pthread_mutex_trylock");
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    if (countLocksHere)
        noteLock(m);
    return realLock(m);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* m)
{
    if (countLocksHere)
        noteLock(m);
    return realTryLock(m);
}
#endif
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
        p.waveFollowerMask.store(1u);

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

// Every reference patch, a chord changing under it, after the first block:
// no allocation, and no lock but the framework synthesiser's own two (around
// rendering and note handling, and around its voice stealing). Nothing else
// takes them while audio runs, since every structural change the message
// thread asks for is carried out by the audio block itself, so they never wait.
TEST_F(ProcessorTest, ReferencePatchesNeitherAllocateNorLockInTheAudioBlock)
{
#ifndef VESK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#else
    for (const auto& patch : vesk::patches::referencePatches())
    {
        SCOPED_TRACE(patch.name);
        processor = makeProcessor();
        auto& p = *processor;
        const auto error = vesk::patches::applyReferencePatch(p, patch, 48000.0, 512);
        ASSERT_TRUE(error.isEmpty()) << error;

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        midi.ensureSize(4096);
        auto block = [&](int index) {
            midi.clear();
            if (index % 5 == 0)
                for (int k = 0; k < 4; ++k)
                    midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(index / 5 + k), 0.8f), 40 * k);
            if (index % 5 == 3)
                for (int k = 0; k < 4; ++k)
                    midi.addEvent(juce::MidiMessage::noteOff(1, vesk::patches::chordNote(index / 5 + k)), 30 * k);
            p.processBlock(buffer, midi);
        };
        block(0);

#ifdef VESK_COUNT_LOCKS
        // The lock counter sees a lock taken on purpose.
        {
            std::mutex probe;
            countLocksHere = true;
            probe.lock();
            probe.unlock();
            countLocksHere = false;
            ASSERT_GE(locks.load(), 1);
        }
        locks = 0;
        mutexCount = 0;
        moreMutexes = false;
#endif
        allocations = 0;
        constexpr int blocks = 200;
        counting = true;
#ifdef VESK_COUNT_LOCKS
        countLocksHere = true;
#endif
        for (int i = 1; i <= blocks; ++i)
            block(i);
        counting = false;
#ifdef VESK_COUNT_LOCKS
        countLocksHere = false;
        // A CriticalSection is its mutex here, so the framework's locks lie
        // inside the synthesiser object.
        const auto* synthBegin = reinterpret_cast<const char*>(static_cast<const juce::Synthesiser*>(&p.synth));
        const auto* synthEnd = synthBegin + sizeof(juce::Synthesiser);
        EXPECT_FALSE(moreMutexes);
        bool renderLockSeen = false;
        for (int i = 0; i < mutexCount; ++i)
        {
            const auto* m = static_cast<const char*>(mutexesSeen[i]);
            EXPECT_TRUE(m >= synthBegin && m < synthEnd) << "a lock other than the synthesiser's own";
            renderLockSeen = renderLockSeen || mutexesSeen[i] == &p.synth.renderLock();
        }
        EXPECT_TRUE(renderLockSeen) << "the synthesiser's render lock is seen, so the count works";
#endif
        EXPECT_EQ(allocations.load(), 0);
    }
#endif
}

// The magnet looper recording, then playing its capture back ping-pong with
// note retrigger, under the rich patch's moving magnets.
TEST_F(ProcessorTest, MagnetLooperRecordingAndPlaybackDoNotAllocate)
{
#ifndef VESK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#else
    processor = makeProcessor();
    auto& p = *processor;
    const auto error = vesk::patches::applyReferencePatch(p, *vesk::patches::findReferencePatch("rich"), 48000.0, 512);
    ASSERT_TRUE(error.isEmpty()) << error;
    p.parameters.getParameter("looperNoteRetrig")->setValueNotifyingHost(1.0f);
    p.parameters.getParameter("looperPingPong")->setValueNotifyingHost(1.0f);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    auto block = [&](int index) {
        midi.clear();
        if (index % 10 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(index / 10), 0.8f), 100);
        if (index % 10 == 6)
            midi.addEvent(juce::MidiMessage::noteOff(1, vesk::patches::chordNote(index / 10)), 200);
        p.processBlock(buffer, midi);
    };
    block(0);

    allocations = 0;
    counting = true;
    p.looperRecording.store(true);
    for (int i = 1; i < 120; ++i)
        block(i);
    // What the recorder strip's capture and play buttons do.
    p.looperRecording.store(false);
    p.looperFrozenWriteHead.store(p.looperWriteHead.load());
    p.looperCaptured.store(true);
    for (int m = 0; m < kNumMagnets; ++m)
    {
        p.looperRecSpeed[m].store(p.paramRegistry.magSpeed[m].value);
        p.looperMagRec[m].store(p.magnets[m].exists);
    }
    p.looperPlayingFlag.store(true);
    for (int i = 120; i < 300; ++i)
        block(i);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(p.looperSamplesRecorded.load(), 0);
#endif
}
