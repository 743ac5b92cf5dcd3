#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>

// Duration of the waveform screen's last paint in microseconds, shown by the
// CPU monitor (message thread).
extern std::atomic<float> waveformPaintMicros;

// The highest figures the CPU monitor has seen since it opened or was reset.
struct CpuPeaks
{
    static constexpr int kVoicePeaks = 7; // oscillator, pre-filter, filter, envelope, output copy, filter param, filter loop

    float total = 0.0f;
    float sections[12] = {};
    float voice[kVoicePeaks] = {};
    float gui[8] = {};
    float guiTotal = 0.0f;
    float displayThread = 0.0f;
    float waveformPaint = 0.0f;
    float subSource = 0.0f;
};

// The block profiler, owned by the processor. While profiling is on, the
// audio thread marks named sections of every block; the meter keeps smoothed
// loads for the editor's meter component. Profiling starts switched off.
//
// Everything the audio thread hands to the message thread is atomic: the
// loads, the section rows (a row's name is written before the row count that
// makes it visible), the block size and rate, and the probe pointers.
class CpuMeterCore
{
public:
    static constexpr int kMaxSections = 12;
    static constexpr int kMaxGuiSections = 8;

    // Order of `voiceProbes`.
    enum VoiceProbe { oscillator, oscillatorOnly, magnet, subSource, preFilter, filter, envelope, outputCopy };
    // Order of `filterProbes`: parameter time and loop time (float us),
    // coefficient computations per block (int).
    enum FilterProbe { filterParams, filterLoop, filterCoefficients };

    // --- audio thread ------------------------------------------------------
    void beginBlock(int numSamples, double sampleRate) noexcept;
    void markSection(const char* name) noexcept;
    void endBlock() noexcept;

    // --- message thread ----------------------------------------------------
    // The text the monitor copies to the clipboard, with the monitor's peaks.
    juce::String buildCpuReport(const CpuPeaks& peaks) const;
    juce::String buildCpuReport() const { return buildCpuReport(CpuPeaks {}); }
    // The one-line summary the meter logs now and then.
    juce::String buildDiagnosticLine() const;

    int namedSections() const noexcept { return sectionCount.load(std::memory_order_acquire); }
    const char* sectionName(int row) const noexcept { return sections[row].name; }
    // A row's share of the block's real-time budget, in percent.
    float sectionBudgetShare(int row) const noexcept;
    // A probe's current value, 0 while it is unbound.
    float voiceProbe(int which) const noexcept;
    float magnetProbe(int which) const noexcept;
    float filterTime(int which) const noexcept;
    bool hasCoefficientProbe() const noexcept { return filterProbes[filterCoefficients].load() != nullptr; }
    int coefficientCount() const noexcept;

    struct Section
    {
        const char* name = nullptr;
        std::atomic<float> sharePercent { 0.0f };
    };
    struct GuiSection
    {
        const char* name = nullptr;
        float micros = 0.0f;
    };

    std::atomic<bool> profilingEnabled { false };
    std::atomic<bool> profLfo { false }, profLfoInt { false }, profVoice { false }, profMagnet { false };
    std::atomic<float> loadPercent { 0.0f };
    Section sections[kMaxSections];
    std::atomic<const float*> voiceProbes[8] = {};
    std::atomic<const void*> filterProbes[3] = {};
    std::atomic<const float*> magnetProbes[8] = {};
    std::atomic<int> blockSamples { 0 };
    std::atomic<double> blockSampleRate { 0.0 };

    // The editor timer's own costs, written by the editor (message thread).
    GuiSection guiSections[kMaxGuiSections];
    int guiSectionCount = 0;
    float guiTotalMicros = 0.0f;

    // The small meter's sticky peak (message thread); it outlives the meter
    // component and the monitor window.
    float peakPercent = 0.0f;

private:
    using Clock = std::chrono::steady_clock;

    int rowFor(const char* name) noexcept;

    std::atomic<int> sectionCount { 0 };
    Clock::time_point blockStart, lastMark;
    // The processor's default block (512 samples at 44.1 kHz) until the
    // first profiled block says otherwise.
    double budgetMicros = 512.0 / 44100.0 * 1.0e6;
    double sectionMicros[kMaxSections] = {};
    // True from a beginBlock that found profiling on to its endBlock: the
    // switch is read once per block, so a block is never measured from a
    // start it did not take.
    bool blockOpen = false;
};
