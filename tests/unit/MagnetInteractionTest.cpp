// The interaction step: attraction, repulsion, collisions and damping of the
// eight magnets, and the processor's hand-over to the display voice's engine.
#include "engine/MagnetEngine.h"
#include "engine/MagnetInteraction.h"
#include "engine/SynthVoice.h"
#include "processor/VeskProcessor.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using vesk::test::setParam;

using vesk::test::ProcessorTest;

namespace
{
MagnetState magnetAt(float x, float y, float size, float polarity)
{
    MagnetState m;
    m.exists = true;
    m.posX = x;
    m.posY = y;
    m.size = size;
    m.polarity = polarity;
    m.velocityX = m.velocityY = 0.0f;
    return m;
}

struct Stepper
{
    MagnetInteraction interaction;
    bool autoDamp = false;
    MagnetState magnets[kNumMagnets];

    Stepper() { interaction.autoDampEnabled = &autoDamp; }
    void step(float attraction, float repulsion, float friction)
    {
        applyMagnetInteraction(interaction, magnets, kNumMagnets, attraction, repulsion, friction);
    }
};
} // namespace

// A pair of opposite sides on the x axis, attraction 0.5, no repulsion.
// Values from the force law: w = g((1 - d / rangeA)(1 - |A|) + |A|) h 3|A|,
// rangeA = (1.5 - S)|A| + S, turned by the twist angle when d < S / 2.
TEST(MagnetInteraction, OppositeSidesPullTogetherByTheForceLawPerStep)
{
    struct Case
    {
        float size, distance;
        float vx, vy; // velocity of the left magnet after one step
        float polarity = 0.0f; // of the left magnet; the right one has 1
    };
    const Case cases[] = {
        { 0.1f, 0.3f, 0.0180449827f, 0.0f },           // beyond S / 2: straight pull
        { 0.1f, 0.06f, 0.0234645014f, 0.0016407978f }, // q = 0.4: twist 0.0698 rad
        { 0.6f, 0.055f, 0.0238318123f, 0.0038545758f }, // q = 0.908: steep twist 0.1604 rad
        { 0.1f, 0.3f, 0.002f, 0.0f, 0.5f },             // strength 0: the 0.002 floor still pulls
    };
    for (const auto& c : cases)
    {
        Stepper s;
        s.magnets[0] = magnetAt(0.3f, 0.5f, c.size, c.polarity);
        s.magnets[1] = magnetAt(0.3f + c.distance, 0.5f, c.size, 1.0f);
        s.step(0.5f, 0.0f, 0.0f);
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(s.magnets[0].velocityX, c.vx, 1e-6f);
        EXPECT_NEAR(s.magnets[0].velocityY, c.vy, 1e-6f);
        // Towards each other, the twist turning the two pulls opposite ways.
        EXPECT_NEAR(s.magnets[1].velocityX, -c.vx, 1e-6f);
        EXPECT_NEAR(s.magnets[1].velocityY, c.vy, 1e-6f);
        EXPECT_FALSE(s.magnets[0].inContact);
        EXPECT_EQ(s.magnets[0].contactMismatch, 0.0f);
        EXPECT_NEAR(s.interaction.contactRadius, 0.5f * 1.3f + 0.2f, 1e-6f);
    }
}

TEST(MagnetInteraction, SuccessiveStepsAccumulateThePullLessFrictionAndDamping)
{
    // w = 0.0180449827 per step; friction 3 takes f = 3 x 0.005 / 60 off the
    // speed and the automatic damping scales it by 1 - 0.02 / 60 afterwards.
    struct Case
    {
        float friction;
        bool autoDamp;
        float afterOne, afterTwo;
    };
    const Case cases[] = {
        { 0.0f, false, 0.0180449827f, 0.0360899653f },
        { 3.0f, true, 0.0177890510f, 0.0355721724f },
    };
    for (const auto& c : cases)
    {
        Stepper s;
        s.autoDamp = c.autoDamp;
        s.magnets[0] = magnetAt(0.3f, 0.5f, 0.1f, 0.0f);
        s.magnets[1] = magnetAt(0.6f, 0.5f, 0.1f, 1.0f);
        s.step(0.5f, 0.0f, c.friction);
        EXPECT_NEAR(s.magnets[0].velocityX, c.afterOne, 1e-6f);
        EXPECT_NEAR(s.magnets[1].velocityX, -c.afterOne, 1e-6f);
        s.step(0.5f, 0.0f, c.friction);
        EXPECT_NEAR(s.magnets[0].velocityX, c.afterTwo, 1e-6f);
        EXPECT_NEAR(s.magnets[1].velocityX, -c.afterTwo, 1e-6f);
    }
}

TEST(MagnetInteraction, TouchingOppositeMagnetsRepelFor120StepsThenAttractAgain)
{
    Stepper s;
    s.magnets[0] = magnetAt(0.5f, 0.5f, 0.1f, 0.0f);
    s.magnets[1] = magnetAt(0.54f, 0.5f, 0.1f, 1.0f); // 0.04 apart: a touch
    s.step(0.5f, 0.0f, 0.0f);
    EXPECT_TRUE(s.magnets[0].inContact);
    EXPECT_TRUE(s.magnets[1].inContact);
    EXPECT_FLOAT_EQ(s.magnets[0].contactMismatch, 2.0f - MagnetInteraction::timeStep);
    // The touch itself pushes the pair apart.
    EXPECT_LT(s.magnets[0].velocityX, 0.0f);
    EXPECT_GT(s.magnets[1].velocityX, 0.0f);

    // Still within reach of each other's attraction, but no longer touching.
    s.magnets[1].posX = 0.75f;
    int zeroAt = -1;
    for (int stepNo = 2; stepNo <= 130 && zeroAt < 0; ++stepNo)
    {
        const float before0 = s.magnets[0].velocityX;
        s.step(0.5f, 0.0f, 0.0f);
        if (s.magnets[0].contactMismatch == 0.0f)
            zeroAt = stepNo;
        else
            EXPECT_LT(s.magnets[0].velocityX, before0) << "still repelled in step " << stepNo;
    }
    EXPECT_EQ(zeroAt, 121);
    EXPECT_EQ(s.magnets[1].contactMismatch, 0.0f);
    EXPECT_FALSE(s.magnets[0].inContact); // 0.25 apart, sizes 0.1 each: no overlap left

    // The next step's pair pass sees no mismatch: the pull returns.
    const float before = s.magnets[0].velocityX;
    s.step(0.5f, 0.0f, 0.0f);
    EXPECT_GT(s.magnets[0].velocityX, before);
}

TEST(MagnetInteraction, ParkedMagnetStaysStillButStillActsOnOthers)
{
    Stepper s;
    s.magnets[0] = magnetAt(0.3f, 0.5f, 0.1f, 0.0f);
    s.magnets[1] = magnetAt(0.6f, 0.5f, 0.1f, 1.0f);
    s.magnets[1].parked = true;
    s.magnets[1].velocityX = 0.3f;
    s.magnets[1].contactMismatch = 1.0f;
    s.step(-0.5f, 0.0f, 0.0f); // negative attraction: opposite sides push apart, with the size shares
    EXPECT_EQ(s.magnets[1].velocityX, 0.0f);
    EXPECT_EQ(s.magnets[1].velocityY, 0.0f);
    EXPECT_EQ(s.magnets[1].contactMismatch, 1.0f); // a parked magnet's countdown stands still
    // u = 0.0180449827, pushing apart has no 0.002 floor; equal sizes take half each.
    EXPECT_NEAR(s.magnets[0].velocityX, -0.0180449827f * 0.5f, 1e-6f);
}

TEST(MagnetInteraction, SameSideMagnetsRepelOrDrawTogether)
{
    // Sizes 0.1, 0.3 apart, |R| = 0.5: rangeR = 0.85, m = 1 - 0.3 / 0.85,
    // c = g((1 - |R|) m + |R|) h 3|R| = 0.0180449827; no overlap (0.3 > S).
    const float c = 0.0180449827f;
    const float m = 1.0f - 0.3f / 0.85f;
    struct Case
    {
        float repulsion, polarity, vx;
    };
    const Case cases[] = {
        { 0.5f, 1.0f, -(1.33f * c * 0.5f + 0.008f * std::sqrt(m)) }, // pushed apart
        { -0.5f, 1.0f, c * 0.5f },                                   // drawn together, no 1.33, no sqrt term
        { 0.5f, 0.5f, -0.008f * std::sqrt(m) },                      // strength 0: the p term alone
        { 0.0005f, 1.0f, 0.0f },                                     // below 0.001: repulsion off
    };
    for (const auto& k : cases)
    {
        Stepper s;
        s.magnets[0] = magnetAt(0.3f, 0.5f, 0.1f, k.polarity);
        s.magnets[1] = magnetAt(0.6f, 0.5f, 0.1f, k.polarity);
        s.step(0.0f, k.repulsion, 0.0f);
        SCOPED_TRACE(k.repulsion);
        EXPECT_NEAR(s.magnets[0].velocityX, k.vx, 1e-6f);
        EXPECT_NEAR(s.magnets[1].velocityX, -k.vx, 1e-6f);
    }
}

TEST(MagnetInteraction, CoincidentMagnetsTouchWithoutAPush)
{
    Stepper s;
    s.magnets[2] = magnetAt(0.4f, 0.4f, 0.1f, 0.0f);
    s.magnets[5] = magnetAt(0.4f, 0.4f, 0.1f, 1.0f);
    s.step(0.5f, 0.5f, 0.0f);
    for (int k : { 2, 5 })
    {
        EXPECT_TRUE(s.magnets[k].inContact);
        EXPECT_FLOAT_EQ(s.magnets[k].contactMismatch, 2.0f - MagnetInteraction::timeStep);
        EXPECT_EQ(s.magnets[k].velocityX, 0.0f);
        EXPECT_EQ(s.magnets[k].velocityY, 0.0f);
    }
}

TEST(MagnetInteraction, NullMagnetsWriteNothing)
{
    MagnetInteraction interaction;
    interaction.contactRadius = 7.0f;
    applyMagnetInteraction(interaction, nullptr, 8, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(interaction.contactRadius, 7.0f);
}

namespace
{
void renderBlocks(VeskProcessor& p, int blocks, int n)
{
    juce::AudioBuffer<float> buffer(2, n);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
        p.processBlock(buffer, midi);
}
} // namespace

TEST_F(ProcessorTest, AudioBlockRunsTheInteractionAndHandsItsInputsToTheDisplayEngine)
{
    for (bool paused : { false, true })
    {
        processor = makeProcessor();
        auto& p = *processor;
        setParam(p, "actionEnabled", 1.0f);
        setParam(p, "magnetsPaused", paused ? 1.0f : 0.0f);
        setParam(p, "attraction", 0.4f);
        setParam(p, "actionRepulsion", -0.7f);
        setParam(p, "actionDepth", 0.6f);
        setParam(p, "actionSmooth", 0.25f);
        setParam(p, "mag1_exists", 1.0f);
        setParam(p, "magPolarity1", 1.0f);
        p.prepareToPlay(44100.0, 256);
        // Two magnets of opposite sides on the same spot: a touch.
        p.magnets[0].polarity = 0.0f;
        p.magnets[1].polarity = 1.0f;

        renderBlocks(p, 1, 256);

        auto* engine = p.voices[0]->magnetEngine;
        ASSERT_NE(engine, nullptr);
        SCOPED_TRACE(paused);
        if (paused)
        {
            EXPECT_EQ(p.magnets[0].contactMismatch, 0.0f);
            EXPECT_EQ(engine->contactRadius, 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(p.magnets[0].contactMismatch, 2.0f - MagnetInteraction::timeStep);
        EXPECT_FLOAT_EQ(p.magnets[1].contactMismatch, 2.0f - MagnetInteraction::timeStep);
        EXPECT_NEAR(engine->contactRadius, 0.7f * 1.3f + 0.2f, 1e-6f);
        EXPECT_NEAR(engine->actionDepth, 0.6f, 1e-6f);
        EXPECT_NEAR(engine->actionSlew, 0.001f - 0.00099f * 0.25f, 1e-7f);
    }
}
