/*
 * Checks the router's table of modulation mappings and the per-source data kept beside it.
 * Mappings go in through addMapping and are read back by slot, so where a mapping lands is checked
 * along with its contents. Sample reads use the router's own buffers unless an envelope source has
 * an outside buffer set. Out-of-range sources, targets and indices are passed on purpose, to pin
 * down what is refused, ignored or answered with a default. The fixture gives a new router to each
 * test and starts no JUCE GUI.
 */
#include "modulation/ModRouter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct RouterTest : ::testing::Test
{
    // Kept on the heap, like the routers built in the loop further down: the sample buffers alone
    // are 43 sources of 2048 values.
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();

    // Lists a target's slots in order, with -1 for a free one, so a comparison checks positions as
    // well as contents. The target must be in range, since getMappings returns null otherwise.
    std::vector<int> usedSources(int target) const
    {
        std::vector<int> out;
        const ModMapping* slots = router->getMappings(target);
        for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
            out.push_back(slots[i].isUsed() ? slots[i].getSource() : -1);
        return out;
    }
};
} // namespace

TEST_F(RouterTest, ConstructedRouterIsEmpty)
{
    EXPECT_EQ(router->assignSource.load(), -1);
    EXPECT_EQ(router->sampleIndex, 0);
    EXPECT_EQ(router->blockSize, 0);
    for (int s = 0; s < ModRouter::numSources; ++s)
    {
        // The first and last entries stand for the whole buffer.
        EXPECT_EQ(router->sourceBuffers[s][0], 0.0f);
        EXPECT_EQ(router->sourceBuffers[s][2047], 0.0f);
        EXPECT_EQ(router->getSourceValue(s), 0.0f);
        EXPECT_EQ(router->getSourceColour(s), 0xFF42A5F5u);
    }
    for (auto* p : router->envBuffers)
        EXPECT_EQ(p, nullptr);
    for (bool b : router->lfoPerVoice)
        EXPECT_FALSE(b);
    for (int t = 0; t < ModRouter::numTargets; ++t)
        ASSERT_EQ(router->getNumMappings(t), 0);
    // The last slot of the last target, the far corner of the table.
    const ModMapping& slot = router->getMappings(399)[7];
    EXPECT_FALSE(slot.isUsed());
    EXPECT_EQ(slot.getSource(), -1);
    EXPECT_EQ(slot.getTarget(), -1);
    EXPECT_EQ(slot.getAmount(), 0.0f);
}

TEST_F(RouterTest, AddMappingChecksRangesAndFillsTheLowestFreeSlot)
{
    struct Case
    {
        int source, target;
        bool accepted;
    };
    // Valid sources are 0 to 42 and valid targets 0 to 399; the rows test both ends and one step
    // beyond them.
    const Case cases[] = {
        { 3, 7, true },    { 0, 0, true },    { 42, 399, true }, { 43, 7, false },
        { -1, 7, false },  { 3, 400, false }, { 3, -1, false },  { 12, 380, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " target " << c.target);
        // With a new router for each row the lowest free slot is 0, and the counts start from
        // zero.
        auto fresh = std::make_unique<ModRouter>();
        EXPECT_EQ(fresh->addMapping(c.source, c.target, 0.5f), c.accepted);
        if (c.accepted)
        {
            const ModMapping& slot = fresh->getMappings(c.target)[0];
            EXPECT_TRUE(slot.isUsed());
            EXPECT_EQ(slot.getSource(), c.source);
            EXPECT_EQ(slot.getTarget(), c.target);
            EXPECT_EQ(slot.getAmount(), 0.5f);
            EXPECT_EQ(fresh->getNumMappings(c.target), 1);
        }
        // The whole table is scanned, so a refused pair that slipped into some other target would
        // show.
        for (int t = 0; t < ModRouter::numTargets; ++t)
            ASSERT_EQ(fresh->getNumMappings(t), (c.accepted && t == c.target) ? 1 : 0);
    }
}

TEST_F(RouterTest, AmountIsStoredUnclamped)
{
    // The amount comes back exactly as given, so a caller that needs a range has to limit it
    // beforehand.
    ASSERT_TRUE(router->addMapping(2, 10, -7.5f));
    EXPECT_EQ(router->getMappings(10)[0].getAmount(), -7.5f);
}

TEST_F(RouterTest, EightSlotsThenFullAndFreedSlotIsReusedInPlace)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(router->addMapping(i, 50, 0.1f * i));
    // A ninth mapping is refused; it neither replaces an old one nor changes the count.
    EXPECT_FALSE(router->addMapping(20, 50, 1.0f));
    EXPECT_EQ(router->getNumMappings(50), 8);

    // Free the middle one: the others keep their places.
    EXPECT_TRUE(router->removeMapping(4, 50));
    // Removal leaves a hole and does not close up the list, so a slot index stays valid for the
    // remaining mappings.
    EXPECT_EQ(usedSources(50), (std::vector<int> { 0, 1, 2, 3, -1, 5, 6, 7 }));

    ASSERT_TRUE(router->addMapping(20, 50, 0.9f));
    EXPECT_EQ(usedSources(50), (std::vector<int> { 0, 1, 2, 3, 20, 5, 6, 7 }));
    EXPECT_EQ(router->getMappings(50)[4].getAmount(), 0.9f);
}

TEST_F(RouterTest, ReAddAfterRemovalLandsInLowestFreeSlot)
{
    // Sources 10 to 14 take slots 0 to 4. After 2 and 4 are freed, source 30 goes to 2 and slot 4
    // stays empty.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(router->addMapping(10 + i, 9, 0.5f));
    ASSERT_TRUE(router->removeMapping(12, 9)); // slot 2
    ASSERT_TRUE(router->removeMapping(14, 9)); // slot 4
    ASSERT_TRUE(router->addMapping(30, 9, 0.5f));
    EXPECT_EQ(usedSources(9), (std::vector<int> { 10, 11, 30, 13, -1, -1, -1, -1 }));
}

TEST_F(RouterTest, DuplicatePairsTakeTwoSlotsAndAreRemovedOneAtATime)
{
    ASSERT_TRUE(router->addMapping(5, 3, 0.25f));
    ASSERT_TRUE(router->addMapping(5, 3, 0.75f));
    ASSERT_TRUE(router->addMapping(5, 4, 0.75f));
    EXPECT_EQ(router->getNumMappings(3), 2);

    // The lowest matching slot goes first: the 0.25 in slot 0 is removed and the 0.75 stays in
    // slot 1.
    EXPECT_TRUE(router->removeMapping(5, 3));
    EXPECT_EQ(usedSources(3), (std::vector<int> { -1, 5, -1, -1, -1, -1, -1, -1 }));
    EXPECT_EQ(router->getMappings(3)[1].getAmount(), 0.75f);

    // Makes the pair a duplicate again, so removeSource has to clear both slots here as well as
    // the one on target 4, where removeMapping would take only one.
    ASSERT_TRUE(router->addMapping(5, 3, 0.5f));
    router->removeSource(5);
    EXPECT_EQ(router->getNumMappings(3), 0);
    EXPECT_EQ(router->getNumMappings(4), 0);
}

TEST_F(RouterTest, RemoveMappingRefusals)
{
    ASSERT_TRUE(router->addMapping(5, 3, 0.25f));
    EXPECT_FALSE(router->removeMapping(6, 3));  // no such source
    EXPECT_FALSE(router->removeMapping(5, 4));  // nothing on that target
    EXPECT_FALSE(router->removeMapping(5, 400));
    EXPECT_FALSE(router->removeMapping(5, -1));
    EXPECT_FALSE(router->removeMapping(-1, 0)); // a free slot's -1 source never matches
    EXPECT_EQ(router->getNumMappings(3), 1);
}

TEST_F(RouterTest, ClearTargetRemoveSourceAndClearAll)
{
    // Source 2 sits on two targets, so clearing target 10 must leave it on 11, and removing source
    // 2 must then leave source 3 on 12.
    router->addMapping(1, 10, 1.0f);
    router->addMapping(2, 10, 1.0f);
    router->addMapping(2, 11, 1.0f);
    router->addMapping(3, 12, 1.0f);

    router->clearTarget(400); // ignored
    router->clearTarget(-5);
    router->clearTarget(10);
    EXPECT_EQ(router->getNumMappings(10), 0);
    EXPECT_EQ(router->getNumMappings(11), 1);

    router->removeSource(99); // nothing matches
    EXPECT_EQ(router->getNumMappings(11), 1);
    router->removeSource(2);
    EXPECT_EQ(router->getNumMappings(11), 0);
    EXPECT_EQ(router->getNumMappings(12), 1);

    router->clearAll();
    EXPECT_EQ(router->getNumMappings(12), 0);
    EXPECT_FALSE(router->getMappings(12)[0].isUsed());
    // A cleared slot gets its source reset to -1 too, not just its used state.
    EXPECT_EQ(router->getMappings(12)[0].getSource(), -1);
}

TEST_F(RouterTest, OutOfRangeGetters)
{
    EXPECT_EQ(router->getNumMappings(400), 0);
    EXPECT_EQ(router->getNumMappings(-1), 0);
    EXPECT_EQ(router->getMappings(400), nullptr);
    EXPECT_EQ(router->getMappings(-1), nullptr);
    const ModRouter& constRouter = *router;
    EXPECT_EQ(constRouter.getMappings(400), nullptr);
    // The pointer leads straight into the router's table and is not a copy, so later changes can
    // be seen through it.
    EXPECT_EQ(constRouter.getMappings(0), &router->mappings[0][0]);
    EXPECT_EQ(router->getMappings(1), &router->mappings[1][0]);
}

TEST_F(RouterTest, SourceValues)
{
    router->setSourceValue(2, 0.7f);
    // Writes outside 0 to 42 are dropped and reads there give 0, so neither reaches a neighbouring
    // source.
    router->setSourceValue(43, 1.0f);
    router->setSourceValue(-1, 1.0f);
    EXPECT_EQ(router->getSourceValue(2), 0.7f);
    EXPECT_EQ(router->getSourceValue(43), 0.0f);
    EXPECT_EQ(router->getSourceValue(-1), 0.0f);
}

TEST_F(RouterTest, SourceNames)
{
    // The numbering has jumps: envelopes are 0, 1 and 14 to 19, LFOs 2 and 5 to 11, and the
    // numbered sources 13 and 40 to 42. Numbers without a name, 3 and 4 as well as those out of
    // range, fall back to "Src" plus the number.
    const std::pair<int, const char*> cases[] = {
        { 0, "ENV1" },      { 1, "ENV2" },      { 2, "LFO1" },      { 3, "Src3" },      { 4, "Src4" },
        { 5, "LFO2" },      { 11, "LFO8" },     { 12, "Macro" },    { 13, "Source1" },  { 14, "ENV3" },
        { 19, "ENV8" },     { 20, "StepSeq1" }, { 27, "StepSeq8" }, { 28, "WF1" },      { 31, "WF4" },
        { 32, "Action1" },  { 39, "Action8" },  { 40, "Source2" },  { 42, "Source4" },  { 43, "Src43" },
        { -1, "Src-1" },    { 1000, "Src1000" },
    };
    for (const auto& [source, name] : cases)
        EXPECT_EQ(ModRouter::getSourceName(source), juce::String(name)) << source;
}

TEST_F(RouterTest, LfoSourceNumbers)
{
    // LFO 0 is source 2 and a later LFO k is source k + 4, so 1 gives 5 and 7 gives 11. The loop
    // below ties this to the names.
    EXPECT_EQ(ModRouter::lfoSource(0), 2);
    EXPECT_EQ(ModRouter::lfoSource(1), 5);
    EXPECT_EQ(ModRouter::lfoSource(7), 11);
    EXPECT_EQ(ModRouter::lfoSource(8), -1);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ModRouter::getSourceName(ModRouter::lfoSource(k)), "LFO" + juce::String(k + 1));
}

TEST_F(RouterTest, SourceColours)
{
    router->setSourceColour(7, 0xFF112233u);
    router->setSourceColour(50, 0xFF000000u);
    router->setSourceColour(-1, 0xFF000000u);
    EXPECT_EQ(router->getSourceColour(7), 0xFF112233u);
    // An out-of-range read gives the same default colour as a source that was never coloured.
    EXPECT_EQ(router->getSourceColour(50), 0xFF42A5F5u);
    EXPECT_EQ(router->getSourceColour(-1), 0xFF42A5F5u);
    for (int s = 0; s < ModRouter::numSources; ++s)
    {
        if (s != 7)
        {
            EXPECT_EQ(router->getSourceColour(s), 0xFF42A5F5u);
        }
    }
}

TEST_F(RouterTest, AssignMode)
{
    router->enterAssignMode(5);
    EXPECT_EQ(router->assignSource.load(), 5);
    // Any number is stored as it is, so code that reads assignSource has to check the range
    // itself.
    router->enterAssignMode(77); // no range test
    EXPECT_EQ(router->assignSource.load(), 77);
    router->exitAssignMode();
    EXPECT_EQ(router->assignSource.load(), -1);
    router->exitAssignMode();
    EXPECT_EQ(router->assignSource.load(), -1);
}

TEST_F(RouterTest, EnvelopeSourcesReadTheirOutsideBuffersWhileSet)
{
    // Outside samples start at 1000, while the router's own values below stay under 45, so a
    // result shows which buffer it came from.
    float outside[ModRouter::bufferSize];
    for (int i = 0; i < ModRouter::bufferSize; ++i)
        outside[i] = 1000.0f + i;
    // The whole part of a sample names its source and the fraction its index: source 14 at index
    // 10 holds 14.01.
    for (int s = 0; s < ModRouter::numSources; ++s)
        for (int i = 0; i < ModRouter::bufferSize; ++i)
            router->sourceBuffers[s][i] = static_cast<float>(s) + i * 0.001f;

    // (source, envBuffers entry)
    const std::pair<int, int> envelopeSources[] = { { 0, 0 }, { 1, 1 }, { 14, 2 }, { 15, 3 },
                                                    { 16, 4 }, { 17, 5 }, { 18, 6 }, { 19, 7 } };
    for (const auto& [source, entry] : envelopeSources)
    {
        SCOPED_TRACE(source);
        EXPECT_EQ(ModRouter::envBufferIndex(source), entry);
        EXPECT_FLOAT_EQ(router->getSourceSample(source, 10), source + 0.01f);
        // Entries 0 and 1 serve sources 0 and 1, while entries 2 to 7 serve 14 to 19, so source 14
        // reads through entry 2.
        router->envBuffers[entry] = outside;
        EXPECT_EQ(router->getSourceSample(source, 10), 1010.0f);
        EXPECT_EQ(router->getSourceSample(source, 2047), 3047.0f);
        // Only that source is redirected.
        for (int other = 0; other < ModRouter::numSources; ++other)
        {
            if (other != source)
            {
                ASSERT_FLOAT_EQ(router->getSourceSample(other, 10), other + 0.01f) << other;
            }
        }
        // Null switches the source back to its own buffer. It also matters because the router
        // outlives the local array.
        router->envBuffers[entry] = nullptr;
        EXPECT_FLOAT_EQ(router->getSourceSample(source, 10), source + 0.01f);
    }
    for (int s : { 2, 12, 13, 20, 42 })
        EXPECT_EQ(ModRouter::envBufferIndex(s), -1);
}

TEST_F(RouterTest, SampleReadsOutsideTheTableGiveZero)
{
    // With a 1 at the very first position, a read that clamped its index to 0 would return 1 and
    // fail the checks below.
    router->sourceBuffers[0][0] = 1.0f;
    EXPECT_EQ(router->getSourceSample(-1, 0), 0.0f);
    EXPECT_EQ(router->getSourceSample(43, 0), 0.0f);
    EXPECT_EQ(router->getSourceSample(0, -1), 0.0f);
    EXPECT_EQ(router->getSourceSample(0, 2048), 0.0f);
    router->sampleIndex = 0;
    EXPECT_EQ(router->getCurrentSample(0), 1.0f);
}

TEST_F(RouterTest, MappingCopiesCarryEveryField)
{
    // Source, target and amount all differ, so a copy that mixed up two fields would be noticed.
    router->addMapping(6, 8, 0.3f);
    ModMapping copy = router->getMappings(8)[0];
    EXPECT_TRUE(copy.isUsed());
    EXPECT_EQ(copy.getSource(), 6);
    EXPECT_EQ(copy.getTarget(), 8);
    EXPECT_EQ(copy.getAmount(), 0.3f);
}

TEST_F(RouterTest, SetMappingAmountChangesOnlyAUsedSlotAndMovesTheRevision)
{
    ASSERT_TRUE(router->addMapping(2, 10, 0.25f));
    const uint32_t before = router->revision.load();
    EXPECT_TRUE(router->setMappingAmount(10, 0, -0.75f));
    EXPECT_FLOAT_EQ(router->getMappings(10)[0].getAmount(), -0.75f);
    EXPECT_TRUE(router->getMappings(10)[0].isUsed());
    EXPECT_EQ(router->getMappings(10)[0].getSource(), 2);
    // Only a change of the revision is checked, not by how much it moves.
    EXPECT_NE(router->revision.load(), before);

    const uint32_t after = router->revision.load();
    EXPECT_FALSE(router->setMappingAmount(10, 1, 0.5f)) << "a free slot";
    EXPECT_FALSE(router->setMappingAmount(10, 8, 0.5f));
    EXPECT_FALSE(router->setMappingAmount(-1, 0, 0.5f));
    EXPECT_FALSE(router->setMappingAmount(400, 0, 0.5f));
    // Refused calls must leave the revision alone, so that code comparing it sees no change where
    // there was none.
    EXPECT_EQ(router->revision.load(), after);
    EXPECT_FALSE(router->getMappings(10)[1].isUsed());
}
