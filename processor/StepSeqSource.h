#pragma once

#include <cstdint>

// One of the eight step-sequencer modulation sources (router sources 20..27).
class StepSeqSource
{
public:
    static constexpr int kNumSteps = 16;

    StepSeqSource()
    {
        for (auto& s : steps)
            s = 0.5f;
    }

    float steps[kNumSteps];
    int32_t currentStep = -1;
    int32_t stepCount = 16;
    double sampleRate = 44100.0;
};

constexpr int kNumStepSeqSources = 8;
