/*
 * Turns a dragged movement, held as x and y deltas, into a path that a motion lane can play.
 * toggleMotionRecord empties the lane and marks it as the receiver; switching off runs
 * finaliseMotionRecording, which resamples the deltas and raises the path flag. That flag is down
 * whenever the deltas are cleared or rewritten, and the button text is read from it afterwards.
 */
#include "widgets/MotionLaneRecording.h"

#include <cmath>
#include <vector>

MotionLane* MotionRecordings::recordingLane() const noexcept
{
    if (!isSet())
        return nullptr;
    const auto r = recordingMagnet->load(std::memory_order_relaxed);
    if (r < 0 || r >= kNumMotionLanes || !lanes[r].recording)
        return nullptr;
    return &lanes[r];
}

void finaliseMotionRecording(const MotionRecordings& recordings, int k)
{
    if (!recordings.isSet() || k < 0 || k >= kNumMotionLanes)
        return;
    auto& lane = recordings.lanes[k];
    // Nobody plays the lane while its path is rewritten.
    lane.setHasPath(false);
    lane.recording = false;
    recordings.recordingMagnet->store(-1, std::memory_order_relaxed);
    if (recordings.recordingDragMagnet != nullptr)
        recordings.recordingDragMagnet->store(-1, std::memory_order_relaxed);

    const int n = (int) std::min(lane.pathX.size(), lane.pathY.size());
    // A single delta makes no path: the flag stays down, so the button goes back to Rec.
    if (n < 2)
        return;

    // The drag as points from (0, 0).
    std::vector<float> px((size_t) n + 1, 0.0f), py((size_t) n + 1, 0.0f);
    double length = 0.0;
    for (int i = 0; i < n; ++i)
    {
        px[(size_t) i + 1] = px[(size_t) i] + lane.pathX[(size_t) i];
        py[(size_t) i + 1] = py[(size_t) i] + lane.pathY[(size_t) i];
        length += std::hypot((double) lane.pathX[(size_t) i], (double) lane.pathY[(size_t) i]);
    }
    const float total = (float) length;
    if (total < 0.001f)
        return; // the deltas stay, without a path

    // Walk the polyline and emit a point every `step` of arc length.
    const float step = std::max(0.0001f, total / 500.0f);
    std::vector<float> nx, ny;
    nx.reserve(512);
    ny.reserve(512);
    // `carried` is the arc length walked since the last point, `offset` the distance into segment
    // i. A drag of length 10 has a step of 0.02: on a segment of 0.03 a point falls at 0.02, the
    // remaining 0.01 is carried, and the next point falls 0.01 into the following segment.
    int i = 0;
    float carried = 0.0f, offset = 0.0f, qx = 0.0f, qy = 0.0f;
    while (carried < total && i < n)
    {
        const float dx = px[(size_t) i + 1] - px[(size_t) i], dy = py[(size_t) i + 1] - py[(size_t) i];
        const float v = std::hypot(dx, dy);
        // Repeated points have no direction and would divide by zero below.
        if (v < 0.0000001f)
        {
            ++i;
            continue;
        }
        // A point due within rounding distance of the segment's end is left to the next segment.
        if ((step - carried) + total * 0.000001f >= v - offset)
        {
            carried += v - offset;
            offset = 0.0f;
            ++i;
            continue;
        }
        offset += step - carried;
        const float rx = px[(size_t) i] + offset / v * dx, ry = py[(size_t) i] + offset / v * dy;
        // Stored relative to the last emitted point, as deltas like the recorded ones.
        nx.push_back(rx - qx);
        ny.push_back(ry - qy);
        qx = rx;
        qy = ry;
        carried = 0.0f;
    }

    if (nx.size() >= 2)
        lane.assignPath(nx.data(), ny.data(), (int) nx.size());
    lane.playPos = 0.0;
    lane.setHasPath(true);
}

juce::String toggleMotionRecord(const MotionRecordings& recordings, int k, bool on)
{
    if (!recordings.isSet() || k < 0 || k >= kNumMotionLanes)
        return "Rec";
    auto& lane = recordings.lanes[k];
    if (on)
    {
        // The audio thread stops playing the lane before its path is touched.
        lane.setHasPath(false);
        lane.pathX.clear();
        lane.pathY.clear();
        lane.recording = true;
        recordings.recordingMagnet->store(k, std::memory_order_relaxed);
        return "...";
    }
    if (lane.recording)
        finaliseMotionRecording(recordings, k);
    return lane.hasPathNow() ? "Play" : "Rec";
}
