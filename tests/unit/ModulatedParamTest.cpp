/*
 * Drives a modulated parameter record against a real router and checks the values it returns and
 * the state it keeps. A read yields the raw value plus the sum of source times amount, scaled by
 * the range's span. The record is either idle, where sample reads return a stored value, or dirty,
 * where they compute. Its view of the router's mappings is a cache: block reads refresh it at
 * once, sample reads after a set count. Hence several tests make a block read before the sample
 * reads they are about.
 */
#include "modulation/ModulatedParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct ModulatedParamTest : ::testing::Test
{
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::atomic<float> raw { 0.0f };
    ModulatedParam p;

    void bindRange(float lo, float hi, float rawValue, int target = 7, double sampleRate = 44100.0)
    {
        // Stored first because bind takes the current raw value as its base, so the record starts
        // idle with nothing to catch up on.
        raw.store(rawValue);
        p.bind(&raw, sampleRate, target, router.get(), lo, hi);
    }

    void fillSource(int source, float value)
    {
        // The whole row is filled so that a read gives the same value wherever the router's
        // sampleIndex stands.
        std::fill(std::begin(router->sourceBuffers[source]), std::end(router->sourceBuffers[source]), value);
    }
};
} // namespace

TEST_F(ModulatedParamTest, UnboundRecordReadsZero)
{
    ModulatedParam fresh;
    EXPECT_TRUE(fresh.dirty.load());
    EXPECT_EQ(fresh.getSampleValue(), 0.0f);
    EXPECT_EQ(fresh.getBlockValue(), 0.0f);
    EXPECT_EQ(fresh.getSampleValueAt(5), 0.0f);
    EXPECT_EQ(fresh.holdSamples, 441000);
    EXPECT_EQ(fresh.targetIndex, -1);
}

TEST_F(ModulatedParamTest, BindStoresRangeAndEntersIdle)
{
    bindRange(-2.0f, 2.0f, 1.0f, 301, 48000.0);
    EXPECT_EQ(p.span, 4.0f);
    EXPECT_EQ(p.minValue, -2.0f);
    EXPECT_EQ(p.maxValue, 2.0f);
    EXPECT_EQ(p.targetIndex, 301);
    EXPECT_EQ(p.holdSamples, 96000);
    EXPECT_EQ(p.base, 1.0f);
    EXPECT_EQ(p.value, 1.0f);
    EXPECT_EQ(p.lastRaw, 1.0f);
    EXPECT_FALSE(p.dirty.load());
    EXPECT_EQ(p.counter.load(), 0);

    p.bind(&raw, 44100.0, 301, router.get(), 0.0f, 1.0f);
    EXPECT_EQ(p.holdSamples, 88200);

    // Nonsense rates still give a usable hold period.
    for (double rate : { 0.0, -48000.0, std::nan(""), 1.0e300 })
    {
        // Twice 1.0e300 does not fit an integer and NaN fails ordinary comparisons, so the rate
        // has to be screened before it is converted.
        p.bind(&raw, rate, 301, router.get(), 0.0f, 1.0f);
        EXPECT_GE(p.holdSamples, 1) << rate;
    }
}

TEST_F(ModulatedParamTest, UnmodulatedReadsReturnRawAndRefreshEvery4410IdleReads)
{
    bindRange(-2.0f, 2.0f, 1.0f);
    EXPECT_EQ(p.getBlockValue(), 1.0f);
    EXPECT_FALSE(p.dirty.load());
    // The block read above does not count as an idle read, which is why the refresh falls on the
    // 4410th getSampleValue call.
    EXPECT_EQ(p.getSampleValue(), 1.0f); // idle read 1

    // A mapping the idle record has not seen yet.
    fillSource(2, 1.0f);
    router->addMapping(2, 7, 0.25f);
    for (int i = 2; i <= 4409; ++i)
        ASSERT_EQ(p.getSampleValue(), 1.0f) << i;
    EXPECT_EQ(p.mappingCount, 0);
    // The 4410th refreshes the cache and the record starts computing.
    EXPECT_EQ(p.getSampleValue(), 1.0f + 0.25f * 4.0f);
    EXPECT_EQ(p.mappingCount, 1);
    EXPECT_TRUE(p.dirty.load());
}

TEST_F(ModulatedParamTest, SingleMappingIsNotClamped)
{
    bindRange(0.0f, 1.0f, 0.9f);
    fillSource(12, 1.0f);
    router->addMapping(12, 7, 0.5f);
    EXPECT_FLOAT_EQ(p.getBlockValue(), 1.4f);
    EXPECT_FLOAT_EQ(p.getSampleValue(), 1.4f);
}

TEST_F(ModulatedParamTest, TwoMappingsPerSampleAndPerBlock)
{
    bindRange(-1.0f, 1.0f, 0.0f); // span 2
    fillSource(2, 0.0f);
    fillSource(5, 0.0f);
    router->sourceBuffers[2][0] = 0.2f;
    router->sourceBuffers[5][0] = -0.4f;
    router->sourceBuffers[2][100] = 1.0f;
    router->sourceBuffers[5][100] = 1.0f;
    router->addMapping(2, 7, 0.5f);
    router->addMapping(5, 7, -0.25f);

    // Block read at position 0: (0.2 * 0.5 + -0.4 * -0.25) * 2 = 0.4.
    EXPECT_FLOAT_EQ(p.getBlockValue(), 0.4f);
    EXPECT_TRUE(p.dirty.load());
    // Sample 100: (0.5 - 0.25) * 2 = 0.5.
    EXPECT_FLOAT_EQ(p.getSampleValueAt(100), 0.5f);
    EXPECT_EQ(router->sampleIndex, 100);
    // getSampleValueAt moved the router's shared position to 100 and left it there, and
    // getSampleValue reads at that position.
    router->sampleIndex = 0;
    EXPECT_FLOAT_EQ(p.getSampleValue(), 0.4f);
}

TEST_F(ModulatedParamTest, EnvelopeSourcesAreReadThroughTheRouter)
{
    bindRange(0.0f, 1.0f, 0.0f);
    float env[ModRouter::bufferSize] {};
    env[3] = 0.8f;
    router->envBuffers[2] = env; // source 14
    router->addMapping(14, 7, 0.5f);
    router->addMapping(0, 7, 0.5f); // ENV1 from its row, which is zero
    // bind left the record idle. This block read makes it notice the mappings, so that the next
    // sample read computes 0.8 * 0.5 + 0 * 0.5.
    p.getBlockValue();
    EXPECT_FLOAT_EQ(p.getSampleValueAt(3), 0.4f);
}

TEST_F(ModulatedParamTest, MagnetMacroLinkUsesHeadroomRule)
{
    // The record's own target has no mapping; the linked macro's target 208 has one.
    bindRange(-2.0f, 2.0f, 1.0f, 256);
    std::atomic<float> macroRaw { 0.0f };
    ModulatedParam macro;
    macro.bind(&macroRaw, 44100.0, 208, router.get(), -1.0f, 1.0f);
    fillSource(2, 1.0f);
    router->addMapping(2, 208, 0.5f);

    // d is the linked depth: source 1 times amount 0.5 times the link scale. Headroom is the
    // distance from the raw value to the edge of the range that d points at, and e = 2 * d *
    // headroom / span. The smaller of the two in size is scaled by the span of 4 and added.
    struct Case
    {
        float scale, expected;
    };
    // +1: d 0.5, headroom 1, e 0.25 -> 1 + 4 * 0.25 = 2.
    // -1: d -0.5, headroom 3, e -0.75, |d| smaller -> 1 - 4 * 0.5 = -1.
    for (const Case c : { Case { 1.0f, 2.0f }, Case { -1.0f, -1.0f } })
    {
        p.link = &macro;
        p.linkScale = c.scale;
        // The record's own target has no mapping and bind left it idle, so the link alone must
        // make this read compute.
        EXPECT_FLOAT_EQ(p.getSampleValue(), c.expected) << c.scale;
        EXPECT_FLOAT_EQ(p.getBlockValue(), 1.0f) << "the link is not added per block";
    }
}

TEST_F(ModulatedParamTest, LinkDepthFadesToZeroAtTheEdge)
{
    bindRange(-1.0f, 1.0f, 1.0f, 256);
    std::atomic<float> macroRaw { 0.0f };
    ModulatedParam macro;
    macro.bind(&macroRaw, 44100.0, 208, router.get(), -1.0f, 1.0f);
    fillSource(2, 1.0f);
    router->addMapping(2, 208, 0.5f);
    p.link = &macro;
    EXPECT_FLOAT_EQ(p.getSampleValue(), 1.0f); // already at the top
    raw.store(0.5f); // headroom 0.5: e = 2 * 0.5 * 0.5 / 2 = 0.25
    EXPECT_FLOAT_EQ(p.getSampleValue(), 0.5f + 0.25f * 2.0f);
}

TEST_F(ModulatedParamTest, MovedRawValueWakesAnIdleRecordAndHoldChecksReturnItToIdle)
{
    bindRange(0.0f, 1.0f, 0.2f, 7, 44100.0);
    EXPECT_EQ(p.getSampleValue(), 0.2f);
    raw.store(0.6f);
    EXPECT_EQ(p.getSampleValue(), 0.6f); // the very next read computes
    EXPECT_TRUE(p.dirty.load());

    // First hold check after 88200 computed samples stores the new value and
    // stays dirty; the second one returns to idle.
    for (int i = 1; i < 88200; ++i)
        ASSERT_EQ(p.getSampleValue(), 0.6f);
    // The computed read before the loop plus its 88199 make 88200, two seconds at 44100 Hz. The
    // check then found 0.6 against a stored 0.2, so the wait starts over.
    EXPECT_EQ(p.lastRaw, 0.6f);
    EXPECT_TRUE(p.dirty.load());
    for (int i = 0; i < 88200; ++i)
        ASSERT_EQ(p.getSampleValue(), 0.6f);
    EXPECT_FALSE(p.dirty.load());
}

TEST_F(ModulatedParamTest, PerBlockReadKeepsAMovedRecordIdle)
{
    bindRange(0.0f, 1.0f, 0.2f);
    raw.store(0.7f);
    EXPECT_EQ(p.getBlockValue(), 0.7f);
    EXPECT_FALSE(p.dirty.load());
    // The block read has to note the new raw value as seen, or this sample read would find it
    // moved and wake the record.
    EXPECT_EQ(p.getSampleValue(), 0.7f);
    EXPECT_FALSE(p.dirty.load());
}

TEST_F(ModulatedParamTest, MarkDirtyMakesTheNextReadCompute)
{
    bindRange(0.0f, 1.0f, 0.2f);
    p.markDirty();
    EXPECT_TRUE(p.dirty.load());
    EXPECT_EQ(p.counter.load(), 0);
    EXPECT_EQ(p.getSampleValue(), 0.2f);
    EXPECT_EQ(p.counter.load(), 1);
}

TEST_F(ModulatedParamTest, ChangedAmountOfASingleMappingWaitsForTheRefresh)
{
    bindRange(0.0f, 1.0f, 0.0f);
    fillSource(2, 1.0f);
    router->addMapping(2, 7, 0.5f);
    EXPECT_FLOAT_EQ(p.getBlockValue(), 0.5f);
    // Removing and adding again leaves the count at one, so the sample read cannot tell that its
    // cached source and amount are out of date.
    router->removeMapping(2, 7);
    router->addMapping(2, 7, 0.25f);
    EXPECT_FLOAT_EQ(p.getSampleValue(), 0.5f); // cached pair
    EXPECT_FLOAT_EQ(p.getBlockValue(), 0.25f);
    EXPECT_FLOAT_EQ(p.getSampleValue(), 0.25f);
}

TEST_F(ModulatedParamTest, DirtyRecordRefreshesEvery22050ComputedSamples)
{
    bindRange(0.0f, 1.0f, 0.0f);
    fillSource(2, 1.0f);
    router->addMapping(2, 7, 0.5f);
    p.getBlockValue();
    // A second mapping of the same source to the same target takes its own slot, and the amounts
    // add up to 1.0.
    router->addMapping(2, 7, 0.5f);
    for (int i = 1; i < 22050; ++i)
        ASSERT_FLOAT_EQ(p.getSampleValue(), 0.5f) << i;
    EXPECT_FLOAT_EQ(p.getSampleValue(), 0.5f); // computed with the old cache, then refreshed
    EXPECT_EQ(p.mappingCount, 2);
    EXPECT_FLOAT_EQ(p.getSampleValue(), 1.0f);
}

TEST_F(ModulatedParamTest, SlotBeingFreedIsSkipped)
{
    // A reader may see a slot still marked used whose source is already -1.
    bindRange(0.0f, 1.0f, 0.5f);
    fillSource(2, 1.0f);
    router->addMapping(2, 7, 0.5f);
    router->addMapping(2, 7, 0.5f);
    p.getBlockValue();
    // With two mappings the sample read walks the live slots, so it meets the -1 without a refresh
    // and must not use it as a row index.
    router->mappings[7][1].source.store(-1);
    EXPECT_FLOAT_EQ(p.getSampleValue(), 0.5f + 0.5f);
    // Each partial store stands for a table change the router has published,
    // so the refreshes walk the slots again.
    router->mappings[7][0].source.store(-1);
    router->revision.fetch_add(1);
    p.refreshMappingCache();
    router->mappings[7][1].used.store(false);
    router->revision.fetch_add(1);
    p.refreshMappingCache();
    // Slot 0 is still marked used and therefore counted, although its source is -1. The
    // single-mapping read has to cope with that cached source too.
    EXPECT_EQ(p.mappingCount, 1);
    EXPECT_EQ(p.firstSource, -1);
    EXPECT_FLOAT_EQ(p.getSampleValue(), 0.5f);
}

TEST_F(ModulatedParamTest, CacheFollowsTheTableOnlyWhenItChanges)
{
    bindRange(0.0f, 1.0f, 0.5f);
    fillSource(2, 1.0f);
    fillSource(3, 1.0f);
    p.refreshMappingCache();
    EXPECT_EQ(p.mappingCount, 0);

    // Every kind of change is seen by the next refresh.
    router->addMapping(2, 7, 0.5f);
    p.refreshMappingCache();
    EXPECT_EQ(p.mappingCount, 1);
    router->addMapping(3, 7, 0.25f);
    // The survivor sits behind the freed slot, so the walk must pass over the gap to find source
    // 3.
    router->removeMapping(2, 7);
    p.refreshMappingCache();
    EXPECT_EQ(p.mappingCount, 1);
    EXPECT_EQ(p.firstSource, 3);
    EXPECT_FLOAT_EQ(p.firstAmount, 0.25f);
    router->clearTarget(7);
    p.refreshMappingCache();
    EXPECT_EQ(p.mappingCount, 0);

    // Binding again (another target or router) counts afresh even with no change.
    router->addMapping(3, 8, 1.0f);
    p.refreshMappingCache();
    EXPECT_EQ(p.mappingCount, 0);
    // The router has not changed since the last refresh, so bind must also forget which revision
    // was seen, or the count of target 7 would stay.
    p.bind(&raw, 44100.0, 8, router.get(), 0.0f, 1.0f);
    p.refreshMappingCache();
    EXPECT_EQ(p.mappingCount, 1);
    EXPECT_FLOAT_EQ(p.getBlockValue(), 0.5f + 1.0f);
}

TEST_F(ModulatedParamTest, RefreshWithoutRouterOrTargetCountsNothing)
{
    ModulatedParam q;
    q.mappingCount = 3;
    q.firstSource = 4;
    q.refreshMappingCache();
    EXPECT_EQ(q.mappingCount, 0);
    // The old source stays in place, so it means something only while mappingCount is above zero.
    EXPECT_EQ(q.firstSource, 4);

    q.router = router.get();
    q.targetIndex = 400;
    q.mappingCount = 3;
    q.refreshMappingCache();
    EXPECT_EQ(q.mappingCount, 0);
}
