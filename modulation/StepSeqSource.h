#pragma once

#include "modulation/RelaxedAtomic.h"

#include <atomic>
#include <cstdint>

class ModRouter;
struct ModulatedParam;

// One of the eight step-sequencer modulation sources (router sources 20..27):
// up to sixteen step values played at a free rate, locked to the tempo or the
// host's bar position, or one step per note.
class StepSeqSource
{
public:
    static constexpr int kNumSteps = 16;
    static constexpr int kRowLength = 2048;

    StepSeqSource()
    {
        for (auto& s : steps)
            s = 0.5f;
    }

    void prepare(double rate);
    void process(int numSamples);
    void advanceOnNote();

    // False when nothing reads this source's row sample by sample (no routing
    // slot, no position-modulation slot names it). The position, the step and
    // the smoothed value then advance block-wise and the row only holds the
    // block's last value; the audio block sets it from the routing table.
    bool rowConsumed = true;

    // Edited by the editor while the block reads them.
    RelaxedAtomic<float> steps[kNumSteps];
    ModulatedParam* speedParam = nullptr;
    ModulatedParam* depthParam = nullptr;
    bool retrigOn = false;
    bool perNoteOn = false;
    double noteSyncBeats = 0.0;
    const std::atomic<float>* hostBpm = nullptr;
    const std::atomic<float>* retrigSwitch = nullptr;
    const std::atomic<float>* perNoteSwitch = nullptr;
    const std::atomic<float>* noteSyncValue = nullptr;
    const std::atomic<float>* stepCountValue = nullptr;
    double hostPpq = 0.0;
    double ppqPerSample = 0.0;
    bool hostPlaying = false;
    ModulatedParam* swingParam = nullptr;
    ModulatedParam* smoothParam = nullptr;
    ModulatedParam* allSpeedParam = nullptr;
    ModulatedParam* allSpeedDepthParam = nullptr;
    float* output = nullptr;
    int32_t sourceIndex = -1;
    ModRouter* router = nullptr;
    int32_t stepCount = 16;
    std::atomic<int32_t> displayStep { 0 };
    double sampleRate = 44100.0;
    double stepPosition = 0.0;
    int32_t currentStep = 0;
    float smoothedValue = 0.0f;

private:
    void renderPerNote(float* out, int numSamples, float target, float a) noexcept;
    void renderFree(float* out, int numSamples, const float* targets, int n, double incEven, double incOdd,
                    float a) noexcept;
    void renderHostLocked(float* out, int numSamples, const float* targets, int n, double stepQuarters,
                          float a) noexcept;
    void advanceFree(int numSamples, const float* targets, int n, double incEven, double incOdd, float a) noexcept;
    bool advanceHostLocked(int numSamples, const float* targets, int n, double stepQuarters, float a) noexcept;
    void smoothTowards(float target, int numSamples, float a) noexcept;
    void enterStep(int step) noexcept;
    void holdRowFrom(int from, float value) noexcept;

    // output[heldFrom, kRowLength) holds heldValue, as this source last wrote
    // it into heldRow: tails already at the value are not written again.
    const float* heldRow = nullptr;
    int32_t heldFrom = kRowLength;
    float heldValue = 0.0f;
};

constexpr int kNumStepSeqSources = 8;
