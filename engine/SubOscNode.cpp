/*
 * Reads a wave table at a half and a quarter of the note's frequency and blends the result into
 * the buffer. process does the work in place, taking its three amounts once per call;
 * processStereo runs it on a copy and adds only the change to both channels. The two phases and
 * the smoothed add level carry over between calls, and noteOn restarts them, with the phases taken
 * from the main oscillator when it is connected.
 */
#include "engine/SubOscNode.h"

#include "engine/MagnetEngine.h"
#include "modulation/ModulatedParam.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

float SubOscNode::blockValue(Setting which, float fallback) noexcept
{
    if (registry == nullptr)
        return fallback;
    // Records belong to one registry, so a new registry clears them before a stale pointer can be
    // read.
    if (lookedUpIn != registry)
    {
        std::fill(std::begin(records), std::end(records), nullptr);
        lookedUpIn = registry;
    }
    if (records[which] == nullptr)
    {
        // In the order of the Setting enum, which indexes both arrays.
        static constexpr const char* ids[numSettings] = { "subMix", "sub2Mix", "subSource" };
        records[which] = registry->findByName(ids[which]);
    }
    if (auto* p = records[which])
        return p->getBlockValue();
    return fallback;
}

float SubOscNode::readTable(double phase) const noexcept
{
    const double p = (double) tableLength * phase;
    int k;
    float w;
    if (p >= 0.0 && p < (double) tableLength)
    {
        // The usual case, a phase in [0, 1): no division, no library floor.
        k = (int) p;
        w = (float) (p - (double) k);
    }
    else
    {
        k = (int) p % tableLength;
        if (k < 0)
            k += tableLength;
        w = (float) (p - std::floor(p));
    }
    // The last sample blends into the first, as the table is one closed cycle.
    const int k1 = k + 1 < tableLength ? k + 1 : 0;
    const float s = (1.0f - w) * table[k] + w * table[k1];
    // The octave-down reads carry the same magnet bend as the main cycle.
    return engine != nullptr ? engine->applyMagnetForces(s, (float) phase, true) : s;
}

void SubOscNode::process(float* x, int n)
{
    if (table == nullptr || tableLength <= 0 || x == nullptr)
        return;

    const float a = (fullQuality != nullptr && *fullQuality) ? 0.0f : blockValue(subMixSetting, subMix);
    const float b = blockValue(sub2MixSetting, sub2Mix);
    const float c = blockValue(subSourceSetting, subSource);
    if (a <= 0.0f && c <= 0.0f)
        return;

    const double inc1 = (double) frequency / sampleRate * 0.5;
    const double inc2 = (double) frequency / sampleRate * 0.25;

    for (int i = 0; i < n; ++i)
    {
        const float s1 = (1.0f - b > 0.001f) ? readTable(phase1) : 0.0f;
        const float s2 = (b > 0.001f) ? readTable(phase2) : 0.0f;
        const float l = s1 * (1.0f - b) + s2 * b;

        // Added before the crossfade, so subMix also scales this part down by 1 - a.
        if (c > 0.0f)
        {
            addLevel += (4.0f * l * c - addLevel) * 0.01999998f;
            x[i] += addLevel;
        }
        if (a > 0.0f)
            x[i] = (1.0f - a) * x[i] + a * l;

        // Both phases advance even when one read was skipped, so the two octaves stay aligned when
        // sub2Mix moves.
        phase1 += inc1;
        if (phase1 >= 1.0)
            phase1 -= 1.0;
        phase2 += inc2;
        if (phase2 >= 1.0)
            phase2 -= 1.0;
    }
}

void SubOscNode::processStereo(float* left, float* right, int n)
{
    if (left == nullptr || n <= 0)
        return;

    const float* source = (engine != nullptr && engine->subSourceCount > 0) ? engine->subSourceBuffer : left;
    const int m = std::min(n, maxBlock);
    float work[maxBlock];
    float copy[maxBlock];
    std::copy(source, source + m, work);
    std::copy(source, source + m, copy);

    // Only the copied samples exist in the work buffer.
    process(work, m);

    for (int i = 0; i < m; ++i)
    {
        // The change, not the result, is added, as the source may be the engine's buffer and not
        // the left channel.
        const float d = work[i] - copy[i];
        left[i] += d;
        if (right != nullptr && right != left)
            right[i] += d;
    }
}

void SubOscNode::reset()
{
    phase1 = phase2 = 0.0;
    addLevel = 0.0f;
}

void SubOscNode::noteOn(float)
{
    phase1 = phase2 = (mainPhase != nullptr) ? *mainPhase : 0.0;
    addLevel = 0.0f;
}
