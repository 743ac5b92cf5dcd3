#pragma once

#include <cstdint>
#include <vector>

// A recorded path of one magnet for the motion-lane module. The paths are
// only touched on the message thread (recording, playback and state).
struct MotionLane
{
    std::vector<float> pathX;
    std::vector<float> pathY;
    int mag = -1;
    float speed = 0.0f;
    float depth = 0.0f;
    float baseX = 0.0f;
    float baseY = 0.0f;
    double playPos = 0.0;
    bool recording = false;
    bool hasPath = false;
};

constexpr int kNumMotionLanes = 8;
