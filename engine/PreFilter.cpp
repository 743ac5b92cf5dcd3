/*
 * Shapes a buffer in place in three steps: it mutes whole or partial wave cycles, limits how
 * sharply the waveform bends, and fades in a resonant low-pass or high-pass. run() reads the
 * settings, returns early when they ask for nothing, and lets Derived turn them into loop
 * constants. When just the cutoff filter is at work and nothing is modulated, runCutoffOnly()
 * takes over; otherwise the per-sample loop does all three steps. Both paths use the same stages,
 * so filter state carries over between calls that take different paths.
 */
#include "engine/PreFilter.h"

#include "engine/NodeSetting.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Settings below this count as off.
constexpr float active = 0.001f;
constexpr float middleC = 261.63f;

inline float cutoffOrDefault(float hz) noexcept
{
    // std::clamp would let a NaN through, so it is caught first.
    if (std::isnan(hz))
        return 1000.0f;
    return std::clamp(hz, 5.0f, 20000.0f);
}

// Everything the sample loop needs that follows from the five settings; it
// is recomputed only when a modulated setting moves.
struct Derived
{
    float absSkip = 0.0f;
    // Whole cycles muted in each group: 2.7 gives 2.
    int skipCycles = 0;
    // The largest bend, or second difference, allowed between neighbouring samples.
    float maxStep = 0.0001f;
    float amount = 0.0f;     // how far the cutoff filter is faded in
    bool lowPass = false;
    float resonance = 0.0f;  // resonance handed to the active stage
    float lowPassGain = 1.0f;
    MorphSettings filter;

    void compute(float s, float c, float u, float r, float frequency, float variation) noexcept
    {
        // The cap keeps the cast to int in range for huge or infinite settings.
        absSkip = std::min(std::abs(s), 1.0e6f);
        skipCycles = static_cast<int>(absSkip);

        const float ratio = frequency / middleC;
        // The limit grows with frequency to the power 1.5, as higher notes bend more per sample.
        // At middle C with c = 0.5 and no variation it is 0.0379, an octave up about 0.107.
        // Variation widens it only above 2, and the floor keeps c = 1 from freezing the slope.
        maxStep = std::max(0.0001f, ratio * std::sqrt(ratio) * (1.0f - c) * 0.0758f * std::max(0.5f * variation, 1.0f));

        const float absU = std::abs(u);
        // Either filter fades in over the first 0.05 of the knob on its side, so crossing zero
        // does not switch it abruptly: u = 0.025 gives 0.5.
        amount = std::min(absU / 0.05f, 1.0f);
        const float q = r * r * 150.0f;
        lowPass = u < 0.0f;
        filter.gain = 0.0f;
        filter.slope = 12.0f;
        if (lowPass)
        {
            // u = -1 gives 200 Hz, -0.5 gives 2 kHz, and the cutoff nears 20 kHz as u approaches
            // 0.
            filter.cutoff = cutoffOrDefault(200.0f * std::pow(100.0f, u + 1.0f));
            // The factor climbs from 0.75 near the centre to 1.5 at u = -0.25 and beyond.
            resonance = (std::min(4.0f * absU, 1.0f) * 0.75f + 0.75f) * q;
            filter.morph = 0.0f;
            // The stage stops at 20 Hz; below that the level falls instead.
            const float below = filter.cutoff / 20.0f;
            // A cutoff of 10 Hz gives a gain of 0.25.
            lowPassGain = filter.cutoff < 20.0f ? below * below : 1.0f;
        }
        else
        {
            // u = 0 gives 5 Hz, 0.5 about 316 Hz and 1 gives 20 kHz. The stage holds anything
            // under 20 Hz at 20, so up to about u = 0.167 only the fade and the resonance change.
            filter.cutoff = cutoffOrDefault(5.0f * std::pow(4000.0f, u));
            resonance = q;
            filter.morph = 1.0f;
            lowPassGain = 1.0f;
        }
        filter.resonance = resonance;
    }
};
} // namespace

void PreFilter::prepare(double rate, int)
{
    sampleRate = rate;
    for (auto* stage : { &lowPassLeft, &highPassLeft, &lowPassRight, &highPassRight })
        stage->sampleRate = rate;
}

void PreFilter::reset()
{
    for (auto* stage : { &lowPassLeft, &highPassLeft, &lowPassRight, &highPassRight })
        stage->reset();
    std::fill(std::begin(curveMemory), std::end(curveMemory), 0.0f);
    cyclePhase = 0.0;
    cycleCounter = 0;
}

// Every note starts from the same state, at the beginning of cycle 0. For a skip above 1 that
// cycle is a muted one; for a skip up to 1 it is heard.
void PreFilter::noteOn(float)
{
    reset();
}

void PreFilter::process(float* buffer, int numSamples)
{
    run<1>(buffer, nullptr, numSamples);
}

void PreFilter::processStereo(float* left, float* right, int numSamples)
{
    if (right == nullptr || right == left)
    {
        // One buffer for both channels: filter it once with the stereo rules.
        run<2>(left, nullptr, numSamples);
        return;
    }
    run<2>(left, right, numSamples);
}

// The chosen stages must already be configured, as only cutoff and gain are set here. With one
// buffer, right is never touched and both stage references may name the same stage.
template <bool twoBuffers>
void PreFilter::runCutoffOnly(float* left, float* right, int n, MorphFilterStage& stageLeft,
                              MorphFilterStage& stageRight, const MorphSettings& filter, bool lowPass,
                              float lowPassGain, float amount, float wet) noexcept
{
#if defined(__SSE2__)
    if constexpr (twoBuffers)
    {
        // The settings hold for the call: both stages take their coefficients
        // and gain once, as their first processSample would, and then run side
        // by side in the two lanes when they compute the same.
        const double fc = morphfilter::limitCutoff(static_cast<double>(filter.cutoff), stageLeft.sampleRate);
        // Each stage limits the cutoff by its own sample rate.
        const double fcRight = morphfilter::limitCutoff(static_cast<double>(filter.cutoff), stageRight.sampleRate);
        stageLeft.setLimitedCutoff(fc);
        stageLeft.setGain(filter.gain);
        stageRight.setLimitedCutoff(fcRight);
        stageRight.setGain(filter.gain);
        // The lanes share one set of coefficients and run the first section alone, hence both
        // tests. If either fails, the scalar loop below carries on and finds the coefficients
        // already cached.
        if (n > 0 && stageLeft.sameArithmetic(stageRight) && stageLeft.amount2 <= 0.001f)
        {
            MorphFilterStage& l = stageLeft;
            MorphFilterStage& r = stageRight;
            // _mm_set_pd takes the upper lane first, so left sits in lane 0, where storeLanes
            // expects it.
            __m128d sa = _mm_set_pd(r.s1a, l.s1a), sb = _mm_set_pd(r.s1b, l.s1b);
            const __m128d c1 = _mm_set1_pd(l.a1), c2 = _mm_set1_pd(l.a2), c3 = _mm_set1_pd(l.a3);
            const __m128d k = _mm_set1_pd(l.k1), gain = _mm_set1_pd(l.linearGain);
            const double m = static_cast<double>(filter.morph);
            const __m128 dry = _mm_set1_ps(1.0f - amount), mix = _mm_set1_ps(amount);
            const __m128 dryWet = _mm_set1_ps(1.0f - wet), vwet = _mm_set1_ps(wet);
            const __m128 lpGain = _mm_set1_ps(lowPassGain);
            const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
            for (int i = 0; i < n; ++i)
            {
                const __m128 x = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
                const __m128d u = _mm_mul_pd(_mm_cvtps_pd(x), gain);
                __m128 f = _mm_cvtpd_ps(morphfilter::runSectionPair(u, sa, sb, c1, c2, c3, k, m));
                if (lowPass)
                    f = _mm_mul_ps(f, lpGain);
                const __m128 y = _mm_add_ps(_mm_mul_ps(dry, x), _mm_mul_ps(mix, f));
                // v has to be the second operand of the max and the min below: SSE returns the
                // second one when a NaN is involved.
                const __m128 v = _mm_add_ps(_mm_mul_ps(dryWet, x), _mm_mul_ps(vwet, y));
                // std::clamp(v, -1, 1), which lets a NaN through.
                const __m128 out = _mm_min_ps(high, _mm_max_ps(low, v));
                _mm_store_ss(left + i, out);
                _mm_store_ss(right + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
            }
            // The stages must get their states back, or the next call would resume from old ones
            // and click.
            morphfilter::storeLanes(sa, l.s1a, r.s1a);
            morphfilter::storeLanes(sb, l.s1b, r.s1b);
            return;
        }
    }
#endif
    for (int i = 0; i < n; ++i)
    {
        const float xl = left[i];
        float fl = stageLeft.processSample(xl, filter);
        if (lowPass)
            fl *= lowPassGain;
        // Two mixes in turn: amount fades the filter in, then wet blends that with the input. At
        // 0.5 each, a quarter of the output is filtered signal.
        const float yl = (1.0f - amount) * xl + amount * fl;
        left[i] = std::clamp((1.0f - wet) * xl + wet * yl, -1.0f, 1.0f);
        if constexpr (twoBuffers)
        {
            const float xr = right[i];
            float fr = stageRight.processSample(xr, filter);
            if (lowPass)
                fr *= lowPassGain;
            const float yr = (1.0f - amount) * xr + amount * fr;
            right[i] = std::clamp((1.0f - wet) * xr + wet * yr, -1.0f, 1.0f);
        }
    }
}

// The template argument picks the rules, not the number of buffers: run<2> with a null right
// filters one buffer by the stereo rules.
template <int channels>
void PreFilter::run(float* left, float* right, int numSamples) noexcept
{
    const int n = std::max(0, numSamples);
    ParamRegistry* reg = registry;
    NodeSetting s, c, u, r, w;
    s.readBlock(reg != nullptr ? &reg->pfCycleSkip : nullptr, defaultCycleSkip);
    c.readBlock(reg != nullptr ? &reg->pfCurvature : nullptr, defaultCurvature);
    u.readBlock(reg != nullptr ? &reg->pfCutoff : nullptr, defaultCutoff);
    r.readBlock(reg != nullptr ? &reg->pfReso : nullptr, defaultResonance);
    w.readBlock(reg != nullptr ? &reg->pfDryWet : nullptr, defaultDryWet);

    // Decided by the block values. The buffer, the filter states and the router's index all stay
    // as they are. A negative curvature counts as off.
    if (w.value < active || (std::abs(s.value) < active && c.value < active && std::abs(u.value) < active))
        return;

    const float variation = cycleVariation != nullptr ? *cycleVariation : 0.0f;
    const bool perSample = s.perSample || c.perSample || u.perSample || r.perSample || w.perSample;
    // Cycles per sample: 441 Hz at 44100 gives 0.01.
    const double phaseStep = static_cast<double>(frequency) / sampleRate;
    const bool twoBuffers = channels == 2 && right != nullptr;

    MorphFilterStage* lowStages[2] = { &lowPassLeft, &lowPassRight };
    MorphFilterStage* highStages[2] = { &highPassLeft, &highPassRight };

    Derived d;
    d.compute(s.value, c.value, u.value, r.value, frequency, variation);

    // Only the cutoff filter at block values: the loop below with its
    // branches taken out and the stages configured once (the per-sample
    // configure of unchanged settings changes nothing).
    if (!perSample && !(d.absSkip > active) && !(c.value > active) && std::abs(u.value) > active && n > 0)
    {
        const int used = twoBuffers ? 2 : 1;
        // Must come before runCutoffOnly, because configure sets the damping and discards
        // coefficients that no longer fit.
        for (int ch = 0; ch < used; ++ch)
            (d.lowPass ? *lowStages[ch] : *highStages[ch]).configure(d.resonance, 12.0f);
        if (twoBuffers)
            runCutoffOnly<true>(left, right, n, d.lowPass ? lowPassLeft : highPassLeft,
                                d.lowPass ? lowPassRight : highPassRight, d.filter, d.lowPass, d.lowPassGain, d.amount,
                                w.value);
        else
            runCutoffOnly<false>(left, nullptr, n, d.lowPass ? lowPassLeft : highPassLeft,
                                 d.lowPass ? lowPassLeft : highPassLeft, d.filter, d.lowPass, d.lowPassGain, d.amount,
                                 w.value);
        // Leaves the index where the per-sample loop would: offset 64 and 32 samples give 95.
        if (router != nullptr)
            router->sampleIndex = sampleOffset + n - 1;
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // The buffers are indexed from i, but the router and the modulation reads from
        // sampleOffset + i.
        if (router != nullptr)
            router->sampleIndex = sampleOffset + i;
        if (perSample)
        {
            bool moved = s.readSample(sampleOffset + i);
            // The non-short-circuit |= matters: each setting must be re-read even when an earlier
            // one has moved. The dry/wet value stays out of it, since Derived does not depend on
            // it.
            moved |= c.readSample(sampleOffset + i);
            moved |= u.readSample(sampleOffset + i);
            moved |= r.readSample(sampleOffset + i);
            w.readSample(sampleOffset + i);
            if (moved)
                d.compute(s.value, c.value, u.value, r.value, frequency, variation);
        }
        const float wet = w.value;

        // Muting acts on this copy, which then serves as both the filter input and the dry part of
        // the mix.
        float x[2] = { left[i], twoBuffers ? right[i] : 0.0f };

        // Cycle skip: one decision for both channels, part of the wet signal.
        if (d.absSkip > active)
        {
            cyclePhase += phaseStep;
            // An infinite or NaN phase would never recover by itself.
            if (!std::isfinite(cyclePhase))
                cyclePhase = 0.0;
            const bool wrapped = cyclePhase >= 1.0;
            if (wrapped)
                cyclePhase -= std::floor(cyclePhase);

            bool muted;
            if (d.absSkip <= 1.0f)
            {
                if (wrapped)
                    cycleCounter = (cycleCounter + 1) % 2;
                const double part = d.absSkip;
                // Every second cycle loses a part, at its start for a negative setting and at its
                // end for a positive one. -0.25 mutes phases below 0.25, and 0.25 mutes those from
                // 0.75 on.
                muted = cycleCounter == 1 && (s.value < 0.0f ? part > cyclePhase : cyclePhase >= 1.0 - part);
            }
            else
            {
                if (wrapped)
                    ++cycleCounter;
                // Tested on every sample and not just at a wrap, because modulation can shrink
                // skipCycles below the counter. A skip of 3 mutes counts 0 to 2 and lets 3
                // through.
                if (cycleCounter >= d.skipCycles + 1)
                    cycleCounter = 0;
                muted = cycleCounter < d.skipCycles;
            }

            if (muted)
            {
                // Scaled ahead of the filter, so its resonance can still ring into a muted cycle.
                x[0] *= 1.0f - wet;
                x[1] *= 1.0f - wet;
            }
            else if (i < maxMarks)
            {
                // Written only for heard samples while the skip is on; muted ones leave their
                // entry unchanged.
                marks[i] = 0.0f;
            }
        }

        const int used = twoBuffers ? 2 : 1;
        for (int ch = 0; ch < used; ++ch)
        {
            const float xm = x[ch];
            float y = xm;

            if (c.value > active)
            {
                // Each channel keeps its last two limited values, the older one first.
                float& p2 = curveMemory[2 * ch];
                float& p1 = curveMemory[2 * ch + 1];
                const float bend = xm - 2.0f * p1 + p2;
                // Going straight on from 0.1 and 0.2 leads to 0.3. An input of 0.5 bends by 0.2,
                // so with a limit of 0.05 the result is 0.35.
                if (std::abs(bend) > d.maxStep)
                    y = 2.0f * p1 - p2 + (bend > 0.0f ? d.maxStep : -d.maxStep);
                p2 = p1;
                // Stored before the display fade, so the fade changes what is output but not the
                // limiter's course.
                p1 = y;
                // The one-channel (display) path fades the effect in over the
                // lower half of the knob.
                if (channels == 1 && c.value < 0.5f)
                {
                    const float fade = 2.0f * c.value;
                    y = xm + fade * fade * (y - xm);
                }
            }

            if (std::abs(u.value) > active)
            {
                // The other type's stage is not run and keeps its state until the cutoff changes
                // sign.
                MorphFilterStage& stage = d.lowPass ? *lowStages[ch] : *highStages[ch];
                // Cheap when nothing moved, but needed before processSample because modulation can
                // change the resonance at any sample.
                stage.configure(d.resonance, 12.0f);
                float f = stage.processSample(y, d.filter);
                if (d.lowPass)
                    f *= d.lowPassGain;
                y = (1.0f - d.amount) * y + d.amount * f;
            }

            // The dry part is xm, already scaled by the cycle skip, not the original input.
            const float out = (1.0f - wet) * xm + wet * y;
            const float clipped = std::clamp(out, -1.0f, 1.0f);
            if (ch == 0)
                left[i] = clipped;
            else
                right[i] = clipped;
        }
    }
}
