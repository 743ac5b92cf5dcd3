/*
 * Filters a voice through a morphing low-to-high cutoff driven by an envelope row, with an
 * optional bank of three vowel bands behind it. run() reads the settings, configures the stages
 * and picks one of three loops: runSteady() when settings hold and the vowel is off, a chunked
 * mono loop for the vowel with held main settings, and a sample loop for the rest. The chunked
 * loops work on local copies of the integrators, which have to be written back before they return.
 * processStereo() filters just one channel while both are bit-identical.
 */
#include "engine/FilterNode.h"

#include "engine/Formants.h"
#include "engine/NodeSetting.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Wet and vowel amounts below this count as off.
constexpr float active = 0.001f;
constexpr float lnThousand = 6.907755279f;

// Main cutoff: the envelope opens the filter from 20 Hz up to the knob's
// frequency 20 x 1000^knob.
inline float sweptCutoff(float exponent) noexcept
{
    // exp(ln 1000 * e) equals 1000^e, so an exponent of 0.5 gives about 632 Hz.
    const float hz = 20.0f * std::exp(lnThousand * exponent);
    // clamp would hand a NaN straight back, and it would then stay in the filter's recursion, so
    // it is caught first.
    if (std::isnan(hz))
        return 1000.0f;
    return std::clamp(hz, 20.0f, 20000.0f);
}

// tanh through one exponential: the library's tanhf goes through expm1f and
// costs several times as much; this form stays within 2e-7 of it everywhere.
inline float tanhFast(float x) noexcept
{
    // For large x the exponential overflows to infinity and the result is 1; for very negative x
    // it vanishes and the result is -1.
    return 1.0f - 2.0f / (std::exp(2.0f * x) + 1.0f);
}

inline float microsSince(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<float, std::micro>(to - from).count();
}

inline void smooth(std::atomic<float>& figure, float measured)
{
    // Moving average in which a new measurement weighs a tenth: a figure of 10 followed by a
    // measured 20 becomes 11.
    figure.store(0.9f * figure.load(std::memory_order_relaxed) + 0.1f * measured, std::memory_order_relaxed);
}
} // namespace

void FilterNode::prepare(double rate, int)
{
    mainLeft.sampleRate = rate;
    mainRight.sampleRate = rate;
    for (int k = 0; k < 3; ++k)
    {
        formantLeft[k].sampleRate = rate;
        formantRight[k].sampleRate = rate;
    }
}

void FilterNode::reset()
{
    mainLeft.reset();
    mainRight.reset();
    for (int k = 0; k < 3; ++k)
    {
        formantLeft[k].reset();
        formantRight[k].reset();
    }
}

// Clearing the integrators keeps the previous note's ringing out of the new one.
void FilterNode::noteOn(float)
{
    reset();
}

void FilterNode::process(float* buffer, int numSamples)
{
    // Calls through here are the timed ones; processStereo() passes false, so it reads no clock
    // and leaves the meter's figures as they were.
    run<false>(buffer, nullptr, numSamples, true);
}

namespace
{
// One stage's recursion over a chunk of samples, its state in locals: the
// cutoff of each sample given beforehand, the coefficients of every sample
// worked out in one loop where it moves, then processSample's arithmetic
// sample by sample. A stage that is not stepped at a sample keeps its state.
struct StageRun
{
    double s1a, s1b, s2a, s2b;
    double gain = 1.0, k1, k2, w2, m;
    // False when the second section's share is 0.001 or less, which saves that section's whole
    // cost.
    bool second;
    bool perSample = false;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    // Points into the caller's arrays, so it holds for the current chunk only.
    const double (*rows)[128] = nullptr;

    // k1, k2 and the second section's share are copied once here, so the stage has to be
    // configured beforehand and left alone until finish().
    StageRun(const MorphFilterStage& st, float morph) noexcept
        : s1a(st.s1a), s1b(st.s1b), s2a(st.s2a), s2b(st.s2b), k1(st.k1), k2(st.k2),
          w2(static_cast<double>(st.amount2)), m(static_cast<double>(morph)), second(!(st.amount2 <= 0.001f))
    {
    }

    // fc: the limited cutoff of each of `count` samples.
    void prepareChunk(MorphFilterStage& st, const double* fc, int count, double (*chunkRows)[128]) noexcept
    {
        // The gain is taken anew for each chunk, after the caller's setGain().
        gain = st.linearGain;
        int updates = 0;
        // Counting starts from the cutoff the stage already has, so an unchanged chunk needs no
        // new coefficients at all.
        double previous = st.cachedCutoff;
        for (int j = 0; j < count; ++j)
        {
            updates += fc[j] != previous ? 1 : 0;
            previous = fc[j];
        }
        // One change at the first sample still leaves a single cutoff for the chunk. From a cached
        // 500, the chunk 800, 800, 800 is held, while 500, 500, 800 also counts one change but
        // needs coefficients for each sample.
        perSample = updates > 1 || (updates == 1 && fc[count - 1] != fc[0]);
        if (perSample)
        {
            double* const pointers[6] = { chunkRows[0], chunkRows[1], chunkRows[2],
                                          chunkRows[3], chunkRows[4], chunkRows[5] };
            st.coefficientsFor(fc, count, pointers);
            // The stage receives the final sample's coefficients, because a later chunk with a
            // held cutoff reads them from the stage and not from the rows.
            const double last[6] = { chunkRows[0][count - 1], chunkRows[1][count - 1], chunkRows[2][count - 1],
                                     chunkRows[3][count - 1], chunkRows[4][count - 1], chunkRows[5][count - 1] };
            st.endRun(fc[count - 1], last, updates);
            rows = chunkRows;
        }
        else
        {
            // With no change the stage's present coefficients already fit.
            if (updates == 1)
                st.setLimitedCutoff(fc[0]);
            a1 = st.a1, a2 = st.a2, a3 = st.a3, b1 = st.b1, b2 = st.b2, b3 = st.b3;
        }
    }

    float step(float x, int j) noexcept
    {
        using namespace morphfilter;
        const double c1 = perSample ? rows[0][j] : a1, c2 = perSample ? rows[1][j] : a2,
                     c3 = perSample ? rows[2][j] : a3;
        // The drive gain comes before the first section, so it scales what both sections receive.
        const double u = static_cast<double>(x) * gain;
        const double y1 = morphWithShortcuts(runSection(u, s1a, s1b, c1, c2, c3, k1), m);
        if (!second)
            return static_cast<float>(y1);
        const double d1 = perSample ? rows[3][j] : b1, d2 = perSample ? rows[4][j] : b2,
                     d3 = perSample ? rows[5][j] : b3;
        const double y2 = morphWithShortcuts(runSection(y1, s2a, s2b, d1, d2, d3, k2), m);
        // The second section is fed by the first and blended in: a share of 0.25 gives three
        // quarters of y1 and a quarter of y2.
        return static_cast<float>((1.0 - w2) * y1 + w2 * y2);
    }

    // Only the integrators go back; prepareChunk() has already updated the stage's cutoff and
    // coefficients.
    void finish(MorphFilterStage& st) const noexcept
    {
        st.s1a = s1a;
        st.s1b = s1b;
        st.s2a = s2a;
        st.s2b = s2b;
    }
};

// Comparing bits tells 0 from -0 and lets a NaN match an identical NaN, which == would not do.
template <typename T>
bool sameBits(const T& a, const T& b) noexcept
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Two stages that would turn the same input into the same output and end in
// the same state (the update counter, which only profiles, aside).
bool sameStage(const MorphFilterStage& a, const MorphFilterStage& b) noexcept
{
    // A state field added to the stage belongs in this list as well; otherwise stages that differ
    // in it would pass as equal and the mono path would overwrite the right one.
    return sameBits(a.sampleRate, b.sampleRate) && sameBits(a.s1a, b.s1a) && sameBits(a.s1b, b.s1b)
           && sameBits(a.s2b, b.s2b) && sameBits(a.s2a, b.s2a) && sameBits(a.k1, b.k1) && sameBits(a.a1, b.a1)
           && sameBits(a.a2, b.a2) && sameBits(a.a3, b.a3) && sameBits(a.k2, b.k2) && sameBits(a.b1, b.b1)
           && sameBits(a.b2, b.b2) && sameBits(a.b3, b.b3) && sameBits(a.amount1, b.amount1)
           && sameBits(a.amount2, b.amount2) && sameBits(a.k, b.k) && sameBits(a.stages, b.stages)
           && sameBits(a.cachedCutoff, b.cachedCutoff) && sameBits(a.q, b.q) && sameBits(a.slopeDb, b.slopeDb)
           && sameBits(a.cachedGainDb, b.cachedGainDb) && sameBits(a.linearGain, b.linearGain);
}

// The target keeps its own update count, since the whole-struct assignment would replace it.
void copyStage(const MorphFilterStage& from, MorphFilterStage& to) noexcept
{
    const int32_t count = to.updateCount;
    to = from;
    to.updateCount = count;
}
} // namespace

void FilterNode::processStereo(float* left, float* right, int numSamples)
{
    if (right == nullptr || right == left)
    {
        run<false>(left, nullptr, numSamples, false);
        return;
    }

    // A voice that is still mono (the same samples in both channels, both
    // channels' filters in the same state) filters one channel and copies it:
    // the second would run the same arithmetic on the same numbers.
    const int n = std::max(0, numSamples);
    bool mono = sameStage(mainLeft, mainRight) && std::memcmp(left, right, sizeof(float) * (size_t) n) == 0;
    // The formant stages are compared even with the vowel off, because the mono path overwrites
    // the right ones and would lose any difference.
    for (int k = 0; k < 3 && mono; ++k)
        mono = sameStage(formantLeft[k], formantRight[k]);
    if (!mono)
    {
        run<true>(left, right, numSamples, false);
        return;
    }
    run<false>(left, nullptr, numSamples, false);
    std::copy(left, left + n, right);
    // Copying the states keeps the next block eligible for the mono path, and lets the right
    // channel continue correctly if the inputs part later.
    copyStage(mainLeft, mainRight);
    for (int k = 0; k < 3; ++k)
        copyStage(formantLeft[k], formantRight[k]);
}

// Handles a block in which just the cutoff moves, following the envelope row. run() has to
// configure both main stages first, because the coefficients and mix amounts used here are read
// from them.
template <bool stereo>
void FilterNode::runSteady(float* left, float* right, int n, int start, float depth2, float knob, float gainDb,
                           float morph, float wet) noexcept
{
    using namespace morphfilter;
    if (n <= 0)
        return;
    // Leaves the router at the block's last sample, where the sample loop would also end.
    if (router != nullptr)
        router->sampleIndex = start + n - 1;

    MorphFilterStage& l = mainLeft;
    MorphFilterStage& r = mainRight;
    // The gain has to be set before linearGain is compared or read below.
    l.setGain(gainDb);
    if constexpr (stereo)
    {
        r.setGain(gainDb);
        // The lanes share one set of coefficients: the right stage takes the
        // left one's whenever its cutoff moves, as run() does. Stages set up
        // apart from each other go sample by sample instead.
        if (!(l.q == r.q && l.slopeDb == r.slopeDb && l.sampleRate == r.sampleRate && l.k1 == r.k1
              && l.k2 == r.k2 && l.amount2 == r.amount2 && l.linearGain == r.linearGain))
        {
            MorphSettings settings;
            settings.gain = gainDb;
            settings.morph = morph;
            float lastExponent = std::numeric_limits<float>::quiet_NaN(), cutoff = 1000.0f;
            for (int i = 0; i < n; ++i)
            {
                const int p = std::min(start + i, bufferSize - 1);
                const float level = env2Level != nullptr ? env2Level[p] : 0.0f;
                const float exponent = (depth2 >= 0.0f ? level : 1.0f - level) * std::abs(depth2) * knob;
                if (!(exponent == lastExponent))
                {
                    lastExponent = exponent;
                    cutoff = sweptCutoff(exponent);
                }
                settings.cutoff = cutoff;
                const float xl = left[i], xr = right[i];
                const float yl = l.processSample(xl, settings);
                // Done before the right stage runs, so this sample already uses the left one's
                // coefficients.
                if (r.cachedCutoff != l.cachedCutoff)
                    r.adoptCoefficients(l);
                const float yr = r.processSample(xr, settings);
                left[i] = xl + (yl - xl) * wet;
                right[i] = xr + (yr - xr) * wet;
            }
            return;
        }
    }

    const double m = static_cast<double>(morph);
    // The negated test keeps the second section on for a NaN share, as StageRun does.
    const bool second = !(l.amount2 <= 0.001f);
    const double w2 = static_cast<double>(l.amount2);
    const double rate = l.sampleRate;
    const float absDepth = std::abs(depth2);
    // NaN equals nothing, so the first sample fails the comparison and computes a cutoff; the -1
    // in fc is never used.
    float lastExponent = std::numeric_limits<float>::quiet_NaN();
    double fc = -1.0;

    // Chunks of samples: first the cutoff of every sample, then, where it
    // moves, the coefficients of every sample in one loop, and last the
    // stages' recursion with them, as stepping sample by sample would.
    constexpr int chunk = 128;
    double fcs[chunk];
    alignas(16) double rows[6][chunk];
    double* const rowPointers[6] = { rows[0], rows[1], rows[2], rows[3], rows[4], rows[5] };
    // These stay in locals across chunks and return to the stage after the last one.
    double s1a = l.s1a, s1b = l.s1b, s2a = l.s2a, s2b = l.s2b;
#if defined(__SSE2__)
    // Stereo: both channels' integrators, left in the low lane.
    __m128d v1a = _mm_set_pd(r.s1a, l.s1a), v1b = _mm_set_pd(r.s1b, l.s1b);
    __m128d v2a = _mm_set_pd(r.s2a, l.s2a), v2b = _mm_set_pd(r.s2b, l.s2b);
#endif
    for (int from = 0; from < n; from += chunk)
    {
        // The last chunk takes what is left: 300 samples run as 128, 128 and 44.
        const int count = std::min(chunk, n - from);
        int updates = 0;
        double previous = l.cachedCutoff;
        for (int j = 0; j < count; ++j)
        {
            // Beyond the row's end its last level is held.
            const int p = std::min(start + from + j, bufferSize - 1);
            const float level = env2Level != nullptr ? env2Level[p] : 0.0f;
            // A negative depth inverts the envelope: depth -0.5, level 0.2 and knob 1 give an
            // exponent of 0.4, about 317 Hz.
            const float exponent = (depth2 >= 0.0f ? level : 1.0f - level) * absDepth * knob;
            // A level that repeats, as in a sustain, costs one comparison here and no exponential.
            if (!(exponent == lastExponent))
            {
                lastExponent = exponent;
                fc = limitCutoff(static_cast<double>(sweptCutoff(exponent)), rate);
            }
            fcs[j] = fc;
            updates += fc != previous ? 1 : 0;
            previous = fc;
        }
        // A cutoff that moves once, at the chunk's start, is one update;
        // one that keeps moving takes the coefficients of every sample.
        const bool perSample = updates > 1 || (updates == 1 && fcs[count - 1] != fcs[0]);
        if (perSample)
        {
            l.coefficientsFor(fcs, count, rowPointers);
            const double last[6] = { rows[0][count - 1], rows[1][count - 1], rows[2][count - 1],
                                     rows[3][count - 1], rows[4][count - 1], rows[5][count - 1] };
            l.endRun(fcs[count - 1], last, updates);
        }
        else if (updates == 1)
            l.setLimitedCutoff(fcs[0]);
        // The paired loop reads the left coefficients alone, but the right stage has to keep up,
        // since its own copies are read by the scalar loop and by later blocks.
        if constexpr (stereo)
            if (r.cachedCutoff != l.cachedCutoff)
                r.adoptCoefficients(l);

        float* const x0 = left + from;
#if defined(__SSE2__)
        if constexpr (stereo)
        {
            float* const x1 = right + from;
            // One gain and one pair of k values serve both lanes because the check above has found
            // them equal.
            const __m128d gain = _mm_set1_pd(l.linearGain), k1 = _mm_set1_pd(l.k1), k2 = _mm_set1_pd(l.k2);
            const __m128d vw2 = _mm_set1_pd(w2), rest = _mm_set1_pd(1.0 - w2);
            const __m128 vwet = _mm_set1_ps(wet);
            const auto step = [&](int j, __m128d a1, __m128d a2, __m128d a3, __m128d b1, __m128d b2, __m128d b3) {
                // Left goes to lane 0 and right to lane 1, then both widen to double for the
                // recursion.
                const __m128 x = _mm_unpacklo_ps(_mm_load_ss(x0 + j), _mm_load_ss(x1 + j));
                const __m128d u = _mm_mul_pd(_mm_cvtps_pd(x), gain);
                const __m128d y1 = runSectionPair(u, v1a, v1b, a1, a2, a3, k1, m);
                __m128 y;
                if (second)
                {
                    const __m128d y2 = runSectionPair(y1, v2a, v2b, b1, b2, b3, k2, m);
                    // The result narrows to float before the dry/wet mix, matching the scalar
                    // step's rounding order.
                    y = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(rest, y1), _mm_mul_pd(vw2, y2)));
                }
                else
                    y = _mm_cvtpd_ps(y1);
                const __m128 out = _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(y, x), vwet));
                _mm_store_ss(x0 + j, out);
                // The shuffle moves the right sample down to the lowest lane, the one _mm_store_ss
                // writes.
                _mm_store_ss(x1 + j, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
            };
            if (perSample)
                for (int j = 0; j < count; ++j)
                    step(j, _mm_set1_pd(rows[0][j]), _mm_set1_pd(rows[1][j]), _mm_set1_pd(rows[2][j]),
                         _mm_set1_pd(rows[3][j]), _mm_set1_pd(rows[4][j]), _mm_set1_pd(rows[5][j]));
            else
            {
                const __m128d a1 = _mm_set1_pd(l.a1), a2 = _mm_set1_pd(l.a2), a3 = _mm_set1_pd(l.a3);
                const __m128d b1 = _mm_set1_pd(l.b1), b2 = _mm_set1_pd(l.b2), b3 = _mm_set1_pd(l.b3);
                for (int j = 0; j < count; ++j)
                    step(j, a1, a2, a3, b1, b2, b3);
            }
            // Both channels are done, so the scalar code must not filter this chunk again.
            continue;
        }
#endif
        const int channels = stereo ? 2 : 1;
        // The channels run one after the other over the same chunk and may share the coefficient
        // rows, because the recursion only reads them.
        for (int ch = 0; ch < channels; ++ch)
        {
            MorphFilterStage& st = ch == 0 ? l : r;
            float* const x = ch == 0 ? x0 : right + from;
            // The left integrators live in the outer locals between chunks, while the right ones
            // are loaded from their stage and stored back each time.
            double sa = ch == 0 ? s1a : st.s1a, sb = ch == 0 ? s1b : st.s1b;
            double ta = ch == 0 ? s2a : st.s2a, tb = ch == 0 ? s2b : st.s2b;
            const double gain = st.linearGain, k1 = st.k1, k2 = st.k2;
            const auto step = [&](int j, double a1, double a2, double a3, double b1, double b2, double b3) {
                const float in = x[j];
                const double u = static_cast<double>(in) * gain;
                const double y1 = morphWithShortcuts(runSection(u, sa, sb, a1, a2, a3, k1), m);
                float y;
                if (second)
                {
                    const double y2 = morphWithShortcuts(runSection(y1, ta, tb, b1, b2, b3, k2), m);
                    y = static_cast<float>((1.0 - w2) * y1 + w2 * y2);
                }
                else
                    y = static_cast<float>(y1);
                x[j] = in + (y - in) * wet;
            };
            if (perSample)
                for (int j = 0; j < count; ++j)
                    step(j, rows[0][j], rows[1][j], rows[2][j], rows[3][j], rows[4][j], rows[5][j]);
            else
            {
                const double a1 = st.a1, a2 = st.a2, a3 = st.a3, b1 = st.b1, b2 = st.b2, b3 = st.b3;
                for (int j = 0; j < count; ++j)
                    step(j, a1, a2, a3, b1, b2, b3);
            }
            if (ch == 0)
            {
                s1a = sa, s1b = sb, s2a = ta, s2b = tb;
            }
            else
            {
                st.s1a = sa, st.s1b = sb, st.s2a = ta, st.s2b = tb;
            }
        }
    }

#if defined(__SSE2__)
    if constexpr (stereo)
    {
        // The scalar locals still hold the values from before the block in this case; returning
        // here keeps them from overwriting the new left state.
        storeLanes(v1a, l.s1a, r.s1a);
        storeLanes(v1b, l.s1b, r.s1b);
        storeLanes(v2a, l.s2a, r.s2a);
        storeLanes(v2b, l.s2b, r.s2b);
        return;
    }
#endif
    l.s1a = s1a;
    l.s1b = s1b;
    l.s2a = s2a;
    l.s2b = s2b;
}

template <bool stereo>
void FilterNode::run(float* left, float* right, int numSamples, bool timed) noexcept
{
    using Clock = std::chrono::steady_clock;
    // The clock is read only for timed calls, which spares the others its cost.
    const auto setupStart = timed ? Clock::now() : Clock::time_point {};

    const int n = std::max(0, numSamples);
    const int start = std::clamp(static_cast<int>(sampleOffset), 0, bufferSize);
    ParamRegistry* reg = registry;

    NodeSetting wet, knob, reso, drive, morph, slope, vowel, shift;
    wet.readBlock(reg != nullptr ? &reg->filterDryWet : nullptr, 1.0f);
    // A dry block passes through unfiltered, and the stages keep the state they had.
    if (wet.value < active)
        return;

    float depth2 = 1.0f;
    float resoValue = defaultResonance, slopeDb = defaultSlope;
    if (reg != nullptr)
    {
        // The value read is stored in cutoffKnob, which is also the fallback passed to this read
        // and the setting used without a registry.
        cutoffKnob = knob.readBlock(&reg->filterCutoff, cutoffKnob);
        reso.readBlock(&reg->filterReso, 0.0f);
        drive.readBlock(&reg->filterDrive, 0.0f);
        morph.readBlock(&reg->filterMorph, 0.0f);
        slope.readBlock(&reg->filterSlope, 0.5f);
        // Depth is read once and held for the block, unlike the settings that can move at each
        // sample.
        depth2 = reg->envDepth2.getBlockValue();
        // Knob 0.5 gives a resonance of 37.5; the sample loop repeats both mappings, so they have
        // to change together.
        resoValue = reso.value * reso.value * 150.0f;
        slopeDb = slope.value * 24.0f;
    }
    else
    {
        knob.readBlock(nullptr, cutoffKnob);
        drive.readBlock(nullptr, defaultDrive);
        morph.readBlock(nullptr, defaultMorph);
    }

    const VowelSet& set = vowelSetFor(vowelSet != nullptr ? *vowelSet : 0);
    const bool contrast = vowelContrast != nullptr && *vowelContrast;

    vowel.readBlock(reg != nullptr ? &reg->filterVowel : nullptr, 0.0f);
    // A modulated vowel enables the mode even from zero, so its stages are configured before it
    // rises.
    const bool vowelMode = vowel.value > active || vowel.perSample;
    FormantShift multipliers;
    // slopeDb is captured by reference, so a later call from the sample loop uses the slope of
    // that moment.
    auto configureFormants = [&] {
        for (int k = 0; k < 3; ++k)
        {
            formantLeft[k].configure(slopeDb * 10.0f / 3.0f, slopeDb);
            formantRight[k].configure(slopeDb * 10.0f / 3.0f, slopeDb);
        }
    };
    if (vowelMode)
    {
        multipliers = formantShiftFor(shift.readBlock(reg != nullptr ? &reg->filterFormantShift : nullptr, 0.5f));
        configureFormants();
    }
    // This comes before any loop is chosen, since both chunked loops copy values out of the
    // configured stages.
    mainLeft.configure(resoValue, slopeDb);
    mainRight.configure(resoValue, slopeDb);

    // Formant centres and their mix move only with the vowel or the shift.
    FormantFrequencies formants {};
    float vowelMix = 0.0f;
    // With the vowel off the old centres and mix stay as they are; the loops test the vowel before
    // they use them.
    auto updateFormants = [&] {
        if (vowel.value > active)
        {
            formants = formantsAt(set, contrast, vowel.value, multipliers);
            // The formants fade in over the vowel's first 0.05: 0.02 gives a mix of 0.4.
            vowelMix = std::min(vowel.value / 0.05f, 1.0f);
        }
    };
    if (vowelMode)
        updateFormants();

    // The envelope's movement of the cutoff is not counted here, so a sweeping envelope can still
    // take the chunked loops.
    const bool mainPerSample =
        knob.perSample || reso.perSample || drive.perSample || morph.perSample || slope.perSample || wet.perSample;
    const bool vowelPerSample = vowelMode && (vowel.perSample || shift.perSample);

    MorphSettings mainSettings;
    mainSettings.resonance = resoValue;
    mainSettings.slope = slopeDb;
    MorphSettings bandSettings;
    // The bands sit at the middle of the morph, the same 0.5 the chunked loop passes to StageRun.
    bandSettings.morph = 0.5f;

    const auto loopStart = timed ? Clock::now() : Clock::time_point {};
    // Starting from zero makes the reported count cover this call alone.
    mainLeft.updateCount = 0;
    // The CPU meter's figures of a timed call.
    const auto reportTimes = [&] {
        if (!timed)
            return;
        const auto end = Clock::now();
        smooth(setupMicros, microsSince(setupStart, loopStart));
        smooth(loopMicros, microsSince(loopStart, end));
        coefficientUpdates.store(mainLeft.updateCount, std::memory_order_relaxed);
    };

    if (!mainPerSample && !vowelMode)
    {
        runSteady<stereo>(left, right, n, start, depth2, knob.value, drive.value, morph.value, wet.value);
        reportTimes();
        return;
    }

    float lastExponent = std::numeric_limits<float>::quiet_NaN();
    float cutoff = 1000.0f;
    // The vowel and shift at a block position, and the cutoff envelope 2
    // gives at a row position.
    const auto readVowelSample = [&](int index) {
        // Both values are read before the test, so a moved vowel cannot cause the shift's read to
        // be skipped.
        const bool vowelMoved = vowel.readSample(index);
        const bool shiftMoved = shift.readSample(index);
        // The multipliers have to be renewed first, because updateFormants() computes the centres
        // from them.
        if (shiftMoved)
            multipliers = formantShiftFor(shift.value);
        if (vowelMoved || shiftMoved)
            updateFormants();
    };
    // The caller passes a position already limited to the row, since it is used here as an index
    // unchecked.
    const auto followEnvelope = [&](int p) {
        const float level = env2Level != nullptr ? env2Level[p] : 0.0f;
        const float e = (depth2 >= 0.0f ? level : 1.0f - level) * std::abs(depth2);
        const float exponent = e * knob.value;
        if (!(exponent == lastExponent))
        {
            lastExponent = exponent;
            cutoff = sweptCutoff(exponent);
        }
    };

    if constexpr (!stereo)
    {
        if (!mainPerSample)
        {
            // One channel with the vowel, the main settings held: chunk by
            // chunk, the vowel's reads and every stage's cutoff first, then
            // the coefficients of moving cutoffs in one loop each, then the
            // stages' recursion, as stepping sample by sample would.
            constexpr int chunk = 128;
            // The vowel is read for the whole chunk before any audio is filtered, so each sample's
            // mix and on/off state are kept for the later pass.
            float mixes[chunk];
            bool voiced[chunk];
            double fcs[4][chunk];
            alignas(16) double rows[4][6][chunk];
            // Stage 0 is the main filter and 1 to 3 are the bands; owners and the first index of
            // fcs and rows follow the same order.
            StageRun stages[4] = { StageRun(mainLeft, morph.value), StageRun(formantLeft[0], 0.5f),
                                   StageRun(formantLeft[1], 0.5f), StageRun(formantLeft[2], 0.5f) };
            MorphFilterStage* const owners[4] = { &mainLeft, &formantLeft[0], &formantLeft[1], &formantLeft[2] };
            // The gains are set ahead of prepareChunk(), which copies linearGain.
            mainLeft.setGain(drive.value);
            for (int k = 0; k < 3; ++k)
                formantLeft[k].setGain(bandSettings.gain);
            for (int from = 0; from < n; from += chunk)
            {
                const int count = std::min(chunk, n - from);
                for (int j = 0; j < count; ++j)
                {
                    const int i = from + j;
                    const int p = std::min(start + i, bufferSize - 1);
                    if (router != nullptr)
                        router->sampleIndex = start + i;
                    if (vowelPerSample)
                        readVowelSample(start + i);
                    followEnvelope(p);
                    // The limit is applied here because StageRun expects cutoffs already limited
                    // to its stage's sample rate.
                    fcs[0][j] = morphfilter::limitCutoff(static_cast<double>(cutoff), mainLeft.sampleRate);
                    voiced[j] = vowel.value > active;
                    mixes[j] = vowelMix;
                    const float centres[3] = { formants.f1, formants.f2, formants.f3 };
                    // Repeating the previous cutoff, or the cached one at the chunk's start, also
                    // keeps unvoiced samples from counting as updates.
                    for (int k = 0; k < 3; ++k)
                        // An unvoiced sample leaves the formant stages as they stand.
                        fcs[1 + k][j] = voiced[j] ? morphfilter::limitCutoff(static_cast<double>(centres[k]),
                                                                             formantLeft[k].sampleRate)
                                                  : (j > 0 ? fcs[1 + k][j - 1] : formantLeft[k].cachedCutoff);
                }
                // All coefficients are ready before the first step, since the bands run on the
                // main filter's output sample by sample.
                for (int st = 0; st < 4; ++st)
                    stages[st].prepareChunk(*owners[st], fcs[st], count, rows[st]);

                for (int j = 0; j < count; ++j)
                {
                    const int i = from + j;
                    const float xl = left[i];
                    float yl = stages[0].step(xl, j);
                    if (voiced[j])
                    {
                        float sum = 0.0f;
                        for (int k = 0; k < 3; ++k)
                            sum += stages[1 + k].step(yl, j);
                        // The bands' sum is halved and limited by tanh, then mixed with the main
                        // filter's output and not with the dry input.
                        yl = mixes[j] * tanhFast(0.5f * sum) + (1.0f - mixes[j]) * yl;
                    }
                    left[i] = xl + (yl - xl) * wet.value;
                }
            }
            // The integrators live in the StageRun copies until here; without this the next block
            // would resume from old state.
            for (int st = 0; st < 4; ++st)
                stages[st].finish(*owners[st]);
            reportTimes();
            return;
        }
    }

    // Reached when a main setting is modulated, or in stereo with the vowel on.
    for (int i = 0; i < n; ++i)
    {
        const int p = std::min(start + i, bufferSize - 1);
        if (router != nullptr)
            router->sampleIndex = start + i;

        if (mainPerSample)
        {
            knob.readSample(start + i);
            drive.readSample(start + i);
            morph.readSample(start + i);
            wet.readSample(start + i);
            // The |= below reads the slope even when the resonance has moved; a short-circuit ||
            // would skip that read.
            bool reconfigure = reso.readSample(start + i);
            reconfigure |= slope.readSample(start + i);
            if (reconfigure)
            {
                resoValue = reso.value * reso.value * 150.0f;
                slopeDb = slope.value * 24.0f;
                mainLeft.configure(resoValue, slopeDb);
                mainRight.configure(resoValue, slopeDb);
                // The formant stages depend on the slope, so they are configured again with the
                // main ones.
                if (vowelMode)
                    configureFormants();
            }
        }
        if (vowelPerSample)
            readVowelSample(start + i);
        followEnvelope(p);

        mainSettings.cutoff = cutoff;
        mainSettings.gain = drive.value;
        mainSettings.morph = morph.value;
        mainSettings.resonance = resoValue;
        mainSettings.slope = slopeDb;

        const float xl = left[i];
        float yl = mainLeft.processSample(xl, mainSettings);
        float xr = 0.0f, yr = 0.0f;
        if constexpr (stereo)
        {
            xr = right[i];
            // The right stage takes over the left one's coefficients before it runs, so one
            // calculation serves both channels.
            if (mainRight.cachedCutoff != mainLeft.cachedCutoff)
                mainRight.adoptCoefficients(mainLeft);
            yr = mainRight.processSample(xr, mainSettings);
        }

        if (vowelMode && vowel.value > active)
        {
            const float centres[3] = { formants.f1, formants.f2, formants.f3 };
            // Derived from the current slope, so a modulated slope gives the same value
            // configureFormants() used: 12 gives 40.
            bandSettings.resonance = slopeDb * 10.0f / 3.0f;
            bandSettings.slope = slopeDb;
            float sumL = 0.0f, sumR = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                bandSettings.cutoff = centres[k];
                sumL += formantLeft[k].processSample(yl, bandSettings);
                if constexpr (stereo)
                {
                    if (formantRight[k].cachedCutoff != formantLeft[k].cachedCutoff)
                        formantRight[k].adoptCoefficients(formantLeft[k]);
                    sumR += formantRight[k].processSample(yr, bandSettings);
                }
            }
            yl = vowelMix * tanhFast(0.5f * sumL) + (1.0f - vowelMix) * yl;
            if constexpr (stereo)
                yr = vowelMix * tanhFast(0.5f * sumR) + (1.0f - vowelMix) * yr;
        }

        // xl was saved before filtering, so the mix still has the dry sample although the buffer
        // is overwritten in place.
        left[i] = xl + (yl - xl) * wet.value;
        if constexpr (stereo)
            right[i] = xr + (yr - xr) * wet.value;
    }

    reportTimes();
}
