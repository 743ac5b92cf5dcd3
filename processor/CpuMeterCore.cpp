#include "processor/CpuMeterCore.h"

#include <cmath>

void CpuMeterCore::beginBlock(int numSamples, double sampleRate) noexcept
{
    if (!profilingEnabled.load(std::memory_order_relaxed))
    {
        blockOpen = false;
        return;
    }
    blockStart = lastMark = Clock::now();
    budgetMicros = sampleRate > 0.0 ? numSamples / sampleRate * 1.0e6 : 0.0;
    blockSamples = numSamples;
    blockSampleRate = sampleRate;
    sectionIndex = 0;
    for (auto& s : sectionMicros)
        s = 0.0;
    blockOpen = true;
}

void CpuMeterCore::markSection(const char* name) noexcept
{
    if (!blockOpen)
        return;
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double, std::micro>(now - lastMark).count();
    lastMark = now;
    if (sectionIndex >= kMaxSections)
        return;
    sectionMicros[sectionIndex] = elapsed;
    if (sectionIndex >= sectionCount)
    {
        sections[sectionIndex].name = name;
        sectionCount = sectionIndex + 1;
    }
    ++sectionIndex;
}

void CpuMeterCore::endBlock() noexcept
{
    // A block that began with profiling off is not measured, even when the
    // switch went on half-way through it.
    if (!blockOpen)
        return;
    blockOpen = false;
    const double total = std::chrono::duration<double, std::micro>(Clock::now() - blockStart).count();
    const double ratio = budgetMicros > 0.001 ? total / budgetMicros * 100.0 : 0.0;
    loadPercent.store(0.9f * loadPercent.load(std::memory_order_relaxed) + 0.1f * (float) ratio,
                      std::memory_order_relaxed);
    for (int i = 0; i < sectionIndex; ++i)
    {
        const double share = total > 0.001 ? sectionMicros[i] / total * 100.0 : 0.0;
        sections[i].sharePercent = 0.9f * sections[i].sharePercent + 0.1f * (float) share;
    }
    hasMeasurement.store(true, std::memory_order_relaxed);
}

juce::String CpuMeterCore::buildCpuReport() const
{
    juce::String r = "=== VESK CPU Report ===\n";
    if (!hasMeasurement.load(std::memory_order_relaxed) || !(blockSampleRate > 0.0))
        return r + "No profiled block yet.\n";

    const float load = loadPercent.load(std::memory_order_relaxed);
    r << "Block: " << blockSamples << " samples @ " << juce::String(blockSampleRate / 1000.0, 1) << " kHz"
      << " (" << juce::String(blockSamples / blockSampleRate * 1000.0, 2) << " ms)\n";
    r << "Total: " << juce::String(load, 1) << "%\n\n";
    r << "-- Sections --\n";
    for (int i = 0; i < sectionCount; ++i)
        r << sections[i].name << ": " << juce::String(sections[i].sharePercent * load / 100.0f, 2) << "%\n";

    static const char* const voiceLabels[8] = { "Oscillator", "  osc only", "  magnet", "Sub Source: ",
                                                "PreFilter", "Filter", "Envelope", "Output copy" };
    r << "\n-- Voice breakdown (per block, us) --\n";
    for (int i = 0; i < 8; ++i)
    {
        const float v = voiceProbes[i] != nullptr ? *voiceProbes[i] : 0.0f;
        juce::String label(voiceLabels[i]);
        if (!label.endsWith(": "))
            label << ": ";
        r << label << juce::String(v, 1) << " us\n";
    }
    return r;
}
