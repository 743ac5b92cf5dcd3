// Paint cost of the modulation and oscillator strips as the editor lays them
// out, and the cost of the two strip timers' ticks (the envelope strip's
// mirror of its records and voices, the LFO display's preview step).
#include "engine/AdsrEnvelope.h"
#include "processor/VeskProcessor.h"
#include "widgets/EnvStrip.h"
#include "widgets/ExtraOsc.h"
#include "widgets/LfoStrip.h"
#include "widgets/SourceDevice.h"
#include "widgets/StepSeqButtons.h"
#include "widgets/StepSeqDisplay.h"
#include "widgets/StepSequencer.h"
#include "widgets/WaveFollowerDisplay.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// The image takes the component's size once, before the timed loop, so the caller must have laid
// the component out first. The software image type keeps the drawing in ordinary memory on the
// CPU. The image is not cleared between iterations, so each paint goes over the one before.
void paintLoop(benchmark::State& state, juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
        // Reading one pixel back gives the optimiser a result it has to keep.
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}

// Five knobs in a row over the graph, the arrow at the right.
void layOut(EnvStrip& strip)
{
    // The five knobs end at 5 * 56 = 280, which leaves the arrow its own space from 290 to 320.
    // The graph starts under the knobs at 70 and is 90 high, which fills the strip's 160.
    strip.setSize(320, 160);
    KnobController* knobs[] = { &strip.attackKnob, &strip.decayKnob, &strip.sustainKnob, &strip.releaseKnob,
                                &strip.depthKnob };
    for (int i = 0; i < 5; ++i)
        knobs[i]->setBounds(i * 56, 0, 56, 70);
    strip.arrowButton.setBounds(290, 0, 30, 30);
    strip.graph.setBounds(0, 70, 320, 90);
}

// An envelope strip on a prepared processor, bound to a full set of voice envelopes the rig owns.
// The strip is handed references into the processor and the address of the pointer array, so the
// order of construction and teardown matters here.
struct EnvRig
{
    EnvRig()
    {
        vesk::bench::usePrivateHome();
        // JUCE is held by pointer because a plain member would be constructed before this body
        // runs, and so before usePrivateHome().
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<VeskProcessor>();
        processor->prepareToPlay(48000.0, 512);
        strip = std::make_unique<EnvStrip>("", processor->parameters, processor->paramRegistry);
        layOut(*strip);
        // The vector gets its final size before any address is taken. Growing it later could move
        // the records and leave every entry of pointers dangling.
        envs.resize(EnvStrip::maxVoiceEnvelopes);
        for (int i = 0; i < (int) envs.size(); ++i)
        {
            // Even records cycle through stages 1 to 4 and odd ones stay idle: records 0, 2, 4, 6
            // and 8 get stages 1, 2, 3, 4 and 1.
            envs[i].stage = i % 2 == 0 ? 1 + (i / 2) % 4 : AdsrEnvelope::idle;
            envs[i].level = 0.01f * (float) i;
            pointers.push_back(&envs[i]);
        }
        strip->bindVoiceEnvelopes(pointers.data(), (int) pointers.size());
        // One tick by hand, so the bound records have been through the strip once before anything
        // is timed.
        strip->timerCallback();
    }
    ~EnvRig()
    {
        // The strip goes first, while the processor, the records and the pointer array it was
        // given still exist. Left to member order, pointers and envs would be destroyed before it,
        // as they are declared after it.
        strip.reset();
        processor.reset();
    }
    // Declared first so that it is destroyed last, after the components and the processor that
    // rely on JUCE being initialised.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
    std::unique_ptr<VeskProcessor> processor;
    std::unique_ptr<EnvStrip> strip;
    std::vector<AdsrEnvelope> envs;
    std::vector<const AdsrEnvelope*> pointers;
};

void BM_EnvStripPaint(benchmark::State& state)
{
    EnvRig rig;
    paintLoop(state, *rig.strip);
}
BENCHMARK(BM_EnvStripPaint)->Unit(benchmark::kMicrosecond);

// Every voice bound, half of them sounding: seven dots found, four knobs synced.
void BM_EnvStripTimerTick(benchmark::State& state)
{
    EnvRig rig;
    for (auto _ : state)
    {
        rig.strip->timerCallback();
        benchmark::DoNotOptimize(rig.strip->graph.voiceCount);
    }
}
BENCHMARK(BM_EnvStripTimerTick)->Unit(benchmark::kMicrosecond);

// The four knobs end at 4 * 64 = 256, just short of the button slot at 260, and the row under the
// display fills the height: 50 + 70 = 120.
void layOut(LfoStrip& strip)
{
    strip.setSize(320, 120);
    strip.display.setBounds(0, 0, 320, 50);
    KnobController* knobs[] = { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob, &strip.expKnob };
    for (int i = 0; i < 4; ++i)
        knobs[i]->setBounds(i * 64, 50, 64, 70);
    strip.buttonSlot.setBounds(260, 50, 60, 70);
}

void BM_LfoStripPaint(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    LfoStrip strip;
    layOut(strip);
    // The benchmark argument is cast straight to the waveform, so the values registered below must
    // be valid LfoWaveform values.
    strip.display.shape = static_cast<LfoWaveform>(state.range(0));
    strip.expKnob.setValue(0.4, false);
    strip.display.setBlinking(true);
    paintLoop(state, strip);
}
BENCHMARK(BM_LfoStripPaint)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_LfoDisplayTimerTick(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    LfoStrip strip;
    layOut(strip);
    strip.speedKnob.setValue(0.7, false);
    for (auto _ : state)
    {
        // The step is called directly, so the figure holds neither the timer's dispatch nor a
        // paint.
        strip.display.advance();
        benchmark::DoNotOptimize(strip.display.phase);
    }
}
BENCHMARK(BM_LfoDisplayTimerTick)->Unit(benchmark::kNanosecond);

void BM_ExtraOscPaint(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    ExtraOsc panel;
    panel.setSize(400, 70);
    panel.waveformSelector.shape = WaveformSelector::triangle;
    panel.waveformSelector.setBounds(0, 10, 50, 50);
    KnobController* knobs[] = { &panel.oscVolKnob, &panel.detuneKnob, &panel.panKnob, &panel.fmKnob, &panel.mainVolKnob };
    // The knobs follow the 50-pixel selector and end at 50 + 5 * 56 = 330, where the octave button
    // begins.
    for (int i = 0; i < 5; ++i)
        knobs[i]->setBounds(50 + i * 56, 0, 56, 70);
    panel.octaveButton.setBounds(330, 10, 60, 50);
    paintLoop(state, panel);
}
BENCHMARK(BM_ExtraOscPaint)->Unit(benchmark::kMicrosecond);

// A stand-alone row of the step display and its buttons. The values are declared before the
// display that is pointed at them, so they outlive it.
struct StepSeqRow : juce::Component
{
    StepSeqRow()
    {
        for (int i = 0; i < 16; ++i)
            values[i] = (float) ((i * 7) % 16) / 15.0f;
        display.values = values;
        addAndMakeVisible(display);
        addAndMakeVisible(buttons);
        for (auto* b : buttons.buttons)
            buttons.addAndMakeVisible(*b);
        setSize(320, 60);
        display.setBounds(0, 0, 260, 60);
        buttons.setBounds(260, 0, 60, 60);
    }
    RelaxedAtomic<float> values[16];
    StepSeqDisplay display;
    StepSeqButtons buttons;
};

void BM_StepSeqStripPaint(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    StepSeqRow row;
    paintLoop(state, row);
}
BENCHMARK(BM_StepSeqStripPaint)->Unit(benchmark::kMicrosecond);

// The arrow is made a child of the row, not of the device, so its bounds are in the row's
// coordinates: device to 50, arrow to 80, follower to 120.
struct SourceRow : juce::Component
{
    SourceRow()
    {
        addAndMakeVisible(device);
        addAndMakeVisible(device.arrowButton);
        addAndMakeVisible(follower);
        setSize(120, 40);
        device.setBounds(0, 0, 50, 40);
        device.arrowButton.setBounds(50, 0, 30, 40);
        follower.setBounds(80, 0, 40, 40);
        follower.blinking = true;
    }
    SourceDevice device;
    WaveFollowerDisplay follower;
};

void BM_SourceAndFollowerPaint(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    SourceRow row;
    paintLoop(state, row);
}
BENCHMARK(BM_SourceAndFollowerPaint)->Unit(benchmark::kMicrosecond);

// A busy pattern while playing (the grid repaints 30 times a second then).
void BM_StepSequencerGridPaint(benchmark::State& state)
{
    vesk::bench::usePrivateHome();
    juce::ScopedJuceInitialiser_GUI init;
    // The core is declared before the grid that is built on it, so it is still alive when the grid
    // is destroyed.
    StepSequencerCore core;
    for (int i = 0; i < 40; ++i)
        core.notes[i] = { 48 + (i * 5) % 25, i % 16, 1 + i % 3 };
    core.noteCount = 40;
    core.playing.store(true);
    core.currentStep.store(5);
    StepSequencer grid(core);
    grid.setSize(520, 360);
    paintLoop(state, grid);
}
BENCHMARK(BM_StepSequencerGridPaint)->Unit(benchmark::kMicrosecond);
} // namespace
