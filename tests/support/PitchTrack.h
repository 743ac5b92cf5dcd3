#pragma once

// The pitch of a rendered sound as a listener follows it: the fundamental of
// short windows by normalised autocorrelation, and how clearly each window
// holds one periodic tone (two notes at once blur it).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vesk::test
{
// Fundamental period in samples by normalised autocorrelation over a window:
// the first lag past the first dip whose correlation is within 90 % of the
// best. `clarity`, when given, receives the best correlation (1 for a steady
// periodic tone). -1 when no lag qualifies.
template <typename Sample>
double estimatePeriod(const std::vector<Sample>& x, size_t from, size_t length, int minLag, int maxLag,
                      double* clarity = nullptr)
{
    std::vector<double> r((size_t) maxLag + 1, 0.0);
    double best = -1.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (size_t i = 0; i < length; ++i)
        {
            const double a = x[from + i], b = x[from + i + (size_t) lag];
            num += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        r[(size_t) lag] = num / std::sqrt(std::max(1e-30, e0 * e1));
        best = std::max(best, r[(size_t) lag]);
    }
    if (clarity != nullptr)
        *clarity = best;
    for (int lag = minLag + 1; lag < maxLag; ++lag)
        if (r[(size_t) lag] >= 0.9 * best && r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            // Parabolic refinement around the peak.
            const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
            const double d = a - 2.0 * b + c;
            return lag + (d != 0.0 ? 0.5 * (a - c) / d : 0.0);
        }
    return -1.0;
}

struct PitchPoint
{
    double seconds; // centre of the window
    double hz;      // -1 when no pitch was found
    double clarity;
};

// Windows of `window` samples every `hop` samples over [from, to), each
// wholly inside the stretch, searched between lowHz and highHz.
template <typename Sample>
std::vector<PitchPoint> pitchTrack(const std::vector<Sample>& x, double sampleRate, size_t from, size_t to,
                                   size_t window, size_t hop, double lowHz, double highHz)
{
    const int minLag = (int) std::floor(sampleRate / highHz);
    const int maxLag = (int) std::ceil(sampleRate / lowHz);
    to = std::min(to, x.size());
    std::vector<PitchPoint> track;
    for (size_t at = from; at + window + (size_t) maxLag <= to; at += hop)
    {
        double clarity = 0.0;
        const double period = estimatePeriod(x, at, window, minLag, maxLag, &clarity);
        track.push_back({ ((double) at + 0.5 * (double) window) / sampleRate,
                          period > 0.0 ? sampleRate / period : -1.0, clarity });
    }
    return track;
}
} // namespace vesk::test
