// Paint cost of the controls the editor repaints most often besides the
// knobs: the eight magnet slot buttons (mirrored on every editor tick) and
// a value box with four tick rows and a preview.
#include "widgets/DisplayButton.h"
#include "widgets/MagnetNumberButton.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
void BM_MagnetSlotRowPaint(benchmark::State& state)
{
    // HOME is redirected before JUCE starts and the buttons are built, so a lookup made by either
    // already finds the private folder.
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    juce::Component row;
    row.setSize(8 * 48, 48);
    std::array<std::unique_ptr<MagnetNumberButton>, 8> slots;
    for (int i = 0; i < 8; ++i)
    {
        auto& slot = slots[static_cast<size_t>(i)];
        slot = std::make_unique<MagnetNumberButton>(i);
        slot->setBounds(i * 48, 0, 48, 48);
        slot->occupied = i < 6;
        slot->muted = i % 2 == 0;
        // Runs -1, 0, 1, -1, 0, 1, -1, 0 over the eight slots, so the row mixes cluster values as
        // well as occupied and muted states.
        slot->cluster = i % 3 - 1;
        slot->size = 0.1f * static_cast<float>(i);
        slot->modArcs.count = 4;
        for (int a = 0; a < 4; ++a)
            slot->modArcs.directions[a] = { 0.05f * static_cast<float>(a + 1), -0.03f * static_cast<float>(a) };
        slot->setPolarityColour(0.125f * static_cast<float>(i));
        row.addAndMakeVisible(*slot);
    }

    // The software image type keeps the drawing on the CPU, inside the measured time.
    juce::Image image(juce::Image::ARGB, row.getWidth(), row.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        row.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
    // The row holds only plain pointers to its children, and the array owns them, so they are
    // detached before the array frees them.
    for (auto& slot : slots)
        row.removeChildComponent(slot.get());
}
BENCHMARK(BM_MagnetSlotRowPaint)->Unit(benchmark::kMicrosecond);

// Arg: the box's width.
void BM_ValueBoxPaintFourRows(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    DisplayButton box("Time");
    box.setSize(static_cast<int>(state.range(0)), 48);
    box.setRange(0, 18, 6);
    // Row r gets the values r and r + 8, from 0 and 8 up to 3 and 11, all within the box's 0 to
    // 18. The hues lie 0.2 apart, so each row has its own colour.
    for (int r = 0; r < 4; ++r)
        box.rangeRows[r] = { true, juce::Colour::fromHSV(0.2f * static_cast<float>(r), 0.7f, 0.9f, 1.0f), r, r + 8 };
    box.previewValue = 9;

    juce::Image image(juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        box.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}
BENCHMARK(BM_ValueBoxPaintFourRows)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
} // namespace
