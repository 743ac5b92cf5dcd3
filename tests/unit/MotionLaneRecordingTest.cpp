#include "widgets/MotionLaneRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The processor's lanes and their two indices, on the heap (each lane holds
// its fixed path storage).
struct Lanes
{
    std::unique_ptr<MotionLane[]> lanes = std::make_unique<MotionLane[]>(kNumMotionLanes);
    std::atomic<int64_t> recordingMagnet { -1 };
    std::atomic<int64_t> recordingDragMagnet { -1 };
    MotionRecordings view() { return { lanes.get(), &recordingMagnet, &recordingDragMagnet }; }
};
} // namespace

TEST(MotionLaneRecording, StraightDragBecomesEqualSteps)
{
    Lanes l;
    auto rec = l.view();
    EXPECT_EQ(toggleMotionRecord(rec, 3, true), "...");
    auto& lane = l.lanes[3];
    lane.pathX = { 0.5f, 0.5f };
    lane.pathY = { 0.0f, 0.0f };
    l.recordingDragMagnet = 2;
    EXPECT_EQ(toggleMotionRecord(rec, 3, false), "Play");

    EXPECT_TRUE(lane.hasPathNow());
    EXPECT_FALSE(lane.recording);
    EXPECT_EQ(l.recordingMagnet.load(), -1);
    EXPECT_EQ(l.recordingDragMagnet.load(), -1);
    ASSERT_EQ(lane.pathX.size(), 499u);
    ASSERT_EQ(lane.pathY.size(), 499u);
    float x = 0.0f;
    bool jointHit = false;
    for (size_t i = 0; i < lane.pathX.size(); ++i)
    {
        EXPECT_NEAR(lane.pathX[i], 0.002f, 1e-5f) << i;
        EXPECT_FLOAT_EQ(lane.pathY[i], 0.0f);
        x += lane.pathX[i];
        jointHit = jointHit || std::abs(x - 0.5f) < 1e-4f;
    }
    EXPECT_NEAR(x, 0.998f, 1e-4f);
    EXPECT_TRUE(jointHit);
    EXPECT_EQ(lane.playPos, 0.0);
}

TEST(MotionLaneRecording, BentDragKeepsItsLengthInEqualSteps)
{
    Lanes l;
    auto rec = l.view();
    toggleMotionRecord(rec, 0, true);
    auto& lane = l.lanes[0];
    for (int i = 0; i < 40; ++i)
    {
        lane.pathX.push_back(i < 20 ? 0.01f : 0.0f);
        lane.pathY.push_back(i < 20 ? 0.0f : -0.01f);
    }
    finaliseMotionRecording(rec, 0);
    ASSERT_TRUE(lane.hasPathNow());
    const float step = 0.4f / 500.0f;
    EXPECT_NEAR((float) lane.pathX.size(), 499.0f, 1.0f);
    for (size_t i = 0; i < lane.pathX.size(); ++i)
    {
        // Across the corner the chord is shorter than the arc.
        const float d = std::hypot(lane.pathX[i], lane.pathY[i]);
        EXPECT_LE(d, step * 1.001f) << i;
        EXPECT_GE(d, step * 0.70f) << i;
    }
    EXPECT_NEAR(lane.pathX.sum(), 0.2f, 2.0f * step);
    EXPECT_NEAR(lane.pathY.sum(), -0.2f, 2.0f * step);
}

TEST(MotionLaneRecording, TooShortRecordingsLeaveNoPath)
{
    struct Case
    {
        std::initializer_list<float> x, y;
        size_t keptDeltas;
    };
    for (const Case& c : { Case { { 0.3f }, { 0.1f }, 1 }, Case { { 0.0002f, 0.0003f }, { 0.0f, 0.0f }, 2 },
                           Case { {}, {}, 0 } })
    {
        Lanes l;
        auto rec = l.view();
        toggleMotionRecord(rec, 1, true);
        l.lanes[1].pathX = c.x;
        l.lanes[1].pathY = c.y;
        EXPECT_EQ(toggleMotionRecord(rec, 1, false), "Rec");
        EXPECT_FALSE(l.lanes[1].hasPathNow());
        EXPECT_EQ(l.lanes[1].pathX.size(), c.keptDeltas); // the deltas stay
    }
}

TEST(MotionLaneRecording, SwitchingAnotherLaneOnMovesTheRecording)
{
    Lanes l;
    auto rec = l.view();
    toggleMotionRecord(rec, 2, true);
    toggleMotionRecord(rec, 5, true);
    EXPECT_EQ(l.recordingMagnet.load(), 5);
    EXPECT_TRUE(l.lanes[2].recording); // keeps its "..." but receives nothing
    EXPECT_EQ(rec.recordingLane(), &l.lanes[5]);

    // Lane 2 off: finalised, and nobody records any more.
    toggleMotionRecord(rec, 2, false);
    EXPECT_EQ(l.recordingMagnet.load(), -1);
    EXPECT_EQ(rec.recordingLane(), nullptr);
    // A lane that does not record only reports its text.
    l.lanes[6].setHasPath(true);
    EXPECT_EQ(toggleMotionRecord(rec, 6, false), "Play");
    EXPECT_TRUE(l.lanes[6].hasPathNow());
    // Lanes outside 0..7 are ignored.
    finaliseMotionRecording(rec, 8);
    finaliseMotionRecording(rec, -1);
}

TEST(MotionLaneRecording, PathStorageNeverMoves)
{
    // The audio thread may still be reading a path: recording, rewriting and
    // clearing it all happen in the one fixed block of storage.
    Lanes l;
    auto rec = l.view();
    auto& lane = l.lanes[4];
    lane.pathX = { 0.1f, 0.2f };
    lane.pathY = { 0.1f, 0.2f };
    lane.setHasPath(true);
    const float* storage = lane.pathX.begin();

    toggleMotionRecord(rec, 4, true);
    EXPECT_FALSE(lane.hasPathNow()); // cleared before the path is touched
    for (int i = 0; i < MotionPath::capacity + 10; ++i)
    {
        lane.pathX.push_back(0.00001f);
        lane.pathY.push_back(0.0f);
    }
    EXPECT_EQ(lane.pathX.size(), (size_t) MotionPath::capacity); // the rest dropped
    EXPECT_EQ(lane.pathX.begin(), storage);
    toggleMotionRecord(rec, 4, false);
    EXPECT_TRUE(lane.hasPathNow());
    EXPECT_EQ(lane.pathX.begin(), storage);
}
