// Paint cost of the editor's most repeated widget, a knob carrying the full
// eight mappings (four arcs and an eight-segment source ring, live value
// shown), and of the info panel with four mapping rows and a description.
#include "modulation/ModRouter.h"
#include "widgets/InfoPanel.h"
#include "widgets/KnobController.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The one target shared by the mappings and the knobs. A knob's gesture.target must equal it, or
// the knob would look up a target that has no mappings.
constexpr int target = 7;

// Eight different sources feed the one target, with amounts rising from 0.1 to 0.45 and hues from
// 0 to 0.875. Hue 1 would be the same red as hue 0.
void fillTarget(ModRouter& router)
{
    const int sources[] = { 0, 2, 5, 12, 20, 28, 33, 40 };
    for (int i = 0; i < 8; ++i)
    {
        router.setSourceColour(sources[i], juce::Colour::fromHSV((float) i / 8.0f, 0.8f, 0.9f, 1.0f).getARGB());
        router.addMapping(sources[i], target, 0.1f + 0.05f * (float) i);
    }
}

// Arg: the knob's width (height = width + 14 for the caption).
void BM_KnobPaintEightMappings(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    // The knob keeps a raw pointer to the router, so the router is declared first and destroyed
    // after it.
    auto router = std::make_unique<ModRouter>();
    fillTarget(*router);
    KnobController knob("Cutoff");
    const int w = (int) state.range(0);
    knob.setSize(w, w + 14);
    knob.setRange(0.0, 1.0, 0.5);
    knob.gesture.router = router.get();
    knob.gesture.target = target;
    knob.setValue(0.6, false);
    // The live value is set apart from the knob's own 0.6, so the two do not fall on the same
    // spot.
    knob.face.liveValue = 0.72f;
    knob.refresh();

    juce::Image image(juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        knob.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}
// With the caption, the three sizes are 60 x 74, 80 x 94 and 120 x 134.
BENCHMARK(BM_KnobPaintEightMappings)->Arg(60)->Arg(80)->Arg(120)->Unit(benchmark::kMicrosecond);

void BM_InfoPanelPaintFourRows(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    auto router = std::make_unique<ModRouter>();
    fillTarget(*router);
    juce::Component editor;
    editor.setSize(1200, 800);
    KnobController knob("Cutoff");
    knob.setBounds(500, 300, 80, 94);
    knob.setRange(0.0, 1.0, 0.5);
    knob.gesture.router = router.get();
    knob.gesture.target = target;
    editor.addAndMakeVisible(knob);
    InfoPanel panel;
    // The panel is added hidden and is given no size here; toggleForComponent() below has to run
    // before its width and height are used for the image.
    editor.addChildComponent(panel);
    panel.toggleForComponent("Cutoff",
                             "Cutoff of the main filter. Drag up or down to change it, double-click to reset; "
                             "drag a modulation source onto it to assign.",
                             &knob, &knob);

    juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
    // The editor does not own its children. Both are locals of this function and are detached
    // while all three components still exist.
    editor.removeChildComponent(&knob);
    editor.removeChildComponent(&panel);
}
BENCHMARK(BM_InfoPanelPaintFourRows)->Unit(benchmark::kMicrosecond);
} // namespace
