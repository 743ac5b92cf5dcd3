/*
 * Checks the two bipolar amount functions against tables of values, then runs reset, copy and
 * oscillator wiring on a prepared processor. The magnet tests fill parameters and position slots,
 * make one call, and compare both what had to change and what had to stay. Some settings exist as
 * a parameter and as a field of the magnet's record, so the reset test writes and checks both.
 */
#include "support/TestSupport.h"

#include "engine/BufferOscNode.h"
#include "engine/MagnetEngine.h"
#include "engine/SubOscNode.h"
#include "engine/SynthVoice.h"
#include "modulation/MacroTypes.h"
#include "modulation/ModTargets.h"
#include "processor/VeskProcessor.h"

using vesk::test::ProcessorTest;

// A positive amount covers that fraction of the way from the base to 1, a negative one the way
// down to 0: 0.4 + 0.5 * 0.6 = 0.7 and 0.4 - 0.5 * 0.4 = 0.2. Amounts beyond 1 or -1 stop at the
// end of the range.
TEST(BipolarAmount, ApplyMovesTowardsTheEnds)
{
    struct Row
    {
        float amount, base, expected;
    };
    const Row rows[] = {
        { 0.5f, 0.4f, 0.7f }, { -0.5f, 0.4f, 0.2f }, { 1.5f, 0.4f, 1.0f }, { -2.0f, 0.4f, 0.0f },
        { 1.0f, 0.3f, 1.0f }, { -1.0f, 0.3f, 0.0f }, { 0.0f, 0.3f, 0.3f },
    };
    for (const auto& r : rows)
        EXPECT_NEAR(applyBipolarAmount(r.amount, r.base), r.expected, 1.0e-6f) << r.amount << " " << r.base;
}

// Here the range is -1 to 1, and the distance moved is divided by the span left in that direction:
// from 0.5 down to 0 is -0.5 / 1.5 = -1/3. With the reference at 0.9995 hardly any span is left,
// and the result is 0 instead of a full amount.
TEST(BipolarAmount, FromMeasuresTheFractionOfTheRemainingSpan)
{
    struct Row
    {
        float value, reference, expected;
    };
    const Row rows[] = {
        { 0.5f, 0.0f, 0.5f }, { -0.5f, 0.0f, -0.5f }, { 1.0f, 0.9995f, 0.0f }, { 0.0f, 0.5f, -1.0f / 3.0f },
        { -1.0f, -0.9995f, 0.0f }, { 1.0f, -0.5f, 1.0f }, { -1.0f, 0.5f, -1.0f },
    };
    for (const auto& r : rows)
        EXPECT_NEAR(bipolarAmountFrom(r.value, r.reference), r.expected, 1.0e-6f) << r.value << " " << r.reference;
}

namespace
{
using vesk::modtargets::magnetBase;
using vesk::modtargets::magnetLayoutOrder;

class MagnetOpsTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        processor->prepareToPlay(48000.0, 512);
    }

    VeskProcessor& p() { return *processor; }
    juce::RangedAudioParameter& param(const juce::String& id)
    {
        auto* q = p().parameters.getParameter(id);
        EXPECT_NE(q, nullptr) << id;
        return *q;
    }
    float rawValue(const juce::String& id) { return p().parameters.getRawParameterValue(id)->load(); }
    // Takes the value in the parameter's own units, such as -1 for a direction, and normalises it
    // first because setValueNotifyingHost expects 0 to 1.
    void setPlain(const juce::String& id, float value) { param(id).setValueNotifyingHost(param(id).convertTo0to1(value)); }

    // ID of the i-th dynamics family (in the order the operations walk them) of magnet m.
    static juce::String dyn(int i, int m) { return juce::String(magnetBase(magnetLayoutOrder[i])) + juce::String(m); }
    static juce::String state(int m, const char* suffix) { return "mag" + juce::String(m) + "_" + suffix; }
};

// State suffixes a copy must carry over; those in kKept must stay as they were on the destination.
constexpr const char* kCopied[] = { "speedLR", "speedDU", "openLR", "openDU", "distortType", "anchored", "reversed" };
constexpr const char* kKept[] = { "muted", "parked", "dirX", "dirY", "cluster" };
} // namespace

TEST_F(MagnetOpsTest, ResetMagnetRestoresDefaultsAndFreesPositionSlots)
{
    const int m = 2;
    for (int i = 0; i < vesk::modtargets::numMagnetParams; ++i)
    {
        auto& q = param(dyn(i, m));
        // Picks a value at least 0.4 from the default on the normalised scale, so a reset that
        // skips a parameter cannot pass.
        q.setValueNotifyingHost(q.getDefaultValue() > 0.5f ? 0.1f : 0.9f);
    }
    setPlain(state(m, "exists"), 1.0f);
    setPlain(state(m, "speedLR"), 0.0f);
    setPlain(state(m, "reversed"), 1.0f);
    setPlain(state(m, "dirX"), -1.0f);
    setPlain(state(m, "cluster"), 3.0f);
    p().magnets[m].exists = true;
    p().magnets[m].posX = 0.3f;
    p().magnets[m].reversed = true;
    p().magnets[m].cluster = 3;
    for (auto& slot : p().posModSlots[m])
        slot = { true, 5, 0.1f, 0.2f, 0.3f, 0.4f };
    // A slot of the next magnet, filled to show that the reset stays within its own row.
    p().posModSlots[m + 1][0] = { true, 6, 0.1f, 0.2f, 0.3f, 0.4f };

    p().resetMagnet(m);

    for (int i = 0; i < vesk::modtargets::numMagnetParams; ++i)
    {
        auto& q = param(dyn(i, m));
        EXPECT_NEAR(q.getValue(), q.getDefaultValue(), 1.0e-6f) << dyn(i, m);
        EXPECT_NEAR(rawValue(dyn(i, m)), q.convertFrom0to1(q.getDefaultValue()), 1.0e-5f) << dyn(i, m);
    }
    // The loop above compares with each parameter's own default; these literals also pin what some
    // defaults are.
    EXPECT_FLOAT_EQ(rawValue("magForce2"), 1.0f);
    EXPECT_FLOAT_EQ(rawValue(state(m, "speedLR")), 1.0f);
    EXPECT_FLOAT_EQ(rawValue(state(m, "reversed")), 0.0f);
    EXPECT_FLOAT_EQ(rawValue(state(m, "dirX")), 1.0f);
    EXPECT_FLOAT_EQ(rawValue(state(m, "cluster")), -1.0f);
    // Existence and position survive a reset: the magnet stays where it was, with default
    // settings.
    EXPECT_FLOAT_EQ(rawValue(state(m, "exists")), 1.0f);

    EXPECT_TRUE(p().magnets[m].exists);
    EXPECT_FLOAT_EQ(p().magnets[m].posX, 0.3f);
    EXPECT_FALSE(p().magnets[m].reversed);
    EXPECT_TRUE(p().magnets[m].speedLR);
    EXPECT_EQ(p().magnets[m].cluster, -1);
    for (const auto& slot : p().posModSlots[m])
    {
        EXPECT_FALSE(slot.active);
        EXPECT_EQ(slot.source, -1);
        EXPECT_EQ(slot.endY, 0.0f);
    }
    EXPECT_TRUE(p().posModSlots[m + 1][0].active); // neighbours untouched
}

TEST_F(MagnetOpsTest, CopyGivesEveryPerMagnetParameterAndPositionSlot)
{
    const int from = 0, to = 5;
    // Each family gets its own value, so a copy that mixes up two families shows. The steps stay
    // within 0 to 1 for up to 16 families.
    for (int i = 0; i < vesk::modtargets::numMagnetParams; ++i)
        param(dyn(i, from)).setValueNotifyingHost(0.05f + 0.06f * (float) i);
    for (const char* s : kCopied)
        setPlain(state(from, s), 1.0f);
    // Reset leaves speedLR at 1, so copying a 1 could not be told from an untouched default; 0
    // can.
    setPlain(state(from, "speedLR"), 0.0f);
    setPlain(state(from, "distortType"), 4.0f);

    setPlain(state(to, "muted"), 1.0f);
    setPlain(state(to, "dirY"), -1.0f);
    setPlain(state(to, "cluster"), 2.0f);
    // Taken before the copy, since the destination's own values are the reference afterwards.
    float keptBefore[std::size(kKept)];
    for (size_t k = 0; k < std::size(kKept); ++k)
        keptBefore[k] = rawValue(state(to, kKept[k]));

    // Odd slots are inactive but still hold a source and coordinates, so the copy must carry their
    // contents too.
    for (int k = 0; k < kPosModSlotsPerMagnet; ++k)
        p().posModSlots[from][k] = { k % 2 == 0, 20 + k, 0.1f * (float) k, 0.2f, 0.3f, 0.05f * (float) k };

    p().copyMagnetParameters(from, to);

    for (int i = 0; i < vesk::modtargets::numMagnetParams; ++i)
    {
        EXPECT_NEAR(param(dyn(i, to)).getValue(), param(dyn(i, from)).getValue(), 1.0e-6f) << dyn(i, to);
        EXPECT_NEAR(rawValue(dyn(i, to)), rawValue(dyn(i, from)), 1.0e-5f) << dyn(i, to);
    }
    for (const char* s : kCopied)
        EXPECT_FLOAT_EQ(rawValue(state(to, s)), rawValue(state(from, s))) << s;
    EXPECT_FLOAT_EQ(rawValue(state(to, "distortType")), 4.0f);
    for (size_t k = 0; k < std::size(kKept); ++k)
        EXPECT_FLOAT_EQ(rawValue(state(to, kKept[k])), keptBefore[k]) << kKept[k];

    for (int k = 0; k < kPosModSlotsPerMagnet; ++k)
    {
        const auto& a = p().posModSlots[from][k];
        const auto& b = p().posModSlots[to][k];
        EXPECT_EQ(b.active, a.active);
        EXPECT_EQ(b.source, a.source);
        EXPECT_EQ(b.startX, a.startX);
        EXPECT_EQ(b.startY, a.startY);
        EXPECT_EQ(b.endX, a.endX);
        EXPECT_EQ(b.endY, a.endY);
    }
}

TEST_F(MagnetOpsTest, WireVoiceOscillatorsPostsTheShapeAndLinksEverySubOscillator)
{
    p().wireVoiceOscillators(3);

    // Without voices the loop would check nothing and still pass.
    ASSERT_GT(p().synth.getNumVoices(), 0);
    for (int i = 0; i < p().synth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<SynthVoice*>(p().synth.getVoice(i));
        ASSERT_NE(voice, nullptr);
        // The test relies on fixed chain positions: oscillator at 1, magnet engine at 2, sub
        // oscillator at 3.
        auto* osc = dynamic_cast<BufferOscNode*>(voice->chain.getNode(1));
        ASSERT_NE(osc, nullptr);
        EXPECT_EQ(osc->osc.getRequestedShape(), 3);
        auto* sub = dynamic_cast<SubOscNode*>(voice->chain.getNode(3));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->engine, dynamic_cast<MagnetEngine*>(voice->chain.getNode(2)));
        // If the cast of node 2 failed, two null pointers would compare equal above, so the link
        // is also checked for null.
        EXPECT_NE(sub->engine, nullptr);
    }
}
