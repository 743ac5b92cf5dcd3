// From the user's gesture to the sound: LFO1 is armed from its strip and
// dragged onto the filter cutoff knob; the rendered output's spectral
// centroid then swings at the LFO's rate, and stops swinging once the
// mapping is removed by a right-click on the knob.
#include "EditorModulationSupport.h"

#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"
#include "support/RenderSupport.h"

#include <cmath>
#include <vector>

using vesk::test::EditorModulationTest;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kFrame = 1024, kHop = 512, kBins = 256;

// Spectral centroid (Hz) of each Hann-windowed frame, by a plain DFT of the
// lower bins (up to a quarter of the sample rate).
std::vector<double> centroids(const std::vector<float>& x, size_t from, double sampleRate)
{
    std::vector<double> cosT((size_t) kBins * kFrame), sinT((size_t) kBins * kFrame), window(kFrame);
    for (int n = 0; n < kFrame; ++n)
        window[(size_t) n] = 0.5 - 0.5 * std::cos(2.0 * kPi * n / (kFrame - 1));
    for (int k = 1; k < kBins; ++k)
        for (int n = 0; n < kFrame; ++n)
        {
            cosT[(size_t) k * kFrame + n] = std::cos(2.0 * kPi * k * n / kFrame);
            sinT[(size_t) k * kFrame + n] = std::sin(2.0 * kPi * k * n / kFrame);
        }
    std::vector<double> out;
    for (size_t start = from; start + kFrame <= x.size(); start += kHop)
    {
        double weighted = 0.0, total = 0.0;
        for (int k = 1; k < kBins; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int n = 0; n < kFrame; ++n)
            {
                const double v = x[start + (size_t) n] * window[(size_t) n];
                re += v * cosT[(size_t) k * kFrame + n];
                im += v * sinT[(size_t) k * kFrame + n];
            }
            const double magnitude = std::sqrt(re * re + im * im);
            weighted += magnitude * k * sampleRate / kFrame;
            total += magnitude;
        }
        out.push_back(total > 0.0 ? weighted / total : 0.0);
    }
    return out;
}

double mean(const std::vector<double>& v)
{
    double s = 0.0;
    for (double x : v)
        s += x;
    return v.empty() ? 0.0 : s / (double) v.size();
}

double deviation(const std::vector<double>& v)
{
    const double m = mean(v);
    double s = 0.0;
    for (double x : v)
        s += (x - m) * (x - m);
    return v.empty() ? 0.0 : std::sqrt(s / (double) v.size());
}

// The frequency (Hz) at which a series sampled at `rate` swings most,
// searched from 0.25 to 10 Hz.
double dominantRate(const std::vector<double>& v, double rate)
{
    const double m = mean(v);
    double best = 0.0, bestHz = 0.0;
    for (double hz = 0.25; hz <= 10.0; hz += 0.01)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < v.size(); ++i)
        {
            re += (v[i] - m) * std::cos(2.0 * kPi * hz * (double) i / rate);
            im += (v[i] - m) * std::sin(2.0 * kPi * hz * (double) i / rate);
        }
        if (re * re + im * im > best)
        {
            best = re * re + im * im;
            bestHz = hz;
        }
    }
    return bestHz;
}

class EditorModulationEndToEndTest : public EditorModulationTest
{
};
} // namespace

TEST_F(EditorModulationEndToEndTest, AnLfoDraggedOntoTheCutoffSweepsTheSpectrumUntilItIsRemoved)
{
    // A plain saw without magnets, LFO1 at full depth, 2 Hz.
    setPlain("oscShape", 3.0f);
    setPlain("mag0_exists", 0.0f);
    setPlain("lfo1Depth", 1.0f);
    const double lfoHz = 2.0;
    setPlain("lfo1Speed", static_cast<float>((lfoHz - 0.025) / 4.975));
    proc().prepareToPlay(sampleRate, blockSize);
    auto& e = open();

    auto& cutoff = e.mainKnobs[2];
    ASSERT_EQ(cutoff.gesture.target, vesk::modtargets::targetForId("filterCutoff"));
    cutoff.setBounds(0, 0, 80, 94);
    e.lfo1.display.setBounds(0, 0, 120, 60);

    // Arm LFO1 from its strip, then drag down from the knob's centre.
    vesk::test::MouseDriver(e.lfo1.display).click({ 40.0f, 20.0f });
    ASSERT_EQ(assignSource(), ModRouter::lfo1);
    vesk::test::MouseDriver knobMouse(cutoff);
    knobMouse.dragBy({ 40.0f, 40.0f }, 0.0f, 100.0f);
    ASSERT_EQ(router().getNumMappings(cutoff.gesture.target), 1);
    EXPECT_EQ(router().getMappings(cutoff.gesture.target)[0].getSource(), ModRouter::lfo1);
    EXPECT_EQ(assignSource(), -1);

    const int settle = static_cast<int>(sampleRate * 0.5);
    const int swept = static_cast<int>(sampleRate * 2.5);
    const auto before = vesk::test::renderProcessor(proc(), settle + swept, blockSize, { { 0, 48, true } });
    const auto moving = centroids(before.left, (size_t) settle, sampleRate);
    ASSERT_GT(moving.size(), 100u);
    const double frameRate = sampleRate / kHop;
    EXPECT_GT(deviation(moving), 0.15 * mean(moving)) << "the centroid hardly moves";
    EXPECT_NEAR(dominantRate(moving, frameRate), lfoHz, 0.1 * lfoHz);

    // Remove the mapping by a right-click on the knob.
    knobMouse.rightClick({ 40.0f, 40.0f });
    ASSERT_EQ(router().getNumMappings(cutoff.gesture.target), 0);
    const auto after = vesk::test::renderProcessor(proc(), settle + swept, blockSize, {});
    const auto still = centroids(after.left, (size_t) settle, sampleRate);
    EXPECT_GT(mean(still), 0.0);
    EXPECT_LT(deviation(still), 0.1 * deviation(moving)) << "the centroid still moves";
}
