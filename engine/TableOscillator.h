#pragma once

#include "engine/Noise.h"

#include <atomic>
#include <cstdint>

struct ModulatedParam;

// The voice's main oscillator: a phase accumulator reading one 2048-sample
// cycle of the chosen shape with linear interpolation, or in Buffer mode the
// magnet engine's reshaped cycle. Its read position follows the waveform
// screen's horizontal view (centre, zoom, warp) so the sound matches what the
// view shows, and a global phase offset is added.
//
// Threads: setWaveform may run on the message thread while the audio thread
// plays. It only posts the shape; the audio thread rebuilds `table` when it
// next calls syncWaveform (nextSample does so itself), so `table` is only ever
// written by the thread that reads it and is never seen half-filled.
class TableOscillator
{
public:
    // "oscShape" values; anything else plays as Silence.
    enum Shape : int
    {
        Sine = 1,
        Triangle = 2,
        Saw = 3,
        Square = 4,
        Pulse = 5,
        WhiteNoise = 6,
        Silence = 7,
        Buffer = 8
    };

    static constexpr int tableSize = 2048;
    // Capacity of the magnet engine's wave buffer; a longer valid length
    // than this is never read.
    static constexpr int maxWaveLength = 4096;

    TableOscillator();

    // Ignores a rate that is not finite and positive.
    void setSampleRate(double newSampleRate);
    // Takes effect at the next sample; a non-finite frequency counts as 0 Hz.
    void setFrequency(float hz);
    // Phase back to 0; the phase smoothing state is kept.
    void reset();

    // Any thread. Posts a new shape (re-posting the same shape draws fresh
    // noise for White Noise); the audio thread applies it in syncWaveform.
    void setWaveform(int newShape);
    // The shape most recently posted with setWaveform.
    int getRequestedShape() const { return requestedShape.load(std::memory_order_relaxed); }

    // Audio thread (or whichever thread plays the oscillator): applies a posted
    // shape to `shape` and `table`. Cheap when nothing was posted.
    void syncWaveform()
    {
        if (requestCount.load(std::memory_order_relaxed) != appliedRequests)
            applyPostedWaveform();
    }

    // Advances the phase and returns one sample.
    float nextSample();

    // n samples of nextSample at once while nothing of the read can move
    // within them (the phase parameter unmodulated and settled, the view at
    // rest and unmodulated); phases[i] (for i below phaseLimit, when given)
    // takes the phase before each step. False, with nothing done, otherwise.
    bool renderSteady(float* out, int n, float* phases, int phaseLimit);

    // Seeds the White Noise table's generator (the next noise table drawn
    // starts from this seed).
    void setNoiseSeed(std::uint32_t seed) { noise.seed(seed); }

    //==========================================================================
    const float* waveBuffer = nullptr; // the magnet engine's `wave`, read in Buffer mode
    const int32_t* waveLength = nullptr; // the engine's `cycleLength`: valid samples in waveBuffer
    float phaseOffset = 0.0f; // in cycles, used while no phase parameter is bound
    ModulatedParam* phaseParam = nullptr; // "phaseGlobal", set by the magnet engine each block
    float smoothedPhase = 0.0f;
    int32_t smoothCount = 0;
    ModulatedParam* centreParam = nullptr; // "centerX"
    ModulatedParam* zoomParam = nullptr; // "zoomX"
    ModulatedParam* warpParam = nullptr; // "warpX"
    float zoomFactor = 1.0f; // width of the read window (below 1 = zoomed in)
    float zoomOut = 0.0f; // zoom-out factor; 0 = not zoomed out
    float warpStrength = 1.0f; // 1 = no warp
    bool centreModulated = false;
    bool zoomModulated = false;
    bool warpModulated = false;
    float centre = 0.0f;
    const bool* zoomOutRepeat = nullptr; // null counts as on
    int32_t shape = Silence;
    float table[tableSize] = {};
    // What nextSample reads: the fixed shapes' one shared, read-only copy of
    // the cycle (the same values as `table`, but one copy in the cache for
    // every voice), or `table` itself for noise and silence.
    const float* tableRead = table;
    double sampleRate = 44100.0;
    float frequency = 440.0f;
    double phase = 0.0; // cycle phase in [0, 1)

private:
    void refreshIncrement() noexcept;
    void applyPostedWaveform();
    float readBuffer(double f) const;
    float readTable(double f) const;
    // readTable(fractionalPart(shift + stepped[j])) for j from 0 while the
    // phases allow the four-wide read; returns how many were read.
    int readTableStretch(const double* stepped, double shift, float* out, int count) const noexcept;

    std::atomic<int> requestedShape { Silence };
    std::atomic<std::uint32_t> requestCount { 0 };
    std::uint32_t appliedRequests = 0;
    Noise15 noise;
    double increment = 0.0; // frequency / sampleRate, for the values below
    float incrementFrequency = 0.0f;
    double incrementRate = 0.0;
};

// Maps a cycle phase through the horizontal view: centre shift, zoom window,
// warp inside the window and zoom-out. Without wrap the result may lie
// outside [0, 1].
float warpReadPosition(float position, float centre, float zoomFactor, float warpStrength, float zoomOut, bool wrap);

// Samples per cycle of a frequency, sampleRate / hz truncated and clamped to
// 1 .. maxLength, for sizing cycle-indexed buffers. Never divides into an
// unusable value: 0 Hz, NaN or a rate that gives no finite length count as
// the longest cycle; negative frequencies as the shortest.
inline int cycleLengthFor(double sampleRate, double hz, int maxLength)
{
    if (hz == 0.0) // either sign
        return maxLength;
    if (hz < 0.0)
        return 1;
    const double n = sampleRate / hz;
    if (!(n < static_cast<double>(maxLength))) // also tiny hz (inf) and NaN
        return maxLength;
    if (n < 1.0)
        return 1;
    return static_cast<int>(n);
}
