// The editor's timer tick must not touch the heap once it has settled: it
// runs thirty times a second for as long as the window is open, and only
// values that changed may cost it anything.
#include "bench/BenchSupport.h"
#include "bench/patches/ReferencePatches.h"
#include "support/AllocationCounter.h"
#include "support/InterfaceFixture.h"

#include "editor/VeskEditor.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using vesk::test::InterfaceTest;

namespace
{
class EditorTickAllocationTest : public InterfaceTest
{
protected:
    // Every module kind and instance but the oscilloscope, which opens a
    // window of its own and so needs a desktop.
    static void everyModuleButTheScope(juce::String& order, juce::String& indices)
    {
        auto codes = juce::StringArray::fromTokens(vesk::bench::everyModuleOrder, ",", "");
        auto extras = juce::StringArray::fromTokens(vesk::bench::everyModuleIndices, ",", "");
        for (int i = codes.size(); --i >= 0;)
            if (codes[i] == "O")
            {
                codes.remove(i);
                extras.remove(i);
            }
        order = codes.joinIntoString(",");
        indices = extras.joinIntoString(",");
    }
};
} // namespace

TEST_F(EditorTickAllocationTest, ASettledTickAllocatesNothingWhileTheRichPatchsMagnetsMove)
{
#ifndef VESK_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting needs the plain allocator";
#else
    {
        // The counter sees a heap allocation made on purpose.
        vesk::test::ThreadAllocationCount probe;
        ::operator delete(::operator new(16));
        ASSERT_EQ(probe.count(), 1);
    }
    for (const bool everyModule : { false, true })
    {
        SCOPED_TRACE(everyModule ? "every module" : "the patch's own modules");
        processor = std::make_unique<VeskProcessor>();
        auto& p = proc();
        p.prepareToPlay(sampleRate, blockSize);
        const auto error = vesk::patches::applyReferencePatch(p, *vesk::patches::findReferencePatch("rich"), sampleRate, blockSize);
        ASSERT_TRUE(error.isEmpty()) << error;
        if (everyModule)
        {
            juce::String order, indices;
            everyModuleButTheScope(order, indices);
            p.setModuleOrder(order, indices);
        }
        auto editor = std::make_unique<VeskEditor>(p);
        // A live marker to move: LFO 1 on the cutoff knob.
        const int cutoff = editor->mainKnobs[2].gesture.target;
        ASSERT_GE(cutoff, 0);
        p.modRouter.addMapping(ModRouter::lfoSource(0), cutoff, 0.3f);

        runBlocks(1, { vesk::patches::chordNote(0), vesk::patches::chordNote(1), vesk::patches::chordNote(2) });
        for (int i = 0; i < 4; ++i) // the first ticks build the modules and settle
        {
            editor->runTick();
            runBlocks(1);
        }
        if (everyModule)
        {
            EXPECT_GT(editor->spawnOrder.count, 50);
        }

        const auto whereTheMagnetsAre = [&p] {
            float sum = 0.0f;
            for (const auto& m : p.magnets)
                sum += m.posX + m.posY + m.motionX + m.motionY;
            return sum;
        };
        const float start = whereTheMagnetsAre();
        bool moved = false;
        long allocations = 0;
        for (int tick = 0; tick < 60; ++tick)
        {
            runBlocks(3); // a frame's audio between two ticks
            editor->lastTickMs = 0.0;
            vesk::test::ThreadAllocationCount count;
            editor->runTick();
            allocations += count.count();
            moved = moved || whereTheMagnetsAre() != start;
        }
        EXPECT_TRUE(moved) << "the magnets stood still";
        EXPECT_EQ(allocations, 0);

        // Nothing changed between two ticks.
        editor->runTick();
        vesk::test::ThreadAllocationCount again;
        editor->runTick();
        EXPECT_EQ(again.count(), 0);
    }
#endif
}
