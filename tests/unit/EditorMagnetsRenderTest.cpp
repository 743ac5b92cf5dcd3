/*
 * Checks that edits made through the editor can be heard. One patch is built up in stages with the
 * editor's own knobs, buttons and menu, and the full processor state is saved after each stage.
 * Every saved state is then played by a fresh processor, and the spectra of neighbouring stages
 * are compared. Each stage adds a single kind of edit, so a difference between neighbours belongs
 * to that edit.
 */
#include "EditorMagnetsSupport.h"

#include "editor/MagnetTables.h"
#include "support/RenderSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vesk::test::EditorMagnetsTest;
using vesk::test::MenuCapture;

namespace
{
constexpr int kBlock = 512;
constexpr int kWindow = 4096;

// Hann-windowed magnitude spectrum of kWindow samples from `from`.
std::vector<double> spectrum(const std::vector<float>& x, size_t from)
{
    std::vector<double> mags(kWindow / 2, 0.0);
    for (int k = 1; k < kWindow / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * juce::MathConstants<double>::pi * k / kWindow;
        for (int n = 0; n < kWindow; ++n)
        {
            // Fades both ends of the window to zero, so that a tone lying between two bins spreads
            // less into distant ones.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * n / (kWindow - 1));
            const double v = hann * x[from + (size_t) n];
            re += v * std::cos(w * n);
            im -= v * std::sin(w * n);
        }
        mags[(size_t) k] = std::sqrt(re * re + im * im);
    }
    return mags;
}

// 0 for equal spectra, 1 for spectra with no energy in common bins.
double spectrumDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    double diff = 0.0, total = 0.0;
    for (size_t k = 0; k < a.size(); ++k)
    {
        diff += std::abs(a[k] - b[k]);
        total += a[k] + b[k];
    }
    return total > 0.0 ? diff / total : 0.0;
}

class EditorMagnetsRenderTest : public EditorMagnetsTest
{
protected:
    juce::MemoryBlock snapshot()
    {
        juce::MemoryBlock state;
        proc().getStateInformation(state);
        return state;
    }

    // A fresh processor restored from `state` plays one held note; the
    // spectrum of a window after the attack.
    std::vector<double> renderSpectrum(const juce::MemoryBlock& state)
    {
        auto p = std::make_unique<VeskProcessor>();
        p->setRateAndBufferSizeDetails(sampleRate, kBlock);
        p->prepareToPlay(sampleRate, kBlock);
        p->setStateInformation(state.getData(), (int) state.getSize());
        // The last kWindow samples start exactly half a second in. The note starts at sample 2058,
        // ten samples into the fifth block, so at 48000 Hz it has sounded for 21942 samples by
        // then.
        const int total = kBlock * 8 + (int) sampleRate / 2;
        const auto out = vesk::test::renderProcessor(*p, total, kBlock, { { 4 * kBlock + 10, 48, true } });
        EXPECT_TRUE(vesk::test::allFinite(out.left));
        // Guards the comparison: silence against sound would give a distance of 1 and pass as a
        // change. It is EXPECT because a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_GT(vesk::test::peak(out.left), 1e-3f);
        return spectrum(out.left, (size_t) total - kWindow);
    }
};
} // namespace

TEST_F(EditorMagnetsRenderTest, MagnetsAddedAndEditedFromTheEditorChangeTheSound)
{
    MenuCapture menus;
    runBlocks(1);
    ed().removeMagnet(0);
    runBlocks(1);
    // The three presses come without a block in between, so each has to see the slot taken by the
    // one before.
    for (int i = 0; i < 3; ++i)
        ed().plusButton.onClick();
    runBlocks(1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(proc().magnets[i].exists) << i;
    // Off the centre line, where a magnet bends the silent cycle into a sound.
    const double upDown[3] = { 0.85, 0.25, 0.7 }, leftRight[3] = { 0.2, 0.5, 0.8 };
    for (int i = 0; i < 3; ++i)
    {
        ed().selectMagnet(i);
        ed().selectedMagnetKnobs[magnets::upDownKnob].setValue(upDown[i], true);
        ed().selectedMagnetKnobs[magnets::leftRightKnob].setValue(leftRight[i], true);
    }
    const auto threeMagnets = snapshot();

    for (int i = 0; i < 3; ++i)
    {
        ed().selectMagnet(i);
        ed().selectedMagnetKnobs[0].setValue(1.0, true); // Force to the top
    }
    const auto forced = snapshot();

    for (int i = 0; i < 3; ++i)
    {
        ed().selectMagnet(i);
        // The amount goes up while the type is untouched, so the last two stages differ in the
        // type alone.
        ed().selectedMagnetKnobs[13].setValue(1.0, true); // FX amount
    }
    const auto withFx = snapshot();

    for (int i = 0; i < 3; ++i)
    {
        ed().selectMagnet(i);
        ed().magnetFxButton.onClick();
        ASSERT_TRUE(menus.choose(3)); // "Bitcrush"
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(plain("magForce" + juce::String(i)), 2.0f, 1e-4);
        EXPECT_NEAR(plain(stateId(i, "distortType")), 2.0f, 1e-4);
    }
    const auto bitcrushed = snapshot();

    const auto s0 = renderSpectrum(threeMagnets);
    // The second render of the same state shows how much two renders differ by themselves. Below
    // 1e-6, the 0.05 limits that follow can only be crossed by the edits.
    const auto again = renderSpectrum(threeMagnets);
    const auto s1 = renderSpectrum(forced);
    const auto s2 = renderSpectrum(withFx);
    const auto s3 = renderSpectrum(bitcrushed);

    const double control = spectrumDistance(s0, again);
    EXPECT_LT(control, 1e-6) << "the same state renders the same sound";
    EXPECT_GT(spectrumDistance(s0, s1), 0.05) << "force from the knob";
    EXPECT_GT(spectrumDistance(s1, s2), 0.05) << "FX amount from the knob";
    EXPECT_GT(spectrumDistance(s2, s3), 0.05) << "FX type from the menu";
}
