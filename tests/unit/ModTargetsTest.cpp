/*
 * Holds the modulation target table to fixed numbers, so that a moved, renamed or dropped row
 * fails here. Walks over the table check lookups in both directions, and literal numbers pin
 * single rows. The magnet tests tie together target numbers, layout order, macro order and the
 * macro binding names. The last two tests build a parameter tree and compare its ids and positions
 * with the table. No state passes from one test to another.
 */
#include "tests/support/ParameterTreeHost.h"
#include "modulation/MacroTypes.h"
#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace vesk::modtargets;

namespace
{

// The tree reference is initialised from the processor above it, so the two members must keep this
// order.
struct LayoutTree
{
    ParameterTreeHost processor;
    juce::AudioProcessorValueTreeState& tree = processor.parameters;
    int size() const { return processor.getParameters().size(); }
};
} // namespace

TEST(ModTargets, EveryRowIsItsOwnNumberAndEveryIdIsUnique)
{
    std::set<std::string> ids;
    const TargetInfo* rows = table();
    for (int t = 0; t < numTargets; ++t)
    {
        // A null id has to stop the test, because the set below builds a std::string from it.
        ASSERT_NE(rows[t].id, nullptr) << t;
        EXPECT_EQ(rows[t].target, t);
        EXPECT_TRUE(ids.insert(rows[t].id).second) << rows[t].id;
        EXPECT_EQ(targetForId(rows[t].id), t) << rows[t].id;
        // Both sides are const char pointers, so this compares addresses: the lookup must hand
        // back the table's own string, not an equal copy.
        EXPECT_EQ(idForTarget(t), rows[t].id);
        EXPECT_LT(t, ModRouter::numTargets);
    }
    EXPECT_EQ(ids.size(), 376u);
    EXPECT_EQ(idForTarget(376), nullptr);
    EXPECT_EQ(idForTarget(-1), nullptr);
    EXPECT_EQ(info(399), nullptr);
}

TEST(ModTargets, FlagTotals)
{
    int reset = 0, found = 0;
    for (int t = 0; t < numTargets; ++t)
    {
        // A row can count in both totals: 323 + 338 = 661 exceeds the 376 rows, so at least 285
        // carry both flags.
        reset += (table()[t].flags & resetOnRestore) != 0;
        found += (table()[t].flags & findable) != 0;
    }
    EXPECT_EQ(reset, 323);
    EXPECT_EQ(found, 338);
}

TEST(ModTargets, KnownNumbers)
{
    // Numbering is not one formula per family. attack, attack2 and attack3 stand at 2, 22 and 116,
    // while the LFO blocks are evenly spaced: lfo1Speed is 27, lfo2Speed 31, and the eighth block
    // ends at 27 + 4 * 8 - 1 = 58.
    const std::pair<const char*, int> cases[] = {
        { "pitch", 0 },           { "filterSlope", 11 },     { "filterDryWet", 12 },    { "envDepth2", 26 },
        { "lfo1Speed", 27 },      { "lfo2Speed", 31 },       { "lfo8Exp", 58 },         { "macro1", 59 },
        { "octaveShift", 71 },    { "glideTime", 78 },       { "attack", 2 },           { "attack2", 22 },
        { "attack3", 116 },       { "attackCurve", 79 },     { "attackCurve2", 82 },    { "attackCurve3", 121 },
        { "releaseCurve8", 163 }, { "extraOsc1Blend", 85 },  { "extraOsc5MainVol", 109 }, { "stepSeqSpeed", 164 },
        { "stepSeq1Speed", 168 }, { "stepSeqSmooth", 167 },  { "stepSeq7Smooth", 195 }, { "magSp", 196 },
        { "wfEnd", 197 },         { "zoomX", 198 },          { "noiseLayer", 204 },     { "filterVowel", 205 },
        { "filterFormantShift", 206 }, { "warpX", 207 },     { "magMacroForce", 208 },  { "magMacroFx", 221 },
        { "magCenter", 225 },     { "looperScrub", 226 },    { "subSource", 235 },      { "allSpeedDepth", 236 },
        { "wf1Depth", 237 },      { "wf1Smooth", 238 },      { "wf4Smooth", 244 },      { "mainVol", 247 },
        { "actionSmooth", 249 },  { "sourceDepth", 250 },    { "source4Depth", 253 },   { "efVowel", 254 },
        { "efFormantShift", 255 }, { "magForce0", 256 },     { "magSize0", 257 },       { "magForce1", 271 },
        { "magForce3", 301 },     { "magFeedback7", 375 },
    };
    for (const auto& [id, number] : cases)
        EXPECT_EQ(targetForId(id), number) << id;
}

TEST(ModTargets, UnknownIdsHaveNoNumber)
{
    // Near misses of real ids: wrong case, a trailing space, an index just outside its family, a
    // missing index, or a 1 where the first member goes unnumbered, as with attack. The lookup
    // must match the whole id.
    for (const char* id : { "", "Pitch", "stepSeq0Speed", "stepSeq8Speed", "magForce8", "lfo0Speed", "lfo9Speed",
                            "attack1", "attack9", "wf0Depth", "extraOsc6Blend", "pitch ", "magForce", "lfoSpeed" })
        EXPECT_EQ(targetForId(id), -1) << '"' << id << '"';
    EXPECT_EQ(targetForId(nullptr), -1);
}

TEST(ModTargets, MagnetTables)
{
    // Target order of the members within one magnet.
    const char* targetOrder[] = { "magForce", "magSize", "magPolarity", "magShape", "magResolution",
                                  "magUpDown", "magLeftRight", "magPhase", "magSpeed", "magSpeedY",
                                  "magFx", "magUnfold", "magBend", "magDelay", "magFeedback" };
    for (int p = 0; p < numMagnetParams; ++p)
    {
        EXPECT_STREQ(magnetBase(MagnetParam(p)), targetOrder[p]);
        // Members of one magnet are adjacent and magnets lie 15 apart, starting at 256: magShape1
        // is 256 + 15 * 1 + 3 = 274.
        for (int m = 0; m < numMagnets; ++m)
            EXPECT_EQ(targetForId((std::string(targetOrder[p]) + std::to_string(m)).c_str()), magnetTarget(m, p));
    }
    EXPECT_EQ(magnetTarget(8, 0), -1);
    // Without a bound on the member, magnet 0 with member 15 would come out as 271, which is
    // magForce1.
    EXPECT_EQ(magnetTarget(0, 15), -1);
    EXPECT_EQ(magnetTarget(-1, 0), -1);

    // Layout order is a permutation.
    std::set<int> seen(std::begin(magnetLayoutOrder), std::end(magnetLayoutOrder));
    EXPECT_EQ(seen.size(), size_t(numMagnetParams));

    // The macros stand at 208.. in their own order, one per member but speed Y.
    std::set<int> members;
    for (int i = 0; i < numMagnetMacros; ++i)
    {
        EXPECT_EQ(magnetMacros[i].macroTarget, 208 + i);
        EXPECT_STREQ(idForTarget(magnetMacros[i].macroTarget), magnetMacros[i].macroId);
        EXPECT_NE(magnetMacros[i].param, magnetSpeedY);
        members.insert(magnetMacros[i].param);
    }
    EXPECT_EQ(members.size(), size_t(numMagnetMacros));
}

// The processor's macro bindings list the same pairs in the same order.
TEST(ModTargets, MacroBindingNamesFollowTheTable)
{
    for (int i = 0; i < numMagnetMacros; ++i)
    {
        // The two tables are paired by index alone, so inserting a macro in one shifts the pairs
        // that follow.
        EXPECT_STREQ(kMagMacroNames[i].macroId, magnetMacros[i].macroId);
        EXPECT_STREQ(kMagMacroNames[i].targetBase, magnetBase(magnetMacros[i].param));
    }
}

TEST(ModTargets, EveryIdExistsInTheParameterLayout)
{
    LayoutTree layout;
    for (int t = 0; t < numTargets; ++t)
        EXPECT_NE(layout.tree.getParameter(table()[t].id), nullptr) << table()[t].id;
}

// The host-visible order of the magnet parameters is the table's layout order.
TEST(ModTargets, LayoutListsMagnetMembersInLayoutOrder)
{
    LayoutTree layout;
    const auto& params = layout.processor.getParameters();
    int first = -1;
    for (int i = 0; i < params.size() && first < 0; ++i)
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]); p != nullptr && p->getParameterID() == "magForce0")
            first = i;
    ASSERT_GE(first, 0);
    for (int m = 0; m < numMagnets; ++m)
        for (int j = 0; j < numMagnetParams; ++j)
        {
            // Each magnet takes 15 consecutive places: magnet 2, entry 3 is at first + 33. An
            // index past the end yields a null pointer from juce::Array, which the next check
            // catches.
            auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[first + 15 * m + j]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->getParameterID(), juce::String(magnetBase(magnetLayoutOrder[j])) + juce::String(m));
        }
}
