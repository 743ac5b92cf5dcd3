/*
 * Bends an oscillator's waveform in place, by letting each live magnet pull samples whose phase
 * lies within its reach. process() resolves the block's parameter values, prepareMainPath() turns
 * them into stage switches and one LiveMagnet record per acting magnet, and then one of two loops
 * runs: runMainPath() goes sample by sample when something must be read per sample, runBlockPath()
 * goes magnet by magnet over stretches otherwise. In both, the magnets work in parallel on the
 * same input, their changes are summed, and straightening, anchors, noise and the vertical view
 * follow. Each pass stores its change in a per-magnet history indexed by cycle position, which the
 * echo taps use, so history writes must come before the taps. The two loops repeat the same
 * arithmetic, so a change to one stage has to be made in both.
 */
#include "engine/MagnetEngine.h"

#include "engine/MagnetEngineBlockSetup.h"
#include "engine/MagnetEngineDetail.h"
#include "engine/MagnetStretchKernels.h"
#include "modulation/ModRouter.h"
#include "modulation/ModulatedParam.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace magnet_detail;

namespace
{
using magnet_detail::Clock;

// Running average in microseconds that takes a tenth of each new measurement: an average of 10 and
// a new duration of 20 microseconds give 11.
inline void smoothTiming(float& t, Clock::duration d) noexcept
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    t = 0.9f * t + 0.1f * (static_cast<float>(ns) / 1000.0f);
}

// Decides which position modulation slots prepareMainPath accepts. Sources 0, 1 and 14 to 19
// qualify unconditionally, source 2 depends on lfoPerVoice[0], and 5 to 11 map to entries 1 to 7,
// so source 5 reads lfoPerVoice[1]. Other numbers give false and their slots are skipped.
inline bool isPerVoiceSource(int source, const ModRouter& router) noexcept
{
    if (source == 0 || source == 1 || (source >= 14 && source <= 19))
        return true;
    if (source == 2)
        return router.lfoPerVoice[0];
    if (source >= 5 && source <= 11)
        return router.lfoPerVoice[source - 4];
    return false;
}

// Values below 0.001 in magnitude count as absent throughout the engine.
inline bool above(float v, float limit) noexcept { return std::fabs(v) > limit; }
} // namespace

//==============================================================================
MagnetEngine::MagnetEngine() noexcept
{
    std::fill(std::begin(harmonicGain), std::end(harmonicGain), 6.0f);
    // A marker rather than a real shape: prepareMainPath compares this with the magnet's shape,
    // and the mismatch makes it fill the profile curve before the curve is first read.
    std::fill(std::begin(profileShape), std::end(profileShape), -999.0f);
}

// Sets up what depends on the sample rate, fills the noise table and blanks the picture. The
// histories and the oscillator-side phases are left as they are; noteOn clears those.
void MagnetEngine::prepare(double newSampleRate, int /*maxBlockSize*/)
{
    // Zero, negative, NaN and infinite rates are ignored and the previous rate stays in force.
    if (newSampleRate > 0.0 && std::isfinite(newSampleRate))
        sampleRate = newSampleRate;

    // One-pole coefficient for a time constant of 50 ms: at 48000 Hz that is 2400 samples, so
    // about 0.00042 of the remaining difference is covered per sample.
    autoZoom.smoothingCoeff = 1.0f - std::exp(-1.0f / (0.05f * static_cast<float>(sampleRate)));

    // The fixed seed gives the same table on every call. The low 31 bits are scaled to 0..1 and
    // then stretched to -1..1, so masked bits of 0x40000000 become 0.5 and then 0.
    uint32_t x = 12345u;
    for (float& entry : noiseTable)
    {
        x = x * 1664525u + 1013904223u;
        entry = 2.0f * (static_cast<float>(x & 0x7FFFFFFFu) * (1.0f / 2147483648.0f)) - 1.0f;
    }

    std::fill(std::begin(wave), std::end(wave), 0.0f);
}

void MagnetEngine::reset()
{
    // The magnet array is optional here, unlike the picture below, which is cleared in either
    // case.
    if (magnets != nullptr)
        for (int m = 0; m < kNumMagnets; ++m)
        {
            magnets[m].motionX = 0.0f;
            magnets[m].motionY = 0.0f;
        }
    std::fill(std::begin(wave), std::end(wave), 0.0f);
}

void MagnetEngine::noteOn(float /*velocity*/)
{
    std::fill(std::begin(wave), std::end(wave), 0.0f);
    // Relies on history being an array member, so that sizeof covers every magnet's row.
    std::memset(history, 0, sizeof(history));
    // The rows were just zeroed in full, so the zeroed length of each is the longest cycle and
    // clearHistory has nothing left to do until a pass writes again.
    std::fill(std::begin(historyClearTo), std::end(historyClearTo), static_cast<int32_t>(maxCycleLength));

    if (registry != nullptr)
    {
        ParamRegistry& r = *registry;
        for (int m = 0; m < kNumMagnets; ++m)
        {
            ModulatedParam* records[] = { &r.magForce[m], &r.magSize[m], &r.magPolarity[m], &r.magShape[m],
                                          &r.magResolution[m], &r.magUpDown[m], &r.magLeftRight[m],
                                          &r.magPhase[m], &r.magSpeed[m], &r.magDelay[m], &r.magFeedback[m],
                                          &r.magUnfold[m], &r.magBend[m], &r.magFx[m] };
            // Marking alone does not send the block down the per-sample path: process() also asks
            // for isModulated() before it keeps a record for per-sample reading.
            for (ModulatedParam* rec : records)
                rec->markDirty();
        }
    }

    detunePhaseA = -1.0;
    detunePhaseB = -1.0;
    fmPhase = 0.0;
}

// historyClearTo[m] is the length of the row's start known to be zero, and the passes set it back
// to 0 when they write. Silent magnets can therefore be cleared in each block at almost no cost.
// If 200 entries are clear and a lower note makes the cycle 400 long, the row is filled again up
// to 400.
void MagnetEngine::clearHistory(int m) noexcept
{
    const int32_t length = std::clamp(cycleLength, 0, static_cast<int32_t>(maxCycleLength));
    if (historyClearTo[m] >= length)
        return;
    std::fill(history[m], history[m] + length, 0.0f);
    historyClearTo[m] = length;
}

//==============================================================================
__attribute__((always_inline)) inline float MagnetEngine::profileAt(const LiveMagnet& lm, float u) const noexcept
{
    // The table is filled once per block for the shape at the block's start, so a shape that moves
    // within the block has to be evaluated directly.
    return lm.shapePerSample ? magnetProfile(u, lm.shape) : readMagnetProfileCurve(profileCurves[lm.m], u);
}

// Refreshes a magnet for the current sample. A null entry means the parameter holds for the block
// and the value copied by prepareMainPath stays. It must run before the passes of that sample, and
// after the router's sample index has been set. Values go to the shared record as well as to the
// live one, because magnetForceAt reads the shared record.
void MagnetEngine::readMagnetPerSample(LiveMagnet& lm) noexcept
{
    MagnetState& rec = magnets[lm.m];
    ModulatedParam* const* ps = lm.perSample;
    if (ps[kForce] != nullptr)
        rec.force = lm.force = ps[kForce]->getSampleValue();
    if (ps[kSize] != nullptr)
        rec.size = lm.size = sizeFromParam(ps[kSize]->getSampleValue());
    if (ps[kPolarity] != nullptr)
        rec.polarity = lm.polarity = polarityFromParam(ps[kPolarity]->getSampleValue());
    if (ps[kShape] != nullptr)
        rec.shape = lm.shape = ps[kShape]->getSampleValue();
    if (ps[kResolution] != nullptr)
        rec.resolution = lm.resolution = ps[kResolution]->getSampleValue();
    if (ps[kPhase] != nullptr)
        rec.phase = lm.phase = ps[kPhase]->getSampleValue();
    if (ps[kUnfold] != nullptr)
        rec.unfold = lm.unfold = ps[kUnfold]->getSampleValue();
    if (ps[kBend] != nullptr)
        rec.bend = lm.bend = ps[kBend]->getSampleValue();
    // The echo taps read these records' `value`.
    if (ps[kDelay] != nullptr)
        ps[kDelay]->getSampleValue();
    if (ps[kFeedback] != nullptr)
        ps[kFeedback]->getSampleValue();
    // The effect amount has no field in the shared record, so only the live copy is updated. hasFx
    // was already set for the block when this record is present, even if the amount started at 0.
    if (ps[kFx] != nullptr)
        lm.fxAmount = ps[kFx]->getSampleValue();
}

//==============================================================================
// Position and height of a magnet at one sample before the view's transform:
// the followed trajectory's, moved by the position modulation.
__attribute__((always_inline)) inline void MagnetEngine::rawPlace(const LiveMagnet& lm, int idx, float& xOut,
                                                                  float& levelOut) const noexcept
{
    // Outside the trajectory's samples, or with no trajectory at all, the magnet falls back to its
    // resting position and to the level worked out for the block.
    const bool inTrajectory = lm.follows && idx >= 0 && idx < trajectoryLength;

    // Trajectories are stored as one row of trajectoryLength samples per magnet.
    float x = inTrajectory ? trajectoryX[lm.m * trajectoryLength + idx] : lm.posX;
    float level = lm.level;

    if (lm.numPosMods > 0 || inTrajectory)
    {
        // Source rows hold 2048 samples; later positions take the last one.
        const int si = std::clamp(idx, 0, trajectoryLength - 1);
        float dy = 0.0f;
        for (int k = 0; k < lm.numPosMods; ++k)
        {
            // Each source moves the magnet along its slot's own line: a source value of 0.5 on a
            // slot with a horizontal span of 0.4 adds 0.2 to x.
            const float s = router->getSourceSample(lm.posModSource[k], si);
            x += s * lm.posModDX[k];
            dy += s * lm.posModDY[k];
        }
        // The vertical offset takes effect per sample only inside a trajectory. The sum is clamped
        // before the conversion, so levelFromY receives a height within 0..1.
        if (inTrajectory)
            level = levelFromY(clamp01(trajectoryY[lm.m * trajectoryLength + idx] + dy), lm.openDU);
    }
    // Clamped after the modulation has been added, which gives viewPlace the bounded x it expects.
    xOut = clamp01(x);
    levelOut = level;
}

// The global phase shift, then the magnet centre and zoom, on a clamped x:
// x after the shift and its transformed xT.
__attribute__((always_inline)) inline void MagnetEngine::viewPlace(const PassContext& ctx, float& x,
                                                                   float& xT) const noexcept
{
    // The shift goes round the cycle instead of stopping at its ends: x of 0.1 with a shift of 0.3
    // lands at 0.8.
    if (std::fabs(phaseShift) > 0.0001f)
        x = frac(x - phaseShift);

    xT = x;
    if (ctx.magCentreOn)
    {
        const float mc = ctx.magCentre;
        // Negative values push magnets away from the middle and positive ones draw them to it. For
        // x of 0.7, a value of -0.5 gives 0.9 and 0.5 gives 0.6; at 1 they all meet at 0.5. Only
        // the outward move can leave the cycle, so only it is clamped.
        xT = mc <= 0.0f ? clamp01(x + 2.0f * (x - 0.5f) * (-mc)) : x + (0.5f - x) * mc;
    }
    // Scales about the middle and comes after the centre move. With a factor of 2, 0.6 becomes
    // 0.7. The result is not clamped, so a zoomed magnet may lie beyond the cycle's ends.
    if (ctx.magZoomOn)
        xT = (xT - 0.5f) * ctx.magZoomFactor + 0.5f;
}

__attribute__((always_inline)) inline float MagnetEngine::placedSize(const LiveMagnet& lm,
                                                                     const PassContext& ctx) noexcept
{
    // The floor keeps a strongly shrunk magnet from getting a zero or negative size. The reach
    // test asks for more than 0.0001, so a magnet sitting exactly on the floor reaches nothing.
    // prepareMainPath repeats this formula for its fixed shapes, and the two must agree.
    return ctx.magZoomOn ? std::max(ctx.magZoomFactor * lm.size, 0.0001f) : lm.size;
}

__attribute__((always_inline)) inline void MagnetEngine::placeMagnet(const LiveMagnet& lm, const PassContext& ctx,
                                                                     PassResult& r) const noexcept
{
    // blockOffset turns an index within this call into one within the trajectory and source rows,
    // which span several sub-blocks.
    rawPlace(lm, blockOffset + ctx.index, r.x, r.level);
    viewPlace(ctx, r.x, r.xT);
    r.sizeT = placedSize(lm, ctx);
}

// Normalised distance of read position rp from a magnet at transformed xT
// with transformed size sizeT; 999 when the magnet reaches nothing.
__attribute__((always_inline)) inline float MagnetEngine::reachDistance(const LiveMagnet& lm, float rp, float xT,
                                                                        float sizeT, bool hardWall) noexcept
{
    // Without the hard wall, distance is taken the shorter way round the cycle: from 0.95 to 0.05
    // it is 0.1 and not 0.9. With a size of 0.2 that gives 0.5, well within reach, while the hard
    // wall keeps 0.9 and the magnet misses.
    float d = std::fabs(rp - xT);
    if (!hardWall && d > 0.5f)
        d = 1.0f - d;
    // A fixed shape has its reciprocal size ready, which replaces a division per sample; 0 there
    // stands for a size too small to reach anything.
    if (lm.fixedShape)
        return lm.invSizeT > 0.0f ? d * lm.invSizeT : 999.0f;
    return sizeT > 0.0001f ? d / sizeT : 999.0f;
}

// The sample s within the magnet's reach (r.dn < 1) bent by its pull, bend
// and effect.
__attribute__((always_inline)) inline float MagnetEngine::pullSample(const LiveMagnet& lm, float s,
                                                                     const PassContext& ctx, const PassResult& r,
                                                                     const float* harmonic) noexcept
{
    // Only the distance fed to the pull may be replaced by the unfolded one. r.dn stays as
    // measured, because it decided the reach and the effect below still uses it.
    float u = r.dn;
    // Unfolding works on the signed offset from the place before the centre and zoom transform,
    // with the untransformed size, whereas the reach was measured with the transformed ones.
    if (std::fabs(lm.unfold) > 0.001f)
        u = unfoldDistance(ctx.rp - r.x, lm.size, lm.unfold);

    PullShape moving;
    // The pull's settings are rebuilt per sample only if one of them is modulated; otherwise the
    // copy made at the start of the block is used.
    if (!lm.fixedShape)
        moving = makePullShape(lm.polarity, lm.shape, lm.resolution, lm.phase, lm.unfold, r.sizeT, ctx.sameForm);
    const PullShape& ps = lm.fixedShape ? lm.pull : moving;
    // The force is handed over separately from the shape settings, which is why a modulated force
    // alone does not make a shape count as moving.
    const float f = magnetPull([&](float v) { return profileAt(lm, v); }, ps, u, lm.force);

    s = applyPull(s, r.level, f, lm.force, ctx.absoluteMix);
    // The order matters: the bend acts on the pulled sample, and the effect then works in place on
    // the bent one.
    if (std::fabs(lm.bend) > 0.001f)
        s = bendSample(s, lm.bend);
    if (lm.hasFx)
        applyMagnetFx(&s, lm.fxAmount, lm.distortType, r.dn, ctx.pf, r.sizeT, lm.m, harmonic);
    return s;
}

// A magnet's pass once it is placed (r.x, r.xT, r.sizeT, r.level, r.dn):
// pull, history, echo taps and cluster share; returns the change.
__attribute__((always_inline)) inline float MagnetEngine::passPlaced(const LiveMagnet& lm, float input,
                                                                     const PassContext& ctx,
                                                                     PassResult& r) noexcept
{
    // s is the running sample and input stays untouched, so that every difference below is
    // measured against what the magnet received.
    float s = input;
    if (r.dn < 1.0f)
        s = pullSample(lm, s, ctx, r);

    // Stored before the taps, so the row holds the pull's change without this sample's echoes. A
    // sample out of reach stores 0, which overwrites what the previous cycle left at this
    // position.
    history[lm.m][ctx.historyIndex] = s - input;
    // The row can no longer be assumed zero, so the next clearHistory has to fill it.
    historyClearTo[lm.m] = 0;
    if (lm.hasTaps)
        applyEchoTaps(lm, ctx, r, s);

    const float change = s - input;
    // Both cluster buffers collect the sum of their magnets' changes, echoes included, for
    // matchClusterLevels, which runs once all magnets have been through this sample.
    if (hasClusters && ctx.index < clusterBufferLength && (lm.cluster == 0 || lm.cluster == 1))
        clusterBuffers[lm.cluster][ctx.index] += change;
    return change;
}

__attribute__((always_inline)) inline float MagnetEngine::passMagnet(const LiveMagnet& lm, float input, const PassContext& ctx, PassResult& r) noexcept
{
    // A magnet that stands still was placed once by prepareMainPath. Only its distance is measured
    // anew, since the read position moves with each sample.
    if (lm.fixedPlace)
    {
        r.x = lm.fixedX;
        r.xT = lm.fixedXT;
        r.sizeT = lm.fixedSizeT;
        r.level = lm.level;
    }
    else
    {
        placeMagnet(lm, ctx, r);
    }
    r.dn = reachDistance(lm, ctx.rp, r.xT, r.sizeT, ctx.hardWall);
    return passPlaced(lm, input, ctx, r);
}

//==============================================================================
float MagnetEngine::magnetForceAt(int m, float position, float sample, float x, float size, float level,
                                  float force, float absoluteMix, bool hardWall, bool sameForm,
                                  bool shapePerSample) const noexcept
{
    // Gives the change a magnet would make to one sample at a place, size and force chosen by the
    // caller. It writes nothing: no history, taps, cluster share or effect. The remaining settings
    // come from the magnet's shared record, and muted magnets are not turned away here.
    if (magnets == nullptr || m < 0 || m >= kNumMagnets || !magnets[m].exists)
        return 0.0f;

    const float l = position - x;
    float d = std::fabs(l);
    // The negated comparisons, here and for u below, also turn NaN into no change.
    if (!(size > 0.0001f))
        return 0.0f;
    if (!hardWall && d > 0.5f)
        d = 1.0f - d;
    float u = d / size;
    if (!(u < 1.0f))
        return 0.0f;

    const MagnetState& rec = magnets[m];
    if (std::fabs(rec.unfold) > 0.001f)
        u = unfoldDistance(l, size, rec.unfold);

    const float* curve = profileCurves[m];
    const float shape = rec.shape;
    // Built anew on every call, since the caller's size may differ from the one the block's
    // prepared shape was made for.
    const PullShape ps = makePullShape(rec.polarity, rec.shape, rec.resolution, rec.phase, rec.unfold, size, sameForm);
    const float f = magnetPull(
        [&](float v) { return shapePerSample ? magnetProfile(v, shape) : readMagnetProfileCurve(curve, v); }, ps, u,
        force);

    const float pulled = applyPull(sample, level, f, force, absoluteMix);
    // The bend applies to the pulled sample as a whole, so the original is subtracted only
    // afterwards to get the change.
    if (std::fabs(rec.bend) > 0.001f)
        return bendSample(pulled, rec.bend) - sample;
    return pulled - sample;
}

// Reads a magnet's stored change at a position given in cycles, interpolating linearly between
// neighbours and wrapping at both ends. With a cycle of 100, position 1.255 becomes 25.5, halfway
// between entries 25 and 26, and -0.1 becomes 90. Bad magnet numbers and an empty cycle give 0,
// and a non-finite position counts as 0.
float MagnetEngine::readHistory(int m, float position) const noexcept
{
    const int L = cycleLength;
    if (m < 0 || m >= kNumMagnets || L < 1)
        return 0.0f;
    if (!std::isfinite(position))
        position = 0.0f;

    const float fl = static_cast<float>(std::min(L, static_cast<int>(maxCycleLength)));
    float t = std::fmod(fl * position, fl);
    if (t < 0.0f)
        t += fl;
    // A tiny negative t comes back as exactly L after the addition.
    const int n = static_cast<int>(fl);
    int k = static_cast<int>(t);
    if (k >= n || k < 0)
        k = 0;
    // The last entry's neighbour is the first one, so the reading has no step where the cycle
    // closes.
    const int k1 = k + 1 < n ? k + 1 : 0;
    const float* h = history[m];
    return h[k] + (h[k1] - h[k]) * (t - std::floor(t));
}

float sampleCurveTable(const float* table, float s, float position) noexcept
{
    constexpr int rows = 513, columns = 2049;
    float r = (s * 0.5f + 0.5f) * 512.0f;
    float c = position * 2048.0f;
    // The comparisons are written so that NaN lands on the lower bound.
    r = r > 0.0f ? (r < 512.0f ? r : 512.0f) : 0.0f;
    c = c > 0.0f ? (c < 2048.0f ? c : 2048.0f) : 0.0f;
    const int i = static_cast<int>(r), j = static_cast<int>(c);
    // At the upper bound the neighbour would lie past the table, so it is held at the last row or
    // column; the fraction is 0 there and the value is unaffected.
    const int i1 = std::min(i + 1, rows - 1), j1 = std::min(j + 1, columns - 1);
    const float* row0 = table + i * columns;
    const float* row1 = table + i1 * columns;
    const float fc = c - static_cast<float>(j);
    const float top = row0[j] + (row0[j1] - row0[j]) * fc;
    const float bottom = row1[j] + (row1[j1] - row1[j]) * fc;
    return top + (bottom - top) * (r - static_cast<float>(i));
}

//==============================================================================
void MagnetEngine::process(float* buffer, int n)
{
    // With nothing to work on, the buffer is left exactly as it came, without clamping or
    // publishing.
    if (oscillator == nullptr || magnets == nullptr)
    {
        timings[0] = timings[1] = timings[2] = 0.0f;
        return;
    }
    // An unusable buffer becomes an empty block: the parameters are still resolved, but no sample
    // is read or written.
    if (n < 0 || buffer == nullptr)
        n = 0;

    const bool profiling = profilerEnabled != nullptr && *profilerEnabled;
    tapTime = {};

    // Cluster filter: the per-block writes of this call go to a local copy.
    MagnetState* const sharedMagnets = magnets;
    // -1 lets all magnets through, -2 only those in no cluster, and any other value only that
    // cluster. The rest are marked as not existing in the local copy, which hides them from every
    // later step without touching the shared records.
    if (clusterFilter != -1)
    {
        std::copy(sharedMagnets, sharedMagnets + kNumMagnets, localMagnets);
        for (MagnetState& ms : localMagnets)
            if (clusterFilter == -2 ? ms.cluster >= 0 : ms.cluster != clusterFilter)
                ms.exists = false;
        // From here on the member points at the copy. The last line of this function puts it back,
        // so any return added in between has to do the same.
        magnets = localMagnets;
    }

    // Decided after the filter, so a cluster that was filtered out does not switch on the cluster
    // stages.
    hasClusters = false;
    for (int m = 0; m < kNumMagnets; ++m)
        if (magnets[m].exists && !magnets[m].muted && magnets[m].cluster >= 0)
            hasClusters = true;
    // The passes add to these buffers, so the part this block uses has to start at zero.
    if (hasClusters)
        for (auto& cb : clusterBuffers)
            std::fill(cb, cb + std::min(n, static_cast<int>(clusterBufferLength)), 0.0f);

    BlockSetup setup;
    setup.live = liveMagnets;
    PassContext& ctx = setup.ctx;

    // Cycle geometry. A frequency of 0 (or a broken rate) must not make the
    // cycle length infinite: it then counts as the longest cycle, unmoving.
    const double hz = static_cast<double>(frequency);
    const bool usable = std::isfinite(hz) && hz > 0.0 && sampleRate > 0.0;
    setup.inc = usable ? hz / sampleRate : 0.0;
    // Whole cycles per sample do not alter the phase. Keeping only the fraction, such as 0.25 for
    // 1.25, lets the loops wrap with a single subtraction.
    setup.incWrapped = setup.inc - std::floor(setup.inc);
    // The oscillator's phase is taken as that of the block's last sample, so the first lies n - 1
    // steps back. For 4 samples, a step of 0.1 and a phase of 0.5, the block runs through 0.2,
    // 0.3, 0.4 and 0.5.
    setup.p0 = fracD(readOscillatorPhase() - static_cast<double>(n - 1) * setup.inc);
    {
        const double len = usable ? sampleRate / hz : static_cast<double>(maxCycleLength);
        // Whole samples per cycle, rounded down and held between 1 and the longest cycle: 100 Hz
        // at 48000 Hz gives 480. The history and picture arrays rely on that upper limit.
        cycleLength = len >= maxCycleLength ? static_cast<int32_t>(maxCycleLength)
                                            : std::max(1, static_cast<int>(len));
    }

    bindOscillatorPhase();

    // History clearing of silent magnets, and the display engine's periodic
    // wipe of histories that no echo reads.
    bool housekeeping = false;
    // The wipe falls on every 150th call.
    if (isDisplayEngine && ++housekeepingCounter > 149)
    {
        housekeepingCounter = 0;
        housekeeping = true;
    }
    for (int m = 0; m < kNumMagnets; ++m)
    {
        const MagnetState& ms = magnets[m];
        // Anchored magnets count as silent here because they get no pass in the loops, so nothing
        // would refresh their rows.
        const bool silent = !ms.exists || ms.muted || ms.anchored;
        // At this point the records still hold the values from before this block's parameter
        // reads. Phase counts alongside delay with feedback because it also produces echo taps.
        const bool echoing = (above(ms.delay, 0.001f) && above(ms.feedback, 0.001f)) || above(ms.phase, 0.001f);
        if (silent || (housekeeping && !echoing))
            clearHistory(m);
    }

    // The optional switches are pointers, and a missing one counts as off.
    ctx.hardWall = hardWallEnabled != nullptr && *hardWallEnabled;
    ctx.sameForm = sameFormEnabled != nullptr && *sameFormEnabled;

    float magZoom = 0.0f, magCenter = 0.0f;
    ParamRegistry* const reg = registry;
    if (reg != nullptr)
    {
        ctx.absoluteMix = reg->magAbsolute.getBlockValue();
        // While paused, zoom and centre stay at 0 and no record is kept for per-sample reading.
        if (!magnetsPaused)
        {
            magZoom = reg->magZoom.getBlockValue();
            magCenter = reg->magCenter.getBlockValue();
            if (isDirty(reg->magZoom))
                setup.magZoomRec = &reg->magZoom;
            if (isDirty(reg->magCenter))
                setup.magCenterRec = &reg->magCenter;
        }
    }
    ctx.magZoomFactor = magZoomFactorFrom(magZoom);
    ctx.magCentre = magCenter;

    if (reg != nullptr && router != nullptr)
    {
        uint8_t invert[kNumMagnets];
        for (int m = 0; m < kNumMagnets; ++m)
            invert[m] = magnets[m].reversed ? 1 : 0;
        reg->bindMagnetMacros(router, invert);
    }

    // Block values of the magnet parameters; records that stay dirty are read
    // per sample.
    ModulatedParam* perSampleRecs[kNumMagnets][kNumMagnetParams] {};
    float fxBlock[kNumMagnets] {};
    if (reg != nullptr)
    {
        // A magnet whose records nobody modulates reads the same block values
        // in every voice: the first voice of a stretch reads them, the others
        // take its row. The display voice's engine smooths its own picture and
        // runs outside the stretches: it always reads.
        static_assert(kNumMagnetParams <= ParamRegistry::MagnetBlockReads::maxRecords);
        ParamRegistry::MagnetBlockReads& shared = reg->magnetBlockReads;
        const bool sharing = router != nullptr && router->inStretch && !isDisplayEngine;
        if (sharing)
        {
            // A change of stretch or of the router's revision empties all shared rows at once, so
            // values read under older routing are not reused.
            const uint32_t revision = router->revision.load(std::memory_order_acquire);
            if (shared.stretch != router->stretchSerial || shared.revision != revision)
            {
                shared.stretch = router->stretchSerial;
                shared.revision = revision;
                shared.held = 0;
            }
        }
        for (int m = 0; m < kNumMagnets; ++m)
        {
            MagnetState& ms = magnets[m];
            if (!ms.exists)
                continue;
            float v[kNumMagnetParams];
            // One bit per magnet tells whether its row is filled, which limits kNumMagnets to the
            // width of an unsigned int. A shared row leaves the per-sample entries null, which is
            // right because only unmodulated magnets are stored.
            if (sharing && (shared.held & (1u << m)) != 0)
                std::copy(shared.values[m], shared.values[m] + kNumMagnetParams, v);
            else
            {
                ModulatedParam* recs[kNumMagnetParams];
                magnetRecords(*reg, m, recs);
                // Only records that modulation moves within the block are read
                // per sample. A record that is merely marked dirty (by a note-on
                // or a knob write) has no modulation: its block value is its value
                // for the whole block, and eleven reads per magnet and sample
                // would cost more than the magnets themselves.
                bool modulated = false;
                for (int k = 0; k < kNumMagnetParams; ++k)
                {
                    // The block value is taken before isDirty is asked, so the check sees the
                    // state the record is left in after the read.
                    v[k] = recs[k]->getBlockValue();
                    modulated = modulated || recs[k]->isModulated();
                    if (isDirty(*recs[k]) && recs[k]->isModulated())
                        perSampleRecs[m][k] = recs[k];
                }
                // One modulated record is enough to keep the whole row out of the shared store,
                // since its value may differ between voices.
                if (sharing && !modulated)
                {
                    std::copy(v, v + kNumMagnetParams, shared.values[m]);
                    shared.held |= 1u << m;
                }
            }
            // Size and polarity are converted from parameter values; the others are used as they
            // are. Without a registry this part is skipped and the records keep the values they
            // already hold.
            ms.force = v[kForce];
            ms.size = sizeFromParam(v[kSize]);
            ms.polarity = polarityFromParam(v[kPolarity]);
            ms.shape = v[kShape];
            ms.resolution = v[kResolution];
            ms.phase = v[kPhase];
            ms.unfold = v[kUnfold];
            ms.bend = v[kBend];
            ms.delay = v[kDelay];
            ms.feedback = v[kFeedback];
            fxBlock[m] = v[kFx];
        }
    }

    // View values of the block.
    float phaseGlobal = 0.0f;
    if (reg != nullptr)
    {
        phaseGlobal = reg->phaseGlobal.getSampleValue();
        ModulatedParam* viewRecs[5] = { &reg->centerX, &reg->zoomX, &reg->warpX, &reg->centerY, &reg->zoomY };
        float view[5];
        for (int k = 0; k < 5; ++k)
        {
            view[k] = viewRecs[k]->getSampleValue();
            if (isDisplayEngine)
            {
                // Each call covers 30 percent of the remaining distance: towards a target of 1
                // from 0, the view passes 0.3, 0.51 and 0.657.
                smoothedView[k] += (view[k] - smoothedView[k]) * 0.3f;
                view[k] = smoothedView[k];
            }
        }
        setup.centerX = view[0];
        setup.zoomX = view[1];
        setup.warpX = view[2];
        setup.centerY = view[3];
        setup.zoomY = view[4];
        if (isDirty(reg->centerX))
            setup.centerXRec = &reg->centerX;
        if (isDirty(reg->zoomX))
            setup.zoomXRec = &reg->zoomX;
        if (isDirty(reg->warpX))
            setup.warpXRec = &reg->warpX;
        if (isDirty(reg->centerY))
            setup.centerYRec = &reg->centerY;
        if (isDirty(reg->zoomY))
            setup.zoomYRec = &reg->zoomY;
    }

    // One parameter drives two zooms, of which at most one acts. A value of 0.5 zooms in with a
    // factor of 0.25 and leaves zoomOut at 0; -0.5 gives a factor of 1 and a zoomOut of 0.25. A
    // zoomOut of 0 means not zoomed out.
    zoomFactor = setup.zoomX > 0.001f ? 1.0f / std::exp2(4.0f * setup.zoomX) : 1.0f;
    zoomOut = setup.zoomX < -0.001f ? std::exp2(4.0f * setup.zoomX) : 0.0f;
    // An exponential scale that treats both directions alike: 1 gives 5, -1 gives 0.2, and values
    // near 0 give no warp.
    warpStrength = above(setup.warpX, 0.001f) ? std::pow(5.0f, setup.warpX) : 1.0f;
    setup.ctx.viewWarpX = setup.warpX;

    handViewToOscillator(setup.centerX);

    // Activity of the block.
    bool magnetWork = false;
    for (int m = 0; m < kNumMagnets; ++m)
    {
        MagnetState& ms = magnets[m];
        if (!ms.exists || ms.muted)
            continue;
        ms.hasFx = above(fxBlock[m], 0.001f);
        ms.hasForce = above(ms.force, 0.001f);
        ms.hasDelayFeedback = above(ms.delay, 0.001f) && above(ms.feedback, 0.001f);
        ms.hasBend = above(ms.bend, 0.001f);
        ms.hasPhase = above(ms.phase, 0.001f);
        ms.hasUnfold = above(ms.unfold, 0.001f);
        ms.active = ms.hasFx || ms.hasForce || ms.hasDelayFeedback || ms.hasBend || ms.hasPhase || ms.hasUnfold;
        // A force that is modulated may rise within the block although its
        // value at the block's start is 0.
        magnetWork = magnetWork || ms.active || ms.anchored || perSampleRecs[m][kForce] != nullptr;
        // An anchored magnet counts as work although it has no pass, because applyAnchors acts
        // after the sum.
        setup.anyAnchored = setup.anyAnchored || ms.anchored;
    }
    const bool viewWork = above(phaseGlobal, 0.001f) || above(setup.centerX, 0.001f)
                          || above(setup.zoomX, 0.001f) || above(setup.warpX, 0.001f)
                          || above(setup.centerY, 0.001f) || above(setup.zoomY, 0.001f);
    if (reg != nullptr)
    {
        setup.straighten = reg->straighten.getBlockValue();
        setup.noise = reg->noiseLayer.getBlockValue();
    }
    const bool shapeWork = above(setup.straighten, 0.001f) || above(setup.noise, 0.001f);

    // With nothing active, both loops and the clamp are skipped and the samples go on unchanged to
    // the display filter and the picture.
    if (magnetWork || viewWork || shapeWork)
    {
        prepareMainPath(setup, perSampleRecs, fxBlock, magZoom, magCenter);

        const auto mainStart = profiling ? Clock::now() : Clock::time_point {};
        // The variants are templates so that the per-sample reads and the clock calls vanish from
        // the loops that do not need them.
        if (setup.perSample)
        {
            if (profiling)
                runMainPath<true, true>(buffer, n, setup);
            else
                runMainPath<true, false>(buffer, n, setup);
        }
        else
        {
            if (profiling)
                runBlockPath<true>(buffer, n, setup);
            else
                runBlockPath<false>(buffer, n, setup);
        }

        const auto loopEnd = profiling ? Clock::now() : Clock::time_point {};
        const auto clampStart = profiling ? Clock::now() : Clock::time_point {};
        for (int i = 0; i < n; ++i)
        {
            const float v = buffer[i];
            // The finite test has to come first, because clamping a NaN would return the NaN. It
            // is also the final limit for the display engine and for the vertical stages, which
            // come after the clamp inside the loops.
            buffer[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
        if (profiling)
        {
            const auto clampEnd = Clock::now();
            smoothTiming(timings[0], loopEnd - mainStart);
            smoothTiming(timings[1], clampStart - loopEnd);
            smoothTiming(timings[2], clampEnd - clampStart);
            smoothTiming(timings[3], setup.readTime);
            smoothTiming(timings[4], setup.magnetTime);
            smoothTiming(timings[5], tapTime);
            smoothTiming(timings[6], setup.tailTime);
            smoothTiming(timings[7], setup.outputTime);
        }
    }
    else
    {
        timings[0] = timings[1] = timings[2] = 0.0f;
    }

    runDisplayFilter(buffer, n);
    // Comes last, so the picture shows the samples exactly as the caller gets them, on the quiet
    // path too.
    publish(buffer, n, setup.p0, setup.incWrapped);

    magnets = sharedMagnets;
}

//==============================================================================
void MagnetEngine::prepareMainPath(BlockSetup& setup, ModulatedParam* const (*perSampleRecs)[kNumMagnetParams],
                                   const float* fxBlock, float magZoom, float magCenter) noexcept
{
    PassContext& ctx = setup.ctx;
    // The display engine takes neither trajectories nor position modulation, so its magnets rest
    // at their own positions.
    const bool follows = !isDisplayEngine && trajectoryX != nullptr && trajectoryY != nullptr;
    const bool posMods = !isDisplayEngine && posModSlots != nullptr && router != nullptr;

    // Stage switches.
    setup.xView = setup.centerXRec != nullptr || above(setup.centerX, 0.001f) || setup.zoomXRec != nullptr
                  || std::fabs(zoomFactor - 1.0f) > 0.0001f || setup.warpXRec != nullptr
                  || std::fabs(warpStrength - 1.0f) > 0.0001f || zoomOut > 0.0001f;
    setup.yCentre = setup.centerYRec != nullptr || above(setup.centerY, 0.001f);
    setup.yZoom = setup.zoomYRec != nullptr || above(setup.zoomY, 0.001f);
    setup.autoZoomOn = autoZoomEnabled != nullptr && *autoZoomEnabled;
    setup.straightenOn = above(setup.straighten, 0.001f);
    // The sign of the noise amount chooses the place: positive values mix noise in after the
    // magnets, negative ones mix table noise in before them, so the magnets pull that noise as
    // well.
    setup.noiseAfter = setup.noise > 0.001f;
    setup.noiseBefore = setup.noise < -0.001f;
    // A missing repeat switch counts as repeating, which leaves the window off.
    setup.zoomWindow = zoomOutRepeat != nullptr && !*zoomOutRepeat;
    ctx.magCentreOn = above(magCenter, 0.001f) || setup.magCenterRec != nullptr;
    ctx.magZoomOn = std::fabs(ctx.magZoomFactor - 1.0f) > 0.001f || setup.magZoomRec != nullptr;
    (void) magZoom;

    // Profile curves follow the shape at the start of the block.
    for (int m = 0; m < kNumMagnets; ++m)
        if (magnets[m].exists && magnets[m].shape != profileShape[m])
        {
            // Refilled only when the shape has changed, since a curve is costly to fill. It has to
            // be done before either loop reads it.
            profileShape[m] = magnets[m].shape;
            fillMagnetProfileCurve(profileCurves[m], profileShape[m]);
        }

    gates[0] = setup.xView;
    gates[1] = setup.yCentre;
    gates[2] = setup.yZoom;
    gates[3] = setup.autoZoomOn;
    gates[4] = setup.straightenOn;
    gates[5] = setup.noiseAfter;
    gates[6] = setup.noiseBefore;
    gates[7] = hasClusters;

    if (registry != nullptr)
    {
        // A moving shift is updated per sample in runMainPath; otherwise it is set here, ahead of
        // the placements further down that depend on it.
        if (isDirty(registry->phaseGlobal))
            setup.phaseGlobalRec = &registry->phaseGlobal;
        else
            phaseShift = registry->phaseGlobal.getBlockValue();
    }

    // The live magnets, in index order.
    setup.numLive = 0;
    bool anyMagnetPerSample = false;
    for (int m = 0; m < kNumMagnets; ++m)
    {
        const MagnetState& ms = magnets[m];
        if (!ms.exists || ms.muted || ms.anchored)
            continue;
        // A magnet too weak to act has no pass at all, unless its force may
        // rise within the block.
        if (!(std::fabs(ms.force) >= 0.001f) && perSampleRecs[m][kForce] == nullptr)
            continue;

        // One copy of a blank record, not a zeroed temporary copied over.
        static const LiveMagnet blank {};
        LiveMagnet& lm = setup.live[setup.numLive++];
        lm = blank;
        lm.m = m;
        lm.posX = ms.posX;
        lm.force = ms.force;
        lm.size = ms.size;
        lm.polarity = ms.polarity;
        lm.shape = ms.shape;
        lm.resolution = ms.resolution;
        lm.phase = ms.phase;
        lm.unfold = ms.unfold;
        lm.bend = ms.bend;
        lm.fxAmount = fxBlock[m];
        lm.distortType = ms.distortType;
        lm.cluster = ms.cluster;
        lm.openDU = ms.openDU;
        lm.follows = follows;

        if (posMods && !ms.fromInside)
            for (int k = 0; k < kPosModSlotsPerMagnet; ++k)
            {
                const PosModSlot& slot = posModSlots[m * kPosModSlotsPerMagnet + k];
                // Only active slots with a source from 0 to 42 that differs per voice are kept.
                // They are packed to the front of the list, so the loops over numPosMods need no
                // further test.
                if (!slot.active || slot.source < 0 || slot.source > 42 || !isPerVoiceSource(slot.source, *router))
                    continue;
                lm.posModSource[lm.numPosMods] = slot.source;
                // The distance from the slot's start to its end is what a source value of 1 moves
                // the magnet by.
                lm.posModDX[lm.numPosMods] = slot.endX - slot.startX;
                lm.posModDY[lm.numPosMods] = slot.endY - slot.startY;
                ++lm.numPosMods;
            }

        std::copy(perSampleRecs[m], perSampleRecs[m] + kNumMagnetParams, lm.perSample);
        lm.anyPerSample = std::any_of(lm.perSample, lm.perSample + kNumMagnetParams,
                                      [](const ModulatedParam* r) { return r != nullptr; });
        lm.shapePerSample = lm.perSample[kShape] != nullptr;
        lm.phasePerSample = lm.perSample[kPhase] != nullptr;
        lm.fxPerSample = lm.perSample[kFx] != nullptr;
        lm.delayPerSample = lm.perSample[kDelay] != nullptr || lm.perSample[kFeedback] != nullptr;
        anyMagnetPerSample = anyMagnetPerSample || lm.anyPerSample;
        lm.hasFx = above(lm.fxAmount, 0.001f) || lm.fxPerSample;
        // Taps come from a phase or from delay together with feedback. If any of the three is read
        // per sample, the taps stay on for the block, as the value may rise from 0.
        lm.hasTaps = above(lm.phase, 0.001f) || lm.phasePerSample || lm.delayPerSample
                     || (above(ms.delay, 0.001f) && std::fabs(ms.feedback) >= 0.001f);

        // Block level: the record's height, or the followed trajectory's at
        // the first sample of this sub-block.
        float y = ms.posY;
        // Only a followed trajectory adds modulation to the height here; a resting magnet uses its
        // record's height alone.
        if (follows && blockOffset >= 0 && blockOffset < trajectoryLength)
        {
            y = trajectoryY[m * trajectoryLength + blockOffset];
            for (int k = 0; k < lm.numPosMods; ++k)
                y += router->getSourceSample(lm.posModSource[k], blockOffset) * lm.posModDY[k];
        }
        lm.level = levelFromY(clamp01(y), ms.openDU);
    }

    // A single value that has to be read per sample sends the whole block to runMainPath.
    // runBlockPath can therefore count on every live magnet having a fixed shape.
    setup.perSample = anyMagnetPerSample || setup.phaseGlobalRec != nullptr || setup.magZoomRec != nullptr
                      || setup.magCenterRec != nullptr
                      || (setup.xView && (setup.centerXRec || setup.zoomXRec || setup.warpXRec))
                      || setup.centerYRec != nullptr || setup.zoomYRec != nullptr;
    // With clusters the vertical stage also splits every sample into its three parts.
    ctx.verticalStages = setup.yCentre || setup.yZoom || setup.autoZoomOn || hasClusters;

    // The force law's settings and the transformed size hold for the block
    // unless one of them is modulated; the force alone may move without
    // touching them. Magnets that stand still are placed once.
    for (int j = 0; j < setup.numLive; ++j)
    {
        LiveMagnet& lm = setup.live[j];
        // Lists what makePullShape depends on. Force, bend, effect, delay and feedback are absent
        // because they enter later in the pass. A new input to the pull shape would have to be
        // added here too.
        const bool shapeMoves = setup.magZoomRec != nullptr || lm.perSample[kSize] || lm.perSample[kPolarity]
                                || lm.perSample[kShape] || lm.perSample[kResolution] || lm.perSample[kPhase]
                                || lm.perSample[kUnfold];
        if (!shapeMoves)
        {
            const float sizeT = ctx.magZoomOn ? std::max(ctx.magZoomFactor * lm.size, 0.0001f) : lm.size;
            lm.fixedShape = true;
            lm.invSizeT = sizeT > 0.0001f ? 1.0f / sizeT : 0.0f; // 0: reaches nothing
            lm.pull = makePullShape(lm.polarity, lm.shape, lm.resolution, lm.phase, lm.unfold, sizeT, ctx.sameForm);
        }
    }
    // Placing once is possible only if the phase shift, centre and zoom also hold for the block,
    // which the absence of per-sample reads guarantees.
    if (!setup.perSample)
        for (int j = 0; j < setup.numLive; ++j)
        {
            LiveMagnet& lm = setup.live[j];
            if (lm.follows || lm.numPosMods > 0)
                continue;
            PassResult r;
            placeMagnet(lm, ctx, r);
            lm.fixedPlace = true;
            lm.fixedX = r.x;
            lm.fixedXT = r.xT;
            lm.fixedSizeT = r.sizeT;
        }
}

//==============================================================================
template <bool PerSample, bool Profiling>
void MagnetEngine::runMainPath(float* buffer, int n, BlockSetup& setup) noexcept
{
    // A private copy, because the loop overwrites positions and view values in it for each sample.
    PassContext ctx = setup.ctx;
    const int L = cycleLength;
    const float fL = static_cast<float>(L);
    double p = setup.p0;
    const double incW = setup.incWrapped;
    const int numLive = setup.numLive;
    LiveMagnet* const live = setup.live;

    for (int i = 0; i < n; ++i)
    {
        [[maybe_unused]] Clock::time_point t0, t1, t2, t3;
        if constexpr (Profiling)
            t0 = Clock::now();

        // Set before any record is read, since the per-sample values below belong to the router's
        // current sample.
        if (routerSampleIndex != nullptr)
            *routerSampleIndex = blockOffset + i;

        ctx.index = i;
        ctx.p = p;
        ctx.pf = static_cast<float>(p);
        ctx.rp = ctx.pf;
        {
            // The phase, narrowed to float, can round up to 1, which would give index L; that
            // counts as position 0. With a cycle of 100, a phase of 0.257 falls on entry 25.
            int k = static_cast<int>(fL * ctx.pf);
            ctx.historyIndex = k >= L ? k - L : (k < 0 ? 0 : k);
        }

        float sample = buffer[i];
        bool silenced = false;

        // Set back for each sample to the block's values; the records below replace only those
        // that move.
        ctx.centre = setup.centerX;
        ctx.zoom = zoomFactor;
        ctx.zoomOutFactor = zoomOut;
        ctx.warp = warpStrength;
        if (setup.xView)
        {
            if constexpr (PerSample)
            {
                if (setup.centerXRec != nullptr)
                    ctx.centre = setup.centerXRec->getSampleValue();
                if (setup.zoomXRec != nullptr)
                {
                    // The same mapping process() uses for the block value, so both have to change
                    // together.
                    const float h = setup.zoomXRec->getSampleValue();
                    ctx.zoom = h > 0.001f ? 1.0f / std::exp2(4.0f * h) : 1.0f;
                    ctx.zoomOutFactor = h < -0.001f ? std::exp2(4.0f * h) : 0.0f;
                }
                if (setup.warpXRec != nullptr)
                {
                    const float u = setup.warpXRec->getSampleValue();
                    ctx.warp = above(u, 0.001f) ? std::pow(5.0f, u) : 1.0f;
                }
            }
            // The view moves only the position the magnets are measured from. History and noise
            // table keep using the plain phase.
            ctx.rp = viewReadPosition(ctx.pf, ctx.centre, ctx.zoom, ctx.warp, ctx.zoomOutFactor);

            // Zoomed out without repeat: only the window around the view
            // centre sounds.
            const float o = ctx.zoomOutFactor;
            if (setup.zoomWindow && o > 0.0001f && o < 0.999f)
            {
                const float v = above(ctx.centre, 0.001f) ? centreShiftRemoved(ctx.pf, ctx.centre) : ctx.pf;
                // Maps the window to 0..1: with a zoomOut of 0.25 it spans 0.375 to 0.625, so a
                // phase of 0.5 gives 0.5 and a phase of 0.7 gives 1.3 and is silenced.
                const float u = (v - (0.5f - 0.5f * o)) / o;
                if (u < 0.0f || u > 1.0f)
                    silenced = true;
            }
        }

        if (silenced)
        {
            // A silenced sample skips everything in the other branch: history entries stay as they
            // were and the noise generator does not advance. The phase still moves on at the end
            // of the loop.
            buffer[i] = 0.0f;
        }
        else
        {
            if (setup.noiseBefore)
            {
                const float a = -setup.noise;
                if (a >= 0.001f)
                {
                    // The table is indexed by phase, so this noise repeats with each cycle and
                    // becomes part of the waveform. An amount of 0.25 mixes a quarter noise with
                    // three quarters signal.
                    const int k = std::min(static_cast<int>(ctx.pf * 2047.0f), noiseTableSize - 1);
                    sample = a * noiseTable[k < 0 ? 0 : k] + (1.0f - a) * sample;
                }
            }

            if constexpr (PerSample)
            {
                if (setup.magZoomRec != nullptr)
                    ctx.magZoomFactor = magZoomFactorFrom(setup.magZoomRec->getSampleValue());
                if (setup.magCenterRec != nullptr)
                    ctx.magCentre = setup.magCenterRec->getSampleValue();
                // All records are refreshed before the first pass, so every magnet in this sample
                // works with current values.
                for (int j = 0; j < numLive; ++j)
                    if (live[j].anyPerSample)
                        readMagnetPerSample(live[j]);

                // The global phase shift glides like the oscillator's phase
                // offset, one step per sample.
                if (setup.phaseGlobalRec != nullptr)
                {
                    const float v = setup.phaseGlobalRec->getSampleValue();
                    // A value equal to the base is treated as modulation at rest. The shift then
                    // covers a thousandth of the gap per sample for 2205 samples, which leaves
                    // about 11 percent, and after that takes the value outright. A modulated value
                    // is followed at once and restarts the count.
                    if (v == setup.phaseGlobalRec->base)
                    {
                        if (phaseShiftCount > 2204)
                            phaseShift = v;
                        else
                        {
                            ++phaseShiftCount;
                            phaseShift += (v - phaseShift) * 0.001f;
                        }
                    }
                    else
                    {
                        phaseShiftCount = 0;
                        phaseShift = v;
                    }
                }
            }

            if constexpr (Profiling)
                t1 = Clock::now();

            const float input = sample;
            float acc = 0.0f;
            for (int j = 0; j < numLive; ++j)
            {
                const LiveMagnet& lm = live[j];
                if constexpr (PerSample)
                    if (!(std::fabs(lm.force) >= 0.001f))
                        continue;
                PassResult r;
                // Each magnet gets the same input, so the order of the magnets does not alter what
                // they receive: changes of 0.1 and -0.03 on a sample of 0.5 give 0.57.
                acc += passMagnet(lm, input, ctx, r);
            }
            sample = input + acc;

            if (hasClusters && i < clusterBufferLength)
                matchClusterLevels(i);

            if constexpr (Profiling)
                t2 = Clock::now();

            if (setup.straightenOn)
                applyStraighten(sample, ctx.pf, setup.straighten);
            if (setup.anyAnchored)
                applyAnchors(sample, ctx.rp, i);
            if (setup.noiseAfter)
            {
                // Fresh noise for each sample, unlike the table used before the magnets. At an
                // amount of 1 it replaces the signal completely.
                rngState = rngState * 1664525u + 1013904223u;
                const float r = static_cast<float>(rngState & 0x7FFFFFFFu) * (1.0f / 2147483648.0f);
                sample = (2.0f * r - 1.0f) * setup.noise + (1.0f - setup.noise) * sample;
            }

            if constexpr (Profiling)
                t3 = Clock::now();

            // Limits what the vertical stages receive. The display engine passes its values on
            // unclamped, and they are limited only at the end of process().
            if (!isDisplayEngine)
                sample = std::clamp(sample, -1.0f, 1.0f);
            if (ctx.verticalStages)
                applyVerticalStages(sample, ctx, setup);
            buffer[i] = sample;

            if constexpr (Profiling)
            {
                const auto t4 = Clock::now();
                setup.readTime += t1 - t0;
                setup.magnetTime += t2 - t1;
                setup.tailTime += t3 - t2;
                setup.outputTime += t4 - t3;
            }
        }

        p += incW;
        // One subtraction is enough, because the step was reduced to less than a whole cycle.
        if (p >= 1.0)
            p -= 1.0;
    }
}

//==============================================================================
void MagnetEngine::publish(const float* buffer, int n, double startPhase, double incWrapped) noexcept
{
    // Files each output sample under its position in the cycle. A block shorter than a cycle
    // refreshes only the positions it visits, so 64 samples of a 480-sample cycle leave the other
    // entries from earlier calls; in a longer block the later sample wins.
    const int L = std::clamp(cycleLength, 1, static_cast<int32_t>(maxCycleLength));
    const float fL = static_cast<float>(L);
    double ph = startPhase;
    for (int i = 0; i < n; ++i)
    {
        // float(ph) may round up to 1 just below the wrap.
        int k = static_cast<int>(static_cast<float>(ph) * fL);
        k = k > L - 1 ? L - 1 : (k < 0 ? 0 : k);
        wave[k] = waveCopy[k] = buffer[i];
        ph += incWrapped;
        if (ph >= 1.0)
            ph -= 1.0;
    }
}

//==============================================================================
// Positions x (after the phase shift), transformed positions xT and heights of
// one magnet at `count` samples from call index `first`.
void MagnetEngine::placeStretch(const LiveMagnet& lm, const PassContext& ctx, int first, int count, float* x,
                                float* xT, float* level) const noexcept
{
    // A magnet placed once gives constant rows, already transformed.
    if (lm.fixedPlace)
    {
        std::fill(x, x + count, lm.fixedX);
        std::fill(xT, xT + count, lm.fixedXT);
        std::fill(level, level + count, lm.level);
        return;
    }

    const int base = blockOffset + first;
    // The straight read needs the whole stretch inside the row. If even one sample lies beyond it,
    // the loop below takes over, where rawPlace checks each index on its own.
    if (lm.follows && lm.numPosMods == 0 && base >= 0 && base + count <= trajectoryLength)
    {
        // Within the trajectory and unmodulated: a straight read.
        const float* tx = trajectoryX + lm.m * trajectoryLength + base;
        const float* ty = trajectoryY + lm.m * trajectoryLength + base;
        clamp01Stretch(tx, x, count);
        levelStretch(ty, level, count, lm.openDU);
    }
    else
    {
        for (int j = 0; j < count; ++j)
            rawPlace(lm, base + j, x[j], level[j]);
    }

    if (std::fabs(phaseShift) > 0.0001f || ctx.magCentreOn || ctx.magZoomOn)
    {
        // Changes x in place as well as writing xT, because the phase shift applies to both.
        for (int j = 0; j < count; ++j)
            viewPlace(ctx, x[j], xT[j]);
    }
    else
    {
        // With no shift, centre or zoom in effect, the transformed position is the same as the
        // plain one.
        std::copy(x, x + count, xT);
    }
}

// reachDistance over a stretch; the cases are split so that each loop is
// straight arithmetic.
void MagnetEngine::reachStretch(const LiveMagnet& lm, const float* rp, const float* xT, float sizeT, bool hardWall,
                                int count, float* dn) noexcept
{
    if (!lm.fixedShape)
    {
        for (int j = 0; j < count; ++j)
            dn[j] = reachDistance(lm, rp[j], xT[j], sizeT, hardWall);
        return;
    }
    const float inv = lm.invSizeT;
    // A size too small to reach anything gives 999 throughout, the same answer reachDistance gives
    // for a single sample.
    if (!(inv > 0.0f))
    {
        std::fill(dn, dn + count, 999.0f);
        return;
    }
    reachDistanceStretch(rp, xT, inv, hardWall, dn, count);
}

//==============================================================================
// The main path when nothing is read per sample: the same stages in the same
// per-sample order, but each magnet runs over a whole stretch of samples at a
// time. That is the same result, because every stage of a magnet's pass
// depends only on the oscillator's sample, its position and that magnet's own
// state (its history, its effect gain), and the stages after the parallel sum
// run afterwards sample by sample.
template <bool Profiling>
void MagnetEngine::runBlockPath(float* buffer, int n, BlockSetup& setup) noexcept
{
    // Sets the size of the work arrays on the stack. Longer blocks run in pieces, 1200 samples as
    // 512, 512 and 176, and the phase carries on from one to the next.
    constexpr int stretch = 512;
    float input[stretch], acc[stretch], pfs[stretch], rps[stretch];
    float xs[stretch], xTs[stretch], levels[stretch], dns[stretch], change[stretch], pulled[stretch];
    float reachedPhases[stretch], harmonics[stretch];
    int32_t reached[stretch];
    double phases[stretch];
    int32_t historyIndex[stretch], runStart[stretch], runLength[stretch];
    uint8_t silenced[stretch];

    PassContext ctx = setup.ctx;
    ctx.centre = setup.centerX;
    ctx.zoom = zoomFactor;
    ctx.zoomOutFactor = zoomOut;
    ctx.warp = warpStrength;

    const int L = cycleLength;
    const float fL = static_cast<float>(L);
    const double incW = setup.incWrapped;
    const float o = zoomOut;
    // True only if some samples may be silenced. It forces the sample-by-sample pass below,
    // because silenced samples must not write history.
    const bool window = setup.xView && setup.zoomWindow && o > 0.0001f && o < 0.999f;
    const float windowLow = 0.5f - 0.5f * o;
    double p = setup.p0;

    for (int start = 0; start < n; start += stretch)
    {
        const int count = std::min(stretch, n - start);
        [[maybe_unused]] Clock::time_point t0, t1, t2, t3, t4;
        if constexpr (Profiling)
            t0 = Clock::now();

        // Phases, read positions, the zoom-out window and the noise before
        // the magnets.
        for (int j = 0; j < count; ++j)
        {
            const float pf = static_cast<float>(p);
            int k = static_cast<int>(fL * pf);
            historyIndex[j] = k >= L ? k - L : (k < 0 ? 0 : k);
            phases[j] = p;
            pfs[j] = pf;
            float rp = pf;
            uint8_t off = 0;
            if (setup.xView)
            {
                rp = viewReadPosition(pf, ctx.centre, ctx.zoom, ctx.warp, o);
                if (window)
                {
                    const float v = above(ctx.centre, 0.001f) ? centreShiftRemoved(pf, ctx.centre) : pf;
                    const float u = (v - windowLow) / o;
                    off = (u < 0.0f || u > 1.0f) ? 1 : 0;
                }
            }
            rps[j] = rp;
            silenced[j] = off;

            float sample = buffer[start + j];
            if (setup.noiseBefore)
            {
                const float a = -setup.noise;
                if (a >= 0.001f)
                {
                    const int q = std::min(static_cast<int>(pf * 2047.0f), noiseTableSize - 1);
                    sample = a * noiseTable[q < 0 ? 0 : q] + (1.0f - a) * sample;
                }
            }
            input[j] = sample;
            acc[j] = 0.0f;

            p += incW;
            if (p >= 1.0)
                p -= 1.0;
        }

        // Runs of consecutive history positions: the stretch's history
        // writes are copies of these runs, in sample order, so a position
        // met twice keeps its later sample.
        int numRuns = 0;
        // With a cycle of 480, the positions 478, 479, 0 and 1 form two runs of two samples. A run
        // also ends where a position is repeated.
        for (int j = 0; j < count;)
        {
            int e = j + 1;
            while (e < count && historyIndex[e] == historyIndex[e - 1] + 1)
                ++e;
            runStart[numRuns] = j;
            runLength[numRuns] = e - j;
            ++numRuns;
            j = e;
        }

        if constexpr (Profiling)
            t1 = Clock::now();

        // The samples within a magnet's reach, in order; for the harmonic
        // effects, which sum the same harmonics at every sample's phase, the
        // sums of them all, four at a time.
        bool harmonicsReady = false;
        const auto gatherReached = [&](const LiveMagnet& lm, const float* dn, const float* pf, int n, int32_t* at,
                                       float* phasesOut, float* sums) {
            int numReached = 0;
            for (int j = 0; j < n; ++j)
            {
                // The index is written each time, but the count moves on only for a sample in
                // reach, so the loop needs no branch. The count cannot exceed j, so the write
                // stays within the array.
                at[numReached] = j;
                numReached += dn[j] < 1.0f ? 1 : 0;
            }
            // Sets the outer flag as a side effect, so the callers must gather before they read
            // it. sums[q] belongs to the sample at[q]. With fewer than four samples, pullSample
            // gets a null pointer in place of a prepared sum.
            harmonicsReady = lm.hasFx && !lm.fxPerSample && (lm.distortType == 10 || lm.distortType == 11)
                             && std::fabs(lm.fxAmount) > 0.001f && numReached >= 4;
            if (harmonicsReady)
            {
                for (int q = 0; q < numReached; ++q)
                    phasesOut[q] = pf[at[q]];
                harmonicSumsFor(lm.fxAmount, lm.distortType, phasesOut, numReached, sums);
            }
            return numReached;
        };

        // The magnets, each over the whole stretch: placed, then measured,
        // then pulled where they reach.
        for (int m = 0; m < setup.numLive; ++m)
        {
            const LiveMagnet& lm = setup.live[m];
            // One size serves the whole stretch, since neither size nor zoom moves in this path.
            const float sizeT = lm.fixedPlace ? lm.fixedSizeT : placedSize(lm, ctx);
            placeStretch(lm, ctx, start, count, xs, xTs, levels);
            reachStretch(lm, rps, xTs, sizeT, ctx.hardWall, count, dns);

            PassContext c = ctx;
            // Fresh echoes read neither the history nor another sample: a
            // magnet's taps can then run over the stretch after its pull.
            const bool tapStretch = lm.hasTaps && !window && !hasClusters && echoTapsStretchable(lm, c, sizeT);
            // The sample-by-sample fallback, for samples that may be silenced, for cluster sums
            // and for taps that cannot run over a stretch. It goes in sample order, so a tap finds
            // the history its magnet wrote at earlier samples.
            if (window || hasClusters || (lm.hasTaps && !tapStretch))
            {
                for (int j = 0; j < count; ++j)
                {
                    if (silenced[j] != 0)
                        continue;
                    c.index = start + j;
                    c.p = phases[j];
                    c.pf = pfs[j];
                    c.rp = rps[j];
                    c.historyIndex = historyIndex[j];
                    PassResult r { xs[j], xTs[j], sizeT, levels[j], dns[j] };
                    acc[j] += passPlaced(lm, input[j], c, r);
                }
            }
            else
            {
                // Nothing here reads the history or another sample: the
                // pass reduces to the pull at the samples within the reach.
                const PullShape& ps = lm.pull;
                // Holds only when each optional step of pullSample is off, so that the short
                // formula gives the same result. A step added to pullSample needs its own
                // condition here.
                const bool plain = lm.fixedShape && !lm.shapePerSample && !ps.steps && !ps.gate
                                   && !(ps.blend > 0.001f) && !(std::fabs(lm.unfold) > 0.001f)
                                   && !(std::fabs(lm.bend) > 0.001f) && !lm.hasFx && ctx.absoluteMix == 0.0f;
                if (tapStretch)
                {
                    // The pulled samples themselves, which the taps go on from.
                    std::copy(input, input + count, pulled);
                    const int numReached = gatherReached(lm, dns, pfs, count, reached, reachedPhases, harmonics);
                    for (int q = 0; q < numReached; ++q)
                    {
                        const int j = reached[q];
                        c.pf = pfs[j];
                        c.rp = rps[j];
                        const PassResult r { xs[j], xTs[j], sizeT, levels[j], dns[j] };
                        pulled[j] = pullSample(lm, input[j], c, r, harmonicsReady ? harmonics + q : nullptr);
                    }
                    for (int j = 0; j < count; ++j)
                        change[j] = pulled[j] - input[j];
                }
                else if (plain)
                    plainPullStretch(profileCurves[lm.m], ps, lm.force, input, levels, dns, change, count);
                else
                {
                    // Otherwise the samples within the reach are gathered first,
                    // so that the loop over them has no branch.
                    const int numReached = gatherReached(lm, dns, pfs, count, reached, reachedPhases, harmonics);
                    // Gives 0 for ordinary input but NaN for NaN or infinite input, just as the
                    // difference in passPlaced does for a sample out of reach.
                    for (int j = 0; j < count; ++j)
                        change[j] = input[j] - input[j];
                    for (int q = 0; q < numReached; ++q)
                    {
                        const int j = reached[q];
                        c.pf = pfs[j];
                        c.rp = rps[j];
                        const PassResult r { xs[j], xTs[j], sizeT, levels[j], dns[j] };
                        change[j] = pullSample(lm, input[j], c, r, harmonicsReady ? harmonics + q : nullptr) - input[j];
                    }
                }
                // As in passPlaced, the history receives the pull's change before any echoes are
                // added.
                float* const h = history[lm.m];
                historyClearTo[lm.m] = 0;
                for (int q = 0; q < numRuns; ++q)
                {
                    float* const to = h + historyIndex[runStart[q]];
                    const float* const from = change + runStart[q];
                    const int length = runLength[q];
                    if (length >= 64)
                        std::memcpy(to, from, sizeof(float) * static_cast<size_t>(length));
                    else // short runs of high notes: a call would cost more than the copy
                        for (int k = 0; k < length; ++k)
                            to[k] = from[k];
                }
                if (tapStretch)
                {
                    applyEchoTapsStretch(lm, ctx, sizeT, pfs, xTs, levels, pulled, count);
                    // The taps have altered the pulled samples, so the change is taken again for
                    // the sum; the history keeps the earlier one.
                    for (int j = 0; j < count; ++j)
                        change[j] = pulled[j] - input[j];
                }
                for (int j = 0; j < count; ++j)
                    acc[j] += change[j];
            }
        }

        // The cluster buffers are complete only after the last magnet. They are indexed by the
        // position in the call, not in the stretch, to match what passPlaced added.
        if (hasClusters)
            for (int j = 0; j < count; ++j)
                if (silenced[j] == 0 && start + j < clusterBufferLength)
                    matchClusterLevels(start + j);

        if constexpr (Profiling)
            t2 = Clock::now();

        for (int j = 0; j < count; ++j)
        {
            if (silenced[j] != 0)
                continue;
            // From here acc holds the finished sample instead of the sum of changes, and the
            // output loop below takes it from there.
            float sample = input[j] + acc[j];
            if (setup.straightenOn)
                applyStraighten(sample, pfs[j], setup.straighten);
            if (setup.anyAnchored)
                applyAnchors(sample, rps[j], start + j);
            if (setup.noiseAfter)
            {
                // Drawn in sample order and only for samples that sound, so the generator runs
                // through the same sequence as in runMainPath.
                rngState = rngState * 1664525u + 1013904223u;
                const float r = static_cast<float>(rngState & 0x7FFFFFFFu) * (1.0f / 2147483648.0f);
                sample = (2.0f * r - 1.0f) * setup.noise + (1.0f - setup.noise) * sample;
            }
            acc[j] = sample;
        }

        if constexpr (Profiling)
            t3 = Clock::now();

        for (int j = 0; j < count; ++j)
        {
            if (silenced[j] != 0)
            {
                buffer[start + j] = 0.0f;
                continue;
            }
            float sample = acc[j];
            if (!isDisplayEngine)
                sample = std::clamp(sample, -1.0f, 1.0f);
            if (ctx.verticalStages)
            {
                // applyVerticalStages takes its position from the context, which still holds no
                // sample of its own in this path.
                ctx.index = start + j;
                ctx.p = phases[j];
                ctx.pf = pfs[j];
                ctx.rp = rps[j];
                applyVerticalStages(sample, ctx, setup);
            }
            buffer[start + j] = sample;
        }

        if constexpr (Profiling)
        {
            t4 = Clock::now();
            setup.readTime += t1 - t0;
            setup.magnetTime += t2 - t1;
            setup.tailTime += t3 - t2;
            setup.outputTime += t4 - t3;
        }
    }

    // Leaves the router's index on the last sample, where runMainPath would have left it. An empty
    // block does not touch it.
    if (routerSampleIndex != nullptr && n > 0)
        *routerSampleIndex = blockOffset + n - 1;
}
