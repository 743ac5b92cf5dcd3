// The editor rewrites router slots from the message thread while the audio
// thread reads them: the envelope graph's adds and removals, a route copy
// from one magnet's targets to another's, a despawn's removal of one
// source, "Load Init"'s clearing of the whole table, and the arc refresh
// that follows them. Every change goes through the router's own methods,
// which publish and withdraw slots in the order the audio thread relies
// on; under ThreadSanitizer in CI a slot written behind them is a report.
#include "EditorModulationSupport.h"

#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"

#include <atomic>
#include <cmath>
#include <thread>

using vesk::test::EditorModulationTest;

namespace
{
class EditorModulationThreadTest : public EditorModulationTest
{
protected:
    // The magnet duplication's route copy: the targets of magnet b take
    // over magnet a's mappings.
    void copyRoutes(int a, int b)
    {
        for (const char* base : { "magForce", "magSize", "magPolarity" })
        {
            const int ta = vesk::modtargets::targetForId((juce::String(base) + juce::String(a)).toRawUTF8());
            const int tb = vesk::modtargets::targetForId((juce::String(base) + juce::String(b)).toRawUTF8());
            router().clearTarget(tb);
            if (const auto* slots = router().getMappings(ta))
                for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
                    if (slots[i].isUsed())
                        router().addMapping(slots[i].getSource(), tb, slots[i].getAmount());
        }
    }
};
} // namespace

TEST_F(EditorModulationThreadTest, SlotsRewrittenByTheEditorWhileAnotherThreadRenders)
{
    setPlain("oscShape", 3.0f);
    setPlain("lfo1Depth", 1.0f);
    auto& e = open();
    auto& cutoff = e.mainKnobs[2];
    cutoff.setBounds(0, 0, 80, 94);
    const int force0 = vesk::modtargets::targetForId("magForce0");
    ASSERT_GE(force0, 0);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    bool finite = true;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
        while (!stop.load())
        {
            proc().processBlock(buffer, midi);
            midi.clear();
            for (int i = 0; i < blockSize; ++i)
                finite = finite && std::isfinite(buffer.getSample(0, i));
            blocks.fetch_add(1);
        }
    });

    const float start[4] = { 0.01f, 0.1f, 0.2f, 0.1f };
    const float end[4] = { 1.0f, 0.8f, 0.9f, 1.5f };
    vesk::test::MouseDriver mouse(cutoff);
    for (int round = 0; round < 40; ++round)
    {
        const int graphSource = round % 2 == 0 ? ModRouter::lfo1 : ModRouter::env2;
        // The envelope graph adds to all four stages, then takes them off.
        router().enterAssignMode(graphSource);
        e.envStrip1.graph.onAdsrAssign(graphSource, start, end);
        EXPECT_EQ(router().getNumMappings(controls::envelopeTargets[0][0]), 1);
        router().enterAssignMode(graphSource);
        e.envStrip1.graph.onAdsrAssign(graphSource, start, end);
        EXPECT_EQ(router().getNumMappings(controls::envelopeTargets[0][0]), 0);

        // A mapping made on a knob, a route copy between two magnets.
        router().enterAssignMode(ModRouter::lfo1);
        mouse.dragBy({ 40.0f, 40.0f }, 0.0f, 40.0f);
        router().addMapping(ModRouter::firstStepSeq, force0, 0.3f);
        router().addMapping(ModRouter::lfo1, force0, -0.2f);
        copyRoutes(0, 1 + round % 7);

        // A despawn drops its source, then "Load Init" clears everything.
        router().removeSource(ModRouter::firstStepSeq);
        e.refreshAllModArcs();
        if (round % 4 == 3)
        {
            router().clearAll();
            e.refreshAllModArcs();
            for (int t = 0; t < ModRouter::numTargets; t += 57)
                EXPECT_EQ(router().getNumMappings(t), 0);
        }
        else
        {
            mouse.rightClick({ 40.0f, 40.0f });
            router().clearTarget(force0);
        }
        std::this_thread::yield();
    }
    const int seen = blocks.load();
    while (blocks.load() < seen + 4)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_EQ(router().getNumMappings(cutoff.gesture.target), 0);
}
