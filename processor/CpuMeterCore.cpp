/*
 * Measures how much of a block's real-time budget the audio thread spends, split into named
 * sections, and turns the figures into text. The audio thread calls beginBlock, then markSection
 * as each stretch of work ends, then endBlock, which folds the raw microseconds into smoothed
 * percentages. The report builders read those percentages on the message thread, together with
 * timings reached through probe pointers. A block that began with profiling off is skipped by all
 * three calls.
 */
#include "processor/CpuMeterCore.h"

#include <cmath>
#include <cstring>

std::atomic<float> waveformPaintMicros { 0.0f };

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// A NaN or infinite figure prints as 0, so one bad measurement cannot put "nan" or "inf" into the
// text.
juce::String d(double v, int decimals)
{
    return juce::String(std::isfinite(v) ? v : 0.0, decimals);
}

// The framework's text of a float with no decimals.
juce::String d0(float v)
{
    return juce::String(std::isfinite(v) ? v : 0.0f, 0);
}
} // namespace

void CpuMeterCore::beginBlock(int numSamples, double sampleRate) noexcept
{
    blockOpen = profilingEnabled.load(relaxed);
    if (!blockOpen)
        return;
    blockStart = lastMark = Clock::now();
    // The time until the next block is due, in microseconds: 480 samples at 48000 Hz give 10000. A
    // rate of 0 gives a budget of 0, which endBlock turns into a load of 0.
    budgetMicros = sampleRate > 0.0 ? numSamples / sampleRate * 1.0e6 : 0.0;
    blockSamples.store(numSamples, relaxed);
    blockSampleRate.store(sampleRate, relaxed);
    // markSection adds to these, so they must start each block at zero; a section marked twice in
    // one block gets the sum.
    for (auto& s : sectionMicros)
        s = 0.0;
}

// Returns the row of a name, taking a new row for an unknown one, or -1 once all rows are taken.
// Only the pointer is stored, so the text must stay valid as long as the meter is read, as a
// string literal does.
int CpuMeterCore::rowFor(const char* name) noexcept
{
    // Rows are found by name, so a block that skips a section (a frozen
    // block has no "Display") cannot shift the later names onto wrong rows.
    const int count = sectionCount.load(relaxed);
    for (int i = 0; i < count; ++i)
        if (sections[i].name == name)
            return i;
    // Comparing pointers first settles a repeated call from the same place cheaply. This pass
    // catches equal text at another address, such as the same literal in two source files.
    for (int i = 0; i < count; ++i)
        if (name != nullptr && sections[i].name != nullptr && std::strcmp(sections[i].name, name) == 0)
            return i;
    if (count >= kMaxSections)
        return -1;
    sections[count].name = name;
    // Pairs with the acquire load in namedSections: a reader that sees the new count also sees the
    // name.
    sectionCount.store(count + 1, std::memory_order_release);
    return count;
}

// Charges the time since the previous mark to this name, so the call belongs after the work it
// names.
void CpuMeterCore::markSection(const char* name) noexcept
{
    if (!blockOpen)
        return;
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double, std::micro>(now - lastMark).count();
    // Moves on even if no row is free, so the time of an unrecorded section is not charged to the
    // next one.
    lastMark = now;
    const int row = rowFor(name);
    if (row >= 0)
        sectionMicros[row] += elapsed;
}

void CpuMeterCore::endBlock() noexcept
{
    if (!blockOpen)
        return;
    blockOpen = false;
    const double total = std::chrono::duration<double, std::micro>(Clock::now() - blockStart).count();
    // Percent of the budget: 2000 us in a 10000 us block is 20.
    const double ratio = budgetMicros > 0.001 ? total / budgetMicros * 100.0 : 0.0;
    // Each block moves the figure a tenth of the way: from 0, a steady 50 % reads 5, then 9.5,
    // then 13.55.
    loadPercent.store(0.9f * loadPercent.load(relaxed) + 0.1f * (float) ratio, relaxed);
    // A named section this block did not reach took none of its time.
    const int count = sectionCount.load(relaxed);
    for (int i = 0; i < count; ++i)
    {
        // A share of the measured time, not of the budget. Time after the last mark belongs to no
        // row, so the shares can add up to less than 100.
        const double share = total > 0.001 ? sectionMicros[i] / total * 100.0 : 0.0;
        sections[i].sharePercent.store(0.9f * sections[i].sharePercent.load(relaxed) + 0.1f * (float) share, relaxed);
    }
}

float CpuMeterCore::sectionBudgetShare(int row) const noexcept
{
    // Converts a share of the block's time into a share of the budget: 40 % of the time at a load
    // of 20 % is 8 %.
    return sections[row].sharePercent.load(relaxed) * loadPercent.load(relaxed) / 100.0f;
}

float CpuMeterCore::voiceProbe(int which) const noexcept
{
    const float* p = voiceProbes[which].load(relaxed);
    return p != nullptr ? *p : 0.0f;
}

float CpuMeterCore::magnetProbe(int which) const noexcept
{
    const float* p = magnetProbes[which].load(relaxed);
    return p != nullptr ? *p : 0.0f;
}

float CpuMeterCore::filterTime(int which) const noexcept
{
    // The probes are untyped because the third points to an int; only filterParams and filterLoop
    // may be read here.
    const void* p = filterProbes[which].load(relaxed);
    return p != nullptr ? *static_cast<const float*>(p) : 0.0f;
}

int CpuMeterCore::coefficientCount() const noexcept
{
    const void* p = filterProbes[filterCoefficients].load(relaxed);
    return p != nullptr ? *static_cast<const int*>(p) : 0;
}

juce::String CpuMeterCore::buildCpuReport(const CpuPeaks& peaks) const
{
    const int samples = blockSamples.load(relaxed);
    const double rate = blockSampleRate.load(relaxed);
    const float load = loadPercent.load(relaxed);

    juce::String r = "=== VESK CPU Report ===\n";
    // Before any profiled block there is no rate: the figures read 0.
    r << "Block: " << samples << " samples @ " << d(rate / 1000.0, 1) << " kHz"
      << " (" << d(rate > 0.0 ? samples / rate * 1000.0 : 0.0, 2) << " ms)\n";
    r << "Total: " << d(load, 1) << "%  Peak: " << d(peaks.total, 1) << "%\n";
    r << "Macro notifies/tick: " << 0 << "\n\n";

    r << "-- Sections --\n";
    const int count = namedSections();
    // peaks.sections has 12 entries, the same as kMaxSections, so the two sizes must change
    // together.
    for (int i = 0; i < count; ++i)
        r << sections[i].name << ": " << d(sectionBudgetShare(i), 2) << "%" << "  (peak " << d(peaks.sections[i], 2) << "%)\n";

    r << "\n-- LFO breakdown (per block, us) --\n";

    const auto voiceRow = [&r](const char* name, float value, float peak) {
        r << name << ": " << d(value, 1) << " us" << "  (peak " << d(peak, 1) << " us)\n";
    };
    r << "\n-- Voice breakdown (per block, us) --\n";
    // The peak slots follow CpuPeaks::voice, not VoiceProbe: preFilter is probe 4 but peak 1, and
    // the filter's two times use peaks 5 and 6.
    voiceRow("Oscillator", voiceProbe(oscillator), peaks.voice[0]);
    voiceRow("  osc only", voiceProbe(oscillatorOnly), 0.0f);
    voiceRow("  magnet", voiceProbe(magnet), 0.0f);
    r << "Sub Source: " << d(voiceProbe(subSource), 1) << " us\n";
    voiceRow("PreFilter", voiceProbe(preFilter), peaks.voice[1]);
    voiceRow("Filter", voiceProbe(filter), peaks.voice[2]);
    voiceRow("  param", filterTime(filterParams), peaks.voice[5]);
    voiceRow("  loop", filterTime(filterLoop), peaks.voice[6]);
    voiceRow("Envelope", voiceProbe(envelope), peaks.voice[3]);
    voiceRow("Output copy", voiceProbe(outputCopy), peaks.voice[4]);

    // Rows in the order shown, with their probe index.
    static constexpr std::pair<const char*, int> magnetRows[] = {
        { "Forces loop", 0 }, { "  params", 3 }, { "  forces", 4 },   { "  delay", 5 },
        { "  postMag", 6 },   { "  Y-xforms", 7 }, { "PreFilter", 1 }, { "X-transforms", 2 },
    };
    r << "\n-- MagnetEngine breakdown (per block, us) --\n";
    for (const auto& [name, probe] : magnetRows)
        r << name << ": " << d(magnetProbe(probe), 1) << " us\n";
    if (hasCoefficientProbe())
        r << "calcCoeffs/blk: " << coefficientCount() << "\n";

    const float displayThread = 0.0f; // no display thread reports here
    const float paint = waveformPaintMicros.load(relaxed);
    r << "\n-- Other threads --\n";
    r << "Display thread: " << d0(displayThread) << " us (" << d(displayThread / 1000.0f, 1) << " ms)\n";
    r << "WF paint: " << d0(paint) << " us (" << d(paint / 1000.0f, 1) << " ms)\n";

    // The count is a plain public field, so it is clamped before it indexes the fixed array.
    const int guiRows = juce::jlimit(0, kMaxGuiSections, guiSectionCount);
    if (guiRows > 0)
    {
        r << "\n-- GUI timer (message thread, us) --\n";
        r << "Total: " << d0(guiTotalMicros) << " us (" << d(guiTotalMicros / 1000.0f, 1) << " ms)\n";
        for (int i = 0; i < guiRows; ++i)
            r << (guiSections[i].name != nullptr ? guiSections[i].name : "") << ": " << d0(guiSections[i].micros) << " us\n";
    }
    return r;
}

juce::String CpuMeterCore::buildDiagnosticLine() const
{
    juce::String line;
    line << "Total: " << d(loadPercent.load(relaxed), 1) << "% Peak: " << d(peakPercent, 1) << "%";
    const int count = namedSections();
    for (int i = 0; i < count; ++i)
        line << "  " << sections[i].name << ": " << d(sectionBudgetShare(i), 2) << "%";
    if (voiceProbes[oscillator].load(relaxed) != nullptr)
        line << "  OscUs: " << d(voiceProbe(oscillator), 1);
    if (voiceProbes[preFilter].load(relaxed) != nullptr)
        line << "  PreFiltUs: " << d(voiceProbe(preFilter), 1);
    if (voiceProbes[filter].load(relaxed) != nullptr)
        line << "  FilterUs: " << d(voiceProbe(filter), 1);
    if (filterProbes[filterParams].load(relaxed) != nullptr)
        line << "  (param: " << d(filterTime(filterParams), 1) << " loop: " << d(filterTime(filterLoop), 1)
             << " coefs: " << coefficientCount() << ")";
    return line;
}
