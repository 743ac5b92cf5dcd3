/*
 * Checks the state of a newly built knob record and that resetting one of its links leaves another
 * alone.
 */
#include "tests/support/ControlTestSupport.h"
#include "widgets/MagnetParamKnob.h"

using vesk::test::ControlTest;

namespace
{
// Shared by both tests, so a new link and a reset link are held to the same values.
void expectDefaultLink(const MagnetParamKnob::MagnetLink& link)
{
    EXPECT_FALSE(link.active);
    EXPECT_EQ(link.magnet, -1);
    EXPECT_FLOAT_EQ(link.amount, 1.0f);
    EXPECT_FLOAT_EQ(link.base, 0.5f);
    EXPECT_EQ(link.macroReference, 0);
    EXPECT_FALSE(link.captured);
}

TEST_F(ControlTest, MagnetParamKnobStartsUnboundWithFreeLinks)
{
    MagnetParamKnob record("Force");
    EXPECT_EQ(record.macroIndex, -1);
    EXPECT_TRUE(record.macroParameterId.isEmpty());
    EXPECT_TRUE(record.parameterPrefix.isEmpty());
    EXPECT_EQ(record.boundProcessor, nullptr);
    EXPECT_EQ(record.linkedKnob, nullptr);
    EXPECT_FLOAT_EQ(record.lastSeenValue, -999.0f);
    EXPECT_EQ(record.editorTicks + record.seenTicks + record.settleTicks + record.writeTicks, 0);
    EXPECT_EQ(record.knob.getTitle(), "Force");
    for (const auto& link : record.links)
        expectDefaultLink(link);
}

TEST_F(ControlTest, MagnetParamKnobResetLinkRestoresTheDefaultsOnly)
{
    MagnetParamKnob record("Speed");
    // Every field differs from its default, so a partial reset of link 3 would show.
    for (int i : { 3, 15 })
        record.links[i] = { true, 5, -0.4f, 0.8f, 2, true };
    record.resetLink(3);
    record.resetLink(16); // outside: ignored
    record.resetLink(-1);
    expectDefaultLink(record.links[3]);
    // Link 15 sits next to the rejected index 16; clamping that index instead of ignoring it would
    // have cleared this link.
    EXPECT_TRUE(record.links[15].active);
    EXPECT_EQ(record.links[15].magnet, 5);
}
} // namespace
