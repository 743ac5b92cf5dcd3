#pragma once

#include "engine/SignalNode.h"

#include <cstdint>

class MagnetEngine;
class ParamRegistry;
struct ModulatedParam;

// Plays the buffer oscillator's base cycle one and two octaves down and mixes
// it into the voice, by crossfade ("subMix") or by adding a smoothed copy
// ("subSource").
class SubOscNode : public SignalNode
{
public:
    static constexpr int maxBlock = 512;

    void process(float* x, int n) override;
    void processStereo(float* left, float* right, int n) override;
    void prepare(double sr, int) override { sampleRate = sr; }
    void reset() override;
    juce::String getName() const override { return "Sub Osc"; }
    void setFrequency(float hz) override { frequency = hz; }
    void noteOn(float velocity) override;

    float subMix = 0.0f;
    float sub2Mix = 0.0f;
    float subSource = 0.0f;
    ParamRegistry* registry = nullptr;
    const float* table = nullptr;
    int32_t tableLength = 2048;
    MagnetEngine* engine = nullptr;
    const double* mainPhase = nullptr;
    const bool* fullQuality = nullptr;
    double sampleRate = 44100.0;
    float frequency = 440.0f;
    double phase1 = 0.0;
    double phase2 = 0.0;
    float addLevel = 0.0f;

private:
    enum Setting
    {
        subMixSetting,
        sub2MixSetting,
        subSourceSetting,
        numSettings
    };
    float readTable(double phase) const noexcept;
    float blockValue(Setting which, float fallback) noexcept;

    // The settings' records, looked up by name once for each registry
    // rather than every block (one not found is looked up again).
    ParamRegistry* lookedUpIn = nullptr;
    ModulatedParam* records[numSettings] {};
};
