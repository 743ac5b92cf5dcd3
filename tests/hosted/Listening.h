#pragma once

// What a listener notices in a rendered note: whether it sounds, at which
// pitch, the shape of its spectrum and how wide its stereo image is.
#include "support/ToneMeasure.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::test
{
struct Heard
{
    std::vector<double> mid, side;
    double sampleRate = 48000.0;
    double level = 0.0;          // RMS of the mid signal
    double sideLevel = 0.0;      // RMS of the side signal
    std::vector<double> harmonics; // amplitudes of harmonics 1..N, summing to one
};

inline double midiHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Fills in what a listener notices from the second half of `heard`'s
// signals, which hold `note`.
inline void analyse(Heard& heard, int note, int harmonicCount = 24)
{
    const double sampleRate = heard.sampleRate;
    const size_t start = heard.mid.size() / 2;
    // A whole number of periods, so the harmonics do not leak into each other.
    const double period = sampleRate / midiHz(note);
    const size_t length = (size_t) (std::floor((double) (heard.mid.size() - start) / period) * period);
    double sum = 0.0, sideSum = 0.0;
    for (size_t i = start; i < start + length; ++i)
    {
        sum += heard.mid[i] * heard.mid[i];
        sideSum += heard.side[i] * heard.side[i];
    }
    heard.level = std::sqrt(sum / (double) std::max<size_t>(1, length));
    heard.sideLevel = std::sqrt(sideSum / (double) std::max<size_t>(1, length));
    double total2 = 0.0;
    for (int h = 1; h <= harmonicCount; ++h)
    {
        heard.harmonics.push_back(toneAmplitude(heard.mid, midiHz(note) * h, sampleRate, start, length));
        total2 += heard.harmonics.back();
    }
    if (total2 > 0.0)
        for (auto& a : heard.harmonics)
            a /= total2;
}

// The same from a rendered stereo file's samples.
inline Heard hear(const juce::AudioBuffer<float>& buffer, double sampleRate, int note, int harmonicCount = 24)
{
    Heard heard;
    heard.sampleRate = sampleRate;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double l = buffer.getSample(0, i), r = buffer.getSample(buffer.getNumChannels() > 1 ? 1 : 0, i);
        heard.mid.push_back(0.5 * (l + r));
        heard.side.push_back(0.5 * (l - r));
    }
    analyse(heard, note, harmonicCount);
    return heard;
}

// Plays `note` for `seconds` through `plugin` and listens to the second half
// of it; then lets the note go and renders its release, so the next listen
// starts from silence.
inline Heard listen(juce::AudioPluginInstance& plugin, int note, double sampleRate = 48000.0, int block = 512,
                    double seconds = 0.6, int harmonicCount = 24)
{
    Heard heard;
    heard.sampleRate = sampleRate;
    const int total = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int at = 0; at < total; at += block)
    {
        buffer.clear();
        midi.clear();
        if (at == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        plugin.processBlock(buffer, midi);
        for (int i = 0; i < block && at + i < total; ++i)
        {
            const double l = buffer.getSample(0, i), r = buffer.getSample(1, i);
            heard.mid.push_back(0.5 * (l + r));
            heard.side.push_back(0.5 * (l - r));
        }
    }
    for (int i = 0; i < (int) (1.0 * sampleRate); i += block)
    {
        buffer.clear();
        midi.clear();
        if (i == 0)
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        plugin.processBlock(buffer, midi);
    }

    analyse(heard, note, harmonicCount);
    return heard;
}

// The pitch of the second half of the sound by autocorrelation: the first
// lag whose correlation comes near the best one, so a strong overtone does
// not pass for the fundamental.
inline double pitchHz(const Heard& heard, double lowHz = 40.0, double highHz = 2000.0)
{
    const size_t start = heard.mid.size() / 2;
    const size_t length = heard.mid.size() - start;
    const int minLag = (int) (heard.sampleRate / highHz), maxLag = (int) (heard.sampleRate / lowHz);
    std::vector<double> r((size_t) maxLag + 2, 0.0);
    const size_t window = length - (size_t) maxLag - 2;
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
        for (size_t i = start; i < start + window; ++i)
            r[(size_t) lag] += heard.mid[i] * heard.mid[i + (size_t) lag];
    const double best = *std::max_element(r.begin() + minLag, r.end());
    if (best <= 0.0)
        return 0.0;
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
        if (r[(size_t) lag] >= 0.9 * best && r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            // A parabola through the peak's neighbours places it between samples.
            const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
            const double denominator = a - 2.0 * b + c;
            const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return heard.sampleRate / ((double) lag + shift);
        }
    return 0.0;
}

// How much the brightness of the second half of the sound moves while it is
// held: the spread (largest less smallest) of the harmonics' centre of mass,
// in harmonics, over windows of a few periods each. A filter swept by an LFO
// moves it; a steady note leaves it still.
inline double brightnessSwing(const Heard& heard, int note, int harmonicCount = 24, int periodsPerWindow = 8)
{
    const double period = heard.sampleRate / midiHz(note);
    const size_t window = (size_t) std::lround(period * periodsPerWindow);
    const size_t start = heard.mid.size() / 2;
    double low = 1.0e9, high = -1.0e9;
    for (size_t at = start; at + window <= heard.mid.size(); at += window)
    {
        double weighted = 0.0, total = 0.0;
        for (int h = 1; h <= harmonicCount; ++h)
        {
            const double a = toneAmplitude(heard.mid, midiHz(note) * h, heard.sampleRate, at, window);
            weighted += h * a;
            total += a;
        }
        if (total <= 0.0)
            continue;
        low = std::min(low, weighted / total);
        high = std::max(high, weighted / total);
    }
    return high >= low ? high - low : 0.0;
}

// How far apart two spectra are: half the summed difference of their
// harmonic shares (0 the same shape, 1 nothing in common).
inline double spectrumDistance(const Heard& a, const Heard& b)
{
    double d = 0.0;
    for (size_t h = 0; h < std::min(a.harmonics.size(), b.harmonics.size()); ++h)
        d += std::abs(a.harmonics[h] - b.harmonics[h]);
    return 0.5 * d;
}
} // namespace vesk::test
