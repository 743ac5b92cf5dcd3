// The magnet engine's stereo stage: the mono processing on the left channel,
// the negative-octave FM, the octave path, the cluster split with its width,
// the layer voices' detuned and panned pair, and the sub oscillator's copy.

#include "engine/MagnetEngine.h"

#include "engine/MagnetEngineDetail.h"
#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace magnet_detail;

namespace
{
constexpr int kSubBlock = 512;

inline float blockValue(ParamRegistry* reg, ModulatedParam ParamRegistry::*member) noexcept
{
    return reg != nullptr ? (reg->*member).getBlockValue() : 0.0f;
}

// Linear read of a cycle buffer of length L at r in [0, 1): t = r x (L - 1),
// the last interval read as its right end.
inline float readCycle(const float* cycle, int L, float r) noexcept
{
    if (L < 2)
        return L == 1 ? cycle[0] : 0.0f;
    const float t = r * static_cast<float>(L - 1);
    int index = static_cast<int>(t);
    float weight;
    if (index < L - 1)
    {
        weight = t - static_cast<float>(index);
    }
    else
    {
        index = L - 2;
        weight = 1.0f;
    }
    if (index < 0)
        return 0.0f;
    return (1.0f - weight) * cycle[index] + weight * cycle[index + 1];
}

inline double wrapOnce(double phase) noexcept { return phase >= 1.0 ? phase - 1.0 : phase; }

// True when one of the target's used slots takes an Action source.
bool targetTakesAction(const ModRouter& router, int target) noexcept
{
    const ModMapping* slots = router.getMappings(target);
    if (slots == nullptr)
        return false;
    for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
    {
        if (!slots[i].isUsed())
            continue;
        const int s = slots[i].getSource();
        if (s >= ModRouter::firstAction && s < ModRouter::firstAction + kNumMagnets)
            return true;
    }
    return false;
}
} // namespace

void MagnetEngine::processStereo(float* left, float* right, int numSamples)
{
    const int n = left != nullptr ? std::max(numSamples, 0) : 0;
    const int m = std::min(n, kSubBlock);

    const bool mode12 = octaveMode12 != nullptr && *octaveMode12;
    if (++stereoCallCounter >= 200)
    {
        stereoCallCounter = 0;
        if (DebugLog::wants("statedbg"))
        {
            char line[128];
            std::snprintf(line, sizeof(line), "stereo: octaveMode12=%d optionNull=%d display=%d", mode12 ? 1 : 0,
                          octaveMode12 == nullptr ? 1 : 0, isDisplayEngine ? 1 : 0);
            DebugLog::getInstance().log("statedbg", line);
        }
    }

    if (left == nullptr)
    {
        subSourceCount = 0;
        return;
    }

    // The stage needs two channels. Handed one buffer twice (or no right one),
    // it works on a private right channel and leaves their mix in the buffer.
    float aliasRight[kSubBlock];
    float* const outRight = right;
    if (right == nullptr || right == left)
    {
        if (n > kSubBlock)
        {
            process(left, n);
            std::copy(left, left + m, subSourceBuffer);
            subSourceCount = m;
            return;
        }
        right = aliasRight;
    }

    // 2. Main processing. In octave mode a voice that sees every magnet
    // leaves the clustered ones to the octave path. (Voices started in octave
    // mode see only their own part through their cluster filter; the layer
    // voices play the clusters there.)
    bool hidden = false;
    if (mode12 && clusterFilter == -1 && magnets != nullptr)
        for (int k = 0; k < kNumMagnets; ++k)
            if (magnets[k].exists && !magnets[k].muted && magnets[k].cluster >= 0)
                hidden = true;
    if (hidden)
    {
        MagnetState visible[kNumMagnets];
        std::copy(magnets, magnets + kNumMagnets, visible);
        for (MagnetState& ms : visible)
            if (ms.cluster >= 0)
                ms.exists = false;
        MagnetState* const shared = magnets;
        magnets = visible;
        process(left, n);
        magnets = shared;
    }
    else
    {
        process(left, n);
    }

    ParamRegistry* const reg = registry;
    // The main path wrote no block values for the magnets it did not see; the
    // octave path reads their force and size from the records.
    if (hidden && reg != nullptr)
        for (int k = 0; k < kNumMagnets; ++k)
            if (magnets[k].exists && magnets[k].cluster >= 0)
            {
                magnets[k].force = reg->magForce[k].getBlockValue();
                magnets[k].size = sizeFromParam(reg->magSize[k].getBlockValue());
            }

    const float panSplit = blockValue(reg, &ParamRegistry::panSplit);
    const float oct2Up = blockValue(reg, &ParamRegistry::oct2Up);
    const float pan12 = blockValue(reg, &ParamRegistry::pan12);
    const float pan12Detune = blockValue(reg, &ParamRegistry::pan12Detune);

    const double hz = static_cast<double>(frequency);
    const double inc = sampleRate > 0.0 && std::isfinite(hz) ? hz / sampleRate : 0.0;
    const double S = oscillator != nullptr ? fracD(readOscillatorPhase() - static_cast<double>(n - 1) * inc) : 0.0;
    const int N = [&] {
        const double len = sampleRate / std::max(hz, 1.0);
        if (!(len >= 1.0))
            return 1;
        return len >= maxCycleLength ? static_cast<int>(maxCycleLength) : static_cast<int>(len);
    }();

    // 3. Negative-octave FM: the voice's own signal bends the reading of the
    // reshaped cycle.
    if (octNegFM != nullptr && *octNegFM && reg != nullptr && cycleLength > 1)
    {
        const float depth = 0.1f * ((panSplit < -0.001f ? std::fabs(panSplit) : 0.0f)
                                    + (oct2Up < -0.001f ? std::fabs(oct2Up) : 0.0f));
        // A main voice whose depth follows the magnets' closeness would feed
        // its own motion back; only layer voices take that.
        const bool actionDriven = !layerVoice && router != nullptr
                                  && (targetTakesAction(*router, reg->panSplit.targetIndex)
                                      || targetTakesAction(*router, reg->oct2Up.targetIndex));
        if (!actionDriven && depth > 0.001f)
        {
            const int L = std::min(cycleLength, static_cast<int32_t>(maxCycleLength));
            const bool fromSynth = layerVoice && synthBlock != nullptr;
            double w = S;
            for (int k = 0; k < n; ++k)
            {
                const float modulator = fromSynth ? synthBlock[std::min(k, kSubBlock - 1)] : left[k];
                fmPhase = fracD(static_cast<double>(modulator * depth * 0.5f) + fmPhase);
                const float r = static_cast<float>(fracD(fmPhase + w));
                left[k] = readCycle(wave, L, r);
                w = wrapOnce(w + inc);
            }
        }
    }

    // 4.
    float pre[kSubBlock];
    std::copy(left, left + m, pre);

    // 5. Octave path, or the cluster split.
    float octDiff[kSubBlock];
    bool ran = false;
    if (mode12 && hidden && oscillator != nullptr)
    {
        applyOctavePath(left, n, panSplit, oct2Up);
        std::copy(left, left + n, right);
        for (int i = 0; i < m; ++i)
            octDiff[i] = left[i] - pre[i];
        double ph = S;
        for (int i = 0; i < m; ++i)
        {
            int index = static_cast<int>(ph * N);
            index = index >= N ? N - 1 : (index < 0 ? 0 : index);
            waveCopy[index] = pre[i];
            ph = wrapOnce(ph + inc);
        }
        hasClusters = false;
        ran = true;
    }
    else if (hasClusters)
    {
        const float* A = clusterBuffers[0];
        const float* B = clusterBuffers[1];
        const int split = std::min(n, static_cast<int>(clusterBufferLength));
        for (int i = 0; i < split; ++i)
        {
            const float c = left[i] - A[i] - B[i];
            left[i] = A[i] + c;
            right[i] = B[i] + c;
        }
        std::copy(left + split, left + n, right + split);
    }
    else
    {
        std::copy(left, left + n, right);
    }

    // 6. The sub oscillator's source.
    subSourceCount = m;
    if (!hasClusters)
    {
        std::copy(pre, pre + m, subSourceBuffer);
    }
    else
    {
        bool unclustered = false;
        for (int k = 0; k < kNumMagnets && magnets != nullptr; ++k)
            if (magnets[k].exists && !magnets[k].muted && magnets[k].cluster < 0)
                unclustered = true;
        if (unclustered)
            std::copy(clusterBuffers[2], clusterBuffers[2] + m, subSourceBuffer);
        else
            std::fill(subSourceBuffer, subSourceBuffer + m, 0.0f);
    }

    // 7. Width of the cluster split.
    if (hasClusters && std::fabs(pan12) > 0.001f)
    {
        const float a = std::fabs(pan12);
        for (int i = 0; i < n; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float l = left[i], r = right[i];
            if (pan12 < 0.0f)
            {
                left[i] = mid + a * (r - mid);
                right[i] = mid + a * (l - mid);
            }
            else
            {
                left[i] = mid + a * (l - mid);
                right[i] = mid + a * (r - mid);
            }
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = (left[i] + right[i]) * 0.5f;
    }

    // 8.
    float savedL[kSubBlock], savedR[kSubBlock];
    std::copy(left, left + m, savedL);
    std::copy(right, right + m, savedR);
    std::copy(pre, pre + m, left);
    std::copy(pre, pre + m, right);

    // 9. Layer stage: detuned reads of the recorded cycle and an audio-rate pan.
    bool layered = false;
    if (!octaveLayer && clusterFilter != -2 && !hasClusters
        && (std::fabs(pan12) > 0.001f || std::fabs(pan12Detune) > 0.001f))
    {
        layered = true;
        const bool detuned = std::fabs(pan12Detune) > 0.001f && !primaryVoice;
        const float cents = pan12Detune * 50.0f * 0.5f;
        const double incA = detuned ? inc * std::pow(2.0, static_cast<double>(cents) / 1200.0) : inc;
        const double incB = detuned ? inc * std::pow(2.0, -static_cast<double>(cents) / 1200.0) : inc;
        if (detunePhaseA < 0.0)
            detunePhaseA = S;
        if (detunePhaseB < 0.0)
            detunePhaseB = S;
        const float a = std::fabs(pan12);
        auto tri = [](float x) { return x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x; };
        for (int k = 0; k < n; ++k)
        {
            float inL = left[k], inR = right[k];
            if (detuned)
            {
                inL = readCycle(waveCopy, N, static_cast<float>(fracD(detunePhaseA)));
                inR = readCycle(waveCopy, N, static_cast<float>(fracD(detunePhaseB)));
            }
            if (ran && k < m)
            {
                inL += octDiff[k];
                inR += octDiff[k];
            }
            if (a > 0.001f)
            {
                const float h = static_cast<float>(2.0 * detunePhaseA);
                const float g = h < 1.0f ? tri(h) * 0.5f + 0.5f : 0.5f - tri(h - 1.0f) * 0.5f;
                if (pan12 > 0.0f)
                {
                    const float theta = g * 1.5707964f;
                    left[k] = (1.0f - a + a * std::cos(theta)) * inL;
                    right[k] = (1.0f - a + a * std::sin(theta)) * inR;
                }
                else
                {
                    left[k] = (1.0f - 2.0f * a * (1.0f - g)) * inL;
                    right[k] = (1.0f - 2.0f * a * g) * inR;
                }
            }
            else
            {
                left[k] = inL;
                right[k] = inR;
            }
            detunePhaseA = wrapOnce(detunePhaseA + incA);
            detunePhaseB = wrapOnce(detunePhaseB + incB);
        }
    }

    // 10.
    if (ran && !layered)
        for (int i = 0; i < m; ++i)
        {
            left[i] += octDiff[i];
            right[i] += octDiff[i];
        }

    // 11.
    if (hasClusters)
    {
        std::copy(savedL, savedL + m, left);
        std::copy(savedR, savedR + m, right);
    }

    if (outRight == nullptr || outRight == left)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + aliasRight[i]) * 0.5f;
}
