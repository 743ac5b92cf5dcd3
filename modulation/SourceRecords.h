#pragma once

#include "modulation/RelaxedAtomic.h"

#include <cstdint>

// Behind router sources 28..31: one wave follower of the display voice's cycle.
struct WaveFollower
{
    float target = 0.5f;
    float state = 0.5f;
    float level = -1.0f;
    float minVariation = 1.0e10f;
    float maxVariation = -1.0e10f;
    float rampFrom = 0.0f, rampTo = 0.0f;
    int32_t rampStep = 90;
};

// The external modulation kinds a source device can follow.
enum class ExtSource : int32_t
{
    none = 0,
    velocityPerVoice,
    notePerVoice,
    velocityGlobal,
    noteGlobal,
    modWheel,
    aftertouch,
    pitchWheel,
    expression,
    sustain,
    breath,
    cc74
};

// Behind router sources 13, 40, 41, 42: one external source device.
struct SourceDeviceState
{
    // Mirrored from its parameter by the audio block, read by the editor.
    RelaxedAtomic<int32_t> type = 0;
    float value = 0.5f;
};

constexpr int kNumWaveFollowers = 4;
constexpr int kNumSourceDevices = 4;
