// The CPU meter component: its small meter, the peaks, the detail panel's
// layout, buttons and peaks, and (under a display server) the monitor
// window's life and the report on the clipboard.
#include "processor/CpuMeterCore.h"
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"
#include "support/TestDesktop.h"
#include "support/TestSupport.h"
#include "widgets/CloseableWindow.h"
#include "widgets/CpuMeter.h"
#include "widgets/CpuMeterDetailPanel.h"

#include <gtest/gtest.h>

using vesk::test::coloursNear;
using vesk::test::paintToImage;

namespace
{
class CpuMeterTest : public ::testing::Test
{
protected:
    // At this size the load figure is drawn in rows 0 to 32 and the peak figure from row 34 down.
    // The pixel counts below rely on that split.
    void SetUp() override { meter.setSize(120, 60); }

    // Sends the press without a release; the tests expect the meter to react to the press alone.
    void click(juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        vesk::test::MouseDriver(meter).down({ 10.0f, 10.0f }, mods);
    }

    // Counts pixels of a colour in a band of rows.
    static int count(const juce::Image& image, juce::Colour colour, int fromRow, int toRow)
    {
        // The tolerance of 30 lets slightly blended pixels at the edges of the letters count. The
        // end row is not included.
        int n = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += coloursNear(image.getPixelAt(x, y), colour, 30) ? 1 : 0;
        return n;
    }

    vesk::test::TempHome home; // the debug log writes under HOME
    // Declared ahead of the meter so that JUCE is running before the component is built and until
    // after it is destroyed. The core likewise comes before the meter, which is constructed on it.
    juce::ScopedJuceInitialiser_GUI init;
    CpuMeterCore core;
    CpuMeter meter { core };
};
} // namespace

TEST_F(CpuMeterTest, TheMeterShowsTheLoadInItsColourAndRaisesThePeak)
{
    struct Case
    {
        float load;
        juce::Colour colour;
    };
    // The highest load comes first. The later paints at 30 and 10 then show that a lower load
    // leaves the peak at 60.
    const Case cases[] = { { 60.0f, juce::Colour(0xFFFF5252u) }, { 30.0f, juce::Colour(0xFFFFAB40u) },
                           { 10.0f, juce::Colour(0xFF80CBC4u) } };
    for (const auto& c : cases)
    {
        core.loadPercent.store(c.load);
        // Painting is what raises the peak here; no tick is sent in this test.
        const auto image = paintToImage(meter);
        EXPECT_GT(count(image, c.colour, 0, 33), 5) << c.load;
        EXPECT_EQ(count(image, c.colour, 34, 60), 0) << c.load;
        EXPECT_GT(count(image, juce::Colour(0xFF808080u), 34, 60), 5) << c.load;
    }
    EXPECT_FLOAT_EQ(core.peakPercent, 60.0f);
    EXPECT_TRUE(coloursNear(paintToImage(meter).getPixelAt(60, 2), juce::Colour(0xFF0A0A1Eu), 2));
}

TEST_F(CpuMeterTest, ARightClickResetsOnlyTheMetersPeak)
{
    core.peakPercent = 70.0f;
    // The panel keeps peaks of its own, apart from the one in the core, so both are set to 70 to
    // show which of them the click clears.
    CpuMeter::DetailPanel panel(core);
    panel.peaks.total = 70.0f;
    click(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(core.peakPercent, 0.0f);
    EXPECT_EQ(panel.peaks.total, 70.0f);
    EXPECT_EQ(meter.getDetailWindow(), nullptr); // and opens nothing
}

TEST_F(CpuMeterTest, EveryFiftiethTickCatchesThePeakUp)
{
    core.loadPercent.store(20.0f);
    // Nothing is painted in this test, because a paint would raise the peak before the fiftieth
    // tick could.
    for (int i = 0; i < 49; ++i)
        meter.tick();
    EXPECT_EQ(core.peakPercent, 0.0f);
    meter.tick();
    EXPECT_EQ(core.peakPercent, 20.0f);
}

TEST_F(CpuMeterTest, ATickRepaintsOnlyWhenAFigureAsShownChanges)
{
    // JUCE drops repaint requests of an invisible component, so without this the counter would see
    // none.
    meter.setVisible(true);
    core.loadPercent.store(12.0f);
    // Settles the remembered figure at 12.0 before counting starts, so that the first step is a
    // true repeat.
    meter.tick();
    vesk::test::RepaintCounter counter(meter);
    struct Step
    {
        float load;
        bool repaints;
    };
    // A tenth of a percent shows; a hundredth does not. The second step
    // also leaves the peak where it was (at 12.0, shown as 12.0).
    const Step steps[] = { { 12.0f, false }, { 12.01f, false }, { 11.9f, true }, { 11.9f, false },
                           { 12.04f, true }, { 30.0f, true } };
    for (const auto& step : steps)
    {
        // Cleared for each step, which also discards whatever the paint at the end of the previous
        // step caused.
        counter.reset();
        core.loadPercent.store(step.load);
        meter.tick();
        EXPECT_EQ(counter.requestsOf(meter) > 0, step.repaints) << step.load;
        paintToImage(meter); // as the window would, raising the peak
    }
}

TEST_F(CpuMeterTest, ThePanelLaysItsButtonsOutAlongTheBottom)
{
    CpuMeter::DetailPanel panel(core);
    // Worked out for a width of 340. Copy and Reset take 158 each with 4 between them, filling 10
    // to 330. The four switches take 79 each with 2 between them, 322 in all, so centring puts the
    // first at x 9. The rows are 20 high and 3 apart, and the lowest ends 10 above the bottom
    // edge.
    panel.setSize(340, 1000);
    EXPECT_EQ(panel.copyButton.getBounds(), juce::Rectangle<int>(10, 970, 158, 20));
    EXPECT_EQ(panel.resetButton.getBounds(), juce::Rectangle<int>(172, 970, 158, 20));
    EXPECT_EQ(panel.switchButtons[0].getBounds(), juce::Rectangle<int>(9, 947, 79, 20));
    EXPECT_EQ(panel.switchButtons[2].getBounds(), juce::Rectangle<int>(171, 947, 79, 20));
    EXPECT_EQ(panel.switchButtons[3].getBounds(), juce::Rectangle<int>(252, 947, 79, 20));
    EXPECT_EQ(panel.profilerButton.getBounds(), juce::Rectangle<int>(10, 924, 320, 20));
}

TEST_F(CpuMeterTest, ThePanelButtonsFlipTheSwitchesAndNameTheirState)
{
    // Switched on before the panel exists, so that its button and its switch disagree at first:
    // the text says "Off" while the flag is true.
    core.profVoice.store(true);
    core.profilingEnabled.store(true);
    CpuMeter::DetailPanel panel(core);
    // The texts start as "Off" whatever the switches hold.
    const char* names[] = { "Prof LFO", "Prof LFO Int", "Prof Voice", "Prof Magnet" };
    std::atomic<bool>* flags[] = { &core.profLfo, &core.profLfoInt, &core.profVoice, &core.profMagnet };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel.switchButtons[i].getButtonText(), juce::String(names[i]) + ": Off");
    // Unlike the four switch buttons, this one takes its text from the flag when the panel is
    // built.
    EXPECT_EQ(panel.profilerButton.getButtonText(), "Profiler: On");

    for (int i = 0; i < 4; ++i)
    {
        // The expected text follows the flag's state before the click, not the old text. "Prof
        // Voice" goes from true to false and so reads "Off" both before and after.
        const bool before = flags[i]->load();
        panel.switchButtons[i].onClick();
        EXPECT_EQ(flags[i]->load(), !before) << names[i];
        EXPECT_EQ(panel.switchButtons[i].getButtonText(), juce::String(names[i]) + (before ? ": Off" : ": On"));
    }

    panel.profilerButton.onClick();
    EXPECT_FALSE(core.profilingEnabled.load());
    EXPECT_EQ(panel.profilerButton.getButtonText(), "Profiler: Off");
    panel.profilerButton.onClick();
    EXPECT_TRUE(core.profilingEnabled.load());
    EXPECT_EQ(panel.profilerButton.getButtonText(), "Profiler: On");
}

TEST_F(CpuMeterTest, ThePanelKeepsPeaksOfBoundProbesUntilReset)
{
    core.profilingEnabled.store(true);
    // A real block creates row 0. The timings it measured are then overwritten with fixed figures
    // so that the peaks can be predicted.
    core.beginBlock(512, 48000.0);
    core.markSection("Idle");
    core.endBlock();
    core.loadPercent.store(40.0f);
    core.sections[0].sharePercent.store(50.0f);
    float oscillator = 7.0f, filterLoop = 3.0f;
    core.voiceProbes[CpuMeterCore::oscillator].store(&oscillator);
    core.filterProbes[CpuMeterCore::filterLoop].store(&filterLoop);
    core.guiSections[0] = { "Params", 900.0f };
    core.guiSectionCount = 1;
    core.guiTotalMicros = 900.0f;
    core.peakPercent = 55.0f;

    // A section's peak is held as a share of the whole time, not of the load: 50 % of a 40 % load
    // gives 20. The second update would give 50 % of 10, which is 5, and must not lower it.
    CpuMeter::DetailPanel panel(core);
    panel.updatePeaks();
    oscillator = 2.0f;
    core.loadPercent.store(10.0f);
    panel.updatePeaks();
    EXPECT_FLOAT_EQ(panel.peaks.total, 40.0f);
    EXPECT_FLOAT_EQ(panel.peaks.sections[0], 20.0f);
    EXPECT_FLOAT_EQ(panel.peaks.voice[0], 7.0f);
    // The filter loop's own probe array feeds slot 6 of the voice peaks, so the slot number here
    // is not the probe's index.
    EXPECT_FLOAT_EQ(panel.peaks.voice[6], 3.0f);
    EXPECT_FLOAT_EQ(panel.peaks.voice[1], 0.0f); // unbound
    EXPECT_FLOAT_EQ(panel.peaks.gui[0], 900.0f);
    EXPECT_FLOAT_EQ(panel.peaks.guiTotal, 900.0f);

    panel.resetButton.onClick();
    EXPECT_FLOAT_EQ(panel.peaks.total, 0.0f);
    EXPECT_FLOAT_EQ(panel.peaks.voice[0], 0.0f);
    EXPECT_FLOAT_EQ(core.peakPercent, 55.0f); // the meter's own peak stays
}

TEST_F(CpuMeterTest, ThePanelPaintsASectionsShareAsABar)
{
    core.profilingEnabled.store(true);
    core.beginBlock(512, 48000.0);
    core.markSection("Voices");
    core.endBlock();
    // A full share stretches the bar across the row, so that x 300 near the right edge lies inside
    // it.
    core.sections[0].sharePercent.store(100.0f);
    CpuMeter::DetailPanel panel(core);
    panel.setSize(340, 1000);
    const auto image = paintToImage(panel);
    // Header row 8..23, gap 4, then the first section's row 27..42.
    const auto background = juce::Colour(0xF0141428u);
    // The bar is a 15 % tint that lifts red from 20 to about 38, well beyond the tolerance of 6.
    // The same column in the header row must show plain background, which proves that the tint
    // belongs to the section's row.
    EXPECT_TRUE(coloursNear(image.getPixelAt(300, 35), background.overlaidWith(juce::Colour(0xFF80CBC4u).withAlpha(0.15f)), 6));
    EXPECT_TRUE(coloursNear(image.getPixelAt(300, 20), background, 3));
}

// Real windows and the clipboard, under a display server.
using CpuMeterXvfbTest = CpuMeterTest;

TEST_F(CpuMeterXvfbTest, AClickOpensTheMonitorOnceAndItsCloseButtonDeletesItAfterwards)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";

    click();
    auto* window = meter.getDetailWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "CPU Monitor");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_FALSE(window->isUsingNativeTitleBar());
    EXPECT_TRUE(window->isResizable());
    // JUCE makes these buttons itself only when the title bar is not the native one. The test
    // needs the close button further down, where it clicks it.
    EXPECT_NE(window->getCloseButton(), nullptr);
    EXPECT_EQ(window->getMinimiseButton(), nullptr);
    auto* panel = dynamic_cast<CpuMeter::DetailPanel*>(window->getContentComponent());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(window->getWidth(), 340);
    EXPECT_EQ(window->getHeight(), 1000);
    // Marks the panel and flips a switch, so that the reopened window can show what is lost with
    // the panel and what is kept in the core.
    panel->peaks.total = 12.0f;
    panel->switchButtons[0].onClick();

    click(); // a second click only brings it forward
    EXPECT_EQ(meter.getDetailWindow(), window);

    // Goes null when the window is deleted, which a raw pointer could not tell.
    juce::Component::SafePointer<juce::Component> watch(window);
    window->getCloseButton()->triggerClick();
    // The click and the deletion it asks for are both messages.
    EXPECT_TRUE(vesk::test::waitFor([&watch] { return watch == nullptr; })) << "the closed window was never deleted";
    EXPECT_EQ(meter.getDetailWindow(), nullptr);

    // Opened again: a fresh panel, peaks at 0, texts as at first; the switch
    // itself belongs to the meter and stays on.
    click();
    ASSERT_NE(meter.getDetailWindow(), nullptr);
    // The old panel went with its window, so the pointer must be fetched again before use.
    panel = dynamic_cast<CpuMeter::DetailPanel*>(meter.getDetailWindow()->getContentComponent());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->peaks.total, 0.0f);
    EXPECT_EQ(panel->switchButtons[0].getButtonText(), "Prof LFO: Off");
    EXPECT_TRUE(core.profLfo.load());

    // Closing through the meter takes effect at once; no messages need to run before the window is
    // gone.
    meter.closeDetailWindow();
    EXPECT_EQ(meter.getDetailWindow(), nullptr);
}

TEST_F(CpuMeterXvfbTest, CopyReportPutsTheReportOnTheClipboard)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";
    CpuMeter::DetailPanel panel(core);
    panel.peaks.total = 33.0f;
    // Known other contents, so that a copy that does nothing cannot pass on text left from before.
    juce::SystemClipboard::copyTextToClipboard("something else");
    // triggerClick() posts a message, so the clipboard is unchanged until the queue has been
    // drained.
    panel.copyButton.triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    // No block runs between the click and this line, so a second report built from the same peaks
    // must match the copied one exactly.
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), core.buildCpuReport(panel.peaks));
    EXPECT_TRUE(juce::SystemClipboard::getTextFromClipboard().contains("Peak: 33.0%"));
    EXPECT_EQ(panel.copyButton.getButtonText(), "Copied!");
}
