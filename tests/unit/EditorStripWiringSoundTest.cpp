#include "EditorStripWiringSupport.h"

#include "support/RenderSupport.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using vesk::test::MouseDriver;

namespace
{
// Windows of 100 ms, one every 25 ms at 48 kHz.
constexpr int kWindow = 4800, kHop = 1200;

// Brightness of each window: energy of the first difference over the
// energy of the signal. It follows the cutoff of a low-pass filter.
std::vector<double> brightness(const std::vector<float>& x, size_t from)
{
    std::vector<double> out;
    for (size_t start = std::max<size_t>(from, 1); start + kWindow <= x.size(); start += kHop)
    {
        double diff = 0.0, energy = 0.0;
        for (size_t i = start; i < start + kWindow; ++i)
        {
            const double d = x[i] - x[i - 1];
            diff += d * d;
            energy += static_cast<double>(x[i]) * x[i];
        }
        out.push_back(energy > 1e-12 ? diff / energy : 0.0);
    }
    return out;
}

double relativeSwing(const std::vector<double>& series)
{
    const auto [lo, hi] = std::minmax_element(series.begin(), series.end());
    const double mean = std::accumulate(series.begin(), series.end(), 0.0) / static_cast<double>(series.size());
    return mean > 0.0 ? (*hi - *lo) / mean : 0.0;
}

// The lag (in windows) within [minLag, maxLag] at which the series best
// matches itself.
int dominantLag(const std::vector<double>& series, int minLag, int maxLag)
{
    const double mean = std::accumulate(series.begin(), series.end(), 0.0) / static_cast<double>(series.size());
    int best = -1;
    double bestScore = -1e30;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        for (size_t i = 0; i + static_cast<size_t>(lag) < series.size(); ++i)
            score += (series[i] - mean) * (series[i + static_cast<size_t>(lag)] - mean);
        score /= static_cast<double>(series.size() - static_cast<size_t>(lag));
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

class EditorStripWiringSoundTest : public vesk::test::StripWiringTest
{
protected:
    std::vector<float> render(int samples, bool pressNote)
    {
        std::vector<vesk::test::NoteEvent> events;
        if (pressNote)
            events.push_back({ 0, 48, true });
        return vesk::test::renderProcessor(proc(), samples, blockSize, events).left;
    }
};
} // namespace

TEST_F(EditorStripWiringSoundTest, AnLfoArmedOnItsStripSweepsTheCutoffAtItsSyncedRateUntilTheMappingIsCleared)
{
    setPlain("oscShape", 3.0f); // saw: harmonics for the filter to take away
    auto& e = open();
    auto& cutoff = e.mainKnobs[2];
    cutoff.setValue(0.45, true);
    e.lfo1.depthKnob.setValue(1.0, true);
    e.lfo1.handleDivisionMenuResult(12); // "1/4": 500 ms at the default 120 BPM

    e.lfo1.display.setBounds(0, 0, 100, 40);
    MouseDriver(e.lfo1.display).click({ 20.0f, 20.0f });
    ASSERT_EQ(router().assignSource.load(), 2);
    cutoff.setBounds(0, 0, 60, 74);
    MouseDriver(cutoff).dragBy({ 30.0f, 30.0f }, 0.0f, -40.0f);
    ASSERT_EQ(router().assignSource.load(), -1);
    ASSERT_TRUE(router().getMappings(cutoff.gesture.target)[0].used);

    const auto swept = brightness(render(48000 * 2, true), 9600);
    const double sweptSwing = relativeSwing(swept);
    EXPECT_GT(sweptSwing, 0.3);
    // 500 ms is twenty hops.
    EXPECT_NEAR(dominantLag(swept, 10, 30), 20, 1);

    // A right-click on the knob clears its modulation; the sweep stops.
    MouseDriver(cutoff).rightClick({ 30.0f, 20.0f });
    ASSERT_FALSE(router().getMappings(cutoff.gesture.target)[0].used);
    const auto held = brightness(render(48000, false), 9600);
    EXPECT_LT(relativeSwing(held), sweptSwing * 0.15);
}

TEST_F(EditorStripWiringSoundTest, ShapeAndOctaveChosenOnAPanelChangeTheSound)
{
    setPlain("oscShape", 1.0f); // sine
    auto& e = open();
    auto& panel = e.extraOscPanels[0];
    proc().extraOscShown.store(true);
    panel.oscVolKnob.setValue(1.0, true);
    panel.waveformSelector.handleMenuResult(7); // "Silence"
    const auto before = render(48000 / 2, true);
    ASSERT_GT(vesk::test::peak(before, 4800), 0.01f);

    panel.waveformSelector.handleMenuResult(1); // "Sine"
    panel.octaveButton.setValue(2, true);
    const auto after = render(48000 / 2, false);

    const auto mean = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    };
    // A sine two octaves up brightens the voice.
    EXPECT_GT(mean(brightness(after, 2400)), 1.5 * mean(brightness(before, 4800)));
    EXPECT_TRUE(vesk::test::allFinite(after));
}
