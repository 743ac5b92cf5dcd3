// Mono mode through the real audio block: one held voice, legato glides and the held-note stack.
#include "engine/SynthVoice.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using vesk::test::setParam;

using vesk::test::ProcessorTest;
using vesk::test::renderProcessor;

namespace
{
float hz(int note)
{
    return (float) juce::MidiMessage::getMidiNoteInHertz(note, 440.0);
}

// The sounding voices whose key is still held (the display voice aside).
std::vector<SynthVoice*> heldVoices(VeskProcessor& p)
{
    std::vector<SynthVoice*> held;
    for (auto* v : p.voices)
        if (v != nullptr && !v->isDisplayVoice && v->isVoiceActive() && v->isKeyDown())
            held.push_back(v);
    return held;
}

void makeMono(VeskProcessor& p, bool retrigger)
{
    setParam(p, "monoEnabled", 1.0f);
    setParam(p, "monoRetrigger", retrigger ? 1.0f : 0.0f);
    setParam(p, "glideTime", 0.1f);
    p.prepareToPlay(48000.0, 512);
    p.monoShown.store(true); // the editor shows the module after the processor is prepared
}
} // namespace

TEST_F(ProcessorTest, MonoLegatoHoldsOneVoiceGlidesAndReturnsToTheNoteBelow)
{
    processor = makeProcessor();
    makeMono(*processor, false);

    renderProcessor(*processor, 4096, 512, { { 0, 60, true } });
    const auto first = heldVoices(*processor);
    ASSERT_FALSE(first.empty());
    SynthVoice* voice = first.front();
    EXPECT_NEAR(voice->noteHz, hz(60), 0.01f);

    // E over the held C: no new voice, the sounding one glides.
    renderProcessor(*processor, 1024, 512, { { 0, 64, true } });
    EXPECT_EQ(heldVoices(*processor).size(), first.size());
    EXPECT_EQ(voice->getCurrentlyPlayingNote(), 60);
    EXPECT_NEAR(voice->noteHz, hz(64), 0.01f);
    EXPECT_GT(voice->currentHz, hz(60) + 0.5f);
    EXPECT_LT(voice->currentHz, hz(64) - 0.5f);
    renderProcessor(*processor, 96000, 512, {});
    EXPECT_NEAR(voice->currentHz, voice->targetHz, 0.5f); // float steps stall just short of the target
    EXPECT_NEAR(voice->noteHz, hz(64), 0.01f);
    ASSERT_EQ(processor->monoHeldCount, 2);

    // Releasing the top note goes back to C and keeps the voice.
    renderProcessor(*processor, 96000, 512, { { 0, 64, false } });
    EXPECT_EQ(heldVoices(*processor).size(), first.size());
    EXPECT_NEAR(voice->noteHz, hz(60), 0.01f);
    EXPECT_NEAR(voice->currentHz, voice->targetHz, 0.5f); // float steps stall just short of the target
    EXPECT_EQ(processor->monoHeldCount, 1);

    // Releasing the last note lets it go.
    renderProcessor(*processor, 512, 512, { { 0, 60, false } });
    EXPECT_TRUE(heldVoices(*processor).empty());
    EXPECT_EQ(processor->monoHeldCount, 0);
}

TEST_F(ProcessorTest, MonoRetriggerReplacesTheSoundingNote)
{
    processor = makeProcessor();
    makeMono(*processor, true);
    renderProcessor(*processor, 4096, 512, { { 0, 60, true } });
    const size_t layers = heldVoices(*processor).size();
    renderProcessor(*processor, 4096, 512, { { 0, 64, true } });
    const auto held = heldVoices(*processor);
    ASSERT_EQ(held.size(), layers);
    for (auto* v : held)
        EXPECT_EQ(v->getCurrentlyPlayingNote(), 64);
}

TEST_F(ProcessorTest, MonoStackKeepsEachNoteOnceAndEmptiesWhenSwitchedOff)
{
    processor = makeProcessor();
    makeMono(*processor, false);
    renderProcessor(*processor, 512, 512, { { 0, 60, true }, { 10, 64, true }, { 20, 60, true } });
    ASSERT_EQ(processor->monoHeldCount, 2);
    EXPECT_EQ(processor->monoHeldNotes[0], 64);
    EXPECT_EQ(processor->monoHeldNotes[1], 60);

    setParam(*processor, "monoEnabled", 0.0f);
    renderProcessor(*processor, 512, 512, {});
    EXPECT_EQ(processor->monoHeldCount, 0);
    for (auto* v : processor->voices)
    {
        if (v != nullptr)
        {
            EXPECT_FALSE(v->glideOn);
        }
    }
}

TEST_F(ProcessorTest, WithoutTheMonoModuleNotesStayPolyphonic)
{
    processor = makeProcessor();
    makeMono(*processor, false);
    processor->monoShown.store(false);
    renderProcessor(*processor, 4096, 512, { { 0, 60, true } });
    const size_t layers = heldVoices(*processor).size();
    renderProcessor(*processor, 4096, 512, { { 0, 64, true } });
    EXPECT_EQ(heldVoices(*processor).size(), 2 * layers);
    EXPECT_EQ(processor->monoHeldCount, 0);
}
