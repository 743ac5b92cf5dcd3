/*
 * Steps two main envelopes and six extra ones over one call and writes their levels and
 * depth-scaled outputs into rows indexed by block position. process first brings held-back values
 * up to the call's start, then obtains the settings, runs envelopes 1 and 2 by the cheapest of
 * three paths, publishes them to the router and hands the extra envelopes to runExtra. The marks
 * tie these steps together: they record which stretch of a row already holds one value, so
 * writeConstant can skip it and holdRowsTo can finish it later. Code that writes a row sample by
 * sample must therefore call writtenUpTo before the next writeConstant on that row.
 */
#include "engine/EnvCompute.h"

#include "modulation/ControlCurves.h"

#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cstring>

namespace
{
// Envelope settings without a registry (envelopes 1 and 2 only).
constexpr float defaultAttack = 0.01f;
constexpr float defaultDecay = 0.1f;
constexpr float defaultSustain = 0.8f;
constexpr float defaultRelease = 0.3f;

constexpr int env3Source = 14; // envelope n = 3..8 is router source n + 11

inline bool rawOn(const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && raw->load(std::memory_order_relaxed) > 0.5f;
}

// A null row means that the output is not wanted. fill and put both accept it, so the callers need
// no branches for missing or deferred rows.
inline void fill(float* row, int from, int to, float value) noexcept
{
    if (row != nullptr && from < to)
        std::fill(row + from, row + to, value);
}

inline void put(float* row, int position, float value) noexcept
{
    if (row != nullptr)
        row[position] = value;
}

// Comparing bits instead of floats keeps 0 and -0 apart and lets a NaN match itself, so a skipped
// write would have stored exactly the same pattern.
inline uint32_t bitsOf(float v) noexcept
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Sustaining and idle envelopes hold their level: a step with unchanged
// settings gives the same level as the one before.
inline bool steady(const AdsrEnvelope& e) noexcept
{
    return e.stage == AdsrEnvelope::idle || e.stage == AdsrEnvelope::sustain;
}
} // namespace

//==============================================================================
void EnvCompute::writeConstant(float* row, TailMark& mark, int from, int end, float value) noexcept
{
    if (row == nullptr || from >= bufferSize)
        return;
    end = std::clamp(end, from, static_cast<int>(bufferSize));
    const uint32_t bits = bitsOf(value);
    if (mark.row == row && mark.bits == bits)
    {
        // The known stretch begins later than this call, so only the gap in front of it needs
        // filling.
        if (from < mark.from)
        {
            std::fill(row + from, row + mark.from, value);
            mark.from = from;
        }
        if (mark.to < end)
        {
            std::fill(row + mark.to, row + end, value);
            mark.to = end;
        }
        return;
    }
    std::fill(row + from, row + end, value);
    // Written even though the stretch before it is held back, so the row's end shows the new value
    // without a holdRowsTo call.
    row[bufferSize - 1] = value;
    mark.row = row;
    mark.from = from;
    mark.to = end;
    mark.bits = bits;
}

void EnvCompute::writtenUpTo(const float* row, TailMark& mark, int end) noexcept
{
    if (mark.row == row)
    {
        // Positions below `end` no longer hold the marked value, so the claim shrinks to what
        // follows them. `to` is pulled along so that it never falls behind `from`.
        mark.from = std::max(mark.from, end);
        mark.to = std::max(mark.to, mark.from);
    }
}

void EnvCompute::holdRowsTo(int length) noexcept
{
    length = std::clamp(length, 0, static_cast<int>(bufferSize));
    float* rows[numMarks];
    ownRows(rows);
    for (int k = 0; k < numMarks; ++k)
    {
        TailMark& mark = marks[k];
        // Skips rows without a mark, rows whose pointer has been changed since the mark was made,
        // and rows already written far enough.
        if (mark.row == nullptr || mark.row != rows[k] || mark.to >= length)
            continue;
        float value;
        std::memcpy(&value, &mark.bits, sizeof value);
        std::fill(rows[k] + mark.to, rows[k] + length, value);
        mark.to = length;
    }
}

bool EnvCompute::deferSharedRows(int start) noexcept
{
    if (router == nullptr || !router->deferredEnvRows.deferring || env1Out == nullptr || env2Out == nullptr)
        return false;
    for (const float* row : extraOut)
        if (row == nullptr)
            return false;
    // The own output rows get the same values as the shared rows, from the
    // call's start to their end.
    auto& d = router->deferredEnvRows;
    // A later call by the same writer keeps the earliest start, so the recorded range covers all
    // its calls: starts of 256 and then 512 leave `from` at 256. Another node taking over replaces
    // both the start and the row pointers.
    if (d.writer == this)
    {
        d.from = std::min(d.from, start);
        return true;
    }
    d.writer = this;
    d.from = start;
    d.rows[0] = env1Out;
    d.rows[1] = env2Out;
    for (int k = 0; k < numExtra; ++k)
        d.rows[2 + k] = extraOut[k];
    return true;
}

// The marks are cut back before writeConstant compares against them; otherwise an unchanged value
// would look present over the samples just overwritten. As `from` equals `end`, a changed value
// writes just the last position and leaves the rest held back, while the shared rows have no marks
// and are filled to their end.
void EnvCompute::endRows(float* row1, float* row2, int end, float level1, float out1, float level2,
                         float out2) noexcept
{
    fill(row1, end, bufferSize, out1);
    fill(row2, end, bufferSize, out2);
    writtenUpTo(env1Level, marks[markEnv1Level], end);
    writtenUpTo(env1Out, marks[markEnv1Out], end);
    writtenUpTo(env2Level, marks[markEnv2Level], end);
    writtenUpTo(env2Out, marks[markEnv2Out], end);
    writeConstant(env1Level, marks[markEnv1Level], end, end, level1);
    writeConstant(env1Out, marks[markEnv1Out], end, end, out1);
    writeConstant(env2Level, marks[markEnv2Level], end, end, level2);
    writeConstant(env2Out, marks[markEnv2Out], end, end, out2);
}

void EnvCompute::forgetRows() noexcept
{
    for (TailMark& m : marks)
        m = TailMark {};
}

void EnvCompute::ownRows(float* (&rows)[numMarks]) const noexcept
{
    rows[markEnv1Level] = env1Level;
    rows[markEnv1Out] = env1Out;
    rows[markEnv2Level] = env2Level;
    rows[markEnv2Out] = env2Out;
    for (int k = 0; k < numExtra; ++k)
    {
        rows[markExtraLevel + k] = extraLevel[k];
        rows[markExtraOut + k] = extraOut[k];
    }
}

void EnvCompute::resetToSilence() noexcept
{
    EnvCompute::reset();
    float* rows[numMarks];
    ownRows(rows);
    for (int k = 0; k < numMarks; ++k)
    {
        if (rows[k] == nullptr)
            continue;
        rows[k][bufferSize - 1] = 0.0f;
        // The mark claims zeros from position 0 with nothing written out yet, so holdRowsTo(512)
        // would fill 0..512 and writeConstant with 0 fills just its own call.
        marks[k] = TailMark { rows[k], 0, 0, bitsOf(0.0f) };
    }
}

//==============================================================================
void EnvCompute::EnvelopeSettings::readBlock(ModulatedParam* a, ModulatedParam* d, ModulatedParam* s,
                                             ModulatedParam* r, ModulatedParam* ac, ModulatedParam* dc,
                                             ModulatedParam* rc, ModulatedParam* dep) noexcept
{
    attack.readBlock(a, defaultAttack);
    decay.readBlock(d, defaultDecay);
    sustain.readBlock(s, defaultSustain);
    release.readBlock(r, defaultRelease);
    attackCurve.readBlock(ac, 1.0f);
    decayCurve.readBlock(dc, 1.0f);
    releaseCurve.readBlock(rc, 1.0f);
    depth.readBlock(dep, 1.0f);
    // One modulated setting is enough to make the whole envelope re-read its settings at each
    // sample.
    perSample = attack.perSample || decay.perSample || sustain.perSample || release.perSample
                || attackCurve.perSample || decayCurve.perSample || releaseCurve.perSample || depth.perSample;
}

void EnvCompute::EnvelopeSettings::readDefaults() noexcept
{
    readBlock(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void EnvCompute::EnvelopeSettings::readSample(int index) noexcept
{
    attack.readSample(index);
    decay.readSample(index);
    sustain.readSample(index);
    release.readSample(index);
    attackCurve.readSample(index);
    decayCurve.readSample(index);
    releaseCurve.readSample(index);
    depth.readSample(index);
}

// store and take must list the settings in the same order, because the shared row is a plain run
// of eight floats per envelope.
void EnvCompute::EnvelopeSettings::store(float* out) const noexcept
{
    const NodeSetting* all[8] = { &attack, &decay, &sustain, &release, &attackCurve, &decayCurve, &releaseCurve, &depth };
    for (int i = 0; i < 8; ++i)
        out[i] = all[i]->value;
}

void EnvCompute::EnvelopeSettings::take(const float* in) noexcept
{
    NodeSetting* all[8] = { &attack, &decay, &sustain, &release, &attackCurve, &decayCurve, &releaseCurve, &depth };
    for (int i = 0; i < 8; ++i)
    {
        all[i]->value = in[i];
        // Shared rows are marked held only when nothing was modulated, so values taken from them
        // count as constant for the call.
        all[i]->perSample = false;
    }
    perSample = false;
}

// Speed divides the times, so a speed of 2 turns an attack of 0.01 into 0.005. Sustain and the
// curves are unaffected, and depth is left out because the callers multiply it in after the step.
AdsrParams EnvCompute::EnvelopeSettings::params(float speed, bool adr) const noexcept
{
    AdsrParams p;
    p.attack = attack.value / speed;
    p.decay = decay.value / speed;
    p.sustain = sustain.value;
    p.release = release.value / speed;
    p.attackCurve = attackCurve.value;
    p.decayCurve = decayCurve.value;
    p.releaseCurve = releaseCurve.value;
    p.adr = adr;
    return p;
}

//==============================================================================
void EnvCompute::prepare(double sampleRate, int)
{
    forgetRows();
    env1.setSampleRate(sampleRate);
    env2.setSampleRate(sampleRate);
    for (auto& e : extra)
        e.setSampleRate(sampleRate);
}

void EnvCompute::reset()
{
    forgetRows();
    env1.reset();
    env2.reset();
    for (auto& e : extra)
        e.reset();
}

void EnvCompute::noteOn(float)
{
    env1.noteOn();
    env2.noteOn();
    for (auto& e : extra)
        e.noteOn();
}

void EnvCompute::noteOff()
{
    env1.noteOff();
    env2.noteOff();
    for (auto& e : extra)
        e.noteOff();
}

void EnvCompute::process(float*, int numSamples)
{
    // The buffers hold block positions 0 .. 2047; a call never writes past them.
    const int start = std::clamp(static_cast<int>(sampleOffset), 0, bufferSize);
    const int n = std::clamp(numSamples, 0, bufferSize - start);
    const int end = start + n;

    // A call that does not follow on from the last one (a note started
    // later in the block) leaves the positions before it as they stood.
    holdRowsTo(start);

    // Settings nobody modulates are the same for every voice: the first
    // voice of a stretch reads them, the others take its row.
    float speed = 1.0f, depthFactor = 1.0f;
    const float* heldExtras = nullptr;
    if (registry != nullptr)
    {
        auto& shared = registry->envelopeBlockReads;
        const bool sharing = router != nullptr && router->inStretch;
        if (sharing)
        {
            const uint32_t revision = router->revision.load(std::memory_order_acquire);
            // A new stretch or a changed router revision makes the stored values stale, so this
            // voice has to read them afresh.
            if (shared.stretch != router->stretchSerial || shared.revision != revision)
            {
                shared.stretch = router->stretchSerial;
                shared.revision = revision;
                shared.held = false;
            }
        }
        if (sharing && shared.held)
        {
            // The shared row holds speed, depth factor, eight values for envelope 1 from index 2,
            // eight for envelope 2 from index 10, and eight for each extra envelope from index 18.
            speed = shared.values[0];
            depthFactor = shared.values[1];
            settings1.take(shared.values + 2);
            settings2.take(shared.values + 10);
            heldExtras = shared.values + 18;
        }
        else
        {
            bool modulated = !readSettings(speed, depthFactor);
            if (sharing)
            {
                // Reads the extra envelopes ahead of their turn, because the row may be shared
                // only if they are unmodulated too. On the first modulated one the loop stops and
                // held stays false, so the values stored so far are not used and runExtra reads
                // its settings itself.
                for (int k = 0; k < numExtra && !modulated; ++k)
                {
                    readExtraSettings(k);
                    modulated = extraSettings.perSample;
                    extraSettings.store(shared.values + 18 + 8 * k);
                }
                if (!modulated)
                {
                    shared.values[0] = speed;
                    shared.values[1] = depthFactor;
                    settings1.store(shared.values + 2);
                    settings2.store(shared.values + 10);
                    shared.held = true;
                    heldExtras = shared.values + 18;
                }
            }
        }
    }
    else
    {
        settings1.readDefaults();
        settings2.readDefaults();
    }

    const bool adr1 = rawOn(env1Adr), adr2 = rawOn(env2Adr);
    AdsrParams p1 = settings1.params(speed, adr1);
    AdsrParams p2 = settings2.params(speed, adr2);
    // Speed and depth factor are not part of this test: they keep their block value for the whole
    // call even when modulated, and their modulation only prevents sharing.
    const bool perSample = settings1.perSample || settings2.perSample;

    // Kept in a member because runExtra makes the same choice for the extra envelopes' shared
    // rows.
    sharedRowsDeferred = deferSharedRows(start);
    float* row1 = router != nullptr && !sharedRowsDeferred ? router->sourceBuffers[ModRouter::env1] : nullptr;
    float* row2 = router != nullptr && !sharedRowsDeferred ? router->sourceBuffers[ModRouter::env2] : nullptr;

    env1IdleFrom = env1.isIdle() ? start : bufferSize;

    float e = 0.0f, f = 0.0f, d = 0.0f, c = 0.0f;
    // A hold level above 0.001 rules out both fast paths, since the floor changes with every
    // sample.
    if (n > 0 && !perSample && !(holdLevel > 0.001f) && steady(env1) && steady(env2))
    {
        // Both envelopes hold: the first step gives every sample's level.
        e = env1.step(p1);
        f = env2.step(p2);
        d = e * settings1.depth.value * depthFactor;
        c = f * settings2.depth.value * depthFactor;
        writeConstant(env1Level, marks[markEnv1Level], start, end, e);
        writeConstant(env1Out, marks[markEnv1Out], start, end, d);
        writeConstant(env2Level, marks[markEnv2Level], start, end, f);
        writeConstant(env2Out, marks[markEnv2Out], start, end, c);
        fill(row1, start, bufferSize, d);
        fill(row2, start, bufferSize, c);
    }
    else if (n > 0 && !perSample && !(holdLevel > 0.001f))
    {
        // Settings that hold for the call: each envelope runs over the call
        // by itself, stretch by stretch where its stage can be counted ahead,
        // the same levels as stepping both sample by sample.
        float own[bufferSize];
        // levels is indexed by block position, also when it is the scratch array. Both envelopes
        // can use that array in turn, because a run finishes its outputs before it returns.
        const auto runEnvelope = [&](AdsrEnvelope& env, const AdsrParams& params, float* levelRow, float* outRow,
                                     float* sharedRow, float depth, bool first, float& lastLevel, float& lastOut) {
            float* const levels = levelRow != nullptr ? levelRow : own;
            for (int p = start; p < end;)
            {
                int taken = env.stepLinear(params, end - p, levels + p);
                // Zero means the current stage cannot be counted ahead, so one ordinary step is
                // taken and the stretch is tried again from the next position.
                if (taken == 0)
                {
                    levels[p] = env.step(params);
                    taken = 1;
                }
                p += taken;
                // Records the last position taken, matching the sample loop below: a stretch that
                // moves p from 100 to 150 and ends idle gives 149.
                if (first && env1IdleFrom == bufferSize && env.isIdle())
                    env1IdleFrom = p - 1;
            }
            for (int p = start; p < end; ++p)
            {
                const float out = levels[p] * depth * depthFactor;
                put(outRow, p, out);
                put(sharedRow, p, out);
            }
            lastLevel = levels[end - 1];
            lastOut = lastLevel * depth * depthFactor;
        };
        runEnvelope(env1, p1, env1Level, env1Out, row1, settings1.depth.value, true, e, d);
        runEnvelope(env2, p2, env2Level, env2Out, row2, settings2.depth.value, false, f, c);

        endRows(row1, row2, end, e, d, f, c);
    }
    else
    {
        for (int p = start; p < end; ++p)
        {
            if (perSample)
            {
                // p is a block position, not an offset into the call, so modulation is read at the
                // place where the sample is written.
                settings1.readSample(p);
                settings2.readSample(p);
                p1 = settings1.params(speed, adr1);
                p2 = settings2.params(speed, adr2);
            }

            e = env1.step(p1);
            if (env1IdleFrom == bufferSize && env1.isIdle())
                env1IdleFrom = p;
            f = env2.step(p2);
            d = e * settings1.depth.value * depthFactor;
            c = f * settings2.depth.value * depthFactor;

            float level1 = e;
            // The floor shrinks by 0.5 percent per sample: from 1.0 it falls below 0.001 after
            // about 1379 samples and is then set to 0, which lets later calls use the fast paths
            // again. It lifts only the level row; the output and the router's value follow the
            // envelope itself.
            if (holdLevel > 0.001f)
            {
                level1 = std::max(holdLevel, e);
                holdLevel *= 0.995f;
                if (holdLevel < 0.001f)
                    holdLevel = 0.0f;
            }

            put(env1Level, p, level1);
            put(env1Out, p, d);
            put(env2Level, p, f);
            put(env2Out, p, c);
            put(row1, p, d);
            put(row2, p, c);
        }

        endRows(row1, row2, end, e, d, f, c);
    }

    if (router != nullptr)
    {
        // An idle envelope publishes exactly 0, whatever its last output was.
        router->setSourceValue(ModRouter::env1, env1.isIdle() ? 0.0f : d);
        router->setSourceValue(ModRouter::env2, env2.isIdle() ? 0.0f : c);
    }

    // The extra envelopes have no built-in defaults, so without a registry they are neither
    // advanced nor written.
    if (registry != nullptr)
        for (int k = 0; k < numExtra; ++k)
            runExtra(k, start, n, speed, depthFactor, heldExtras != nullptr ? heldExtras + 8 * k : nullptr);
}

// Combines the envelope's own scales with the global ones; the combined speed-and-depth knob
// enters both results. Two of the speed factors are floored at 0.01 because speed later divides
// the stage times, while the depth product takes the same knob without a floor.
bool EnvCompute::readSettings(float& speed, float& depthFactor) noexcept
{
    NodeSetting envSpeed, envDepthScale, allSpeed, allDepth, allSpeedDepth;
    const float kSpeedDepth = control_curves::depthScale(allSpeedDepth.readBlock(&registry->allSpeedDepth, 0.5f));
    speed = control_curves::depthScale(envSpeed.readBlock(&registry->envSpeedScale, 0.5f))
            * std::max(control_curves::depthScale(allSpeed.readBlock(&registry->allSpeed, 0.5f)), 0.01f)
            * std::max(kSpeedDepth, 0.01f);
    depthFactor = control_curves::depthScale(envDepthScale.readBlock(&registry->envDepthScale, 0.5f))
                  * control_curves::depthScale(allDepth.readBlock(&registry->allDepth, 0.5f)) * kSpeedDepth;

    auto& r = *registry;
    settings1.readBlock(&r.attack, &r.decay, &r.sustain, &r.release, &r.attackCurve, &r.decayCurve,
                        &r.releaseCurve, &r.envDepth);
    settings2.readBlock(&r.attack2, &r.decay2, &r.sustain2, &r.release2, &r.attackCurve2, &r.decayCurve2,
                        &r.releaseCurve2, &r.envDepth2);
    return !(envSpeed.perSample || envDepthScale.perSample || allSpeed.perSample || allDepth.perSample
             || allSpeedDepth.perSample || settings1.perSample || settings2.perSample);
}

void EnvCompute::readExtraSettings(int k) noexcept
{
    auto& r = *registry;
    extraSettings.readBlock(&r.attackN[k], &r.decayN[k], &r.sustainN[k], &r.releaseN[k], &r.attackCurveN[k],
                            &r.decayCurveN[k], &r.releaseCurveN[k], &r.envDepthN[k]);
}

void EnvCompute::runExtra(int k, int start, int n, float speed, float depthFactor, const float* heldSettings)
{
    // This settings object is reused for each extra envelope, so its contents are valid only until
    // the next runExtra or readExtraSettings call.
    EnvelopeSettings& s = extraSettings;
    if (heldSettings != nullptr)
        s.take(heldSettings);
    else
        readExtraSettings(k);
    AdsrParams params = s.params(speed, false);

    AdsrEnvelope& env = extra[k];
    float* levelRow = extraLevel[k];
    float* outRow = extraOut[k];
    // k runs from 0 to 5, which selects router sources 14 to 19.
    float* sourceRow = router != nullptr && !sharedRowsDeferred ? router->sourceBuffers[env3Source + k] : nullptr;
    const int end = start + n;

    // A decay towards a sustain of exactly 1 (the extra envelopes' default)
    // holds the level at 1 every step: only the stage's counter moves, and
    // the rows take one value from the call's start.
    if (!s.perSample && env.stage == AdsrEnvelope::decay && params.sustain == 1.0f && !params.adr && n > 0)
    {
        env.stepFlatDecay(params, n);
        const float level = env.level;
        const float out = level * s.depth.value * depthFactor;
        fill(sourceRow, start, bufferSize, out);
        if (router != nullptr)
            router->setSourceValue(env3Source + k, env.isIdle() ? 0.0f : out);
        // No writtenUpTo is needed here, because nothing was written sample by sample and the
        // constant begins at the call's start.
        writeConstant(levelRow, marks[markExtraLevel + k], start, end, level);
        writeConstant(outRow, marks[markExtraOut + k], start, end, out);
        return;
    }

    float level = 0.0f, out = 0.0f;
    int perSampleEnd = end; // the rows hold this call's samples one by one up to here
    int first = start;
    // A linear release with settings that hold for the call runs as one
    // stretch, level by level the same as step by step.
    if (!s.perSample && env.stage == AdsrEnvelope::release && params.releaseCurve == 1.0f && n > 0)
    {
        float own[bufferSize];
        // This pointer is already moved to the call's start, so the levels below are indexed from
        // 0 and the rows from start + i.
        float* levels = levelRow != nullptr ? levelRow + start : own;
        const int taken = env.stepLinearRelease(params, n, levels);
        const float depth = s.depth.value;
        for (int i = 0; i < taken; ++i)
        {
            level = levels[i];
            out = level * depth * depthFactor;
            put(outRow, start + i, out);
            put(sourceRow, start + i, out);
        }
        first = start + taken;
        // If a release over 0..512 ends after 200 samples, first and perSampleEnd both become 200:
        // the loop below is skipped and the final writes fill 200..512. If the envelope is not yet
        // steady, the loop carries on from first.
        if (taken > 0 && steady(env))
            perSampleEnd = first;
    }
    for (int p = first; p < end && perSampleEnd == end; ++p)
    {
        if (s.perSample)
        {
            s.readSample(p);
            params = s.params(speed, false);
        }
        level = env.step(params);
        out = level * s.depth.value * depthFactor;
        put(levelRow, p, level);
        put(outRow, p, out);
        put(sourceRow, p, out);

        // Idle and sustaining envelopes hold their level while nothing is
        // modulated, so the rest of the call is a fill.
        if (!s.perSample && steady(env))
        {
            // The sample at p has been written, so the constant part starts one position later.
            perSampleEnd = p + 1;
            break;
        }
    }

    fill(sourceRow, perSampleEnd, bufferSize, out);
    if (router != nullptr)
        router->setSourceValue(env3Source + k, env.isIdle() ? 0.0f : out);
    // The marks are cut back first, as in endRows. Here the constant range can be non-empty:
    // writeConstant fills the part of the call after the envelope became steady and holds back
    // what lies beyond it.
    writtenUpTo(levelRow, marks[markExtraLevel + k], perSampleEnd);
    writtenUpTo(outRow, marks[markExtraOut + k], perSampleEnd);
    writeConstant(levelRow, marks[markExtraLevel + k], perSampleEnd, end, level);
    writeConstant(outRow, marks[markExtraOut + k], perSampleEnd, end, out);
}
