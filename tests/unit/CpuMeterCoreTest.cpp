// The block profiler's measuring core: the profiler switch read once per
// block, section rows found by name (also as the audio block marks them),
// and the report's text, also before any profiled block.
#include "processor/CpuMeterCore.h"
#include "processor/VeskProcessor.h"
#include "support/RenderSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
// Feeds the core one complete block: begin, the marks in the order given, then end. The defaults
// describe 512 samples at 48 kHz, which last 10.67 ms. The profiler switch is left alone, so a
// test must store it before the call if it wants the block measured.
void block(CpuMeterCore& m, std::initializer_list<const char*> names, int samples = 512, double rate = 48000.0)
{
    m.beginBlock(samples, rate);
    for (const char* n : names)
        m.markSection(n);
    m.endBlock();
}

// Copies the rows' names into std::string so that the tests compare text. The names come out in
// row order, which lets a test check the order as well as the contents.
std::vector<std::string> rowNames(const CpuMeterCore& m)
{
    std::vector<std::string> names;
    for (int i = 0; i < m.namedSections(); ++i)
        names.emplace_back(m.sectionName(i));
    return names;
}
} // namespace

TEST(CpuMeterCoreTest, NothingIsMeasuredWhileProfilingIsOff)
{
    CpuMeterCore m;
    block(m, { "Idle", "LFOs" });
    EXPECT_EQ(m.namedSections(), 0);
    EXPECT_EQ(m.loadPercent.load(), 0.0f);
    EXPECT_EQ(m.blockSamples.load(), 0);
}

TEST(CpuMeterCoreTest, TheSwitchIsReadOnceAtTheTopOfTheBlock)
{
    CpuMeterCore m;
    m.profilingEnabled.store(true);
    block(m, { "Idle" });
    // Kept as the reference for the exact comparisons below. An unmeasured block has to leave this
    // very value in place, so no tolerance is allowed for.
    const float load = m.loadPercent.load();

    // Long after the last measured block, the switch goes on half-way
    // through one: that block started unmeasured and stays so, instead of
    // being timed from the old start.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The 30 ms pause is nearly three times the 10.67 ms the block lasts, so a load timed from the
    // earlier block's start would stand well apart from the saved one.
    m.profilingEnabled.store(false);
    m.beginBlock(512, 48000.0);
    m.profilingEnabled.store(true);
    m.markSection("LFOs");
    m.endBlock();
    EXPECT_EQ(m.loadPercent.load(), load);
    // The mark made after the switch went on must not add a row either, so "Idle" from the first
    // block is still alone.
    EXPECT_EQ(m.namedSections(), 1);

    // Off half-way through: the block that began measured is finished.
    m.beginBlock(256, 48000.0);
    m.profilingEnabled.store(false);
    m.markSection("LFOs");
    m.endBlock();
    // The mark came after the switch went off, yet it still adds the second row. The block size of
    // 256 below shows that this block was recorded to its end.
    EXPECT_EQ(m.namedSections(), 2);
    EXPECT_EQ(m.blockSamples.load(), 256);
    EXPECT_NE(m.loadPercent.load(), load);
}

TEST(CpuMeterCoreTest, RowsAreFoundByNameWhenABlockSkipsASection)
{
    CpuMeterCore m;
    m.profilingEnabled.store(true);
    block(m, { "Idle", "LFOs", "Voices", "Display", "Effects" });
    // A frozen block renders no display and no effects; a short one stops early.
    block(m, { "Idle", "LFOs", "Voices", "Gain" });
    block(m, { "Idle", "LFOs" });
    // Rows keep the order in which their names were first seen. "Gain" is the fourth mark of its
    // block but becomes the sixth row, because "Display" and "Effects" keep their places while
    // skipped.
    EXPECT_EQ(rowNames(m), (std::vector<std::string> { "Idle", "LFOs", "Voices", "Display", "Effects", "Gain" }));

    // The same text from another literal is the same row.
    const std::string voices = "Voices";
    // c_str() points into the string's own storage, so a lookup that compared addresses alone
    // would add a seventh row here.
    block(m, { "Idle", voices.c_str() });
    EXPECT_EQ(m.namedSections(), 6);
}

TEST(CpuMeterCoreTest, BeyondTwelveNamesTheExtraSectionsAreNotKept)
{
    // Fourteen names against twelve rows: "m" and "n" find no place. Row 11 must still read "l"
    // afterwards, so a late mark may not overwrite the last row.
    static const char* const names[] = { "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n" };
    CpuMeterCore m;
    m.profilingEnabled.store(true);
    m.beginBlock(512, 48000.0);
    for (const char* n : names)
        m.markSection(n);
    m.endBlock();
    EXPECT_EQ(m.namedSections(), 12);
    EXPECT_STREQ(m.sectionName(11), "l");
}

TEST(CpuMeterCoreTest, TheReportBeforeAnyProfiledBlockReadsZero)
{
    CpuMeterCore m;
    // No block has set a size or a rate, so working out the block's length naively would divide 0
    // by 0. The checks for "nan" and "inf" guard against that. They ignore case and search the
    // whole text, so a heading containing "Info" would fail them too.
    const auto report = m.buildCpuReport();
    EXPECT_TRUE(report.startsWith("=== VESK CPU Report ===\nBlock: 0 samples @ 0.0 kHz (0.00 ms)\n"
                                  "Total: 0.0%  Peak: 0.0%\nMacro notifies/tick: 0\n\n-- Sections --\n"
                                  "\n-- LFO breakdown (per block, us) --\n"))
        << report;
    EXPECT_FALSE(report.containsIgnoreCase("nan"));
    EXPECT_FALSE(report.containsIgnoreCase("inf"));
    EXPECT_TRUE(report.contains("Oscillator: 0.0 us  (peak 0.0 us)\n"));
    EXPECT_TRUE(report.contains("\n-- Other threads --\nDisplay thread: 0 us (0.0 ms)\nWF paint: 0 us (0.0 ms)\n"));
    // The timer section and the coefficient line are left out entirely while they have nothing to
    // show, unlike the oscillator line, which prints zeros.
    EXPECT_FALSE(report.contains("GUI timer"));
    EXPECT_FALSE(report.contains("calcCoeffs"));
}

TEST(CpuMeterCoreTest, TheReportListsProbesPeaksAndTheEditorTimer)
{
    CpuMeterCore m;
    m.profilingEnabled.store(true);
    block(m, { "Idle", "Voices" });

    // The figures differ from each other so that a probe printed on the wrong line shows up. The
    // magnet figures also show that print order is not index order: indices 3 to 7 are listed
    // under "Forces loop", ahead of indices 1 and 2.
    float voice[8] = { 12.5f, 1.0f, 2.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    float magnet[8] = { 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f };
    float filterParams = 0.25f, filterLoop = 0.75f;
    int coefficients = 3;
    for (int i = 0; i < 8; ++i)
    {
        // The core is given addresses, not values, and reads through them when it builds a text.
        // These locals must therefore live until the last report is built.
        m.voiceProbes[i].store(&voice[i]);
        m.magnetProbes[i].store(&magnet[i]);
    }
    m.filterProbes[0].store(&filterParams);
    m.filterProbes[1].store(&filterLoop);
    // The same array takes pointers to float and to int, so the index alone tells a reader the
    // type: slots 0 and 1 are floats, slot 2 is an int.
    m.filterProbes[2].store(&coefficients);
    m.guiSections[0] = { "Params", 700.0f };
    m.guiSections[1] = { "ModArcs", 800.4f };
    m.guiSectionCount = 2;
    m.guiTotalMicros = 1500.4f;
    // This figure is a global, not part of the core. It goes back to 0 after the report, because
    // another test expects "WF paint: 0 us" from a fresh core.
    waveformPaintMicros.store(2500.0f);

    // Peak slots are numbered differently from probes. The filter is voice probe 5 but peak slot
    // 2, so 9.0 appears beside 6.0, and slot 5 belongs to "param". The oscillator's peak of 3.0
    // below its current 12.5 shows that the report prints peaks as handed in and does not raise
    // them.
    CpuPeaks peaks;
    peaks.total = 42.0f;
    peaks.sections[1] = 3.5f;
    peaks.voice[0] = 3.0f;
    peaks.voice[2] = 9.0f;
    peaks.voice[5] = 0.5f;
    const auto r = m.buildCpuReport(peaks);
    waveformPaintMicros.store(0.0f);

    EXPECT_TRUE(r.contains("Block: 512 samples @ 48.0 kHz (10.67 ms)\n")) << r;
    EXPECT_TRUE(r.contains("%  Peak: 42.0%\n"));
    EXPECT_TRUE(r.contains("-- Sections --\nIdle: "));
    EXPECT_TRUE(r.contains("%  (peak 3.50%)\n\n-- LFO breakdown (per block, us) --\n\n-- Voice breakdown (per block, us) --\n"));
    // One decimal is printed, and 0.25 and 0.75 lie exactly half-way: they come out as 0.2 and
    // 0.8.
    EXPECT_TRUE(r.contains("Oscillator: 12.5 us  (peak 3.0 us)\n  osc only: 1.0 us  (peak 0.0 us)\n"
                           "  magnet: 2.0 us  (peak 0.0 us)\nSub Source: 4.0 us\nPreFilter: 5.0 us  (peak 0.0 us)\n"
                           "Filter: 6.0 us  (peak 9.0 us)\n  param: 0.2 us  (peak 0.5 us)\n  loop: 0.8 us  (peak 0.0 us)\n"
                           "Envelope: 7.0 us  (peak 0.0 us)\nOutput copy: 8.0 us  (peak 0.0 us)\n"))
        << r;
    EXPECT_TRUE(r.contains("\n-- MagnetEngine breakdown (per block, us) --\nForces loop: 10.0 us\n  params: 13.0 us\n"
                           "  forces: 14.0 us\n  delay: 15.0 us\n  postMag: 16.0 us\n  Y-xforms: 17.0 us\n"
                           "PreFilter: 11.0 us\nX-transforms: 12.0 us\ncalcCoeffs/blk: 3\n"))
        << r;
    EXPECT_TRUE(r.contains("WF paint: 2500 us (2.5 ms)\n"));
    // Whole figures print as the framework prints a float asked for no
    // decimals: with as many as it needs.
    EXPECT_TRUE(r.endsWith("\n-- GUI timer (message thread, us) --\nTotal: 1500.4 us (1.5 ms)\nParams: 700 us\nModArcs: 800.4 us\n"))
        << r;

    const auto line = m.buildDiagnosticLine();
    EXPECT_TRUE(line.startsWith("Total: "));
    EXPECT_TRUE(line.contains("  Idle: "));
    EXPECT_TRUE(line.endsWith("  OscUs: 12.5  PreFiltUs: 5.0  FilterUs: 6.0  (param: 0.2 loop: 0.8 coefs: 3)")) << line;
    EXPECT_FALSE(line.contains("\n"));
}

namespace
{
// A host that reports a fixed position, 120 bpm at quarter note 0. It never advances, since the
// test only needs a position to exist.
class HostTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        info.setPpqPosition(0.0);
        return info;
    }
};
} // namespace

using CpuMeterInProcessorTest = vesk::test::ProcessorTest;

TEST_F(CpuMeterInProcessorTest, TheAudioBlocksSectionsKeepTheirNamesWhenSomeBlocksSkipOne)
{
    processor = makeProcessor();
    processor->prepareToPlay(48000.0, 512);
    auto& meter = processor->cpuMeter;
    meter.profilingEnabled.store(true);
    // Without a host position the block has no display section; with one it has.
    vesk::test::renderProcessor(*processor, 2048, 512, {});
    HostTransport transport;
    processor->setPlayHead(&transport);
    vesk::test::renderProcessor(*processor, 2048, 512, {});
    // The transport is a local while the processor belongs to the fixture and outlives it, so the
    // pointer is taken back before the test ends. The render that follows also covers the return
    // to blocks without a display section.
    processor->setPlayHead(nullptr);
    vesk::test::renderProcessor(*processor, 2048, 512, {});

    std::vector<std::string> names = rowNames(meter);
    // Sorted because "Display" first turns up in the second render and so gets a later row than
    // its place in the block. This test is about the set of names: a section filed under a wrong
    // name would add or lose an entry.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected { "Idle", "LFOs", "Sequencer", "KeepAlive", "Mono+Snap", "ExtraOsc",
                                        "Freeze", "Voices", "Display", "Effects", "Gain" };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_GT(meter.loadPercent.load(), 0.0f);
    EXPECT_EQ(meter.blockSamples.load(), 512);
}
