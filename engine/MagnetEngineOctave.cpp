// The octave path: in octave mode the magnets of cluster 0 and cluster 1
// shape copies of the oscillator's base cycle one and two octaves above the
// note, which are added to the voice, multiply it or phase-modulate the base
// cycle.

#include "engine/MagnetEngine.h"

#include "engine/MagnetEngineDetail.h"
#include "engine/TableOscillator.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>

using namespace magnet_detail;

namespace
{
constexpr int kTable = TableOscillator::tableSize;

// The base cycle read at t in [0, 1); unlike the oscillator's read it wraps
// from the last entry to the first.
inline float readBase(const float* table, float t) noexcept
{
    const float p = t * static_cast<float>(kTable);
    // t can round up to exactly 1, since a tiny negative value minus its floor gives 1.0f; the
    // modulo then reads entry 0 with weight 0.
    int i = static_cast<int>(p) % kTable;
    if (i < 0)
        i += kTable;
    const float w = p - std::floor(p);
    return (1.0f - w) * table[i] + w * table[(i + 1) % kTable];
}

// Shorter way round the cycle between two positions in [0, 1]: 0.95 and 0.05 are 0.9 apart on the
// line, which becomes 0.1.
inline float wrappedDistance(float a, float b) noexcept
{
    const float d = std::fabs(a - b);
    return d > 0.5f ? 1.0f - d : d;
}

enum class OctaveMode
{
    add,
    am,
    fm
};
} // namespace

// Replaces s by a straight line between the cluster's nearest points on either side of t. Anchors
// give points at their own level, free magnets give two at level 0 where their reach ends. s stays
// as it came when a free magnet of the cluster reaches t or the cluster has no point.
void MagnetEngine::anchorLevel(float t, float& s, int cluster) const noexcept
{
    if (magnets == nullptr)
        return;

    for (int m = 0; m < kNumMagnets; ++m)
    {
        const MagnetState& ms = magnets[m];
        if (ms.exists && !ms.muted && !ms.anchored && ms.cluster == cluster && ms.size > wrappedDistance(t, ms.posX))
            return;
    }

    float px[2 * kNumMagnets], level[2 * kNumMagnets];
    int count = 0;
    for (int m = 0; m < kNumMagnets; ++m)
    {
        const MagnetState& ms = magnets[m];
        if (!ms.exists || ms.muted || ms.cluster != cluster)
            continue;
        if (ms.anchored)
        {
            px[count] = ms.posX;
            level[count++] = 1.0f - 2.0f * ms.posY;
        }
        else
        {
            px[count] = ms.posX - ms.size;
            level[count++] = 0.0f;
            px[count] = ms.posX + ms.size;
            level[count++] = 0.0f;
        }
    }
    if (count == 0)
        return;
    if (count == 1)
    {
        s = level[0];
        return;
    }

    // Nearest point on each side, going round the cycle; the first of equal
    // candidates wins.
    int li = 0, ri = 0;
    // With points at 0.2 and 0.8 and t = 0.9, the left one is 0.8 at distance 0.1 and the right
    // one is 0.2 at 0.3 after wrapping, so f is 0.25.
    float bestL = 999.0f, bestR = 999.0f;
    for (int k = 0; k < count; ++k)
    {
        float l = t - px[k];
        if (l < 0.0f)
            l += 1.0f;
        if (l < bestL)
        {
            bestL = l;
            li = k;
        }
        float r = px[k] - t;
        if (r < 0.0f)
            r += 1.0f;
        if (r < bestR)
        {
            bestR = r;
            ri = k;
        }
    }
    const float sum = bestL + bestR;
    // On a point both distances are 0; the guard avoids 0 / 0, and li and ri then name the same
    // point.
    const float f = sum > 0.001f ? bestL / sum : 0.5f;
    s = level[li] + (level[ri] - level[li]) * f;
}

// Works on x in place, with cluster 0 scaled by panSplit and cluster 1 by oct2Up. Each cluster has
// its own running phase, kept across calls, which advances only while that cluster is on.
void MagnetEngine::applyOctavePath(float* x, int n, float panSplit, float oct2Up) noexcept
{
    if (x == nullptr || n <= 0 || oscillator == nullptr || magnets == nullptr)
        return;

    const float amount[2] = { 2.0f * panSplit, 2.0f * oct2Up };
    const float param[2] = { panSplit, oct2Up };
    const float centerX = registry != nullptr ? registry->centerX.value.get() : 0.0f;
    const float centerY = registry != nullptr ? registry->centerY.value.get() : 0.0f;
    const float zoomY = registry != nullptr ? registry->zoomY.value.get() : 0.0f;
    const bool negFM = octNegFM != nullptr && *octNegFM;

    bool present[2] = { false, false }, anchored[2] = { false, false };
    for (int m = 0; m < kNumMagnets; ++m)
    {
        const MagnetState& ms = magnets[m];
        if (!ms.exists || ms.muted || (ms.cluster != 0 && ms.cluster != 1))
            continue;
        present[ms.cluster] = true;
        if (ms.anchored)
            anchored[ms.cluster] = true;
    }

    OctaveMode mode[2];
    bool on[2];
    for (int j = 0; j < 2; ++j)
    {
        // The sign picks the mode and the magnitude the depth: panSplit = -0.3 gives a depth of
        // 0.6, as fm when negFM is set and as am otherwise.
        mode[j] = param[j] < 0.0f ? (negFM ? OctaveMode::fm : OctaveMode::am) : OctaveMode::add;
        on[j] = present[j] && std::fabs(amount[j]) > 0.001f;
    }
    if (!on[0] && !on[1])
        return;

    const bool viewActive = std::fabs(centerX) > 0.001f || std::fabs(zoomFactor - 1.0f) > 0.0001f
                            || std::fabs(warpStrength - 1.0f) > 0.0001f || zoomOut > 0.0001f;
    const bool wrap = zoomOutRepeat == nullptr || *zoomOutRepeat;
    const double hz = static_cast<double>(frequency);
    // An unusable rate or frequency gives a step of 0, so the phases stand still instead of
    // turning non-finite.
    const double inc = sampleRate > 0.0 && std::isfinite(hz) ? hz / sampleRate : 0.0;
    const float* table = oscillator->table;
    const double oscPhase = readOscillatorPhase();
    const float yCentre = std::clamp(centerY, -0.999f, 0.999f);
    const float yGain = std::fabs(zoomY) > 0.001f ? std::pow(10.0f, zoomY) : 1.0f;
    double* const phases[2] = { &octavePhase1, &octavePhase2 };
    const double steps[2] = { 2.0 * inc, 4.0 * inc };

    for (int k = 0; k < n; ++k)
    {
        float add = 0.0f, mult = 1.0f, fm = 0.0f;
        bool usedFM = false, usedAM = false;
        for (int j = 0; j < 2; ++j)
        {
            if (!on[j])
                continue;
            double& phase = *phases[j];
            float t = static_cast<float>(phase);
            if (viewActive)
                t = warpReadPosition(t, centerX, zoomFactor, warpStrength, zoomOut, wrap);
            t = t - std::floor(t);

            float s = readBase(table, t);
            for (int m = 0; m < kNumMagnets; ++m)
            {
                const MagnetState& ms = magnets[m];
                if (!ms.exists || ms.muted || ms.anchored || ms.cluster != j)
                    continue;
                const float d = wrappedDistance(t, ms.posX) / std::max(ms.size.get(), 0.001f);
                if (d < 1.0f)
                {
                    const float u = levelFromY(ms.posY, ms.openDU);
                    // The pull falls off with the square of the distance: force 0.8 halfway out
                    // moves s by 0.2 of the way to u. Magnets act in turn, each on the value the
                    // previous one left, so their order matters.
                    s += std::fabs(ms.force) * (1.0f - d) * (1.0f - d) * (u - s);
                }
            }
            if (anchored[j])
                anchorLevel(t, s, j);
            // Moves 0 to yCentre and keeps the ends: with 0.5, s = 0 becomes 0.5 while 1 and -1
            // stay.
            if (std::fabs(centerY) > 0.001f)
                s = s >= 0.0f ? s * (1.0f - yCentre) + yCentre : s * (1.0f + yCentre) + yCentre;
            s *= yGain;

            const float depth = std::fabs(amount[j]);
            switch (mode[j])
            {
            case OctaveMode::fm:
                fm += depth * s;
                usedFM = true;
                break;
            case OctaveMode::am:
                mult *= 1.0f + depth * s;
                usedAM = true;
                break;
            case OctaveMode::add:
                add += amount[j] * s;
                break;
            }

            phase += steps[j];
            if (phase >= 1.0)
                phase -= 1.0;
        }

        if (usedFM)
        {
            // oscPhase is taken as the phase of the block's last sample, so sample k lies n - 1 -
            // k steps before it.
            const double w = fracD(oscPhase - static_cast<double>(n - 1 - k) * inc);
            const float b = static_cast<float>(fracD(w + fm));
            const float a = static_cast<float>(fracD(fracD(w - inc * 0.5) + fm * 0.5));
            // This overwrites the incoming voice sample, so it has to come before the add below,
            // which would otherwise be lost.
            x[k] = readBase(table, b) + readBase(table, a);
        }
        if (usedAM)
            x[k] *= mult;
        x[k] += add;
    }
}
