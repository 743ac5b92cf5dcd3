// The routing table's summary the audio block keeps between table changes,
// and what the processor derives from it.
#include "modulation/ModTargets.h"
#include "modulation/RoutingSummary.h"
#include "processor/VeskProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using vesk::test::ProcessorTest;

// The steps run in order on one router, so each expected list describes the table after all steps
// so far, not the effect of one step alone.
TEST(RoutingSummary, FollowsEveryKindOfTableChange)
{
    auto router = std::make_unique<ModRouter>();
    RoutingSummary summary;
    // A new summary counts as out of date, so the first refresh reports a change even for an empty
    // table.
    EXPECT_TRUE(summary.refresh(*router));
    EXPECT_EQ(summary.sources, 0u);

    // readSources lists the sources with at least one slot on some target, and macroTargets the
    // targets holding a slot of ModRouter::macro, which is source 12. Clearing target 69 therefore
    // keeps 12 in the first list, as its slot on 399 remains. The last step makes two changes
    // before a single refresh.
    const struct
    {
        const char* change;
        std::function<void(ModRouter&)> apply;
        std::vector<int> readSources;
        std::vector<int> macroTargets;
    } steps[] = {
        { "add", [](ModRouter& r) { r.addMapping(20, 7, 0.5f); }, { 20 }, {} },
        { "macro slots", [](ModRouter& r) { r.addMapping(ModRouter::macro, 69, 1.0f); r.addMapping(ModRouter::macro, 399, 1.0f); },
          { 12, 20 }, { 69, 399 } },
        { "second slot, same target", [](ModRouter& r) { r.addMapping(42, 7, 0.1f); }, { 12, 20, 42 }, { 69, 399 } },
        { "remove", [](ModRouter& r) { r.removeMapping(20, 7); }, { 12, 42 }, { 69, 399 } },
        { "clear target", [](ModRouter& r) { r.clearTarget(69); }, { 12, 42 }, { 399 } },
        { "remove source", [](ModRouter& r) { r.removeSource(ModRouter::macro); }, { 42 }, {} },
        { "clear all", [](ModRouter& r) { r.addMapping(3, 0, 1.0f); r.clearAll(); }, {}, {} },
    };
    for (const auto& step : steps)
    {
        step.apply(*router);
        EXPECT_TRUE(summary.refresh(*router)) << step.change;
        EXPECT_FALSE(summary.refresh(*router)) << step.change << ": an unchanged table is not walked again";
        // Both loops run one past each end; the indices -1 and numSources or numTargets must
        // answer false.
        for (int s = -1; s <= ModRouter::numSources; ++s)
            EXPECT_EQ(summary.readsSource(s), std::count(step.readSources.begin(), step.readSources.end(), s) > 0)
                << step.change << " source " << s;
        for (int t = -1; t <= ModRouter::numTargets; ++t)
            EXPECT_EQ(summary.hasMacroSlot(t), std::count(step.macroTargets.begin(), step.macroTargets.end(), t) > 0)
                << step.change << " target " << t;
    }
}

TEST(RoutingSummary, RefusedChangesLeaveItAsItWas)
{
    auto router = std::make_unique<ModRouter>();
    RoutingSummary summary;
    summary.refresh(*router);
    // Fills target 5 with distinct sources, so the next mapping fails for want of a slot.
    for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
        router->addMapping(s, 5, 1.0f);
    summary.refresh(*router);
    EXPECT_FALSE(router->addMapping(30, 5, 1.0f)); // the target is full
    // Target 6 is empty, so it is the source number that is refused; 42 is accepted in the test
    // above.
    EXPECT_FALSE(router->addMapping(43, 6, 1.0f));
    EXPECT_FALSE(router->removeMapping(30, 5));
    // Refused calls must not mark the table as changed, or the audio block would walk it again for
    // nothing.
    EXPECT_FALSE(summary.refresh(*router));
    EXPECT_FALSE(summary.readsSource(30));
}

// The result is a mask with bit s set for source s, joined from the routing summary and the
// position slots. Routes count once the summary is refreshed, while the slots are read directly:
// the two set after the refresh are looked at too.
TEST_F(ProcessorTest, SourceRowsAreReadThroughRoutesAndPositionSlots)
{
    processor = makeProcessor();
    auto& p = *processor;
    p.prepareToPlay(48000.0, 512);
    p.modRouter.addMapping(21, 7, 0.3f);
    p.posModSlots[3][2].source = 22;
    p.posModSlots[3][2].active = false; // switched off, yet it may be switched on mid-block
    p.routingSummary.refresh(p.modRouter);
    // Neither -1 nor 99 is a valid shift for a 64-bit mask, so such sources must be skipped before
    // the shift.
    p.posModSlots[0][0].source = -1;
    p.posModSlots[1][3].source = 99; // outside the sources: reads nothing
    EXPECT_EQ(p.sourceRowReaders(), (uint64_t { 1 } << 21) | (uint64_t { 1 } << 22));
}

// A step source nobody reads keeps publishing its value and step; the block
// after a route to it appears, its row follows the steps sample by sample.
TEST_F(ProcessorTest, UnreadStepSourceStillRunsAndIsWholeOnceRouted)
{
    processor = makeProcessor();
    auto& p = *processor;
    auto* speed = p.parameters.getParameter("stepSeqSpeed");
    ASSERT_NE(speed, nullptr);
    // The fastest setting, because 40 blocks of 512 samples last only about 0.43 s and must show
    // more than five step changes.
    speed->setValueNotifyingHost(1.0f);
    p.prepareToPlay(48000.0, 512);
    auto& seq = p.stepSeqSources[0];
    // Even steps hold 0 and odd steps 1, which the source publishes as -1 and 1.
    for (int s = 0; s < StepSeqSource::kNumSteps; ++s)
        seq.steps[s] = (float) (s % 2);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    int steps = 0;
    for (int b = 0; b < 40; ++b)
    {
        const int before = seq.displayStep.load();
        p.processBlock(buffer, midi);
        EXPECT_FALSE(seq.rowConsumed);
        // Counts blocks in which the displayed step changed, so two steps inside one block would
        // count once.
        steps += seq.displayStep.load() != before ? 1 : 0;
        // currentStep is read after the block, so the published value must belong to the step on
        // which the block ended.
        EXPECT_EQ(p.modRouter.getSourceValue(20), seq.currentStep % 2 == 1 ? 1.0f : -1.0f) << b;
        EXPECT_EQ(p.modRouter.sourceBuffers[20][0], p.modRouter.getSourceValue(20)) << b;
    }
    EXPECT_GT(steps, 5);

    // The test does not refresh the summary itself; processBlock has to notice the new route.
    p.modRouter.addMapping(20, vesk::modtargets::targetForId("filterCutoff"), 0.2f);
    bool sawBothSigns = false;
    // A step change may not fall inside the first block, so up to ten are tried until one row
    // holds both signs.
    for (int b = 0; b < 10 && !sawBothSigns; ++b)
    {
        p.processBlock(buffer, midi);
        EXPECT_TRUE(seq.rowConsumed);
        const float* row = p.modRouter.sourceBuffers[20];
        bool up = false, down = false;
        for (int i = 0; i < 512; ++i)
        {
            // Each sample must be exactly 1 or -1, which rules out a partly filled row and any
            // smoothing between steps.
            ASSERT_EQ(std::abs(row[i]), 1.0f) << i;
            up = up || row[i] > 0.0f;
            down = down || row[i] < 0.0f;
        }
        sawBothSigns = up && down;
    }
    EXPECT_TRUE(sawBothSigns) << "a step change inside a routed block shows in its row";
}
