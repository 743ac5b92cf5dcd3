/*
 * Drives a prepared processor through its two macro passes, processMacros for targets mapped to a
 * macro knob and processMacroMacro for the magnet macros, and checks the raw parameter values they
 * leave behind. A test maps a source in the mod router, sets parameters, runs a pass once per step
 * and reads the result back as 0..1. Both passes keep state between calls: the call that engages a
 * target captures its value as base and the knob's own position as anchor, and later calls move it
 * from there. The number and order of calls therefore matter. The last test reaches the same
 * passes by rendering audio.
 */
#include "support/RenderSupport.h"
#include "support/TestSupport.h"

#include "modulation/ModTargets.h"
#include "processor/VeskProcessor.h"

#include <cmath>

using vesk::test::ProcessorTest;

namespace
{
class MacrosTest : public ProcessorTest
{
protected:
    // The base fixture is set up first, then the processor is made and prepared, so a test can
    // call the macro passes straight away without rendering.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        processor->prepareToPlay(48000.0, 512);
    }

    VeskProcessor& p() { return *processor; }

    // Goes through the parameter as a host would, so getValue() follows too. The macros move only
    // the raw value, which is why results are read with raw() and not from the parameter.
    void set(const char* id, float normalised) { p().parameters.getParameter(id)->setValueNotifyingHost(normalised); }

    // Normalised value of a parameter's raw value: what the macros write.
    float raw(const juce::String& id)
    {
        return p().parameters.getParameterRange(id).convertTo0to1(p().parameters.getRawParameterValue(id)->load());
    }

    // Inverse of raw(): stores straight into the raw value, past the parameter object and its
    // listeners.
    void setRaw(const juce::String& id, float normalised)
    {
        p().parameters.getRawParameterValue(id)->store(p().parameters.getParameterRange(id).convertFrom0to1(normalised));
    }

    // Macro knob at m (-1..1), then one block of macro evaluation.
    void macroBlock(float m)
    {
        set("macro1", (m + 1.0f) * 0.5f);
        // The knob's -1..1 is stored as 0..1, so 0 becomes 0.5 and 0.002 becomes 0.501. Each call
        // is one evaluation step, and what it engages carries over to the next.
        p().processMacros();
    }

    static int targetOf(const char* id) { return vesk::modtargets::targetForId(id); }

    // Counts reserved records, not moving ones: a mapped target holds its record even while the
    // macro is centred and the record is not engaged.
    int usedRecords()
    {
        int n = 0;
        for (const auto& r : p().macroTargets)
            n += r.used ? 1 : 0;
        return n;
    }
};

constexpr float kTol = 1.0e-4f;
} // namespace

TEST_F(MacrosTest, MacroPositionsDriveTheTargetFromItsBase)
{
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("gain"), 1.0f));
    set("gain", 0.4f);

    struct Row
    {
        float macro;
        float expected;
    };
    // The rows run in order on one processor and share the first row's anchor and base. Above the
    // anchor the target covers the way from base to 1, below it the way from base to 0. At 0.5
    // that is 0.4 + 0.6 x 0.499 = 0.699, at -0.5 it is 0.4 - 0.4 x 0.501 = 0.200. Reordering the
    // rows would change the anchor and so the expected values.
    const Row rows[] = {
        { 0.002f, 0.4f }, // engages here: anchor 0.002, base 0.4
        { 1.0f, 1.0f },
        { -1.0f, 0.0f },
        { 0.5f, 0.4f + 0.6f * (0.498f / 0.998f) },
        { -0.5f, 0.4f - 0.4f * (0.502f / 1.002f) },
        { 0.0f, 0.4f - 0.4f * (0.502f / 1.002f) }, // centred: let go where it is
    };
    for (const auto& row : rows)
    {
        macroBlock(row.macro);
        EXPECT_NEAR(raw("gain"), row.expected, kTol) << "macro " << row.macro;
    }
}

TEST_F(MacrosTest, CentredMacroWritesNothing)
{
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("gain"), 1.0f));
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("filterMorph"), 0.5f));
    set("gain", 0.3f);
    set("filterMorph", 0.7f);

    macroBlock(0.0f);

    EXPECT_NEAR(raw("gain"), 0.3f, kTol);
    EXPECT_NEAR(raw("filterMorph"), 0.7f, kTol);
    // Both mappings have their record already, yet neither is engaged, so no base has been
    // captured and later edits are still free to set it.
    EXPECT_EQ(usedRecords(), 2);
    for (const auto& r : p().macroTargets)
        EXPECT_FALSE(r.engaged);
}

TEST_F(MacrosTest, JumpFromCentreEngagesAtTheJumpAndHoldsTheBase)
{
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("gain"), 1.0f));
    set("gain", 0.4f);

    // The first block away from centre only engages: 0.5 becomes the anchor and gain stays at 0.4.
    // The remaining half of the knob's travel then covers the whole way to 1.
    macroBlock(0.5f);
    EXPECT_NEAR(raw("gain"), 0.4f, kTol);
    macroBlock(1.0f);
    EXPECT_NEAR(raw("gain"), 1.0f, kTol);
}

TEST_F(MacrosTest, ReleaseAndReEngageKeepTheValueTheMacroLeft)
{
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("gain"), 1.0f));
    set("gain", 0.4f);

    // A tiny step first, to put the anchor next to the centre. Going straight to 0.5 would make
    // that the anchor, leave gain at 0.4 and fail the check on driven, which should be about
    // 0.699.
    macroBlock(0.002f);
    macroBlock(0.5f);
    const float driven = raw("gain");
    ASSERT_GT(driven, 0.6f);

    // Only the raw value moved: no editor copied it into the parameter.
    EXPECT_NEAR(p().parameters.getParameter("gain")->getValue(), 0.4f, kTol);

    macroBlock(0.0f);
    EXPECT_NEAR(raw("gain"), driven, kTol);

    // Moving away again captures the value the parameter now has.
    macroBlock(0.3f);
    EXPECT_NEAR(raw("gain"), driven, kTol);
    // The new anchor is 0.3 and the new base about 0.699. The end of the knob's travel still
    // reaches 0 exactly, whatever the anchor was.
    macroBlock(-1.0f);
    EXPECT_NEAR(raw("gain"), 0.0f, kTol);

    // A manual edit made while the macro is centred stays as the new base.
    macroBlock(0.0f);
    set("gain", 0.2f);
    // Engages at 0.1 with base 0.2. Had the old base survived the release, this block would have
    // moved gain away from the edit.
    macroBlock(0.1f);
    EXPECT_NEAR(raw("gain"), 0.2f, kTol);
    macroBlock(1.0f);
    EXPECT_NEAR(raw("gain"), 1.0f, kTol);
}

TEST_F(MacrosTest, DraggedParameterIsLeftAlone)
{
    const int t = targetOf("gain");
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, t, 1.0f));
    set("gain", 0.4f);
    macroBlock(0.002f);
    macroBlock(0.5f);

    // Marks gain as held by the user. The macro then moves on both sides of its centre, and
    // neither block may overwrite the 0.1 set below.
    p().draggedTarget = t;
    set("gain", 0.1f);
    macroBlock(0.8f);
    EXPECT_NEAR(raw("gain"), 0.1f, kTol);
    macroBlock(-0.8f);
    EXPECT_NEAR(raw("gain"), 0.1f, kTol);

    // After the drag the macro starts again from the user's value.
    p().draggedTarget = -1;
    // The macro is far from centre here, but this block only captures anchor -0.7 and base 0.1.
    // Resuming from the old anchor and base would make the parameter jump as soon as the drag
    // ends.
    macroBlock(-0.7f);
    EXPECT_NEAR(raw("gain"), 0.1f, kTol);
    macroBlock(1.0f);
    EXPECT_NEAR(raw("gain"), 1.0f, kTol);
}

TEST_F(MacrosTest, RemovingTheMacroSlotWritesTheBaseBack)
{
    const int t = targetOf("gain");
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, t, 1.0f));
    set("gain", 0.4f);
    macroBlock(0.002f);
    macroBlock(1.0f);
    ASSERT_NEAR(raw("gain"), 1.0f, kTol);

    ASSERT_TRUE(p().modRouter.removeMapping(ModRouter::macro, t));
    // Removing the mapping does not restore gain by itself as far as this test relies on it; the
    // next pass finds the slot gone, writes 0.4 back and frees the record. The macro stays at 1 to
    // show that its position no longer counts.
    macroBlock(1.0f);
    EXPECT_NEAR(raw("gain"), 0.4f, kTol);
    EXPECT_EQ(usedRecords(), 0);
}

TEST_F(MacrosTest, MacroDrivesMagnetDynamicsAndIgnoresUnlistedTargets)
{
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, vesk::modtargets::magnetTarget(3, vesk::modtargets::magnetSize), 1.0f));
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("magMacroForce"), 1.0f)); // not a listed target
    set("magSize3", 0.25f);
    // Kept for comparison, since the mapping to this parameter is accepted by the router but must
    // neither move it nor take a record.
    const float macroForceBefore = raw("magMacroForce");

    macroBlock(0.002f);
    macroBlock(-1.0f);

    EXPECT_NEAR(raw("magSize3"), 0.0f, kTol);
    EXPECT_NEAR(raw("magMacroForce"), macroForceBefore, kTol);
    EXPECT_EQ(usedRecords(), 1);
}

TEST_F(MacrosTest, SeventeenthMappedParameterWaitsForAFreeRecord)
{
    // Sixteen magnet sizes and shapes fill every record; the seventeenth
    // target (a higher number, so it comes last) is ignored.
    for (int k = 0; k < 16; ++k)
        ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, vesk::modtargets::magnetTarget(k / 2, k % 2 == 0 ? vesk::modtargets::magnetSize : vesk::modtargets::magnetShape), 1.0f));
    // The loop above takes k / 2 as the magnet and alternates size and shape, so k = 5 is the
    // shape of magnet 2 and the sixteen targets are distinct, covering magnets 0 to 7.
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("magFeedback7"), 1.0f));
    set("magFeedback7", 0.4f);

    macroBlock(0.002f);
    macroBlock(1.0f);
    EXPECT_EQ(usedRecords(), 16);
    EXPECT_NEAR(raw("magFeedback7"), 0.4f, kTol);

    // Freeing one record lets the waiting target in.
    ASSERT_TRUE(p().modRouter.removeMapping(ModRouter::macro, vesk::modtargets::magnetTarget(0, vesk::modtargets::magnetSize)));
    // The macro is already at 1 when the waiting target gets its record, so 1 becomes its anchor
    // and 0.4 its base. It does not jump, and only the next move drives it.
    macroBlock(1.0f);
    EXPECT_NEAR(raw("magFeedback7"), 0.4f, kTol);
    macroBlock(-1.0f);
    EXPECT_NEAR(raw("magFeedback7"), 0.0f, kTol);
}

//==============================================================================
// Magnet macros

namespace
{
class MagnetMacrosTest : public MacrosTest
{
protected:
    static constexpr int kLfo1 = ModRouter::lfo1;

    // Magnet-macro force modulated by LFO 1 at `value`.
    void modulateForce(float value)
    {
        // Puts the source value into the router directly, so no LFO has to run. With a mapping
        // amount of 1 the tests get twice the value as modulation: 0.2 gives +0.4 and -0.5 gives
        // -1.
        p().modRouter.setSourceValue(kLfo1, value);
    }
};
} // namespace

TEST_F(MagnetMacrosTest, ReversedMagnetMovesTheOtherWay)
{
    p().magnets[0].exists = true;
    p().magnets[1].exists = true;
    p().magnets[1].reversed = true;
    set("magForce0", 0.5f);
    set("magForce1", 0.5f);
    ASSERT_TRUE(p().modRouter.addMapping(kLfo1, targetOf("magMacroForce"), 1.0f));

    modulateForce(0.2f); // mod = +0.4: engages with the base where it is
    // This call captures 0.5 as the base of both magnets. The next one moves them by 0.4 of the
    // way to an end: 0.5 + 0.5 x 0.4 = 0.7, and 0.5 - 0.5 x 0.4 = 0.3 for the reversed one.
    p().processMacroMacro();
    EXPECT_NEAR(raw("magForce0"), 0.5f, kTol);
    EXPECT_NEAR(raw("magForce1"), 0.5f, kTol);

    p().processMacroMacro(); // from the knob's own centre, +0.4 of the way
    EXPECT_NEAR(raw("magForce0"), 0.7f, kTol);
    EXPECT_NEAR(raw("magForce1"), 0.3f, kTol);

    modulateForce(-0.5f); // mod = -1: both ends
    p().processMacroMacro();
    EXPECT_NEAR(raw("magForce0"), 0.0f, kTol);
    EXPECT_NEAR(raw("magForce1"), 1.0f, kTol);
}

TEST_F(MagnetMacrosTest, UnmodulatedMagnetMacroChangesNothing)
{
    p().magnets[0].exists = true;
    set("magForce0", 0.5f);
    set("magMacroForce", 0.9f);

    // Called twice because a first call may only engage; a second would show movement if the
    // knob's 0.9 counted without a mapping.
    p().processMacroMacro();
    p().processMacroMacro();

    EXPECT_NEAR(raw("magForce0"), 0.5f, kTol);
    for (const auto& e : p().magMacroBindings[0].entries)
        EXPECT_FALSE(e.used);
    EXPECT_TRUE(p().magMacroBindings[0].asleep);
}

TEST_F(MagnetMacrosTest, MacroMacroBlendsTowardsTheAverageOfExistingMagnets)
{
    p().magnets[0].exists = true;
    p().magnets[1].exists = true;
    set("magSize0", 0.2f);
    set("magSize1", 0.8f);
    set("magSize2", 0.0f); // magnet 2 is absent and does not count
    set("macroMacro", 1.0f);
    ASSERT_TRUE(p().modRouter.addMapping(kLfo1, targetOf("magMacroSize"), 1.0f));
    modulateForce(0.2f);

    p().processMacroMacro();

    // At full blend both sizes land on (0.2 + 0.8) / 2 = 0.5 in a single call. Counting the absent
    // magnet would give 1.0 / 3 = 0.333 instead.
    EXPECT_NEAR(raw("magSize0"), 0.5f, kTol);
    EXPECT_NEAR(raw("magSize1"), 0.5f, kTol);
    EXPECT_NEAR(raw("magSize2"), 0.0f, kTol);
    EXPECT_FALSE(p().magMacroBindings[4].asleep);
}

TEST_F(MagnetMacrosTest, DraggedOrEditedMagnetIsLeftAloneAndAbsentMagnetFreesItsEntry)
{
    for (int k = 0; k < 3; ++k)
    {
        p().magnets[k].exists = true;
        setRaw("magForce" + juce::String(k), 0.5f);
    }
    ASSERT_TRUE(p().modRouter.addMapping(kLfo1, targetOf("magMacroForce"), 1.0f));
    modulateForce(0.2f);
    // Engages all three magnets at 0.5, so the next call would move each of them to 0.7 if nothing
    // held it back.
    p().processMacroMacro();

    // Two separate reasons to skip a magnet: magnet 1 is being dragged itself, while magnet 2 is
    // selected and its force parameter is being edited. Only magnet 0 is left to move.
    p().draggedMagnet = 1;
    p().selectedMagnet = 2;
    p().draggedTarget = vesk::modtargets::magnetTarget(2, vesk::modtargets::magnetForce);
    p().processMacroMacro();
    EXPECT_NEAR(raw("magForce0"), 0.7f, kTol);
    EXPECT_NEAR(raw("magForce1"), 0.5f, kTol);
    EXPECT_NEAR(raw("magForce2"), 0.5f, kTol);

    p().magnets[0].exists = false;
    p().processMacroMacro();
    // A target number counts only in a used entry, so a 0 in a free one does not fail the check.
    for (const auto& e : p().magMacroBindings[0].entries)
        EXPECT_FALSE(e.used && e.target == 0);
}

TEST_F(MagnetMacrosTest, LinkedMemberTakesOnlyTheKnobsOwnMovement)
{
    p().magnets[0].exists = true;
    set("magForce0", 0.5f);
    ASSERT_TRUE(p().modRouter.addMapping(kLfo1, targetOf("magMacroForce"), 1.0f));
    p().paramRegistry.bindMagnetMacros(&p().modRouter, nullptr);
    // The link is what separates this case from an unlinked magnet, which the same two calls would
    // move to 0.7. Without it the checks below would not test the linked path.
    ASSERT_NE(p().paramRegistry.magForce[0].link, nullptr);

    // The modulation reaches the member per sample, so this path leaves it.
    modulateForce(0.2f);
    p().processMacroMacro();
    p().processMacroMacro();
    EXPECT_NEAR(raw("magForce0"), 0.5f, kTol);

    // The knob itself still moves it.
    set("magMacroForce", 0.75f); // plain +0.5
    // The base of 0.5 still holds, so the knob's +0.5 gives 0.5 + 0.5 x 0.5 = 0.75, with the LFO's
    // share left out.
    p().processMacroMacro();
    EXPECT_NEAR(raw("magForce0"), 0.75f, kTol);
}

//==============================================================================
// Through the audio block

TEST_F(MagnetMacrosTest, AudioBlockDrivesMacroTargetsAndReversedMagnetsFromTheirSwitches)
{
    ASSERT_TRUE(p().modRouter.addMapping(ModRouter::macro, targetOf("gain"), 1.0f));
    set("gain", 0.4f);
    // Sets the switches as parameters and leaves the magnets' own fields alone, so the render has
    // to carry exists and reversed over before the macro pass can use them.
    for (int k = 0; k < 2; ++k)
    {
        set(("mag" + juce::String(k) + "_exists").toRawUTF8(), 1.0f);
        set(("magForce" + juce::String(k)).toRawUTF8(), 0.5f);
    }
    set("mag1_reversed", 1.0f);
    // A slot too weak to matter marks the magnet macro as modulated; the
    // knob's own movement then does the work, whatever the LFO plays.
    ASSERT_TRUE(p().modRouter.addMapping(kLfo1, targetOf("magMacroForce"), 1.0e-6f));

    set("macro1", 0.501f);
    set("magMacroForce", 0.6f); // plain +0.2: the magnets engage where they are
    // This render engages everything: gain with anchor 0.002, the magnets with the knob's +0.2.
    // The changes after it are then measured from those anchors.
    vesk::test::renderProcessor(p(), 256, 256, {});
    EXPECT_NEAR(raw("magForce0"), 0.5f, kTol);
    EXPECT_NEAR(raw("magForce1"), 0.5f, kTol);

    set("macro1", 1.0f);
    set("magMacroForce", 0.8f); // plain +0.6: half the way from +0.2 to +1
    // (0.6 - 0.2) / (1 - 0.2) = 0.5, so magnet 0 goes to 0.5 + 0.5 x 0.5 = 0.75 and the reversed
    // magnet 1 to 0.25.
    vesk::test::renderProcessor(p(), 512, 256, {});

    EXPECT_NEAR(raw("gain"), 1.0f, kTol);
    EXPECT_NEAR(raw("magForce0"), 0.75f, 1.0e-3f);
    EXPECT_NEAR(raw("magForce1"), 0.25f, 1.0e-3f);
}
