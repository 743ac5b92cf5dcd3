// The magnet looper: records the magnets' per-sample positions from the
// display engine's trajectories into one ring per magnet, and plays a captured
// stretch of the rings back into those trajectories, so every voice then bends
// its cycle with the played-back positions.
#include "processor/VeskProcessor.h"

#include "engine/MagnetEngine.h"
#include "modulation/DebugLog.h"
#include "modulation/ControlCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kRing = VeskProcessor::kLooperLength;

// Loop-relative index k reduced into 0 .. L-1 (no division in the usual case).
inline int wrapIndex(long long k, int L) noexcept
{
    if (k >= 0 && k < L)
        return static_cast<int>(k);
    const long long r = k % L;
    return static_cast<int>(r < 0 ? r + L : r);
}

// A play position as the editor or a previous loop length may have left it;
// only non-finite or absurd values are unusable, and they restart the loop.
double usablePosition(double p) noexcept
{
    return std::isfinite(p) && std::fabs(p) < 1.0e12 ? p : 0.0;
}
} // namespace

void VeskProcessor::runMagnetLooper(int numSamples)
{
    auto* engine = numVoices > 0 && voices[0] != nullptr ? voices[0]->magnetEngine : nullptr;
    if (engine == nullptr || numSamples <= 0)
        return;
    const int n = std::min(numSamples, MagnetEngine::trajectoryLength);
    auto& trajX = engine->positionsX;
    auto& trajY = engine->positionsY;

    // Recording wins over playback, block by block.
    if (looperRecording.load(relaxed))
    {
        looperPlayBlocks = 0;
        float bpm = hostBpm.load(relaxed);
        if (!(bpm >= 20.0f))
            bpm = 120.0f;
        // Sixteen quarter notes at the host tempo, at most the ring.
        const double sixteenQuarters = 60.0 / (double) bpm * 4.0 * currentSampleRate * 4.0;
        const int limit = (int) std::min(sixteenQuarters, (double) kRing);

        int head = looperWriteHead.load(relaxed);
        if (head < 0 || head >= kRing)
            head = 0;
        // Magnet by magnet, so each ring is written in one sequential run
        // (two when the block crosses the ring's end).
        const int first = std::min(n, kRing - head);
        for (int m = 0; m < kNumMagnets; ++m)
        {
            if (!magnets[m].exists)
                continue;
            std::copy(trajX[m], trajX[m] + first, looperX[m] + head);
            std::copy(trajY[m], trajY[m] + first, looperY[m] + head);
            std::copy(trajX[m] + first, trajX[m] + n, looperX[m]);
            std::copy(trajY[m] + first, trajY[m] + n, looperY[m]);
        }
        head = (head + n) % kRing;
        // Grows by one per sample up to the limit, and drops to it at once
        // when the tempo has shortened the limit.
        const int recorded = std::min(std::clamp(looperSamplesRecorded.load(relaxed), 0, kRing) + n, limit);
        looperWriteHead.store(head, relaxed);
        looperSamplesRecorded.store(recorded, relaxed);
        return;
    }

    if (!looperPlayingFlag.load(relaxed))
    {
        looperPlayBlocks = 0;
        return;
    }

    const int len = std::min(looperSamplesRecorded.load(relaxed), kRing);
    if (len <= 1)
        return;

    // Loop points come from parameters (0 .. 1); anything else is clamped so
    // the loop always lies inside the recording.
    const auto point = [](float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; };
    const int start = (int) (point(loopStart.load(relaxed), 0.0f) * (float) (len - 1));
    const int end = (int) (point(loopEnd.load(relaxed), 1.0f) * (float) (len - 1));
    const int L = std::max(end - start, 1);

    int frozenHead = looperFrozenWriteHead.load(relaxed);
    if (frozenHead < 0 || frozenHead >= kRing)
        frozenHead = 0;
    // Loop position p (0 .. L-1) of the captured stretch: len samples before
    // the frozen write head, shifted by the loop start.
    long long base = ((long long) frozenHead - len + start) % kRing;
    if (base < 0)
        base += kRing;
    const int ringBase = (int) base;
    // p lies in 0 .. L-1 and L < kRing, so one subtraction wraps it.
    const auto ring = [ringBase](int p) {
        const int r = ringBase + p;
        return r < kRing ? r : r - kRing;
    };

    auto& reg = paramRegistry;
    const float F = control_curves::speedScale(reg.allSpeed.value) * magnetSpeedScale
                    * control_curves::speedScale(reg.allSpeedDepth.value);

    ModulatedParam& scrubRec = reg.looperScrub;
    const bool scrubPerSample = scrubRec.dirty.load(relaxed);
    const float scrubBlock = scrubRec.getBlockValue();

    // Per-block picture of each magnet.
    bool exists[kNumMagnets];
    bool recorded[kNumMagnets];
    float rate[kNumMagnets];
    int refMagnet = -1;
    for (int m = 0; m < kNumMagnets; ++m)
    {
        exists[m] = magnets[m].exists;
        recorded[m] = exists[m] && looperMagRec[m].load(relaxed);
        if (recorded[m] && refMagnet < 0)
            refMagnet = m;
        rate[m] = 1.0f;
        const float recSpeed = looperRecSpeed[m].load(relaxed);
        const float speed = reg.magSpeed[m].value;
        if (std::fabs(recSpeed) >= 0.001f && std::fabs(speed - recSpeed) >= 0.0001f)
            rate[m] = speed / recSpeed;
        if (!std::isfinite(rate[m]))
            rate[m] = 1.0f;
    }

    double pos[kNumMagnets];
    int dirs[kNumMagnets];
    for (int m = 0; m < kNumMagnets; ++m)
    {
        pos[m] = usablePosition(looperPlayPos[m].load(relaxed));
        dirs[m] = looperMagnetDir[m].load(relaxed);
    }

    // The scrub value of every sample, read once per sample.
    float scrubAt[MagnetEngine::trajectoryLength];
    for (int i = 0; i < n; ++i)
        scrubAt[i] = scrubPerSample ? scrubRec.getSampleValueAt(i) : scrubBlock;

    // One recorded magnet's sample i: read the loop at its position, then move on.
    const auto playSample = [&](int m, int i) {
        const double p = pos[m];
        const long long k = (long long) p;
        const float frac = (float) (p - (double) k);
        const int k0 = wrapIndex(k, L);
        const int r0 = ring(k0);
        const int r1 = ring(k0 + 1 < L ? k0 + 1 : 0);
        trajX[m][i] = (1.0f - frac) * looperX[m][r0] + frac * looperX[m][r1];
        trajY[m][i] = (1.0f - frac) * looperY[m][r0] + frac * looperY[m][r1];

        const float scrub = scrubAt[i];
        double next;
        if (std::fabs(scrub) > 0.001f)
        {
            next = std::clamp((double) (scrub + 1.0f) * 0.5 * L, 0.0, (double) (L - 1));
        }
        else
        {
            int dir = looperPingPongFlag ? dirs[m] : looperPlayDir;
            if (dir == 0)
                dir = 1;
            next = p + (double) dir * (double) rate[m] * (double) F;
            if (looperPingPongFlag)
            {
                for (int round = 0; round < 4 && !(next >= 0.0 && next < L); ++round)
                {
                    if (next >= L)
                    {
                        next = 2.0 * L - next;
                        dirs[m] = dirs[m] < 0 ? 1 : -1;
                    }
                    if (next < 0.0)
                    {
                        next = -next;
                        dirs[m] = dirs[m] <= 0 ? 1 : -1;
                    }
                }
            }
            else if (next >= L)
            {
                next = next < 2.0 * L ? next - L : std::fmod(next, (double) L);
            }
            else if (next < 0.0)
            {
                next = next >= -(double) L ? next + L : std::fmod(next, (double) L) + L;
            }
        }
        pos[m] = usablePosition(next);
    };

    // Magnet by magnet, so each ring is read in one run. The magnet that sets
    // the pace goes first: where it plays at each sample is where magnets
    // without a recording write their live motion into the loop.
    int refRing[MagnetEngine::trajectoryLength];
    if (refMagnet >= 0)
    {
        for (int i = 0; i < n; ++i)
        {
            refRing[i] = ring(wrapIndex((long long) pos[refMagnet], L));
            playSample(refMagnet, i);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            refRing[i] = ring(i % L);
    }

    for (int m = 0; m < kNumMagnets; ++m)
    {
        if (!exists[m] || m == refMagnet)
            continue;
        if (recorded[m])
        {
            for (int i = 0; i < n; ++i)
                playSample(m, i);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                looperX[m][refRing[i]] = trajX[m][i];
                looperY[m][refRing[i]] = trajY[m][i];
            }
        }
    }

    for (int m = 0; m < kNumMagnets; ++m)
    {
        if (recorded[m])
        {
            looperPlayPos[m].store(pos[m], relaxed);
            looperMagnetDir[m].store(dirs[m], relaxed);
        }
        if (exists[m])
        {
            magnets[m].posX = trajX[m][n - 1];
            magnets[m].posY = trajY[m][n - 1];
        }
    }

    // The strip follows the magnet that sets the loop's pace.
    int shown = refMagnet;
    for (int m = 0; m < kNumMagnets && shown < 0; ++m)
        if (exists[m])
            shown = m;
    if (shown >= 0)
    {
        double at = std::fmod(pos[shown], (double) L);
        if (at < 0.0)
            at += L;
        looperPlayhead.store((float) (at / L), relaxed);
    }

    if (looperPlayBlocks++ % 100 == 0 && DebugLog::wants("wf"))
    {
        char line[160];
        std::snprintf(line, sizeof line, "looper play len=%d start=%d end=%d L=%d pos=%.1f head=%.3f dir=%d pp=%d", len,
                      start, end, L, shown >= 0 ? pos[shown] : 0.0, (double) looperPlayhead.load(relaxed),
                      looperPlayDir, looperPingPongFlag ? 1 : 0);
        DebugLog::getInstance().log("wf", line);
    }
}

void VeskProcessor::retriggerLooper()
{
    for (int m = 0; m < kNumMagnets; ++m)
    {
        looperPlayPos[m].store(0.0, relaxed);
        looperMagnetDir[m].store(looperPlayDir, relaxed);
    }
}
