// The strips write into the voices and the LFO engines while the audio thread
// renders them. Run under ThreadSanitizer in CI, where a race between the two
// is a report.
#include "EditorStripWiringSupport.h"

#include "engine/ExtraOscNode.h"
#include "engine/SynthVoice.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using EditorStripWiringThreadTest = vesk::test::StripWiringTest;

TEST_F(EditorStripWiringThreadTest, ShapesOctavesAndSyncChosenWhileTheVoicesRender)
{
    setPlain("oscShape", 3.0f);
    auto& e = open();
    proc().extraOscShown.store(true);
    e.extraOscPanels[0].oscVolKnob.setValue(0.5, true);

    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::atomic<float> loudest { 0.0f };
    std::atomic<int> blocks { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, 55, 0.8f), 0);
        while (!stop.load())
        {
            buffer.clear();
            proc().processBlock(buffer, midi);
            ++blocks;
            midi.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                const float v = buffer.getSample(0, i);
                if (!std::isfinite(v))
                    allFinite.store(false);
                loudest.store(std::max(loudest.load(), std::abs(v)));
            }
        }
    });

    auto& panel = e.extraOscPanels[0];
    for (int i = 0; i < 300; ++i)
    {
        panel.waveformSelector.handleMenuResult(1 + i % 8);
        panel.octaveButton.setValue(i % 7 - 3, true);
        e.lfo1.handleDivisionMenuResult(1 + i % LfoStrip::numDivisions);
        e.lfoStrip(3).handleDivisionMenuResult(1 + (i * 5) % LfoStrip::numDivisions);
        std::this_thread::yield();
    }
    panel.waveformSelector.handleMenuResult(4); // "Square"
    panel.octaveButton.setValue(1, true);
    e.lfo1.handleDivisionMenuResult(12); // "1/4"
    // On a loaded machine the edits can all land before the audio thread's
    // first block: let it render a few before it stops.
    for (int wait = 0; blocks.load() < 16 && wait < 10000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.store(true);
    audio.join();

    EXPECT_TRUE(allFinite.load());
    EXPECT_GT(loudest.load(), 0.01f);
    for (int v = 0; v < Synth::kNumVoices; ++v)
        if (auto* voice = dynamic_cast<SynthVoice*>(proc().synth.getVoice(v)))
        {
            SCOPED_TRACE(v);
            EXPECT_EQ(voice->extraOscs[0]->shape.load(), 4);
            EXPECT_EQ(voice->extraOscs[0]->octave.load(), 1);
            EXPECT_DOUBLE_EQ(voice->voiceLfos[0].syncBeats.load(), 1.0);
        }
    EXPECT_DOUBLE_EQ(proc().lfos[0].syncBeats.load(), 1.0);
}
