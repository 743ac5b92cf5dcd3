/*
 * Mixes each channel with a copy of itself delayed by a few milliseconds, the delay swaying one
 * way on the left and the other way on the right. The node fetches four settings from the registry
 * and gives the engine the whole block, or one sample at a time while a setting is modulated. The
 * write position, LFO phase and filter states persist in the engine, so both routes continue the
 * same sweep.
 */
#include "engine/ChorusNode.h"

#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>

namespace
{
float readTap(const float* line, double position) noexcept
{
    // A tap trails the write position by a few milliseconds at most, so one added turn is enough.
    // Position -0.75 becomes 4095.25: three quarters of line[4095] plus a quarter of line[0], the
    // mask wrapping the second index.
    if (position < 0.0)
        position += ChorusEngine::lineSize;
    const double whole = std::floor(position);
    const float t = static_cast<float>(position - whole);
    const int i = static_cast<int>(whole);
    constexpr int mask = ChorusEngine::lineSize - 1;
    return (1.0f - t) * line[i & mask] + t * line[(i + 1) & mask];
}
} // namespace

void ChorusEngine::process(float* left, float* right, int n, const ChorusSettings& s) noexcept
{
    const float a = s.amount;
    if (!(a >= 0.001f))
        return;

    const bool filterOn = std::abs(s.filter) > 0.001f;
    // The power is computed only when the setting moves, which counts when calls come per sample.
    // 0.5 gives 20 * 600^0.5, about 490 Hz; -0.5 gives 20000 * 0.005^0.5, about 1414 Hz.
    if (s.filter != lastFilterSetting)
    {
        lastFilterSetting = s.filter;
        float hz = s.filter > 0.0f ? 20.0f * std::pow(600.0f, s.filter) : 20000.0f * std::pow(0.005f, -s.filter);
        filterHz = std::isnan(hz) ? 1000.0f : std::clamp(hz, 20.0f, 20000.0f);
    }
    const MorphSettings filterSettings { filterHz, 0.0f, 0.0f, s.filter > 0.0f ? 1.0f : 0.0f, 12.0f };

    // Rate 0 to 1 gives 0.1 to 2 Hz. At 44.1 kHz the delay centres on 154 samples and moves by up
    // to 66 at detune 1.
    const double lfoStep = (static_cast<double>(s.rate) * 1.9 + 0.1) / sampleRate;
    const double depth = 0.0015 * sampleRate;
    const double base = 0.0035 * sampleRate;
    const float dry = 1.0f - a * 0.5f;
    constexpr int mask = lineSize - 1;

    for (int i = 0; i < n; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];

        lfoPhase += lfoStep;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;

        const float vL = filterOn ? filterLeft.processSample(xL, filterSettings) : xL;
        const float vR = filterOn ? filterRight.processSample(xR, filterSettings) : xR;
        lineLeft[writePos] = vL;
        lineRight[writePos] = vR;

        // A triangle: 1 at phase 0, 0 at 0.25, -1 at 0.5, then back up.
        const double m = (std::abs(lfoPhase - 0.5) * 4.0 - 1.0) * static_cast<double>(s.detune) * depth;
        const float tapL = readTap(lineLeft, writePos - (base + m));
        const float tapR = readTap(lineRight, writePos - (base - m));

        // With the filter on, the part it removed passes at full level.
        const float outL = filterOn ? xL - vL + dry * vL + a * tapL : dry * xL + a * tapL;
        const float outR = filterOn ? xR - vR + dry * vR + a * tapR : dry * xR + a * tapR;
        left[i] = outL;
        right[i] = outR;

        writePos = (writePos + 1) & mask;
    }
}

void ChorusEngine::reset() noexcept
{
    // The cached cutoff stays, because it follows from the setting and not from past audio.
    std::fill(std::begin(lineLeft), std::end(lineLeft), 0.0f);
    std::fill(std::begin(lineRight), std::end(lineRight), 0.0f);
    writePos = 0;
    lfoPhase = 0.0;
    filterLeft.reset();
    filterRight.reset();
}

void ChorusNode::prepare(double sampleRate, int)
{
    engine.sampleRate = sampleRate;
    engine.filterLeft.sampleRate = sampleRate;
    engine.filterRight.sampleRate = sampleRate;
}

void ChorusNode::processStereo(float* left, float* right, int numSamples)
{
    if (enabled == nullptr || !enabled->load(std::memory_order_relaxed) || registry == nullptr || left == nullptr)
        return;
    if (right == nullptr)
        right = left;

    ModulatedParam& amount = registry->chorusAmt;
    ModulatedParam& detune = registry->chorusDetune;
    ModulatedParam& rate = registry->chorusRate;
    ModulatedParam& filter = registry->chorusFilter;

    ChorusSettings s;
    s.amount = amount.getBlockValue();
    s.detune = detune.getBlockValue();
    s.rate = rate.getBlockValue();
    s.filter = filter.getBlockValue();
    // Also leaves on NaN. The lines and the LFO stand still meanwhile.
    if (!(s.amount > 0.001f))
        return;

    const bool amountMod = amount.isModulated(), detuneMod = detune.isModulated();
    const bool rateMod = rate.isModulated(), filterMod = filter.isModulated();
    if (!amountMod && !detuneMod && !rateMod && !filterMod)
    {
        engine.process(left, right, numSamples, s);
        return;
    }

    // Settings that are not modulated keep their block value.
    for (int i = 0; i < numSamples; ++i)
    {
        if (amountMod) s.amount = amount.getSampleValueAt(i);
        if (detuneMod) s.detune = detune.getSampleValueAt(i);
        if (rateMod) s.rate = rate.getSampleValueAt(i);
        if (filterMod) s.filter = filter.getSampleValueAt(i);
        engine.process(left + i, right + i, 1, s);
    }
}
