/*
 * Moves the Force macro one editor pass at a time and checks what reaches the per-magnet
 * parameters. A test sets the macro parameter, calls writeBackMagnetMacros and then reads the
 * parameters, the binding's entries and the drag mask. The first move links the magnets and
 * records where they stood, and later passes compute their writes from that record. Each pass
 * therefore depends on the ones before it, and the tests of movement open with a pass at 0 to give
 * the next position something to move from.
 */
#include "EditorMagnetsSupport.h"

#include "modulation/ModTargets.h"
#include "style/ColourScheme.h"

#include <gtest/gtest.h>

#include <vector>

using vesk::test::EditorMagnetsTest;

namespace
{
class EditorMagnetsMacrosTest : public EditorMagnetsTest
{
protected:
    void SetUp() override
    {
        // The base goes first because removeAllMagnets writes parameters and runs a block on what
        // it sets up. With magnet 0 gone, a link count equals the number of magnets a test has
        // added.
        EditorMagnetsTest::SetUp();
        removeAllMagnets();
    }

    // One editor tick's write-back with the Force macro at position x (-1..1).
    void pass(float x)
    {
        setNormalised("magMacroForce", 0.5f * (x + 1.0f));
        ed().writeBackMagnetMacros();
    }

    // Binding 0 belongs to the Force macro, the one that pass() moves.
    MagMacroBinding& force() { return proc().magMacroBindings[0]; }

    // Counts used entries whether or not they are engaged, so a link that is held without writing
    // still counts.
    int links(const MagMacroBinding& b)
    {
        int n = 0;
        for (const auto& e : b.entries)
            n += e.used ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(EditorMagnetsMacrosTest, FirstMoveCapturesThenWritesTheBipolarAmount)
{
    // atHalfway is the expected magnet value with the macro at 0.6, atTop the one with the macro
    // at 1.
    struct Case
    {
        bool reversed;
        float atHalfway;
        float atTop;
    };
    // From 0.2 captured at x0 = 0.2: d = (x - 0.2) / 0.8; 0.2 + d * 0.8 up, 0.2 - d * 0.2 reversed.
    for (const auto& c : std::vector<Case> { { false, 0.6f, 1.0f }, { true, 0.1f, 0.0f } })
    {
        // The binding keeps its entries from one case to the next, so they are blanked to make the
        // reversed case capture afresh.
        for (auto& e : force().entries)
            e = MacroTarget {};
        addMagnets({ 2 });
        ed().selectMagnet(2);
        proc().magnets[2].reversed = c.reversed;
        setNormalised("magForce2", 0.2f);
        pass(0.0f);

        // The step from 0 to 0.2 is the capture: the macro position 0.2 becomes the anchor and the
        // magnet keeps its own 0.2.
        pass(0.2f);
        EXPECT_NEAR(normalised("magForce2"), 0.2f, 1e-6) << "the capture pass writes nothing";
        ASSERT_EQ(links(force()), 1);
        EXPECT_TRUE(force().entries[0].engaged);
        EXPECT_NEAR(force().entries[0].anchor, 0.2f, 1e-5);

        // d = (0.6 - 0.2) / 0.8 = 0.5, which gives 0.2 + 0.5 * 0.8 = 0.6, or 0.2 - 0.5 * 0.2 = 0.1
        // when reversed.
        pass(0.6f);
        EXPECT_NEAR(normalised("magForce2"), c.atHalfway, 1e-4) << "reversed " << c.reversed;
        EXPECT_NEAR(ed().selectedMagnetKnobs[0].getValue(), c.atHalfway, 1e-4) << "the edit knob shows it";
        pass(1.0f);
        EXPECT_NEAR(normalised("magForce2"), c.atTop, 1e-4) << "reversed " << c.reversed;
        // Returns the macro to 0, so that 0.2 is a move again in the next case.
        pass(-1.0f);
        pass(0.0f);
    }
}

// The blend applies to the captured values even before Force has shifted them: 0.2 + 0.5 * (0.4 -
// 0.2) = 0.3 and 0.6 - 0.5 * (0.6 - 0.4) = 0.5.
TEST_F(EditorMagnetsMacrosTest, MacroMacroBlendsTowardsTheMagnetsAverage)
{
    addMagnets({ 1, 2 });
    setNormalised("magForce1", 0.2f);
    setNormalised("magForce2", 0.6f);
    setNormalised("macroMacro", 0.5f);
    pass(0.0f);
    pass(0.3f);
    // Each result (its captured value) goes halfway to the mean 0.4.
    EXPECT_NEAR(normalised("magForce1"), 0.3f, 1e-4);
    EXPECT_NEAR(normalised("magForce2"), 0.5f, 1e-4);
}

TEST_F(EditorMagnetsMacrosTest, LettingGoOfTheKnobRecapturesFromTheCurrentValue)
{
    addMagnets({ 2 });
    setNormalised("magForce2", 0.2f);
    auto& knob = ed().allMagnetKnobs[0].knob;
    // The pass reads this flag into bit 0 of macroKnobDragMask; the release is seen later as that
    // bit going from set to clear.
    knob.dragging = true;
    pass(0.0f);
    pass(0.2f);
    pass(0.6f);
    EXPECT_EQ(ed().macroKnobDragMask, 1u);
    ASSERT_NEAR(normalised("magForce2"), 0.6f, 1e-4);

    setNormalised("magForce2", 0.3f); // edited by hand in between
    knob.dragging = false;
    // The macro stands still here, so it is the release alone that takes the new base 0.3, with
    // 0.6 as the new anchor.
    pass(0.6f);
    EXPECT_EQ(ed().macroKnobDragMask, 0u);
    EXPECT_NEAR(normalised("magForce2"), 0.3f, 1e-6);
    EXPECT_NEAR(force().entries[0].base, 0.3f, 1e-6);
    // Half of the remaining way gives 0.3 + 0.5 * 0.7 = 0.65. With the old capture at 0.2 it would
    // be 0.2 + 0.75 * 0.8 = 0.8, and the edit by hand would be lost.
    pass(0.8f);
    // (0.8 - 0.6) / 0.4 of the way from 0.3 to 1.
    EXPECT_NEAR(normalised("magForce2"), 0.65f, 1e-4);
}

TEST_F(EditorMagnetsMacrosTest, StillMacroSettlesAfterThirtyPassesAndWakesOnlyOnARealMove)
{
    addMagnets({ 2, 5 });
    setNormalised("magForce2", 0.2f);
    pass(0.0f);
    pass(0.2f);
    pass(0.6f);
    ASSERT_EQ(links(force()), 2);

    // Twenty-nine still passes keep the links; the thirtieth, after the loop, drops them and puts
    // the binding to sleep.
    for (int i = 0; i < 29; ++i)
        pass(0.6f);
    EXPECT_EQ(links(force()), 2);
    EXPECT_FALSE(force().asleep);
    pass(0.6f);
    EXPECT_EQ(links(force()), 0);
    EXPECT_TRUE(force().asleep);
    EXPECT_TRUE(force().writing);

    // A slow drift never wakes it.
    const float settledValue = normalised("magForce2");
    float x = 0.6f;
    // The drift adds up to 0.1, ten times the wake limit, but no single step exceeds 0.005. The
    // move is measured from the previous pass, not from where the macro settled.
    for (int i = 0; i < 20; ++i)
        pass(x += 0.005f);
    EXPECT_TRUE(force().asleep);
    EXPECT_EQ(links(force()), 0);
    EXPECT_NEAR(normalised("magForce2"), settledValue, 1e-6);

    // A move of more than 0.01 in one pass wakes it and captures afresh.
    setNormalised("magForce2", 0.4f);
    // The waking pass only captures: the value set just before stays at 0.4 and becomes the base,
    // and writing is false until a later pass.
    pass(x += 0.05f);
    EXPECT_FALSE(force().asleep);
    EXPECT_FALSE(force().writing);
    EXPECT_EQ(links(force()), 2);
    EXPECT_NEAR(normalised("magForce2"), 0.4f, 1e-6);
    EXPECT_NEAR(force().entries[0].base, 0.4f, 1e-6);
}

// A mapping from source 2 onto the macro stops the editor from writing the magnets, while one from
// source 12 does not.
TEST_F(EditorMagnetsMacrosTest, MacroModulatedByAnotherSourceIsLeftToTheProcessor)
{
    const auto* macroRecord = proc().paramRegistry.findByName("magMacroForce");
    ASSERT_NE(macroRecord, nullptr);
    struct Case
    {
        int source;
        bool written;
    };
    for (const auto& c : std::vector<Case> { { 2, false }, { 12, true } })
    {
        // Clears the previous case's mapping, so that one source at a time acts on the macro.
        router().clearTarget(macroRecord->targetIndex);
        ASSERT_TRUE(router().addMapping(c.source, macroRecord->targetIndex, 0.5f));
        addMagnets({ 2 });
        setNormalised("magForce2", 0.2f);
        for (auto& e : force().entries)
            e = MacroTarget {};
        pass(0.0f);
        pass(0.2f);
        pass(0.6f);
        // Only asks whether the value has left 0.2; the 0.01 margin keeps rounding from counting
        // as a write.
        EXPECT_EQ(std::abs(normalised("magForce2") - 0.2f) > 0.01f, c.written) << "source " << c.source;
    }
}

// Two separate exclusions are set up: draggedMagnet holds back magnet 2 and draggedTarget holds
// back the parameter magForce4. Magnet 3 falls under neither and follows the macro to 0.6.
TEST_F(EditorMagnetsMacrosTest, DraggedMagnetAndTheUsersOwnKnobAreNotWritten)
{
    addMagnets({ 2, 3, 4 });
    for (int m : { 2, 3, 4 })
        setNormalised("magForce" + juce::String(m), 0.2f);
    ed().selectMagnet(4);
    proc().draggedMagnet.store(2);
    proc().draggedTarget.store(proc().paramRegistry.findByName("magForce4")->targetIndex);
    pass(0.0f);
    pass(0.2f);
    pass(0.6f);
    EXPECT_NEAR(normalised("magForce2"), 0.2f, 1e-6) << "dragged on the screen";
    EXPECT_NEAR(normalised("magForce3"), 0.6f, 1e-4);
    EXPECT_NEAR(normalised("magForce4"), 0.2f, 1e-6) << "its knob is being dragged";
    // Magnet 4 may keep an entry, as long as it is not engaged.
    for (const auto& e : force().entries)
        EXPECT_FALSE(e.used && e.target == 4 && e.engaged);
}

TEST_F(EditorMagnetsMacrosTest, RemovedMagnetLosesItsLink)
{
    addMagnets({ 2, 3 });
    pass(0.0f);
    pass(0.2f);
    ASSERT_EQ(links(force()), 2);
    setNormalised(stateId(3, "exists"), 0.0f);
    // The block lets the processor's record follow the cleared switch before the next pass looks
    // at it.
    runBlocks(1);
    pass(0.3f);
    EXPECT_EQ(links(force()), 1);
    for (const auto& e : force().entries)
        EXPECT_FALSE(e.used && e.target == 3);
}

// No macro moves here: the selected magnet and the drag mask are handed over on every pass, with
// knob k as bit k.
TEST_F(EditorMagnetsMacrosTest, PassHandsTheEditedMagnetToTheProcessor)
{
    addMagnets({ 6 });
    ed().selectMagnet(6);
    ed().allMagnetKnobs[3].knob.dragging = true;
    ed().allMagnetKnobs[13].knob.dragging = true;
    ed().writeBackMagnetMacros();
    EXPECT_EQ(proc().selectedMagnet.load(), 6);
    EXPECT_EQ(ed().macroKnobDragMask, (1u << 3) | (1u << 13));
}

TEST_F(EditorMagnetsMacrosTest, EveryMacroOfTheTargetListIsShownMovedColouredAndRecordedUnderItsOwnId)
{
    // Macro k of the target table's list is knob k of the all-magnet row,
    // the colour file's key of that name and the processor's record k; its
    // knob drives the per-magnet parameters of its base.
    addMagnets({ 2 });
    const auto& keys = colourkeys::fixedKnobKeys();
    for (int k = 0; k < vesk::modtargets::numMagnetMacros; ++k)
    {
        const auto& macro = vesk::modtargets::magnetMacros[k];
        const juce::String base = vesk::modtargets::magnetBase(macro.param);
        SCOPED_TRACE(macro.macroId);
        auto& group = ed().allMagnetKnobs[k];

        // Each macro gets its own value, 0.2 for k = 0 and 0.72 for k = 13, so a knob bound to the
        // wrong parameter shows a wrong number.
        const float x = 0.2f + 0.04f * static_cast<float>(k);
        setNormalised(macro.macroId, x);
        ed().syncAll();
        EXPECT_NEAR(group.knob.getValue(), x, 1.0e-4);
        EXPECT_EQ(group.macroParameterId, juce::String(macro.macroId));
        EXPECT_EQ(group.parameterPrefix, base);
        EXPECT_TRUE(keys.contains(macro.macroId));
        EXPECT_TRUE(keys.contains(base)) << "the edit knob's key";
        EXPECT_STREQ(proc().magMacroBindings[k].macroId, macro.macroId);
        EXPECT_STREQ(proc().magMacroBindings[k].targetBase, base.toRawUTF8());
        EXPECT_NE(proc().parameters.getParameter(base + "2"), nullptr);
    }
}
