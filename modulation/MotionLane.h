#pragma once

#include <juce_core/juce_core.h>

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

// Longest path a saved lane may bring back; a recording at the editor's frame
// rate stays far below it, so only a damaged or hostile state reaches it.
constexpr int kMaxMotionLanePoints = 65536;

// Appends one "MotionCapture" child to root for every lane worth keeping.
void saveMotionCapture(const MotionLane lanes[kNumMotionLanes], juce::XmlElement& root);

// Empties all lanes, then fills them from root's "MotionCapture" children.
void loadMotionCapture(MotionLane lanes[kNumMotionLanes], const juce::XmlElement& root);
