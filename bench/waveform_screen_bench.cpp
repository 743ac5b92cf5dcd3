// The waveform screen: one paint at 800 x 300 with eight magnets and both
// cluster cycles (plain view, and zoomed in both ways), and one drag step of
// a grabbed magnet that moves a group of three.
#include "processor/VeskProcessor.h"
#include "widgets/WaveformScreen.h"

#include "bench/BenchSupport.h"
#include "tests/support/ScreenBinding.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The rig does not start JUCE itself: each benchmark creates its ScopedJuceInitialiser_GUI before
// the rig, so JUCE also outlives it.
struct ScreenRig
{
    ScreenRig()
    {
        vesk::bench::usePrivateHome();
        processor = std::make_unique<VeskProcessor>();
        processor->prepareToPlay(48000.0, 512);
        auto& p = *processor;
        // The screen receives raw pointers to the processor's display buffers, so the processor
        // has to outlive it.
        screen = std::make_unique<WaveformScreen>(&p.displayBuffers[0], &p.displayBuffers[1]);
        auto& s = *screen;
        vesk::test::bindScreen(s, p);
        s.setSize(800, 300);

        // Positions run from 0.06 in steps of 0.12, so the eighth magnet sits at 0.90. Magnets 0
        // to 2 form cluster 0, 3 and 4 form cluster 1, and the rest get -1.
        for (int m = 0; m < kNumMagnets; ++m)
        {
            auto& rec = p.magnets[m];
            rec.exists = true;
            rec.posX = 0.06f + 0.12f * (float) m;
            rec.posY = 0.3f + 0.05f * (float) (m % 4);
            rec.size = 0.04f + 0.01f * (float) m;
            rec.polarity = (float) m / 7.0f;
            rec.cluster = m < 3 ? 0 : (m < 5 ? 1 : -1);
            rec.muted = m == 6;
        }
        s.selectedMagnet = 2;

        // A bent cycle and two cluster cycles, as the display voice delivers them.
        std::vector<float> main(2048), c0(2048), c1(2048);
        for (int i = 0; i < 2048; ++i)
        {
            const float t = (float) i / 2048.0f;
            // The factors are 2, 6 and 4 times pi, so each buffer holds whole periods and its end
            // meets its start: one period plus its third harmonic in main, one in c0 and two in
            // c1.
            main[(size_t) i] = std::sin(6.2831853f * t) + 0.3f * std::sin(18.849556f * t);
            c0[(size_t) i] = 0.6f * std::sin(6.2831853f * t);
            c1[(size_t) i] = 0.4f * std::sin(12.566371f * t);
        }
        p.displayBuffers[0].push(main.data(), 2048);
        p.displayBuffers[1].push(main.data(), 2048);
        p.displayBuffers[2].push(c0.data(), 2048);
        p.displayBuffers[3].push(c1.data(), 2048);
        // Called by hand after the pushes, because no message loop runs here to fire the timer.
        s.timerCallback();
    }

    // Members are destroyed in reverse order, so the screen goes before the processor whose
    // buffers it points to.
    std::unique_ptr<VeskProcessor> processor;
    std::unique_ptr<WaveformScreen> screen;
};

// Arg 0: every view value 0; arg 1: zoomed in horizontally and vertically.
void BM_WaveformScreenPaint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI init;
    ScreenRig rig;
    if (state.range(0) == 1)
    {
        rig.processor->viewZoomX.store(0.5f);
        rig.processor->zoomYValue.store(0.3f);
    }
    juce::Image image(juce::Image::ARGB, 800, 300, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        rig.screen->paint(g);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
    // This is the value the shared variable holds once the loop is over; nothing here averages it
    // over the iterations.
    state.counters["paintMicros"] = waveformPaintMicros.load();
}
BENCHMARK(BM_WaveformScreenPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WaveformScreenDragStep(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI init;
    ScreenRig rig;
    auto& s = *rig.screen;
    // Magnet 1, grabbed below, is one of the three selected, so the drag concerns the whole group.
    s.groupSelection[0] = s.groupSelection[1] = s.groupSelection[2] = true;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The same point serves as the current and the mouse-down position, so an event's own drag
    // offset is zero. Movement shows only by comparing positions between events.
    auto event = [&](juce::Point<float> p) {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &s, &s, t, p, t, 1,
                                false);
    };
    // Taken once, before the press: the drag positions below are offsets from this fixed point,
    // not from wherever the magnet has moved to.
    const auto marker = s.magnetScreenPosition(1);
    s.mouseDown(event(marker));
    float dx = 0.0f;
    for (auto _ : state)
    {
        // The offset climbs from 1 to 101 and then drops to 0, so no two steps in a row repeat a
        // position and the pointer stays within about 101 x 20 pixels.
        dx = dx > 100.0f ? 0.0f : dx + 1.0f;
        s.mouseDrag(event(marker + juce::Point<float>(dx, 0.2f * dx)));
    }
    s.mouseUp(event(marker));
}
BENCHMARK(BM_WaveformScreenDragStep)->Unit(benchmark::kMicrosecond);
} // namespace
