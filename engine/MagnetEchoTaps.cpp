// A magnet's echoes: the mirror, which subtracts a reflected copy of its own
// bend, and up to seven delay taps further along the cycle. Both read the
// magnet's history (or, with "phaseDelayFull", its force law afresh), and the
// delay taps step in view coordinates so the echoes follow the screen's view.

#include "engine/MagnetEchoes.h"
#include "engine/MagnetEngine.h"
#include "engine/MagnetEngineBlockSetup.h"
#include "engine/MagnetEngineDetail.h"

#include "engine/LookupTables.h"
#include "engine/MagnetStretchKernels.h"
#include "engine/TableOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif

using namespace magnet_detail;

// The history read for positions within one cycle either side of [0, 1),
// where the wrap is a single exact addition or subtraction; anything else
// takes the general read.
__attribute__((always_inline)) inline float MagnetEngine::historyAt(int m, float position) const noexcept
{
    const int L = cycleLength;
    const float fL = static_cast<float>(L);
    float t = fL * position;
    if (t >= fL)
    {
        if (!(t < 2.0f * fL))
            return readHistory(m, position);
        t -= fL;
    }
    else if (t < 0.0f)
    {
        if (!(t >= -fL))
            return readHistory(m, position);
        t += fL;
    }
    else if (!(t >= 0.0f))
    {
        return readHistory(m, position); // NaN
    }
    int k = static_cast<int>(t);
    const float w = t - static_cast<float>(k);
    if (k >= L)
        k = 0; // a tiny negative position rounds up to a whole cycle
    const int k1 = k + 1 < L ? k + 1 : 0;
    const float* h = history[m];
    return h[k] + (h[k1] - h[k]) * w;
}

float MagnetEngine::freshEcho(const LiveMagnet& lm, const PassContext& ctx, const PassResult& r, float position,
                              float sample) const noexcept
{
    // The same arithmetic as magnetForceAt, in an order that pays for the
    // table read and the force law only where the magnet reaches: most taps
    // fall outside it, and out of reach the change is 0 whatever the sample.
    const float at = frac(position);
    const float size = r.sizeT;
    if (magnets == nullptr || !magnets[lm.m].exists || !(size > 0.0001f))
        return 0.0f;
    const float l = at - r.xT;
    float d = std::fabs(l);
    if (!ctx.hardWall && d > 0.5f)
        d = 1.0f - d;
    float u = d / size;
    if (!(u < 1.0f))
        return 0.0f;

    float raw = sample;
    if (oscillator != nullptr)
    {
        const float* table = oscillator->table;
        constexpr int tableSize = TableOscillator::tableSize;
        const float f = frac(at + oscillator->phaseOffset);
        const float x = f * static_cast<float>(tableSize);
        int j = static_cast<int>(x);
        j = j >= tableSize ? tableSize - 1 : (j < 0 ? 0 : j);
        const float w = x - static_cast<float>(j);
        raw = (1.0f - w) * table[j] + w * table[(j + 1) & (tableSize - 1)];
    }

    const MagnetState& rec = magnets[lm.m];
    if (std::fabs(rec.unfold) > 0.001f)
        u = unfoldDistance(l, size, rec.unfold);

    // A force law that holds for the block was worked out once for it.
    PullShape moving;
    if (!lm.fixedShape)
        moving = makePullShape(rec.polarity, rec.shape, rec.resolution, rec.phase, rec.unfold, size, ctx.sameForm);
    const PullShape& ps = lm.fixedShape ? lm.pull : moving;
    const float* curve = profileCurves[lm.m];
    const float shape = rec.shape;
    const bool shapePerSample = lm.shapePerSample;
    const float f = magnetPull(
        [&](float v) { return shapePerSample ? magnetProfile(v, shape) : readMagnetProfileCurve(curve, v); }, ps, u,
        lm.force);

    const float pulled = applyPull(raw, r.level, f, lm.force, ctx.absoluteMix);
    if (std::fabs(rec.bend) > 0.001f)
        return bendSample(pulled, rec.bend) - raw;
    return pulled - raw;
}

void MagnetEngine::planDelayTaps(EchoPlan& plan, float dl, float fb, float ph, float size, float sizeT,
                                 bool loop) noexcept
{
    plan.delay = dl;
    plan.feedback = fb;
    plan.phase = ph;
    plan.size = size;
    plan.sizeT = sizeT;
    plan.loop = loop;
    plan.taps = 0;

    // A delay shorter than half the magnet overlaps its own bend: the echoes fade in with it.
    const float hs = std::max(size * 0.5f, 0.01f);
    const float ratio = std::min(std::fabs(dl) / hs, 1.0f);
    const float r2 = ratio * ratio;
    if (!(r2 > 0.0f && std::fabs(fb) >= 0.001f))
        return;

    float step = 2.5f * std::fabs(dl);
    plan.offD = 0.0f;
    plan.companion = 0.0f;
    if (std::fabs(ph) > 0.001f)
    {
        const EchoPhaseTerm term = echoPhaseTerm(ph, sizeT);
        plan.offD = term.shift;
        plan.companion = term.strength;
        step *= term.strength * (1.0f - term.ramp) + 1.0f;
    }
    plan.withCompanion = plan.companion > 0.001f;
    plan.stride = (dl >= 0.0f ? 1.0f : -1.0f) * step;
    plan.taps = delayTapGains(fb, loop, plan.gains);
    for (int j = 0; j < kMaxDelayTaps; ++j)
    {
        plan.gains[j] *= r2;
        plan.offsets[j] = plan.stride * static_cast<float>(j + 1);
    }
    plan.gains[kMaxDelayTaps] = 0.0f; // the eighth lane of the four-wide reads
    plan.offsets[kMaxDelayTaps] = 0.0f;
}

namespace
{
// Where the delay taps of one sample read, and what they read there, before
// any of them touches the sample. `read` gives the echo at a cycle position.
struct TapView
{
    float q0;
    float zoom, centre, warpX;
    bool zoomed, centred, warped, hardWall;
};

template <typename Plan, typename Read>
__attribute__((always_inline)) inline void readTaps(const Plan& plan, const TapView& view, Read&& read,
                                                    float* echo) noexcept
{
    const float z = view.zoom;
    for (int j = 0; j < plan.taps; ++j)
    {
        float q = view.q0 - plan.offsets[j];
        if (view.hardWall)
        {
            if (q < 0.0f || q > 1.0f)
            {
                echo[j] = 0.0f;
                continue;
            }
        }
        else
        {
            q = frac(q);
        }

        // Back to cycle coordinates.
        if (view.zoomed)
            q = (q - 0.5f + 0.5f * z) / z;
        if (view.centred)
            q = sampleCurveTable(applyCentreShiftTable, view.centre, q);
        if (view.warped)
            q = sampleCurveTable(unwarpCurveTable, view.warpX, q);

        float v = read(q);
        if (plan.withCompanion)
            v -= plan.companion * read(plan.offD + q);
        echo[j] = v * plan.gains[j];
    }
}
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define VESK_ECHO_TAPS_SSE2 1

// History read of four positions at once: the same arithmetic as
// MagnetEngine::historyAt lane by lane, so the result is identical. Lanes
// that need the general wrap are handed to `slow`.
template <typename Slow>
__attribute__((always_inline)) inline __m128 historyAt4(const float* h, int L, __m128 position, Slow&& slow) noexcept
{
    const __m128 fL = _mm_set1_ps(static_cast<float>(L));
    __m128 t = _mm_mul_ps(fL, position);
    const __m128 high = _mm_cmpge_ps(t, fL);
    const __m128 low = _mm_cmplt_ps(t, _mm_setzero_ps());
    t = _mm_sub_ps(t, _mm_and_ps(high, fL));
    t = _mm_add_ps(t, _mm_and_ps(low, fL));
    // Inside [0, L) now unless a lane was more than a cycle out, or NaN.
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(t, _mm_setzero_ps()), _mm_cmple_ps(t, fL));
    if (_mm_movemask_ps(inside) != 0xF)
    {
        alignas(16) float p[4], r[4];
        _mm_store_ps(p, position);
        for (int i = 0; i < 4; ++i)
            r[i] = slow(p[i]);
        return _mm_load_ps(r);
    }
    __m128i k = _mm_cvttps_epi32(t);
    const __m128 w = _mm_sub_ps(t, _mm_cvtepi32_ps(k));
    const __m128i Lv = _mm_set1_epi32(L);
    const __m128i one = _mm_set1_epi32(1);
    // k = L (a tiny negative position rounded up to a whole cycle) reads 0.
    k = _mm_andnot_si128(_mm_cmpgt_epi32(k, _mm_sub_epi32(Lv, one)), k);
    __m128i k1 = _mm_add_epi32(k, one);
    k1 = _mm_andnot_si128(_mm_cmpgt_epi32(k1, _mm_sub_epi32(Lv, one)), k1);
    alignas(16) int32_t ka[4], kb[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ka), k);
    _mm_store_si128(reinterpret_cast<__m128i*>(kb), k1);
    const __m128 a = _mm_set_ps(h[ka[3]], h[ka[2]], h[ka[1]], h[ka[0]]);
    const __m128 b = _mm_set_ps(h[kb[3]], h[kb[2]], h[kb[1]], h[kb[0]]);
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), w));
}

// readTaps from the history without a view transform, four taps at a time.
template <typename Plan, typename Slow>
__attribute__((always_inline)) inline void readHistoryTaps4(const Plan& plan, float q0, bool hardWall, const float* h,
                                                            int L, Slow&& slow, float* echo) noexcept
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 start = _mm_set1_ps(q0);
    const __m128 offD = _mm_set1_ps(plan.offD), companion = _mm_set1_ps(plan.companion);
    for (int j = 0; j < 8; j += 4)
    {
        __m128 q = _mm_sub_ps(start, _mm_loadu_ps(plan.offsets + j));
        __m128 keep = _mm_castsi128_ps(_mm_set1_epi32(-1));
        if (hardWall)
        {
            keep = _mm_and_ps(_mm_cmpge_ps(q, zero), _mm_cmple_ps(q, one));
            q = _mm_and_ps(keep, q); // dropped taps read position 0, harmlessly
        }
        else
        {
            // q - floor(q), exactly as the scalar frac for these small values
            const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(q));
            const __m128 fl = _mm_sub_ps(whole, _mm_and_ps(_mm_cmpgt_ps(whole, q), one));
            q = _mm_sub_ps(q, fl);
        }
        __m128 v = historyAt4(h, L, q, slow);
        if (plan.withCompanion)
            v = _mm_sub_ps(v, _mm_mul_ps(companion, historyAt4(h, L, _mm_add_ps(offD, q), slow)));
        v = _mm_mul_ps(v, _mm_loadu_ps(plan.gains + j));
        _mm_storeu_ps(echo + j, _mm_and_ps(keep, v));
    }
}

// q - floor(q) four at a time, exactly as the scalar frac while every lane is
// below 2^23 in magnitude (or NaN, which stays NaN).
__attribute__((always_inline)) inline __m128 frac4(__m128 q) noexcept
{
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(q));
    const __m128 fl = _mm_sub_ps(whole, _mm_and_ps(_mm_cmpgt_ps(whole, q), _mm_set1_ps(1.0f)));
    return _mm_sub_ps(q, fl);
}

__attribute__((always_inline)) inline bool allSmall4(__m128 q) noexcept
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    return _mm_movemask_ps(_mm_cmpge_ps(_mm_and_ps(q, absMask), _mm_set1_ps(8388608.0f))) == 0;
}

// table[index[i]] into lane i of first and table[index[i] + 1] into lane i
// of second, two 64-bit loads a pair of lanes.
__attribute__((always_inline)) inline void loadPairs4(const float* table, const int32_t* index, __m128& first,
                                                      __m128& second) noexcept
{
    const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + index[0])),
                                    reinterpret_cast<const __m64*>(table + index[1]));
    const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + index[2])),
                                     reinterpret_cast<const __m64*>(table + index[3]));
    first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

// What the fresh echo needs of one magnet when its force law is the plain
// one for the whole block: a tabulated profile (or its ring), no phase
// blend, steps, gate, unfold or bend, and no absolute mix.
struct PlainFresh
{
    const float* table;     // the oscillator's cycle
    float phaseOffset;
    const float* curve;     // the magnet's profile
    bool ring;
    float h, invRingSpan;
    float xT, size, level, force;
    bool hardWall;
};

// The change plainFresh1 works out, in every lane: positions `at` (after
// their frac) at normalised distances u from the magnet, the magnet's height
// `level` in each lane. Only the lanes `reached` marks are checked against
// the four-wide frac's range (where `Checked`); false when one lies beyond it.
template <bool Checked>
__attribute__((always_inline)) inline bool freshChange4(const PlainFresh& pf, __m128 at, __m128 u, __m128 level,
                                                        __m128 reached, __m128& change) noexcept
{
    constexpr int tableSize = TableOscillator::tableSize;
    constexpr int last = magnetProfileTableSize - 1;
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));

    // The oscillator's sample at each position.
    const __m128 shifted = _mm_add_ps(at, _mm_set1_ps(pf.phaseOffset));
    if (Checked && !allSmall4(_mm_and_ps(reached, shifted)))
        return false;
    const __m128 x = _mm_mul_ps(frac4(shifted), _mm_set1_ps(static_cast<float>(tableSize)));
    __m128i j = _mm_cvttps_epi32(x);
    const __m128i top = _mm_set1_epi32(tableSize - 1);
    const __m128i over = _mm_cmpgt_epi32(j, top);
    j = _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, j));
    j = _mm_andnot_si128(_mm_cmplt_epi32(j, _mm_setzero_si128()), j);
    const __m128 w = _mm_sub_ps(x, _mm_cvtepi32_ps(j));

    // The profile read: 0 beyond the reach (and for NaN), entry 0 at or
    // below 0, the last entry where the index rounds up to it.
    const __m128 v = pf.ring ? _mm_mul_ps(_mm_and_ps(_mm_sub_ps(u, _mm_set1_ps(pf.h)), absMask),
                                          _mm_set1_ps(pf.invRingSpan))
                             : u;
    const __m128 inside = _mm_cmplt_ps(v, one);
    const __m128 t = _mm_mul_ps(_mm_and_ps(_mm_max_ps(v, zero), inside), _mm_set1_ps(static_cast<float>(last)));
    const __m128i k = _mm_cvttps_epi32(t);
    const __m128 atLast = _mm_castsi128_ps(_mm_cmpgt_epi32(k, _mm_set1_epi32(last - 1)));

    // Every lane reads (those out of reach at entry 0 of both tables).
    const __m128i lastBelow = _mm_set1_epi32(last - 1);
    const __m128i kc = _mm_or_si128(_mm_and_si128(_mm_castps_si128(atLast), lastBelow),
                                    _mm_andnot_si128(_mm_castps_si128(atLast), k));
    alignas(16) int32_t ja[4], ka[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ja), j);
    _mm_store_si128(reinterpret_cast<__m128i*>(ka), kc);
    const float* tb = pf.table;
    const float* cv = pf.curve;
    // Each lane reads two neighbours of each table: one 64-bit load a pair,
    // unless a lane's second neighbour wraps to the table's start.
    __m128 t0, t1;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(j, top)) == 0)
        loadPairs4(tb, ja, t0, t1);
    else
    {
        constexpr int wrap = tableSize - 1;
        t0 = _mm_set_ps(tb[ja[3]], tb[ja[2]], tb[ja[1]], tb[ja[0]]);
        t1 = _mm_set_ps(tb[(ja[3] + 1) & wrap], tb[(ja[2] + 1) & wrap], tb[(ja[1] + 1) & wrap], tb[(ja[0] + 1) & wrap]);
    }
    __m128 a, b;
    loadPairs4(cv, ka, a, b);
    const __m128 raw = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, w), t0), _mm_mul_ps(w, t1));
    const __m128 lerp = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_sub_ps(t, _mm_cvtepi32_ps(k))));
    const __m128 P = _mm_and_ps(select4(atLast, _mm_set1_ps(cv[last]), lerp), inside);
    const __m128 f = _mm_mul_ps(P, _mm_set1_ps(pf.force));
    const __m128 pulled = _mm_add_ps(raw, _mm_mul_ps(_mm_sub_ps(level, raw), f));
    change = _mm_sub_ps(pulled, raw);
    return true;
}

// What the plain fresh echo reads of the oscillator and of magnet lm, of
// transformed size `size` (the place and height are left to the caller).
inline PlainFresh plainFreshOf(const TableOscillator& osc, const float* curve, const MagnetEngine::LiveMagnet& lm,
                               float size, bool hardWall) noexcept
{
    PlainFresh pf;
    pf.table = osc.table;
    pf.phaseOffset = osc.phaseOffset;
    pf.curve = curve;
    pf.ring = lm.pull.ring;
    pf.h = lm.pull.h;
    pf.invRingSpan = lm.pull.invRingSpan;
    pf.xT = 0.0f;
    pf.size = size;
    pf.level = 0.0f;
    pf.force = lm.force;
    pf.hardWall = hardWall;
    return pf;
}

// MagnetEngine::freshEcho of four positions at once, lane by lane the same
// arithmetic; false (nothing written) when a lane is too far out for the
// four-wide frac, which the caller then leaves to the scalar read.
__attribute__((always_inline)) inline bool plainFresh4(const PlainFresh& pf, __m128 position, __m128& out) noexcept
{
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    if (!allSmall4(position))
        return false;
    const __m128 at = frac4(position);
    __m128 d = _mm_and_ps(_mm_sub_ps(at, _mm_set1_ps(pf.xT)), absMask);
    if (!pf.hardWall)
        d = select4(_mm_cmpgt_ps(d, half), _mm_sub_ps(one, d), d);
    const __m128 u = _mm_div_ps(d, _mm_set1_ps(pf.size));
    const __m128 reached = _mm_cmplt_ps(u, one);
    if (_mm_movemask_ps(reached) == 0)
    {
        out = zero;
        return true;
    }

    __m128 change;
    if (!freshChange4<true>(pf, at, u, _mm_set1_ps(pf.level), reached, change))
        return false;
    out = _mm_and_ps(reached, change);
    return true;
}

// One lane of plainFresh4 beyond its reach test, for a position `at` (after
// its frac) at normalised distance u < 1: the same operations in the same
// order, so the result is that lane's. False when the lane is too far out
// for the four-wide frac.
__attribute__((always_inline)) inline bool plainFresh1(const PlainFresh& pf, float at, float u, float& out) noexcept
{
    constexpr int tableSize = TableOscillator::tableSize;
    constexpr int last = magnetProfileTableSize - 1;
    const float shifted = at + pf.phaseOffset;
    if (std::fabs(shifted) >= 8388608.0f)
        return false;
    const float whole = static_cast<float>(_mm_cvttss_si32(_mm_set_ss(shifted)));
    const float x = (shifted - (whole > shifted ? whole - 1.0f : whole)) * static_cast<float>(tableSize);
    int j = _mm_cvttss_si32(_mm_set_ss(x));
    j = j > tableSize - 1 ? tableSize - 1 : j;
    j = j < 0 ? 0 : j;
    const float w = x - static_cast<float>(j);

    const float v = pf.ring ? std::fabs(u - pf.h) * pf.invRingSpan : u;
    const bool inside = v < 1.0f;
    const float t = (inside ? (v > 0.0f ? v : 0.0f) : 0.0f) * static_cast<float>(last);
    const int k = _mm_cvttss_si32(_mm_set_ss(t));
    const bool atLast = k > last - 1;
    const int kc = atLast ? last - 1 : k;
    const float* cv = pf.curve;
    const float raw = (1.0f - w) * pf.table[j] + w * pf.table[(j + 1) & (tableSize - 1)];
    const float lerp = cv[kc] + (cv[kc + 1] - cv[kc]) * (t - static_cast<float>(k));
    const float P = inside ? (atLast ? cv[last] : lerp) : 0.0f;
    const float f = P * pf.force;
    const float pulled = raw + (pf.level - raw) * f;
    out = pulled - raw;
    return true;
}

// readPlainFreshTaps4 without a companion, where most taps fall outside the
// magnet: the reach of all eight lanes four at a time as plainFresh4 works it
// out, then only the taps in reach, one by one. Taps out of reach echo 0,
// which the headroom fill passes over as the four-wide read's zeros.
template <typename Plan>
__attribute__((always_inline)) inline bool readPlainFreshTapsByReach(const Plan& plan, const PlainFresh& pf, float q0,
                                                                     float* echo) noexcept
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 start = _mm_set1_ps(q0), xT = _mm_set1_ps(pf.xT), size = _mm_set1_ps(pf.size);
    alignas(16) float at[8], u[8];
    int reached = 0;
    for (int j = 0; j < 8; j += 4)
    {
        __m128 q = _mm_sub_ps(start, _mm_loadu_ps(plan.offsets + j));
        __m128 keep = _mm_castsi128_ps(_mm_set1_epi32(-1));
        if (pf.hardWall)
        {
            keep = _mm_and_ps(_mm_cmpge_ps(q, zero), _mm_cmple_ps(q, one));
            q = _mm_and_ps(keep, q);
        }
        else
        {
            if (!allSmall4(q))
                return false;
            q = frac4(q);
        }
        if (!allSmall4(q))
            return false;
        const __m128 a = frac4(q);
        __m128 d = _mm_and_ps(_mm_sub_ps(a, xT), absMask);
        if (!pf.hardWall)
            d = select4(_mm_cmpgt_ps(d, half), _mm_sub_ps(one, d), d);
        const __m128 distance = _mm_div_ps(d, size);
        _mm_store_ps(at + j, a);
        _mm_store_ps(u + j, distance);
        reached |= _mm_movemask_ps(_mm_and_ps(keep, _mm_cmplt_ps(distance, one))) << j;
    }
    for (int j = 0; j < plan.taps; ++j)
    {
        echo[j] = 0.0f;
        if ((reached & (1 << j)) == 0)
            continue;
        float e;
        if (!plainFresh1(pf, at[j], u[j], e))
            return false;
        echo[j] = e * plan.gains[j];
    }
    return true;
}

// readTaps of fresh echoes without a view transform, four taps at a time;
// false when a lane needs the scalar read (the caller then reads them all so).
template <typename Plan>
__attribute__((always_inline)) inline bool readPlainFreshTaps4(const Plan& plan, const PlainFresh& pf, float q0,
                                                               float* echo) noexcept
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 start = _mm_set1_ps(q0);
    const __m128 offD = _mm_set1_ps(plan.offD), companion = _mm_set1_ps(plan.companion);
    __m128 result[2];
    for (int half = 0; half < 2; ++half)
    {
        const int j = 4 * half;
        __m128 q = _mm_sub_ps(start, _mm_loadu_ps(plan.offsets + j));
        __m128 keep = _mm_castsi128_ps(_mm_set1_epi32(-1));
        if (pf.hardWall)
        {
            keep = _mm_and_ps(_mm_cmpge_ps(q, zero), _mm_cmple_ps(q, one));
            q = _mm_and_ps(keep, q); // dropped taps read position 0, harmlessly
        }
        else
        {
            if (!allSmall4(q))
                return false;
            q = frac4(q);
        }
        __m128 v;
        if (!plainFresh4(pf, q, v))
            return false;
        if (plan.withCompanion)
        {
            __m128 c;
            if (!plainFresh4(pf, _mm_add_ps(offD, q), c))
                return false;
            v = _mm_sub_ps(v, _mm_mul_ps(companion, c));
        }
        result[half] = _mm_and_ps(keep, _mm_mul_ps(v, _mm_loadu_ps(plan.gains + j)));
    }
    _mm_storeu_ps(echo, result[0]);
    _mm_storeu_ps(echo + 4, result[1]);
    return true;
}

// What one tap of a fresh echo adds to four samples: readPlainFreshTapsByReach
// for a single tap, with the samples in the lanes instead of the taps, then
// the headroom fill of that tap; each lane the same operations as the scalar
// path, so the same result. q0 holds the samples' start positions, xT and
// level the magnet's place and height at each of them. False (s left alone)
// when a lane is too far out for the four-wide frac; `Bounded` when the
// caller knows no lane can be.
template <bool Bounded>
__attribute__((always_inline)) inline bool freshTap4(const PlainFresh& pf, float offset, float gain, __m128 q0,
                                                     __m128 xT, __m128 level, __m128& s) noexcept
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));

    __m128 q = _mm_sub_ps(q0, _mm_set1_ps(offset));
    __m128 keep = _mm_castsi128_ps(_mm_set1_epi32(-1));
    if (pf.hardWall)
    {
        keep = _mm_and_ps(_mm_cmpge_ps(q, zero), _mm_cmple_ps(q, one));
        q = _mm_and_ps(keep, q);
    }
    else
    {
        if (!Bounded && !allSmall4(q))
            return false;
        q = frac4(q);
    }
    if (!Bounded && !allSmall4(q))
        return false;
    const __m128 at = frac4(q);
    __m128 d = _mm_and_ps(_mm_sub_ps(at, xT), absMask);
    if (!pf.hardWall)
        d = select4(_mm_cmpgt_ps(d, half), _mm_sub_ps(one, d), d);
    // d >= size gives d / size >= 1: only a lane with d < size can reach.
    const __m128 size = _mm_set1_ps(pf.size);
    if (_mm_movemask_ps(_mm_and_ps(keep, _mm_cmplt_ps(d, size))) == 0)
        return true; // every lane echoes 0, which the fill passes over
    const __m128 u = _mm_div_ps(d, size);
    const __m128 reached = _mm_and_ps(keep, _mm_cmplt_ps(u, one));
    if (_mm_movemask_ps(reached) == 0)
        return true;

    __m128 change;
    if (!freshChange4<!Bounded>(pf, at, u, level, reached, change))
        return false;
    const __m128 echo = _mm_and_ps(reached, _mm_mul_ps(change, _mm_set1_ps(gain)));

    // s += e * std::max(1 - |s|, 0) where |e| > 0.00001; std::max(a, b) is
    // _mm_max_ps(b, a), which keeps a NaN in a as std::max does.
    const __m128 fills = _mm_cmpgt_ps(_mm_and_ps(echo, absMask), _mm_set1_ps(0.00001f));
    const __m128 room = _mm_max_ps(zero, _mm_sub_ps(one, _mm_and_ps(s, absMask)));
    s = select4(fills, _mm_add_ps(s, _mm_mul_ps(echo, room)), s);
    return true;
}
#endif
} // namespace

bool MagnetEngine::echoTapsStretchable(const LiveMagnet& lm, const PassContext& ctx, float sizeT) const noexcept
{
#ifdef VESK_ECHO_TAPS_SSE2
    const bool fresh = phaseDelayFull != nullptr && *phaseDelayFull;
    if (!fresh || std::fabs(lm.phase) > 0.001f || lm.phasePerSample || lm.delayPerSample)
        return false;
    const MagnetState& rec = magnets[lm.m];
    const bool plainView = !(std::fabs(ctx.warp - 1.0f) > 0.0001f) && !(std::fabs(ctx.centre) > 0.001f)
                           && !(std::fabs(ctx.zoom - 1.0f) > 0.0001f);
    return plainView && lm.fixedShape && !lm.shapePerSample && oscillator != nullptr && rec.exists && sizeT > 0.0001f
           && ctx.absoluteMix == 0.0f && !(lm.pull.blend > 0.001f) && !lm.pull.steps && !lm.pull.gate
           && !(std::fabs(rec.unfold) > 0.001f) && !(std::fabs(rec.bend) > 0.001f);
#else
    (void) lm, (void) ctx, (void) sizeT;
    return false;
#endif
}

void MagnetEngine::applyEchoTapsStretch(const LiveMagnet& lm, const PassContext& ctx, float sizeT, const float* pfs,
                                        const float* xTs, const float* levels, float* s, int count) noexcept
{
#ifdef VESK_ECHO_TAPS_SSE2
    const MagnetState& rec = magnets[lm.m];
    const float dl = rec.delay.get();
    const float fb = rec.feedback.get();
    if (!(std::fabs(dl) > 0.001f && std::fabs(fb) >= 0.001f))
        return; // neither the mirror nor the taps: nothing to add

    const bool timing = profilerEnabled != nullptr && *profilerEnabled;
    const Clock::time_point started = timing ? Clock::now() : Clock::time_point {};

    const bool loop = delayFeedbackLoop != nullptr && *delayFeedbackLoop;
    EchoPlan& plan = echoPlans[lm.m];
    if (dl != plan.delay || fb != plan.feedback || lm.phase != plan.phase || lm.size != plan.size
        || sizeT != plan.sizeT || loop != plan.loop)
        planDelayTaps(plan, dl, fb, lm.phase, lm.size, sizeT, loop);
    // Without the mirror's phase there is no companion read.
    if (plan.taps > 0)
    {
        const PlainFresh pf = plainFreshOf(*oscillator, profileCurves[lm.m], lm, sizeT, ctx.hardWall);

        // Phases within the cycle and taps and a phase offset of moderate
        // size keep every lane within the four-wide frac's range.
        bool bounded = std::fabs(pf.phaseOffset) < 1048576.0f;
        for (int t = 0; t < plan.taps; ++t)
            bounded = bounded && std::fabs(plan.offsets[t]) < 1048576.0f;
        for (int j = 0; j < count; ++j)
            bounded = bounded && pfs[j] >= 0.0f && pfs[j] <= 1.0f;

        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            const __m128 q0 = _mm_loadu_ps(pfs + j), xT = _mm_loadu_ps(xTs + j), level = _mm_loadu_ps(levels + j);
            __m128 v = _mm_loadu_ps(s + j);
            bool done = true;
            if (bounded)
                for (int t = 0; t < plan.taps; ++t)
                    freshTap4<true>(pf, plan.offsets[t], plan.gains[t], q0, xT, level, v);
            else
                for (int t = 0; t < plan.taps && done; ++t)
                    done = freshTap4<false>(pf, plan.offsets[t], plan.gains[t], q0, xT, level, v);
            if (done)
            {
                _mm_storeu_ps(s + j, v);
                continue;
            }
            // A lane beyond the four-wide frac: these four go the scalar way.
            for (int k = j; k < j + 4; ++k)
                echoTapsOfSample(lm, ctx, sizeT, pfs[k], xTs[k], levels[k], s[k]);
        }
        for (; j < count; ++j)
            echoTapsOfSample(lm, ctx, sizeT, pfs[j], xTs[j], levels[j], s[j]);
    }

    if (timing)
        tapTime += Clock::now() - started;
#else
    for (int j = 0; j < count; ++j)
        echoTapsOfSample(lm, ctx, sizeT, pfs[j], xTs[j], levels[j], s[j]);
#endif
}

void MagnetEngine::echoTapsOfSample(const LiveMagnet& lm, const PassContext& ctx, float sizeT, float pf, float xT,
                                    float level, float& sample) noexcept
{
    PassContext c = ctx;
    c.pf = pf;
    PassResult r;
    r.xT = xT;
    r.sizeT = sizeT;
    r.level = level;
    applyEchoTaps(lm, c, r, sample);
}

void MagnetEngine::applyEchoTaps(const LiveMagnet& lm, const PassContext& ctx, const PassResult& r,
                                 float& sample) noexcept
{
    const bool timing = profilerEnabled != nullptr && *profilerEnabled;
    const Clock::time_point start = timing ? Clock::now() : Clock::time_point {};

    const bool fresh = phaseDelayFull != nullptr && *phaseDelayFull;
    const float input = sample;
    const auto fromHistory = [this, m = lm.m](float position) { return historyAt(m, position); };
    const auto afresh = [&](float position) { return freshEcho(lm, ctx, r, position, input); };

    float s = input;
    const float ph = lm.phase;

    // Mirror: the sample's phase reflected about the magnet, shifted by off.
    if (std::fabs(ph) > 0.001f || lm.phasePerSample)
    {
        const EchoPhaseTerm term = echoPhaseTerm(ph, r.sizeT);
        const float mp = frac(2.0f * (r.x + term.shift) - (ctx.pf + term.shift));
        s -= (fresh ? afresh(mp) : fromHistory(mp)) * term.strength;
    }

    // Delay taps.
    const MagnetState& rec = magnets[lm.m];
    const float dl = lm.perSample[kDelay] != nullptr ? lm.perSample[kDelay]->value.get() : rec.delay.get();
    const float fb = lm.perSample[kFeedback] != nullptr ? lm.perSample[kFeedback]->value.get() : rec.feedback.get();
    if ((std::fabs(dl) > 0.001f && std::fabs(fb) >= 0.001f) || lm.delayPerSample)
    {
        // The taps' spacing and gains hold as long as the settings behind them.
        const bool loop = delayFeedbackLoop != nullptr && *delayFeedbackLoop;
        EchoPlan& plan = echoPlans[lm.m];
        if (dl != plan.delay || fb != plan.feedback || ph != plan.phase || lm.size != plan.size
            || r.sizeT != plan.sizeT || loop != plan.loop)
            planDelayTaps(plan, dl, fb, ph, lm.size, r.sizeT, loop);

        if (plan.taps > 0)
        {
            // Start position in view coordinates.
            TapView view;
            view.zoom = ctx.zoom;
            view.centre = ctx.centre;
            view.warpX = ctx.viewWarpX;
            view.warped = std::fabs(ctx.warp - 1.0f) > 0.0001f;
            view.centred = std::fabs(ctx.centre) > 0.001f;
            view.zoomed = std::fabs(ctx.zoom - 1.0f) > 0.0001f;
            view.hardWall = ctx.hardWall;
            float q0 = ctx.pf;
            if (view.warped)
                q0 = sampleCurveTable(warpCurveTable, view.warpX, q0);
            if (view.centred)
                q0 = sampleCurveTable(removeCentreShiftTable, view.centre, q0);
            if (view.zoomed)
                q0 = (0.5f - 0.5f * view.zoom) + q0 * view.zoom;
            view.q0 = q0;

            float echo[8];
            const bool plainView = !view.zoomed && !view.centred && !view.warped;
            bool read = false;
#ifdef VESK_ECHO_TAPS_SSE2
            if (fresh && plainView && lm.fixedShape && !lm.shapePerSample && oscillator != nullptr
                && magnets[lm.m].exists && r.sizeT > 0.0001f && ctx.absoluteMix == 0.0f
                && !(lm.pull.blend > 0.001f) && !lm.pull.steps && !lm.pull.gate
                && !(std::fabs(rec.unfold) > 0.001f) && !(std::fabs(rec.bend) > 0.001f))
            {
                PlainFresh pf = plainFreshOf(*oscillator, profileCurves[lm.m], lm, r.sizeT, view.hardWall);
                pf.xT = r.xT;
                pf.level = r.level;
                read = plan.withCompanion ? readPlainFreshTaps4(plan, pf, q0, echo)
                                          : readPlainFreshTapsByReach(plan, pf, q0, echo);
            }
            else if (!fresh && plainView && cycleLength <= maxCycleLength)
            {
                readHistoryTaps4(plan, q0, view.hardWall, history[lm.m], cycleLength, fromHistory, echo);
                read = true;
            }
#endif
            if (!read)
            {
                if (fresh)
                    readTaps(plan, view, afresh, echo);
                else
                    readTaps(plan, view, fromHistory, echo);
            }

            // Each echo only fills the headroom left before full scale.
            for (int j = 0; j < plan.taps; ++j)
            {
                const float e = echo[j];
                if (std::fabs(e) > 0.00001f)
                    s += e * std::max(1.0f - std::fabs(s), 0.0f);
            }
        }
    }
    sample = s;

    if (timing)
        tapTime += Clock::now() - start;
}
