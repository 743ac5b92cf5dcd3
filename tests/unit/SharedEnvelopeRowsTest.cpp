#include "support/SynthRig.h"
#include "support/TestSupport.h"

#include <vector>

using vesk::test::ProcessorTest;
using vesk::test::SynthRig;

namespace
{
constexpr int envSources[8] = { 0, 1, 14, 15, 16, 17, 18, 19 };

// The voices' own output rows in the router's envelope order.
std::vector<const float*> ownRows(const SynthVoice& v)
{
    std::vector<const float*> rows { v.env1Out, v.env2Out };
    for (int k = 0; k < SynthVoice::kNumExtraEnvelopes; ++k)
        rows.push_back(v.extraOut[k]);
    return rows;
}

// The router's envelope rows are written once per stretch, from the voice
// that rendered last; they must come out as if every voice had written them.
class SharedEnvelopeRowsTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        rig = std::make_unique<SynthRig>(*processor);
        rig->setParameter("envDepth3", 0.8f);
        rig->setParameter("attack3", 0.05f);
        rig->setParameter("release", 0.01f);
        rig->setParameter("release2", 0.01f);
        rig->setParameter("release3", 0.01f);
    }
    void TearDown() override
    {
        rig.reset();
        ProcessorTest::TearDown();
    }

    void render(juce::MidiBuffer& midi, int n)
    {
        juce::AudioBuffer<float> buffer(2, n);
        buffer.clear();
        rig->synth->renderNextBlock(buffer, midi, 0, n);
        midi.clear();
    }

    const SynthVoice* lastActiveVoice() const
    {
        const SynthVoice* last = nullptr;
        for (int i = 0; i < rig->synth->getNumVoices(); ++i)
            if (rig->synth->getSynthVoice(i)->isVoiceActive())
                last = rig->synth->getSynthVoice(i);
        return last;
    }

    std::unique_ptr<SynthRig> rig;
};
} // namespace

TEST_F(SharedEnvelopeRowsTest, RowsHoldTheLastRenderedVoiceAcrossMidiSplits)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    render(midi, 300);
    // A second note in the middle of the block splits it in two stretches.
    midi.addEvent(juce::MidiMessage::noteOn(1, 67, 0.8f), 100);
    render(midi, 512);

    const SynthVoice* last = lastActiveVoice();
    ASSERT_NE(last, nullptr);
    int activeCount = 0;
    for (int i = 0; i < rig->synth->getNumVoices(); ++i)
        activeCount += rig->synth->getSynthVoice(i)->isVoiceActive() ? 1 : 0;
    ASSERT_EQ(activeCount, 2);

    // From the split on, the last voice's rows stand; they differ from the
    // other voice's, which started earlier.
    const auto rows = ownRows(*last);
    for (int k = 0; k < 8; ++k)
        for (int p = 100; p < ModRouter::bufferSize; ++p)
            ASSERT_EQ(rig->router->sourceBuffers[envSources[k]][p], rows[(size_t) k][p]) << k << " at " << p;
    for (int i = 0; i < rig->synth->getNumVoices(); ++i)
    {
        const auto* v = rig->synth->getSynthVoice(i);
        if (v->isVoiceActive() && v != last)
        {
            EXPECT_NE(rig->router->sourceBuffers[0][200], v->env1Out[200]);
        }
    }
    // Past the block the rows hold its last value, as a reader of the whole
    // row (the display's captures) needs them.
    for (int s : envSources)
        for (int p = 512; p < ModRouter::bufferSize; ++p)
            ASSERT_EQ(rig->router->sourceBuffers[s][p], rig->router->sourceBuffers[s][511]) << s << " at " << p;
    EXPECT_FALSE(rig->router->deferredEnvRows.deferring);
}

TEST_F(SharedEnvelopeRowsTest, AVoiceEndingLastClearsTheRows)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    render(midi, 512);
    ASSERT_NE(rig->router->sourceBuffers[0][511], 0.0f);

    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    for (int i = 0; i < 20 && lastActiveVoice() != nullptr; ++i)
        render(midi, 512);
    ASSERT_EQ(lastActiveVoice(), nullptr);
    for (int s : envSources)
        for (int p = 0; p < ModRouter::bufferSize; ++p)
            ASSERT_EQ(rig->router->sourceBuffers[s][p], 0.0f) << s << " at " << p;
}
