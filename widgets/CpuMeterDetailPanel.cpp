/*
 * Prints the profiler's current figures beside the highest ones seen by this panel. Ten times a
 * second the timer raises the peaks and then asks for a repaint; the paint itself only reads,
 * walking a cursor down the panel row by row. The buttons act on the same state: they flip
 * profiling flags in the core, clear the peaks or copy a report built from them. The peaks here
 * are separate from the core's own peak, so resetting one leaves the other alone.
 */
#include "widgets/CpuMeterDetailPanel.h"

#include <cmath>

namespace
{
struct ProfilerSwitch
{
    const char* name;
    // A pointer to member names the flag without an object, so the static table works with
    // whichever core the panel was given.
    std::atomic<bool> CpuMeterCore::*flag;
};

const ProfilerSwitch profilerSwitches[4] = {
    { "Prof LFO", &CpuMeterCore::profLfo },
    { "Prof LFO Int", &CpuMeterCore::profLfoInt },
    { "Prof Voice", &CpuMeterCore::profVoice },
    { "Prof Magnet", &CpuMeterCore::profMagnet },
};

const juce::Colour teal(0xFF80CBC4u), amber(0xFFFFAB40u), red(0xFFFF5252u), green(0xFF66BB6Au), blue(0xFF42A5F5u),
    violet(0xFFCE93D8u), grey(0xFF808080u);

juce::String text(float v, int decimals)
{
    // Non-finite readings print as zero rather than as "nan" or "inf".
    return juce::String(std::isfinite(v) ? v : 0.0f, decimals);
}

void styleButton(juce::TextButton& b, juce::Colour textColour)
{
    b.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF0A0A1Eu));
    b.setColour(juce::TextButton::textColourOffId, textColour);
}

// Runs down the panel, row by row.
struct Cursor
{
    juce::Graphics& g;
    float x, width, y, bottom;

    // The next row's rectangle over the whole content, shorter when the
    // space runs out.
    juce::Rectangle<float> row()
    {
        // With bottom at 100 and y at 92 the row is 8 high, and later rows have no height. The
        // lower limit matters after a gap has pushed y past bottom: a negative height would move
        // the cursor back up.
        const float h = juce::jlimit(0.0f, 15.0f, bottom - y);
        juce::Rectangle<float> r(x, y, width, h);
        y += h;
        return r;
    }

    void text(const juce::String& s, bool inset = true)
    {
        auto r = row();
        if (r.getHeight() <= 0.0f)
            return;
        if (inset)
            r = r.withTrimmedLeft(4.0f).withTrimmedRight(4.0f);
        g.drawText(s, r, juce::Justification::centredLeft, true);
    }

    void bar(const juce::String& s, float fraction, juce::Colour colour)
    {
        auto r = row();
        if (r.getHeight() <= 0.0f)
            return;
        g.setColour(colour.withAlpha(0.15f));
        // The fraction is used as given, so callers must keep it within 0 to 1. At a width of 324,
        // a fraction of 0.5 fills 162 pixels behind the text.
        g.fillRect(r.withWidth(width * fraction));
        g.setColour(colour);
        g.drawText(s, r.withTrimmedLeft(4.0f).withTrimmedRight(4.0f), juce::Justification::centredLeft, true);
    }

    void heading(const juce::String& s, juce::Colour colour)
    {
        // The bold font and the colour stay set after the heading, so the rows below inherit them
        // until something else is chosen.
        g.setFont(juce::Font(11.0f, juce::Font::bold));
        g.setColour(colour);
        text(s);
    }

    // Not limited to bottom; row() and separator() cope with a cursor that has run past it.
    void gap(float n) { y += n; }

    void separator()
    {
        if (y > bottom)
            return;
        g.setColour(grey);
        g.drawHorizontalLine((int) y, x, x + width);
    }
};

juce::String microsRow(const char* name, float value, float peak)
{
    return juce::String(name) + ": " + text(value, 1) + " us  (pk " + text(peak, 1) + " us)";
}
} // namespace

CpuMeter::DetailPanel::DetailPanel(CpuMeterCore& m) : meter(m)
{
    setSize(340, 1000);
    styleButton(copyButton, teal);
    styleButton(resetButton, red);
    styleButton(profilerButton, teal);
    copyButton.onClick = [this] {
        juce::SystemClipboard::copyTextToClipboard(meter.buildCpuReport(peaks));
        copyButton.setButtonText("Copied!");
    };
    // The next tick fills the peaks again from the figures current at that moment.
    resetButton.onClick = [this] { peaks = {}; repaint(); };
    profilerButton.onClick = [this] {
        const bool wasOn = meter.profilingEnabled.load();
        meter.profilingEnabled.store(!wasOn);
        profilerButton.setButtonText(wasOn ? "Profiler: Off" : "Profiler: On");
    };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = switchButtons[i];
        const auto& sw = profilerSwitches[i];
        styleButton(b, amber);
        b.setButtonText(juce::String(sw.name) + ": Off");
        // The index is captured by value because the loop variable is gone when the click comes;
        // the table it selects from is static.
        b.onClick = [this, i] {
            const auto& s = profilerSwitches[i];
            // Binds the table's member pointer to this panel's core, giving the actual atomic flag
            // to flip.
            auto& flag = meter.*(s.flag);
            const bool on = !flag.load();
            flag.store(on);
            switchButtons[i].setButtonText(juce::String(s.name) + (on ? ": On" : ": Off"));
        };
    }
    for (juce::Component* c : std::initializer_list<juce::Component*> { &copyButton, &resetButton, &profilerButton })
        addAndMakeVisible(c);
    for (auto& b : switchButtons)
        addAndMakeVisible(b);
    startTimerHz(10);
}

CpuMeter::DetailPanel::~DetailPanel()
{
    stopTimer();
}

void CpuMeter::DetailPanel::resized()
{
    // Strips are cut from the bottom upwards: copy and reset lowest, then the four switches, then
    // the profiler button. Changing the order of the cuts changes the layout.
    auto area = getLocalBounds().reduced(8);
    auto bottom = area.removeFromBottom(24);
    copyButton.setBounds(bottom.removeFromLeft((getWidth() - 16) / 2).reduced(2));
    resetButton.setBounds(bottom.reduced(2));
    auto switches = area.removeFromBottom(22);
    const int quarter = switches.getWidth() / 4;
    // The last switch takes whatever the integer division leaves: a strip of 326 gives three
    // switches of 81 and one of 83, before the inset.
    for (int i = 0; i < 4; ++i)
        switchButtons[i].setBounds((i < 3 ? switches.removeFromLeft(quarter) : switches).reduced(1));
    profilerButton.setBounds(area.removeFromBottom(24).reduced(2));
}

void CpuMeter::DetailPanel::timerCallback()
{
    // Peaks go first, so the repaint never shows a current figure from before this tick's
    // comparison.
    updatePeaks();
    repaint();
}

void CpuMeter::DetailPanel::updatePeaks()
{
    const auto raise = [](float& peak, float v) {
        // An infinite reading would otherwise stay as the peak until the next reset.
        if (std::isfinite(v))
            peak = std::max(peak, v);
    };
    raise(peaks.total, meter.loadPercent.load(std::memory_order_relaxed));
    // Limits the count to the length of the peaks array, whatever number of sections is named.
    const int rows = std::min(meter.namedSections(), CpuMeterCore::kMaxSections);
    for (int i = 0; i < rows; ++i)
        raise(peaks.sections[i], meter.sectionBudgetShare(i));

    using M = CpuMeterCore;
    // The order here fixes slots 0 to 4 of peaks.voice, with the two filter times following in 5
    // and 6. The paint reads those slots by number, so both places must change together.
    const int voiceRows[5] = { M::oscillator, M::preFilter, M::filter, M::envelope, M::outputCopy };
    // A probe with no source attached is skipped, which leaves its peak as it was.
    for (int i = 0; i < 5; ++i)
        if (meter.voiceProbes[voiceRows[i]].load(std::memory_order_relaxed) != nullptr)
            raise(peaks.voice[i], meter.voiceProbe(voiceRows[i]));
    for (int i = 0; i < 2; ++i)
        if (meter.filterProbes[i].load(std::memory_order_relaxed) != nullptr)
            raise(peaks.voice[5 + i], meter.filterTime(i));
    if (meter.voiceProbes[M::subSource].load(std::memory_order_relaxed) != nullptr)
        raise(peaks.subSource, meter.voiceProbe(M::subSource));
    raise(peaks.waveformPaint, waveformPaintMicros.load(std::memory_order_relaxed));
    raise(peaks.guiTotal, meter.guiTotalMicros);
    // Both ends are limited: a negative count gives no rows, and a large one stops at the array's
    // length.
    const int guiRows = juce::jlimit(0, CpuMeterCore::kMaxGuiSections, meter.guiSectionCount);
    for (int i = 0; i < guiRows; ++i)
        raise(peaks.gui[i], meter.guiSections[i].micros);
}

void CpuMeter::DetailPanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xF0141428u));
    const auto inner = getLocalBounds().toFloat().reduced(8.0f);
    // The 28 pixels taken off the bottom cover the 24-pixel strip of the copy and reset buttons
    // plus a small margin.
    Cursor c { g, inner.getX(), inner.getWidth(), inner.getY(), inner.getBottom() - 28.0f };
    using M = CpuMeterCore;

    const float load = meter.loadPercent.load(std::memory_order_relaxed);
    g.setFont(juce::Font(12.0f, juce::Font::bold));
    g.setColour(CpuMeter::loadColour(load));
    c.text("CPU: " + text(load, 1) + "%  Peak: " + text(peaks.total, 1) + "%", false);
    c.gap(4);

    g.setFont(juce::Font(11.0f));
    const int rows = std::min(meter.namedSections(), M::kMaxSections);
    for (int i = 0; i < rows; ++i)
    {
        // The bar's length comes from this share, while the text prints the budget share, so the
        // two need not agree: a share of 40 fills 0.4 of the row.
        const float share = meter.sections[i].sharePercent.load(std::memory_order_relaxed);
        c.bar(juce::String(meter.sectionName(i)) + ": " + text(meter.sectionBudgetShare(i), 2) + "%  (pk "
                  + text(peaks.sections[i], 2) + "%)",
              juce::jlimit(0.0f, 1.0f, share / 100.0f), teal);
    }
    c.gap(4);

    c.heading("LFO breakdown:", amber);
    c.gap(4);
    c.separator();
    c.gap(6);

    c.heading("Voice breakdown (per block):", amber);
    g.setColour(teal);
    c.text(microsRow("Oscillator", meter.voiceProbe(M::oscillator), peaks.voice[0]));
    // No peak is kept for the rows given a literal 0.0f, so they print a peak of 0.0.
    c.text(microsRow("  osc only", meter.voiceProbe(M::oscillatorOnly), 0.0f));
    c.text(microsRow("  magnet", meter.voiceProbe(M::magnet), 0.0f));
    c.text(microsRow("PreFilter", meter.voiceProbe(M::preFilter), peaks.voice[1]));
    c.text(microsRow("Filter", meter.voiceProbe(M::filter), peaks.voice[2]));
    c.text(microsRow("  param", meter.filterTime(M::filterParams), peaks.voice[5]));
    c.text(microsRow("  loop", meter.filterTime(M::filterLoop), peaks.voice[6]));
    c.text(microsRow("Envelope", meter.voiceProbe(M::envelope), peaks.voice[3]));
    c.text(microsRow("Output copy", meter.voiceProbe(M::outputCopy), peaks.voice[4]));
    c.gap(4);

    c.heading("MagnetEngine breakdown:", green);
    // Each number is a probe index, not a position: the rows are listed in display order, with
    // sub-steps indented under the loop.
    static constexpr std::pair<const char*, int> magnetRows[] = {
        { "Forces loop", 0 }, { "  params", 3 }, { "  forces", 4 },   { "  delay", 5 },
        { "  postMag", 6 },   { "  Y-xforms", 7 }, { "PreFilter", 1 }, { "X-transforms", 2 },
    };
    for (const auto& [name, probe] : magnetRows)
        c.text(microsRow(name, meter.magnetProbe(probe), 0.0f));
    if (meter.hasCoefficientProbe())
    {
        const int count = meter.coefficientCount();
        // One calculation per block stays teal; a second one in the same block turns the row red.
        g.setColour(count > 1 ? red : teal);
        c.text("calcCoeffs/blk: " + juce::String(count));
    }
    c.gap(4);
    c.separator();
    c.gap(6);

    const float displayThread = 0.0f; // no display thread reports here
    // Kept in microseconds and divided by 1000 for display: 2500 prints as 2.5 ms.
    const float paint = waveformPaintMicros.load(std::memory_order_relaxed);
    c.heading("Other threads:", blue);
    c.text("Display: " + text(displayThread / 1000.0f, 1) + " ms  (pk " + text(peaks.displayThread / 1000.0f, 1) + " ms)");
    c.text("WF paint: " + text(paint / 1000.0f, 1) + " ms  (pk " + text(peaks.waveformPaint / 1000.0f, 1) + " ms)");

    const int guiRows = juce::jlimit(0, M::kMaxGuiSections, meter.guiSectionCount);
    if (guiRows > 0)
    {
        c.gap(4);
        c.separator();
        c.gap(6);
        c.heading("GUI timer: " + text(meter.guiTotalMicros / 1000.0f, 1) + " ms  (pk " + text(peaks.guiTotal / 1000.0f, 1)
                      + " ms)",
                  violet);
        // Undoes the heading's bold font for the rows below.
        g.setFont(juce::Font(11.0f));
        for (int i = 0; i < guiRows; ++i)
        {
            const auto& row = meter.guiSections[i];
            // The divisor is at least 1, so a zero total can't divide by zero. A row of 300 us in
            // a total of 1200 gives 0.25, and a row above the total stops at a full bar.
            const float fraction = std::min(1.0f, row.micros / std::max(1.0f, meter.guiTotalMicros));
            c.bar(juce::String(row.name != nullptr ? row.name : "") + ": " + text(row.micros, 0) + " us  (pk "
                      + text(peaks.gui[i], 0) + ")",
                  std::isfinite(fraction) ? std::max(0.0f, fraction) : 0.0f, violet);
        }
    }
}
