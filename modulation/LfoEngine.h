#pragma once

#include <atomic>
#include <cstdint>

class ModRouter;
struct ModulatedParam;

// An LFO modulation source: eight in the processor (router sources 2 and
// 5..11) and eight in every voice for the LFOs switched to per-voice. It
// writes its block straight into its router row and publishes the last
// sample as the source's current value.
class LfoEngine
{
public:
    static constexpr int kRowLength = 2048;

    LfoEngine() = default;

    void setSampleRate(double rate) { sampleRate = rate; }
    void resetPhase() { phase = 0.0; }
    void setWaveformSource(const std::atomic<float>* raw) { waveformValue = raw; }
    void clearOutput();
    void process(int numSamples);

    // Speed and depth scale curves shared with the other tempo/depth controls.

    const std::atomic<float>* retrigSwitch = nullptr;
    ModulatedParam* speedParam = nullptr;
    ModulatedParam* depthParam = nullptr;
    ModulatedParam* phaseParam = nullptr;
    ModulatedParam* expParam = nullptr;
    float* output = nullptr;
    int32_t sourceIndex = -1;
    ModRouter* router = nullptr;
    float displayPhase = 0.0f;
    float displayValue = 0.0f;
    float setupMicros = 0.0f, loopMicros = 0.0f, fillMicros = 0.0f, publishMicros = 0.0f;
    const bool* profilingFlag = nullptr;
    // Written by the editor while the block runs.
    std::atomic<double> syncPeriodMs { 0.0 };
    const std::atomic<float>* hostBpm = nullptr;
    std::atomic<double> syncBeats { 0.0 };
    ModulatedParam* speedScaleParam = nullptr;
    ModulatedParam* depthScaleParam = nullptr;
    ModulatedParam* allSpeedParam = nullptr;
    ModulatedParam* allDepthParam = nullptr;
    ModulatedParam* allSpeedDepthParam = nullptr;
    double sampleRate = 44100.0;
    double phase = 0.0;
    const std::atomic<float>* waveformValue = nullptr;

private:
    bool isMapped(const ModulatedParam* p) const;
};

constexpr int kNumLfos = 8;
