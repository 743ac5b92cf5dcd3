#pragma once

#include "engine/SignalNode.h"

#include <atomic>
#include <cstdint>

// A free-running oscillator added to the voice: its own waveform, octave,
// detune, level, pan and frequency modulation from the voice's main signal
// (fm > 0) or from the main signal and itself (fm < 0).
class ExtraOscNode : public SignalNode
{
public:
    static constexpr int maxBlock = 512;

    void process(float* x, int n) override;
    void processStereo(float* left, float* right, int n) override;
    void prepare(double sr, int) override { sampleRate = sr; }
    void reset() override;
    juce::String getName() const override { return "Extra Osc"; }
    void setFrequency(float hz) override { frequency = hz; }

    // Fills out[0..n) (n at most maxBlock) and returns the gain to apply;
    // 0 means silent, and then the phase has not moved.
    float generate(float* out, int n) noexcept;

    // Gain of a level in -1..1: -3 dB at 0, +6 dB at 1, linear to 0 below 0.
    static float levelToGain(float level) noexcept;

    // Shape and octave are chosen from the editor while the voice plays.
    std::atomic<int32_t> shape { 0 };
    float level = 0.0f;
    float detune = 0.0f;
    float pan = 0.0f;
    float fm = 0.0f;
    float mainVolume = 0.0f;
    std::atomic<int32_t> octave { 0 };
    const float* waveBuffer = nullptr;
    const int32_t* waveLength = nullptr;
    const float* modulator = nullptr;
    double sampleRate = 44100.0;
    float frequency = 440.0f;
    double phase = 0.0;
    float lastOutput = 0.0f;
};
