#pragma once

#include "modulation/MotionLane.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// The processor's motion lanes as the waveform screen and the lane buttons
// see them. Message thread only.
struct MotionRecordings
{
    MotionLane* lanes = nullptr;                      // kNumMotionLanes of them
    std::atomic<int64_t>* recordingMagnet = nullptr;  // lane receiving deltas, -1 none
    std::atomic<int64_t>* recordingDragMagnet = nullptr; // magnet whose drag feeds it, -1 none

    bool isSet() const noexcept { return lanes != nullptr && recordingMagnet != nullptr; }
    // The lane receiving deltas while it records, else null.
    MotionLane* recordingLane() const noexcept;
};

// Ends lane k's recording and rewrites its raw deltas as equal arc-length
// steps (at most about 500). Lanes outside 0..7 are ignored.
void finaliseMotionRecording(const MotionRecordings& recordings, int lane);

// The lane button's click: `on` is the button's state after the click.
// Returns the button's new text.
juce::String toggleMotionRecord(const MotionRecordings& recordings, int lane, bool on);
