#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace vesk::test
{
// Amplitude of the component at `hz` in a rendered signal, by projection on
// sine and cosine over `length` samples from `start`.
inline double toneAmplitude(const std::vector<double>& signal, double hz, double sampleRate, size_t start,
                            size_t length)
{
    const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    double re = 0.0, im = 0.0;
    for (size_t i = start; i < start + length && i < signal.size(); ++i)
    {
        re += signal[i] * std::cos(w * static_cast<double>(i));
        im += signal[i] * std::sin(w * static_cast<double>(i));
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(length);
}

// Gain in dB of a per-sample process at `hz`: a unit sine is rendered through
// it, the transient is skipped, and the output tone is compared with the
// input tone measured over the same window.
inline double gainDbAt(const std::function<double(double)>& process, double hz, double sampleRate,
                       double amplitude = 1.0)
{
    const size_t settle = static_cast<size_t>(sampleRate * 0.5);
    const size_t window = static_cast<size_t>(sampleRate);
    std::vector<double> in(settle + window), out(settle + window);
    const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = amplitude * std::sin(w * static_cast<double>(i));
        out[i] = process(in[i]);
    }
    const double a = toneAmplitude(out, hz, sampleRate, settle, window);
    const double b = toneAmplitude(in, hz, sampleRate, settle, window);
    return 20.0 * std::log10(a / b);
}

inline double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}
} // namespace vesk::test
