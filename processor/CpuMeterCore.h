#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>

// The block profiler, owned by the processor. While profiling is on, the
// audio thread marks named sections of every block; the meter keeps smoothed
// loads for the editor's meter component. Profiling starts switched off.
class CpuMeterCore
{
public:
    static constexpr int kMaxSections = 12;

    // --- audio thread ------------------------------------------------------
    void beginBlock(int numSamples, double sampleRate) noexcept;
    void markSection(const char* name) noexcept;
    void endBlock() noexcept;

    // --- message thread ----------------------------------------------------
    juce::String buildCpuReport() const;

    struct Section
    {
        const char* name = nullptr;
        float sharePercent = 0.0f;
    };

    std::atomic<bool> profilingEnabled { false };
    std::atomic<bool> profLfo { false }, profLfoInt { false }, profVoice { false }, profMagnet { false };
    std::atomic<float> loadPercent { 0.0f };
    Section sections[kMaxSections];
    int sectionCount = 0;
    const float* voiceProbes[8] = {};
    const void* filterProbes[3] = {};
    const float* magnetProbes[8] = {};
    int blockSamples = 0;
    double blockSampleRate = 0.0;
    // True once a whole block has been measured; before that the report has
    // no figures to show.
    std::atomic<bool> hasMeasurement { false };

private:
    using Clock = std::chrono::steady_clock;

    Clock::time_point blockStart, lastMark;
    double budgetMicros = 0.0;
    double sectionMicros[kMaxSections] = {};
    int sectionIndex = 0;
    bool blockOpen = false;
};
