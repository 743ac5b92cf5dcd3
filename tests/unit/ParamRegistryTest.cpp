/*
 * Checks the registry that holds one modulation record for each target. Records can be reached by
 * target number, by member or by name, and the lookup tests show that these routes meet at the
 * same object. The fixture tests then call prepare, which ties the records to a parameter tree and
 * a router, and follow values from a parameter or a source buffer through to a read. Macro links
 * are a separate step, bound after the mappings they depend on.
 */
#include "tests/support/ParameterTreeHost.h"
#include "modulation/ParamRegistry.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace vesk::modtargets;

namespace
{

// Members are destroyed in reverse order, so the registry goes before the router its records point
// to. `tree` refers into `processor`, which therefore has to be declared first.
struct RegistryTest : ::testing::Test
{
    std::unique_ptr<ModRouter> router = std::make_unique<ModRouter>();
    std::unique_ptr<ParamRegistry> registry = std::make_unique<ParamRegistry>();
    ParameterTreeHost processor;
    juce::AudioProcessorValueTreeState& tree = processor.parameters;

    void SetUp() override
    {
        registry->prepare(tree, 48000.0, router.get());
    }

    void setRaw(const char* id, float plainValue)
    {
        // setValueNotifyingHost expects a value from 0 to 1, hence the conversion. A failed
        // assertion here leaves only this helper; the calling test runs on.
        auto* p = tree.getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(p->convertTo0to1(plainValue));
    }
};
} // namespace

TEST(ParamRegistryLookup, EveryTargetHasItsOwnRecord)
{
    auto registry = std::make_unique<ParamRegistry>();
    std::set<const ModulatedParam*> records;
    const auto* begin = reinterpret_cast<const char*>(registry.get());
    for (int t = 0; t < numTargets; ++t)
    {
        const ModulatedParam* p = registry->forTarget(t);
        ASSERT_NE(p, nullptr) << t;
        const auto* at = reinterpret_cast<const char*>(p);
        // The record's address must lie inside the registry object itself, so its lifetime is the
        // registry's.
        EXPECT_TRUE(at >= begin && at < begin + sizeof(ParamRegistry));
        records.insert(p);
    }
    // The set drops duplicates, so a full count means that no two targets share a record.
    EXPECT_EQ(records.size(), size_t(numTargets));
    // 376 is one past magFeedback[7], which is target 375.
    EXPECT_EQ(registry->forTarget(376), nullptr);
    EXPECT_EQ(registry->forTarget(-1), nullptr);
}

TEST(ParamRegistryLookup, NamedMembersAreTheRecordsOfTheirIds)
{
    auto r = std::make_unique<ParamRegistry>();
    // Magnet targets start at 256 and take 15 per magnet: magForce[3] is 256 + 3 * 15 = 301, and
    // magSpeedY[2] is 256 + 30 + 9 = 295.
    const std::pair<const ModulatedParam*, int> cases[] = {
        { &r->pitch, 0 },           { &r->filterCutoff, 7 },      { &r->macro1, 59 },
        { &r->lfoSpeed[0], 27 },    { &r->lfoExp[7], 58 },         { &r->attackCurve, 79 },
        { &r->attackN[0], 116 },    { &r->releaseCurveN[5], 163 }, { &r->extraOscBlend[0], 85 },
        { &r->extraOscMainVol[4], 109 }, { &r->stepSeqSpeed[0], 164 }, { &r->stepSeqSpeed[1], 168 },
        { &r->stepSeqSmooth[7], 195 }, { &r->wfDepth[0], 237 },      { &r->wfSmooth[3], 244 },
        { &r->magForce[0], 256 },   { &r->magSize[0], 257 },       { &r->magForce[3], 301 },
        { &r->magFeedback[7], 375 }, { &r->magSpeedY[2], 256 + 30 + 9 }, { &r->efFormantShift, 255 },
    };
    for (const auto& [record, target] : cases)
        EXPECT_EQ(record, r->forTarget(target)) << target;
    EXPECT_EQ(r->magnetParam(3, magnetForce), &r->magForce[3]);
    EXPECT_EQ(r->magnetParam(8, magnetForce), nullptr);
}

TEST(ParamRegistryLookup, FindByName)
{
    auto r = std::make_unique<ParamRegistry>();
    // Numbering depends on the family. stepSeq1Speed is the second sequencer, target 168 and
    // stepSeqSpeed[1], while the first has no digit in its name. Magnets count from 0, so
    // magFeedback7 is magFeedback[7].
    const std::pair<const char*, int> found[] = {
        { "pitch", 0 },           { "filterVowel", 205 },   { "octaveShift", 71 },   { "wfEnd", 197 },
        { "attackCurve3", 121 },  { "stepSeqSmooth", 167 }, { "stepSeq7Smooth", 195 }, { "stepSeq1Speed", 168 },
        { "sourceDepth", 250 },   { "source4Depth", 253 },  { "magFeedback7", 375 }, { "magForce0", 256 },
        { "extraOsc3MainVol", 99 }, { "wf2Smooth", 240 },  { "actionDepth", 248 },  { "magMacroFx", 221 },
        { "envDepth8", 160 },
    };
    for (const auto& [id, target] : found)
    {
        const ModulatedParam* p = r->findByName(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(p, r->forTarget(target)) << id;
    }

    // A null result does not mean that there is no record: attackCurve is target 79 and can be
    // reached by number, yet not by name. Matching is also case-sensitive, and indices past the
    // end of a family are refused.
    const char* notFound[] = { "lfo1Speed", "lfo8Exp", "attackCurve", "decayCurve", "releaseCurve",
                               "attackCurve2", "decayCurve2", "releaseCurve2", "stepSeq0Speed", "stepSeq8Speed",
                               "PITCH", "Pitch", "magforce3", "magForce8", "magForce-1", "", "noSuchParam",
                               "wf5Depth", "attack9" };
    for (const char* id : notFound)
        EXPECT_EQ(r->findByName(id), nullptr) << '"' << id << '"';
    EXPECT_EQ(r->findByName(nullptr), nullptr);

    const ParamRegistry& constRegistry = *r;
    EXPECT_EQ(constRegistry.findByName("gain"), &r->gain);
}

TEST_F(RegistryTest, PrepareBindsRangesTargetsAndHoldSamples)
{
    const ModulatedParam& p = registry->magForce[3];
    EXPECT_EQ(p.targetIndex, 301);
    EXPECT_EQ(p.minValue, -2.0f);
    EXPECT_EQ(p.maxValue, 2.0f);
    EXPECT_EQ(p.span, 4.0f);
    // Two seconds at 48000 samples per second.
    EXPECT_EQ(p.holdSamples, 96000);
    EXPECT_EQ(p.router, router.get());
    EXPECT_FALSE(p.dirty.load());
    EXPECT_EQ(p.value, 1.0f); // the layout's default

    for (int t = 0; t < numTargets; ++t)
    {
        // The table's row number is the target number, and its id must name a tree parameter whose
        // range the record has copied.
        const ModulatedParam& q = *registry->forTarget(t);
        ASSERT_EQ(q.targetIndex, t) << table()[t].id;
        ASSERT_NE(q.rawValue, nullptr) << table()[t].id;
        const auto range = tree.getParameterRange(table()[t].id);
        EXPECT_EQ(q.minValue, range.start) << table()[t].id;
        EXPECT_EQ(q.maxValue, range.end) << table()[t].id;
    }

    // Preparing again at another rate works the hold time out anew: 2 * 44100 = 88200.
    registry->prepare(tree, 44100.0, router.get());
    EXPECT_EQ(registry->magForce[3].holdSamples, 88200);
}

TEST_F(RegistryTest, BoundRecordReadsItsRouterMapping)
{
    // With the parameter at its minimum, whatever is read above `lo` comes from the mapping alone.
    setRaw("filterCutoff", registry->filterCutoff.minValue);
    ModulatedParam* p = registry->findByName("filterCutoff");
    ASSERT_NE(p, nullptr);
    std::fill(std::begin(router->sourceBuffers[2]), std::end(router->sourceBuffers[2]), 0.5f);
    router->sourceBuffers[2][9] = 1.0f;
    ASSERT_TRUE(router->addMapping(2, p->targetIndex, 0.25f));

    const float lo = p->minValue, span = p->span;
    // Source 0.5 times depth 0.25 gives 0.125 of the span. The block value takes nothing from the
    // 1.0 at sample 9, which only the per-sample read below sees, as 0.25 of the span.
    EXPECT_FLOAT_EQ(p->getBlockValue(), lo + 0.125f * span);
    EXPECT_FLOAT_EQ(p->getSampleValueAt(9), lo + 0.25f * span);

    // A parameter change reaches the next read.
    setRaw("filterCutoff", lo + 0.5f * span);
    // The tolerance allows for rounding on the way through the normalised parameter value.
    EXPECT_NEAR(p->getSampleValueAt(0), lo + 0.5f * span + 0.125f * span, span * 1e-4f);
}

TEST_F(RegistryTest, ResetRefreshCountersTouchesExactlyTheMarkedRecords)
{
    for (int t = 0; t < numTargets; ++t)
        registry->forTarget(t)->markDirty();
    // All records were marked dirty first, so a record the reset skips can be told from one it
    // handles.
    registry->resetRefreshCounters();
    for (int t = 0; t < numTargets; ++t)
    {
        const ModulatedParam& p = *registry->forTarget(t);
        const bool marked = (table()[t].flags & resetOnRestore) != 0;
        SCOPED_TRACE(table()[t].id);
        EXPECT_EQ(p.dirty.load(), !marked);
        // A counter that already stands at holdSamples makes the next per-sample read refresh;
        // skipped records keep their dirty mark and a counter of 0.
        EXPECT_EQ(p.counter.load(), marked ? p.holdSamples : 0);
    }
    // A reset record refreshes its cache at its next per-sample read.
    router->addMapping(2, registry->gain.targetIndex, 0.5f);
    // Called for its side effect: the read picks up the mapping added above.
    registry->gain.getSampleValue();
    EXPECT_EQ(registry->gain.mappingCount, 1);
    EXPECT_TRUE(registry->lfoSpeed[0].dirty.load());
}

TEST_F(RegistryTest, BindMagnetMacrosLinksOnlyMappedMacros)
{
    const uint8_t invert[8] = { 0, 1, 0, 0, 0, 0, 0, 0 };
    // No macro has a mapping yet, so binding must leave the records unlinked.
    registry->bindMagnetMacros(router.get(), invert);
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(registry->magForce[m].link, nullptr);

    ASSERT_TRUE(router->addMapping(2, 208, 0.5f)); // magMacroForce
    registry->bindMagnetMacros(router.get(), invert);
    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ(registry->magForce[m].link, &registry->magMacroForce) << m;
        // Only invert[1] is set, so magnet 1 takes the macro with its sign turned round.
        EXPECT_EQ(registry->magForce[m].linkScale, m == 1 ? -1.0f : 1.0f) << m;
        EXPECT_EQ(registry->magSize[m].link, nullptr);
        EXPECT_EQ(registry->magSpeedY[m].link, nullptr);
    }

    // Without an invert array no magnet is inverted, and the -1 from the earlier binding must not
    // linger.
    registry->bindMagnetMacros(router.get(), nullptr);
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(registry->magForce[m].linkScale, 1.0f);

    // Each macro links its own member: map all fourteen.
    for (int i = 0; i < numMagnetMacros; ++i)
        router->addMapping(3, magnetMacros[i].macroTarget, 0.1f);
    registry->bindMagnetMacros(router.get(), nullptr);
    for (const auto& macro : magnetMacros)
        for (int m = 0; m < 8; ++m)
            EXPECT_EQ(registry->magnetParam(m, macro.param)->link, registry->forTarget(macro.macroTarget))
                << macro.macroId << m;
    // No macro drives magSpeedY, so it stays unlinked even with every macro mapped.
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(registry->magSpeedY[m].link, nullptr);

    router->clearTarget(208);
    // Binding again also removes links: the force macro has lost its mappings, while the size
    // macro keeps its own.
    registry->bindMagnetMacros(router.get(), nullptr);
    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ(registry->magForce[m].link, nullptr);
        EXPECT_NE(registry->magSize[m].link, nullptr);
    }
}

TEST_F(RegistryTest, LinkedMagnetRecordAddsTheMacroMappingPerSample)
{
    setRaw("magForce2", 1.0f);
    registry->prepare(tree, 48000.0, router.get());
    std::fill(std::begin(router->sourceBuffers[2]), std::end(router->sourceBuffers[2]), 1.0f);
    // The mapping sits on the macro, not on magForce2, so any rise in the value below can only
    // come through the link. It has to exist before bindMagnetMacros runs, because unmapped macros
    // are not linked.
    router->addMapping(2, 208, 0.5f);
    registry->bindMagnetMacros(router.get(), nullptr);
    // Range -2..2, raw 1: d 0.5, headroom 1, e 0.25 -> 1 + 4 * 0.25.
    EXPECT_FLOAT_EQ(registry->magForce[2].getSampleValueAt(0), 2.0f);
}
