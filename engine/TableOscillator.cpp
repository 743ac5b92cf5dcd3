#include "engine/TableOscillator.h"

#include "engine/ViewCentre.h"
#include "modulation/ModulatedParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int firstTabulatedShape = TableOscillator::Sine;
constexpr int lastTabulatedShape = TableOscillator::Pulse;
constexpr int phaseGlideSamples = 2205;
constexpr float phaseGlideCoefficient = 0.001f;

float cycleEntry(int shape, int i)
{
    const float x = static_cast<float>(i) * (1.0f / 2048.0f);
    switch (shape)
    {
        case TableOscillator::Sine: return std::sin(x * 6.2831855f);
        case TableOscillator::Triangle: return x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
        case TableOscillator::Saw: return 2.0f * x - 1.0f;
        case TableOscillator::Square: return x < 0.5f ? 1.0f : -1.0f;
        case TableOscillator::Pulse: return x < 0.25f ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}

// The fixed cycles, computed once and shared by every oscillator, so a shape
// change on the audio thread is a copy rather than 2048 sines per voice.
struct ShapeCycles
{
    float cycles[lastTabulatedShape - firstTabulatedShape + 1][TableOscillator::tableSize];

    ShapeCycles()
    {
        for (int s = firstTabulatedShape; s <= lastTabulatedShape; ++s)
            for (int i = 0; i < TableOscillator::tableSize; ++i)
                cycles[s - firstTabulatedShape][i] = cycleEntry(s, i);
    }
};

const ShapeCycles& shapeCycles()
{
    static const ShapeCycles instance;
    return instance;
}

// Filled while the program or plug-in module is loaded, so the first shape
// an oscillator takes on the audio thread is a copy, not 10240 table entries.
const ShapeCycles& filledAtLoad = shapeCycles();

// p - floor(p) without the library call for the values a phase takes;
// NaN and inf come back as NaN.
inline double fractionalPart(double p)
{
    if (p >= 0.0 && p < 2147483647.0)
        return p - static_cast<double>(static_cast<int>(p));
    if (p < 0.0 && p > -2147483647.0)
    {
        const double f = p - static_cast<double>(static_cast<int>(p));
        return f < 0.0 ? f + 1.0 : f;
    }
    return p - std::floor(p);
}

inline float sampleOf(ModulatedParam* param, float fallback)
{
    return param != nullptr ? param->getSampleValue() : fallback;
}
} // namespace

TableOscillator::TableOscillator()
{
    shapeCycles(); // built here, on the constructing thread, never first on the audio thread
}

void TableOscillator::setSampleRate(double newSampleRate)
{
    if (std::isfinite(newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

void TableOscillator::setFrequency(float hz)
{
    frequency = std::isfinite(hz) ? hz : 0.0f;
}

void TableOscillator::reset()
{
    phase = 0.0;
}

void TableOscillator::setWaveform(int newShape)
{
    requestedShape.store(newShape, std::memory_order_relaxed);
    requestCount.fetch_add(1, std::memory_order_release);
}

void TableOscillator::applyPostedWaveform()
{
    appliedRequests = requestCount.load(std::memory_order_acquire);
    shape = requestedShape.load(std::memory_order_relaxed);

    if (shape >= firstTabulatedShape && shape <= lastTabulatedShape)
    {
        std::memcpy(table, shapeCycles().cycles[shape - firstTabulatedShape], sizeof(table));
        tableRead = shapeCycles().cycles[shape - firstTabulatedShape];
    }
    else if (shape == WhiteNoise)
    {
        for (float& entry : table)
            entry = noise.nextBipolar();
        tableRead = table;
    }
    else
    {
        // Buffer reads the magnet engine's cycle; its own table stays silent.
        std::fill(std::begin(table), std::end(table), 0.0f);
        tableRead = table;
    }
}

// Both reads are inlined into nextSample, which runs once per sample.
__attribute__((always_inline)) inline float TableOscillator::readBuffer(double f) const
{
    // One cycle from the first to the last valid sample, without wrapping.
    const int length = std::min(static_cast<int>(*waveLength), maxWaveLength);
    const double t = static_cast<double>(length - 1) * f;
    int k = static_cast<int>(t);
    float weight;
    if (k < length - 1)
    {
        weight = static_cast<float>(t - k);
    }
    else
    {
        k = length - 2;
        weight = 1.0f;
    }
    if (k < 0)
        k = 0;
    return (1.0f - weight) * waveBuffer[k] + weight * waveBuffer[k + 1];
}

__attribute__((always_inline)) inline float TableOscillator::readTable(double f) const
{
    const double t = f * tableSize;
    const int k = static_cast<int>(t) & (tableSize - 1);
    const float* cycle = tableRead;
    if (k == tableSize - 1)
        return cycle[tableSize - 1]; // no interpolation back across the cycle's end
    return cycle[k] + (cycle[k + 1] - cycle[k]) * static_cast<float>(t - k);
}

void TableOscillator::refreshIncrement() noexcept
{
    // frequency and sampleRate are open fields: the division is redone only
    // when one of them has changed.
    if (frequency != incrementFrequency || sampleRate != incrementRate)
    {
        incrementFrequency = frequency;
        incrementRate = sampleRate;
        increment = static_cast<double>(frequency) / sampleRate;
        if (!std::isfinite(increment))
            increment = 0.0;
    }
}

float TableOscillator::nextSample()
{
    syncWaveform();

    refreshIncrement();

    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
    // Above the sample rate, below 0 Hz or after a wild frequency the single
    // step is not enough; keep the phase in [0, 1) so it can never run away.
    if (!(phase >= 0.0 && phase < 1.0))
    {
        phase = fractionalPart(phase);
        if (!(phase >= 0.0 && phase < 1.0)) // NaN, or just below 0 rounding up to 1
            phase = 0.0;
    }

    float offset = phaseOffset;
    if (phaseParam != nullptr)
    {
        const float v = phaseParam->getSampleValue();
        if (v != phaseParam->base || !std::isfinite(smoothedPhase))
        {
            smoothCount = 0;
            smoothedPhase = v;
        }
        else if (smoothCount < phaseGlideSamples)
        {
            smoothedPhase += (v - smoothedPhase) * phaseGlideCoefficient;
            ++smoothCount;
        }
        else
        {
            smoothedPhase = v;
        }
        offset = smoothedPhase;
    }

    double r = phase;
    if (centreParam != nullptr)
    {
        const float c = centreModulated ? sampleOf(centreParam, centre) : centre;

        float z = zoomFactor;
        float o = zoomOut;
        if (zoomModulated && zoomParam != nullptr)
        {
            const float h = zoomParam->getSampleValue();
            if (h > 0.001f)
            {
                z = 1.0f / std::exp2(4.0f * h);
                o = 0.0f;
            }
            else
            {
                z = 1.0f;
                o = h < -0.001f ? std::exp2(4.0f * h) : 0.0f;
            }
        }

        float w = warpStrength;
        if (warpModulated && warpParam != nullptr)
        {
            const float u = warpParam->getSampleValue();
            w = std::fabs(u) > 0.001f ? std::pow(5.0f, u) : 1.0f;
        }

        if (std::fabs(c) > 0.001f || std::fabs(z - 1.0f) > 0.0001f || std::fabs(w - 1.0f) > 0.0001f || o > 0.0001f)
        {
            const bool wrap = zoomOutRepeat == nullptr || *zoomOutRepeat;
            r = warpReadPosition(static_cast<float>(phase), c, z, w, o, wrap);
        }
    }

    if (zoomOutRepeat != nullptr && !*zoomOutRepeat && (r < 0.0 || r > 1.0))
        return 0.0f;

    const double p = static_cast<double>(offset) + r;
    double f = fractionalPart(p);
    // NaN or inf offsets, and p just below an integer rounding f up to 1.
    if (!(f >= 0.0 && f < 1.0))
        f = 0.0;

    if (shape == Buffer && waveBuffer != nullptr && waveLength != nullptr && *waveLength > 1)
        return readBuffer(f);
    return readTable(f);
}

bool TableOscillator::renderSteady(float* out, int n, float* phases, int phaseLimit)
{
    if (n <= 0)
        return false;

    // The offset every nextSample of the stretch would take.
    float offset = phaseOffset;
    if (phaseParam != nullptr)
    {
        ModulatedParam& pp = *phaseParam;
        if (!pp.readsIdle())
            return false;
        const float v = pp.value;
        if (v != pp.base || !std::isfinite(smoothedPhase) || smoothCount < phaseGlideSamples)
            return false;
        offset = v;
    }
    // The view leaves the phase as it is.
    if (centreParam != nullptr
        && (centreModulated || zoomModulated || warpModulated || std::fabs(centre) > 0.001f
            || std::fabs(zoomFactor - 1.0f) > 0.0001f || std::fabs(warpStrength - 1.0f) > 0.0001f
            || zoomOut > 0.0001f))
        return false;

    syncWaveform();
    refreshIncrement();
    if (phaseParam != nullptr)
    {
        phaseParam->countIdleReads(n);
        smoothedPhase = offset;
    }

    const bool buffer = shape == Buffer && waveBuffer != nullptr && waveLength != nullptr && *waveLength > 1;
    const double shift = static_cast<double>(offset);
    // The phase steps one after another; the reads they lead to do not
    // depend on each other and go four at a time.
    constexpr int chunk = 256;
    double stepped[chunk];
    for (int from = 0; from < n; from += chunk)
    {
        const int count = std::min(chunk, n - from);
        double ph = phase;
        for (int j = 0; j < count; ++j)
        {
            const int i = from + j;
            if (phases != nullptr && i < phaseLimit)
                phases[i] = static_cast<float>(ph);
            ph += increment;
            if (ph >= 1.0)
                ph -= 1.0;
            if (!(ph >= 0.0 && ph < 1.0))
            {
                ph = fractionalPart(ph);
                if (!(ph >= 0.0 && ph < 1.0))
                    ph = 0.0;
            }
            stepped[j] = ph;
        }
        phase = ph;

        float* const o = out + from;
        int j = 0;
        if (!buffer)
            j = readTableStretch(stepped, shift, o, count);
        for (; j < count; ++j)
        {
            double f = fractionalPart(shift + stepped[j]);
            if (!(f >= 0.0 && f < 1.0))
                f = 0.0;
            o[j] = buffer ? readBuffer(f) : readTable(f);
        }
    }
    return true;
}

int TableOscillator::readTableStretch(const double* stepped, double shift, float* out, int count) const noexcept
{
#if defined(__SSE2__)
    // readTable(fractionalPart(shift + phase)) lane by lane: the same
    // arithmetic, so the same samples. Four lanes whose sums all lie in
    // [0, 2^31) take the integer conversion fractionalPart takes there; any
    // other stops the stretch, which the caller finishes one by one.
    const float* cycle = tableRead;
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), top = _mm_set1_pd(2147483647.0);
    const __m128d size = _mm_set1_pd(static_cast<double>(tableSize));
    const __m128i mask = _mm_set1_epi32(tableSize - 1), last = _mm_set1_epi32(tableSize - 1);
    const __m128i below = _mm_set1_epi32(tableSize - 2);
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        __m128d f[2];
        __m128i k[2];
        __m128 w[2];
        bool inRange = true;
        for (int h = 0; h < 2; ++h)
        {
            const __m128d p = _mm_add_pd(_mm_set1_pd(shift), _mm_loadu_pd(stepped + j + 2 * h));
            inRange = inRange && _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(p, zero), _mm_cmplt_pd(p, top))) == 3;
            const __m128d frac = _mm_sub_pd(p, _mm_cvtepi32_pd(_mm_cvttpd_epi32(p)));
            f[h] = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(frac, zero), _mm_cmplt_pd(frac, one)), frac);
        }
        if (!inRange)
            return j;
        for (int h = 0; h < 2; ++h)
        {
            const __m128d t = _mm_mul_pd(f[h], size);
            k[h] = _mm_and_si128(_mm_cvttpd_epi32(t), mask);
            w[h] = _mm_cvtpd_ps(_mm_sub_pd(t, _mm_cvtepi32_pd(k[h])));
        }
        const __m128i ks = _mm_unpacklo_epi64(k[0], k[1]);
        const __m128 weight = _mm_movelh_ps(w[0], w[1]);
        // Pairs of neighbours; the last entry has none and reads alone.
        const __m128i atLast = _mm_cmpeq_epi32(ks, last);
        const __m128i pair = _mm_or_si128(_mm_and_si128(atLast, below), _mm_andnot_si128(atLast, ks));
        alignas(16) int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), pair);
        const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(cycle + index[0])),
                                        reinterpret_cast<const __m64*>(cycle + index[1]));
        const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(cycle + index[2])),
                                         reinterpret_cast<const __m64*>(cycle + index[3]));
        const __m128 a = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 b = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 lerp = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), weight));
        const __m128 lastLane = _mm_castsi128_ps(atLast);
        _mm_storeu_ps(out + j, _mm_or_ps(_mm_and_ps(lastLane, b), _mm_andnot_ps(lastLane, lerp)));
    }
    return j;
#else
    (void) stepped, (void) shift, (void) out, (void) count;
    return 0;
#endif
}

float warpReadPosition(float position, float centre, float zoomFactor, float warpStrength, float zoomOut, bool wrap)
{
    float p = position;
    if (std::fabs(centre) > 0.001f)
        p = removeCentreShift(p, centre);

    if (std::fabs(zoomFactor - 1.0f) > 0.0001f)
        p = (p - 0.5f) * zoomFactor + 0.5f;

    if (std::fabs(warpStrength - 1.0f) > 0.0001f)
    {
        const float lo = 0.5f - 0.5f * zoomFactor;
        const float hi = 0.5f + 0.5f * zoomFactor;
        const float span = hi - lo;
        if (p >= lo && p <= hi && span > 0.000001f)
        {
            const float u = (p - lo) / span - 0.5f;
            const float g = u >= 0.0f ? 1.0f : -1.0f;
            float f = 2.0f * std::fabs(u);
            if (!(f > 1.0e-7f))
                f = 1.0e-7f;
            f = std::min(f, 0.99999988f);
            p = (0.5f + 0.5f * g * f / ((1.0f - f) * warpStrength + f)) * span + lo;
        }
    }

    if (zoomOut > 0.0001f && zoomOut < 0.999f)
    {
        p = (p - (0.5f - 0.5f * zoomOut)) / zoomOut;
        if (wrap)
            p = p - std::floor(p);
    }
    return p;
}
