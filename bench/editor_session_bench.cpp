// The editor's costs in a full session: a whole repaint at the default size
// with every module shown (software renderer), one frame of timer ticks with
// every module shown while the "rich" patch's eight magnets move, and the
// audio thread's load of the "rich" patch with the editor closed and open.
//
// "Every module shown": until the module grid spawns modules, every control
// of the grid is shown and laid out by the grid's own placement, which puts
// the most controls on screen the layout can hold.
#include "bench/patches/ReferencePatches.h"
#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct RichRig
{
    RichRig()
    {
        vesk::bench::usePrivateHome();
        processor = std::make_unique<VeskProcessor>();
        processor->prepareToPlay(rate, block);
        error = vesk::patches::applyReferencePatch(*processor, *vesk::patches::findReferencePatch("rich"), rate, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(i), 0.8f), 0);
        render(midi);
        midi.clear();
        for (int i = 0; i < 20; ++i) // into the held part
            render(midi);
    }

    void render(juce::MidiBuffer& midi)
    {
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }

    juce::ScopedJuceInitialiser_GUI init;
    std::unique_ptr<VeskProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::String error;
};

void showEveryModule(VeskEditor& editor)
{
    for (auto* child : editor.grid.getChildren())
        if (child != &editor.dropZone)
            child->setVisible(true);
    editor.resized();
}

void BM_EditorFullPaintEveryModule(benchmark::State& state)
{
    RichRig rig;
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    VeskEditor editor(*rig.processor);
    showEveryModule(editor);
    editor.tickForTest();
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        editor.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
}
BENCHMARK(BM_EditorFullPaintEveryModule)->Unit(benchmark::kMillisecond);

// One frame at the editor's 30 Hz: the message loop runs for a frame's time,
// so the editor's tick and every widget timer fire as they would in a window
// (their repaints stay unpainted: the editor is off screen; the paint is
// measured above). The CPU column is the message thread's work in that frame;
// an audio block moves the magnets before each frame, untimed.
void BM_EditorFrameOfTicksEveryModuleEightMovingMagnets(benchmark::State& state)
{
    RichRig rig;
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    VeskEditor editor(*rig.processor);
    showEveryModule(editor);
    juce::MidiBuffer midi;
    auto* messages = juce::MessageManager::getInstance();
    messages->runDispatchLoopUntil(200); // past the delayed relayout
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 3; ++i) // a frame's worth of audio
            rig.render(midi);
        state.ResumeTiming();
        messages->runDispatchLoopUntil(33);
    }
}
BENCHMARK(BM_EditorFrameOfTicksEveryModuleEightMovingMagnets)->Unit(benchmark::kMicrosecond)->Iterations(60);

// The editor's own tick alone, with every module shown and the magnets moving.
void BM_EditorTickEveryModuleEightMovingMagnets(benchmark::State& state)
{
    RichRig rig;
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    VeskEditor editor(*rig.processor);
    showEveryModule(editor);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.render(midi);
        state.ResumeTiming();
        editor.tickForTest();
    }
}
BENCHMARK(BM_EditorTickEveryModuleEightMovingMagnets)->Unit(benchmark::kMicrosecond);

// The "rich" patch's four held notes, per 512-sample block; arg 1 with the
// editor open (its views published to every block), 0 without.
void BM_RichPatchAudioWithEditor(benchmark::State& state)
{
    RichRig rig;
    if (rig.error.isNotEmpty())
        state.SkipWithError(rig.error.toRawUTF8());
    std::unique_ptr<VeskEditor> editor;
    if (state.range(0) != 0)
    {
        editor = std::make_unique<VeskEditor>(*rig.processor);
        showEveryModule(*editor);
    }
    juce::MidiBuffer midi;
    for (auto _ : state)
        rig.render(midi);
    state.counters["load%"] = benchmark::Counter(block / rate / 100.0, benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RichPatchAudioWithEditor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
