#include "engine/MagnetEngine.h"
#include "engine/MagnetTrajectories.h"
#include "modulation/ControlCurves.h"
#include "processor/VeskProcessor.h"
#include "tests/support/EngineParams.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/StateSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
using vesk::test::EngineParams;

constexpr double kRate = 44100.0;
// Screen distance per sample for a speed curve value of 1 at speed factor 1.
constexpr double kStepScale = 0.2 / (kRate / 60.0);

// The display voice's engine as the audio block uses it for the motion: the
// real parameter layout, router and registry, eight magnet records and the
// position-modulation table.
struct TrajectoryRig
{
    EngineParams params { kRate };
    std::unique_ptr<MagnetEngine> engine = std::make_unique<MagnetEngine>();
    MagnetState magnets[kNumMagnets];
    PosModSlot slots[kNumMagnets][kPosModSlotsPerMagnet];

    TrajectoryRig()
    {
        engine->prepare(kRate, 512);
        engine->magnets = magnets;
        engine->registry = params.registry.get();
        engine->router = params.router.get();
        engine->posModSlots = &slots[0][0];
        engine->isDisplayEngine = true;
    }

    void set(const std::string& id, float v) { params.set(id.c_str(), v); }
    void setMagnet(int m, const char* base, float v) { set(base + std::to_string(m), v); }

    MagnetState& add(int m)
    {
        magnets[m].exists = true;
        return magnets[m];
    }

    void run(int n, bool action = false) { updateMagnetTrajectories(*engine, n, action); }

    float x(int m, int i) const { return engine->positionsX[m][i]; }
    float y(int m, int i) const { return engine->positionsY[m][i]; }
    const float* actionRow(int k) const { return params.router->sourceBuffers[ModRouter::firstAction + k]; }
};

double speedCurve(double s)
{
    return (0.99 * std::pow(s, 5.0) + 0.01 * s) * (s <= 0.1 ? 10.0 : (s - 0.1) * 20.0 / 0.9 + 10.0);
}
} // namespace

TEST(MagnetMotionCurves, SpeedScalesAndCurveAtTheirAnchors)
{
    using namespace magnet_motion;
    EXPECT_FLOAT_EQ(control_curves::magnetSpeedScale(0.0f), 0.02f);
    EXPECT_FLOAT_EQ(control_curves::magnetSpeedScale(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(control_curves::magnetSpeedScale(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(control_curves::speedScale(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(control_curves::speedScale(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(control_curves::speedScale(1.0f), 10.0f);
    EXPECT_NEAR(speedCurve(0.1f), 0.010099f, 1e-7f);
    EXPECT_NEAR(speedCurve(1.0f), 30.0f, 1e-5f);
    EXPECT_EQ(speedCurve(0.0f), 0.0f);
}

// A magnet nothing moves sits at its knob position for every sample.
TEST(MagnetTrajectory, StaticMagnetSitsAtItsParameterPosition)
{
    struct Case
    {
        float leftRight, upDown, x, y;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.5f, 0.5f },
        { 0.4f, -0.2f, 0.7f, 0.6f },
        { -1.0f, 1.0f, 0.0f, 0.0f },
        { 1.0f, -1.0f, 1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        TrajectoryRig rig;
        rig.add(3);
        rig.setMagnet(3, "magLeftRight", c.leftRight);
        rig.setMagnet(3, "magUpDown", c.upDown);
        rig.run(300);
        for (int i = 0; i < 300; ++i)
        {
            ASSERT_FLOAT_EQ(rig.x(3, i), c.x) << "lr " << c.leftRight << " sample " << i;
            ASSERT_FLOAT_EQ(rig.y(3, i), c.y) << "ud " << c.upDown << " sample " << i;
        }
        EXPECT_FLOAT_EQ(rig.magnets[3].posX, c.x);
        EXPECT_FLOAT_EQ(rig.magnets[3].posY, c.y);
    }
}

// A modulated position knob is read at each sample's own router position,
// whatever position an earlier reader left in the router.
TEST(MagnetTrajectory, ModulatedPositionIsReadAtEverySample)
{
    TrajectoryRig rig;
    rig.add(0);
    auto ramp = [](int p) { return static_cast<float>(p) / 2048.0f; };
    rig.params.modulate(rig.params.registry->magLeftRight[0], ModRouter::macro, 0.25f, ramp);
    rig.params.router->sampleIndex = 777;
    rig.run(512);
    for (int i = 0; i < 512; ++i)
    {
        // lr = 2 x 0.25 x ramp (the range spans 2); x = (lr + 1) / 2.
        const float expected = (0.5f * ramp(i) + 1.0f) * 0.5f;
        ASSERT_NEAR(rig.x(0, i), expected, 1e-6f) << "sample " << i;
    }
    EXPECT_NEAR(rig.magnets[0].posX, (0.5f * ramp(511) + 1.0f) * 0.5f, 1e-6f);
}

TEST(MagnetTrajectory, MovingMagnetCoversTheDistanceItsSpeedGives)
{
    struct Case
    {
        float speed, magSp;
    };
    const Case cases[] = { { 1.0f, 0.5f }, { 0.5f, 0.5f }, { 0.3f, 1.0f }, { 0.8f, 0.25f } };
    for (const Case& c : cases)
    {
        TrajectoryRig rig;
        rig.add(1);
        rig.setMagnet(1, "magLeftRight", -0.8f); // x = 0.1
        rig.setMagnet(1, "magSpeed", c.speed);
        rig.set("magSp", c.magSp);
        const double speedFactor = c.magSp <= 0.5 ? 1.96 * c.magSp + 0.02 : 18.0 * (c.magSp - 0.5) + 1.0;
        const double step = speedCurve(c.speed) * speedFactor * kStepScale;
        const int n = std::min(1000, static_cast<int>(0.85 / step));
        rig.run(n);
        for (int i = 0; i < n; i += 37)
            ASSERT_NEAR(rig.x(1, i), 0.1 + (i + 1) * step, 1e-4) << "speed " << c.speed << " sample " << i;
        EXPECT_NEAR(rig.magnets[1].posX, 0.1 + n * step, 1e-4);
        EXPECT_FLOAT_EQ(rig.magnets[1].posY, 0.5f); // vertical motion is off by default
        EXPECT_FLOAT_EQ(rig.y(1, n - 1), 0.5f);
    }
}

TEST(MagnetTrajectory, NegativeSpeedReversesBothDirectionsOnce)
{
    TrajectoryRig rig;
    MagnetState& ms = rig.add(0);
    ms.speedDU = true;
    rig.setMagnet(0, "magSpeed", -1.0f);
    rig.run(20);
    EXPECT_EQ(ms.dirX, -1.0f);
    EXPECT_EQ(ms.dirY, -1.0f);
    EXPECT_TRUE(ms.speedNegative);
    const double step = 30.0 * kStepScale;
    EXPECT_NEAR(rig.x(0, 19), 0.5 - 20 * step, 1e-5);
    EXPECT_NEAR(rig.y(0, 19), 0.5 - 20 * step, 1e-5); // up the screen
    rig.run(20);
    EXPECT_EQ(ms.dirX, -1.0f) << "a sign that stays the same flips nothing";
    EXPECT_NEAR(ms.posX, 0.5 - 40 * step, 1e-5);
}

// Edges: a closed edge clamps and sends the magnet back, an open one wraps it
// to the other side; with the interaction on, the bounce also damps the
// velocity to 0.85 of its size.
TEST(MagnetTrajectory, EdgesBounceOrWrap)
{
    struct Case
    {
        bool vertical, open, action;
    };
    const Case cases[] = {
        { false, false, false }, { false, true, false }, { true, false, false },
        { true, true, false },   { false, false, true }, { false, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " open " << c.open << " action " << c.action);
        TrajectoryRig rig;
        MagnetState& ms = rig.add(2);
        ms.speedLR = !c.vertical;
        ms.speedDU = c.vertical;
        (c.vertical ? ms.openDU : ms.openLR) = c.open;
        // 0.95 across (x) or down the screen (y).
        rig.setMagnet(2, c.vertical ? "magUpDown" : "magLeftRight", c.vertical ? -0.9f : 0.9f);
        rig.setMagnet(2, "magSpeed", 1.0f);
        // Velocity with the interaction: speed curve 30, capped at 30 x 0.0833.
        const double step = (c.action ? 30.0 * 0.0833 : 30.0) * kStepScale;
        const int hit = static_cast<int>(std::ceil(0.05 / step)) - 1; // first sample at or past the edge
        ASSERT_GT(hit, 1);
        const int n = hit + 20;
        rig.run(n, c.action);

        const float* pos = c.vertical ? rig.engine->positionsY[2] : rig.engine->positionsX[2];
        for (int i = 0; i < hit; ++i)
            ASSERT_NEAR(pos[i], 0.95 + (i + 1) * step, 1e-5) << i;
        if (c.open)
        {
            EXPECT_NEAR(pos[hit], 0.95 + (hit + 1) * step - 1.0, 1e-5);
            EXPECT_LT(pos[hit + 5], 0.1f);
            EXPECT_GT(pos[hit + 5], pos[hit]) << "keeps travelling the same way";
            EXPECT_EQ(c.vertical ? ms.dirY : ms.dirX, 1.0f);
        }
        else
        {
            EXPECT_EQ(pos[hit], 1.0f);
            EXPECT_EQ(c.vertical ? ms.dirY : ms.dirX, -1.0f);
            const double back = c.action ? step * 0.85 : step;
            EXPECT_NEAR(pos[hit + 1], 1.0 - back, 1e-5) << "turned round";
            EXPECT_NEAR(pos[hit + 11], 1.0 - 11 * back, 1e-4);
            if (c.action)
            {
                EXPECT_NEAR(ms.velocityX, -0.85 * 30.0 * 0.0833, 1e-4);
            }
        }
        const float other = c.vertical ? rig.x(2, n - 1) : rig.y(2, n - 1);
        EXPECT_FLOAT_EQ(other, 0.5f);
    }
}

// With the view centre shifted the magnet travels evenly across the screen,
// not the cycle, and bounces at the screen's edge.
TEST(MagnetTrajectory, ShiftedViewMovesOnTheScreen)
{
    const double step = 30.0 * kStepScale;
    {
        TrajectoryRig rig; // horizontal: the cycle's middle drawn at 0.75
        MagnetState& ms = rig.add(0);
        rig.set("centerX", 0.5f);
        rig.setMagnet(0, "magSpeed", 1.0f);
        const int hit = static_cast<int>(std::ceil(0.25 / step)) - 1;
        rig.run(hit + 10);
        for (int i = 0; i < hit; ++i)
            ASSERT_NEAR(rig.x(0, i), 0.5 + 2.0 * (i + 1) * step, 1e-4) << i; // twice as fast in the cycle
        EXPECT_FLOAT_EQ(rig.x(0, hit), 1.0f);
        EXPECT_EQ(ms.dirX, -1.0f);
        EXPECT_LT(rig.x(0, hit + 5), rig.x(0, hit + 1));
    }
    {
        TrajectoryRig rig; // vertical: the zero line drawn at 0.5 above the middle
        MagnetState& ms = rig.add(0);
        ms.speedLR = false;
        ms.speedDU = true;
        rig.set("centerY", 0.5f);
        rig.setMagnet(0, "magSpeed", 1.0f);
        const int hit = static_cast<int>(std::ceil(1.5 / (2.0 * step))) - 1;
        rig.run(hit + 10);
        for (int i = 0; i < hit; i += 7)
            ASSERT_NEAR(rig.y(0, i), 0.5 + (i + 1) * step / 1.5, 1e-4) << i;
        EXPECT_FLOAT_EQ(rig.y(0, hit), 1.0f);
        EXPECT_EQ(ms.dirY, -1.0f);
        EXPECT_LT(rig.y(0, hit + 5), rig.y(0, hit + 1));
    }
}

// A magnet the user holds, the looper plays or the pause freezes glides to
// its record's position instead of moving.
TEST(MagnetTrajectory, HeldMagnetGlidesToItsRecord)
{
    enum Hold { mouse, looper, paused };
    for (Hold hold : { mouse, looper, paused })
    {
        TrajectoryRig rig;
        MagnetState& ms = rig.add(4);
        rig.setMagnet(4, "magLeftRight", -0.6f); // 0.2
        rig.run(1);
        rig.run(1); // the glide starts from the record's position at the last free block's start
        rig.setMagnet(4, "magSpeed", 1.0f);
        const float start = ms.posX;
        const float startY = ms.posY;
        ms.posX = 0.8f;
        ms.posY = 0.1f;
        if (hold == mouse)
            ms.fromInside = true;
        else if (hold == looper)
            ms.looperPlayback = true;
        else
            rig.engine->magnetsPaused = true;
        rig.run(600);
        for (int i : { 0, 1, 99, 599 })
        {
            const double g = std::pow(1.0 - 0.007, i + 1);
            ASSERT_NEAR(rig.x(4, i), 0.8 - (0.8 - start) * g, 1e-4) << "hold " << hold << " sample " << i;
            ASSERT_NEAR(rig.y(4, i), 0.1 - (0.1 - startY) * g, 1e-4) << "hold " << hold << " sample " << i;
        }
        EXPECT_FLOAT_EQ(ms.posX, rig.x(4, 599));
        EXPECT_FLOAT_EQ(ms.posY, rig.y(4, 599));
    }
}

// Position modulation moves the record; the trajectory the voices follow takes
// only the part that is the same in every voice (not the envelopes).
TEST(MagnetTrajectory, PositionModulationSharedPartOnly)
{
    TrajectoryRig rig;
    rig.add(0);
    rig.slots[0][0] = { true, ModRouter::firstStepSeq, 0.0f, 0.0f, 0.2f, 0.0f }; // shared, x only
    rig.slots[0][1] = { true, ModRouter::env1, 0.0f, 0.0f, 0.0f, -0.3f };        // per voice, y only
    for (int p = 0; p < ModRouter::bufferSize; ++p)
    {
        rig.params.router->sourceBuffers[ModRouter::firstStepSeq][p] = 0.5f;
        rig.params.router->sourceBuffers[ModRouter::env1][p] = 1.0f;
    }
    rig.run(64);
    EXPECT_FLOAT_EQ(rig.x(0, 63), 0.6f);
    EXPECT_FLOAT_EQ(rig.y(0, 63), 0.5f);
    EXPECT_FLOAT_EQ(rig.magnets[0].posX, 0.6f);
    EXPECT_FLOAT_EQ(rig.magnets[0].posY, 0.2f);
    EXPECT_NEAR(rig.magnets[0].posModX, 0.1f, 1e-6f);
    EXPECT_NEAR(rig.magnets[0].posModY, -0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(rig.engine->posModDisplayX[0][0], 0.1f);
    EXPECT_FLOAT_EQ(rig.engine->posModDisplayY[0][1], -0.3f);
    EXPECT_FLOAT_EQ(rig.magnets[0].motionX, 0.0f) << "modulation is not motion";
}

// A block longer than the trajectory: the first 2048 entries are written,
// the record moves over the whole block, and the Action rows end on the
// level reached at entry 2047.
TEST(MagnetTrajectory, LongBlocksWriteTheFirst2048Entries)
{
    TrajectoryRig rig;
    rig.add(0);
    rig.add(1);
    rig.setMagnet(0, "magLeftRight", -0.8f); // 0.1
    rig.setMagnet(0, "magSpeed", 0.5f);
    rig.engine->contactRadius = 0.5f;
    rig.engine->actionDepth = 1.0f;
    rig.engine->actionSlew = 1.0f;
    rig.run(3000, true);
    const double step = speedCurve(0.5) * kStepScale; // the interaction velocity, below its cap
    EXPECT_NEAR(rig.x(0, 2047), 0.1 + 2048 * step, 1e-4);
    EXPECT_NEAR(rig.magnets[0].posX, 0.1 + 3000 * step, 1e-4);
    EXPECT_FLOAT_EQ(rig.x(1, 2047), 0.5f);
    const double d = 0.5 - (0.1 + 2048 * step);
    EXPECT_NEAR(rig.actionRow(1)[2047], 1.0 - d / 0.5, 1e-3);
    EXPECT_NEAR(rig.params.router->getSourceValue(ModRouter::firstAction + 1), rig.actionRow(1)[2047], 1e-7f);
}

namespace
{
// Two or more magnets at a distance d of each other, the interaction inputs
// set as the audio block sets them.
struct ActionCase
{
    float distance;
    int count; // magnets in the group
    float depth;
    float expected;
};
} // namespace

TEST(MagnetActionSources, ClosenessGivesTheActionLevel)
{
    const ActionCase cases[] = {
        { 0.0f, 2, 1.0f, 1.0f },    // coincident: u = 1
        { 0.15f, 2, 1.0f, 0.5f },   // half the contact radius
        { 0.3f, 2, 1.0f, 0.0f },    // at the radius: no contact
        { 0.0f, 3, 1.0f, 1.0f },    // u = 2, clamped
        { 0.0f, 2, -0.5f, -0.5f },  // depth scales and may invert
        { 0.075f, 2, 0.5f, 0.375f },
    };
    for (const ActionCase& c : cases)
    {
        TrajectoryRig rig;
        for (int m = 0; m < c.count; ++m)
        {
            rig.add(m);
            rig.setMagnet(m, "magLeftRight", 2.0f * (0.3f + (m % 2) * c.distance) - 1.0f);
        }
        rig.add(7); // far away
        rig.setMagnet(7, "magLeftRight", 0.9f);
        rig.setMagnet(7, "magUpDown", 0.9f);
        rig.engine->contactRadius = 0.3f;
        rig.engine->actionDepth = c.depth;
        rig.engine->actionSlew = 1.0f;
        rig.run(128, true);
        for (int m = 0; m < 2; ++m)
        {
            EXPECT_NEAR(rig.actionRow(m)[0], c.expected, 1e-5f) << "distance " << c.distance << " magnet " << m;
            EXPECT_NEAR(rig.actionRow(m)[2047], c.expected, 1e-5f) << "row filled to its end";
            EXPECT_NEAR(rig.params.router->getSourceValue(ModRouter::firstAction + m), c.expected, 1e-5f);
        }
        EXPECT_EQ(rig.actionRow(7)[100], 0.0f);
        EXPECT_EQ(rig.actionRow(5)[100], 0.0f) << "a magnet that does not exist";
    }
}

TEST(MagnetActionSources, LevelIsSlewLimited)
{
    struct Case
    {
        float actionSmooth;
        float perSample;
    };
    for (const Case& c : { Case { 0.0f, 0.001f }, Case { 1.0f, 0.00001f }, Case { 0.5f, 0.000505f } })
    {
        TrajectoryRig rig;
        rig.add(0);
        rig.add(1);
        rig.engine->contactRadius = 0.2f;
        rig.engine->actionDepth = 1.0f;
        rig.engine->actionSlew = 0.001f - 0.00099f * c.actionSmooth;
        rig.run(512, true);
        for (int i : { 0, 10, 511 })
            EXPECT_NEAR(rig.actionRow(0)[i], (i + 1) * c.perSample, 1e-6f + 1e-4f * (i + 1) * c.perSample)
                << "smooth " << c.actionSmooth;
        rig.run(512, true);
        EXPECT_NEAR(rig.actionRow(1)[511], std::min(1024 * c.perSample, 1.0f), 1e-4f) << "carries on next block";
    }
}

TEST(MagnetActionSources, MutedMagnetsNeitherGetNorGiveContact)
{
    TrajectoryRig rig;
    rig.add(0);
    rig.add(1).muted = true;
    rig.engine->contactRadius = 0.3f;
    rig.engine->actionDepth = 1.0f;
    rig.engine->actionSlew = 1.0f;
    rig.run(64, true);
    EXPECT_EQ(rig.actionRow(0)[10], 0.0f);
    EXPECT_EQ(rig.actionRow(1)[10], 0.0f);
}

TEST(MagnetActionSources, WithoutInteractionRowsAreClearedAndValuesKept)
{
    TrajectoryRig rig;
    rig.add(0);
    rig.add(1);
    rig.engine->contactRadius = 0.3f;
    rig.engine->actionDepth = 1.0f;
    rig.engine->actionSlew = 1.0f;
    rig.run(64, true);
    ASSERT_NEAR(rig.params.router->getSourceValue(ModRouter::firstAction), 1.0f, 1e-6f);
    rig.run(64, false);
    for (int k = 0; k < kNumMagnets; ++k)
        for (int i : { 0, 63, 2047 })
            EXPECT_EQ(rig.actionRow(k)[i], 0.0f);
    EXPECT_NEAR(rig.params.router->getSourceValue(ModRouter::firstAction), 1.0f, 1e-6f);

    // Switched on and off again: the rows come back each time they are off,
    // and stay cleared through blocks that do not write them again.
    for (int round = 0; round < 2; ++round)
    {
        rig.run(64, true);
        ASSERT_GT(rig.actionRow(0)[63], 0.5f) << round;
        for (int b = 0; b < 2; ++b)
        {
            rig.run(64, false);
            for (int k = 0; k < kNumMagnets; ++k)
                for (int i : { 0, 63, 2047 })
                    ASSERT_EQ(rig.actionRow(k)[i], 0.0f) << round << " block " << b << " magnet " << k;
        }
    }
}

TEST(MagnetTrajectory, WithoutRecordsOrRegistryNothingHappens)
{
    TrajectoryRig rig;
    rig.add(0);
    rig.engine->positionsX[0][0] = -3.0f;
    rig.engine->registry = nullptr;
    rig.run(64);
    EXPECT_EQ(rig.x(0, 0), -3.0f);
    rig.engine->registry = rig.params.registry.get();
    rig.engine->magnets = nullptr;
    rig.run(64);
    EXPECT_EQ(rig.x(0, 0), -3.0f);
}

namespace
{
class ProcessorTrajectoryTest : public vesk::test::ProcessorTest
{
};
} // namespace

// The audio block moves the magnets once per block on the display voice's
// engine; the other voices follow what it leaves in its trajectory.
TEST_F(ProcessorTrajectoryTest, AudioBlockAdvancesTheMagnets)
{
    auto p = makeProcessor();
    vesk::test::setParam(*p, "magSpeed0", 0.3f);
    vesk::test::setParam(*p, "magLeftRight0", -0.8f); // 0.1
    p->prepareToPlay(kRate, 128);
    vesk::test::renderProcessor(*p, 8 * 128, 128, {}); // past the silent blocks of a start-up restore
    ASSERT_TRUE(p->magnets[0].exists);
    const float start = p->magnets[0].posX;
    ASSERT_GT(start, 0.1f);
    vesk::test::renderProcessor(*p, 4 * 128, 128, {});
    const double step = speedCurve(0.3) * kStepScale;
    EXPECT_NEAR(p->magnets[0].posX, start + 4 * 128 * step, 1e-5);
    const MagnetEngine* display = p->voices[0]->magnetEngine;
    ASSERT_NE(display, nullptr);
    EXPECT_NEAR(display->positionsX[0][127], p->magnets[0].posX, 1e-6f);
    EXPECT_NEAR(display->positionsX[0][126], p->magnets[0].posX - step, 1e-6);
    ASSERT_NE(p->voices[1]->magnetEngine, nullptr);
    EXPECT_EQ(p->voices[1]->magnetEngine->trajectoryX, &display->positionsX[0][0]);

    vesk::test::setParam(*p, "magnetsPaused", 1.0f);
    const float before = p->magnets[0].posX;
    vesk::test::renderProcessor(*p, 2 * 128, 128, {});
    EXPECT_EQ(p->magnets[0].posX, before) << "paused magnets stay where they are";
}
