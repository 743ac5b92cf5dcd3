// Mono mode through the real audio block: one held voice, legato glides and the held-note stack.
#include "engine/SynthVoice.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using vesk::test::setParam;

using vesk::test::ProcessorTest;
using vesk::test::NoteEvent;
using vesk::test::Render;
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

// Every voice that sounds, in its release or not (the display voice aside).
std::vector<SynthVoice*> soundingVoices(VeskProcessor& p)
{
    std::vector<SynthVoice*> sounding;
    for (auto* v : p.voices)
        if (v != nullptr && !v->isDisplayVoice && v->isVoiceActive())
            sounding.push_back(v);
    return sounding;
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

// Every note mono mode plays sounds on the one voice that played the note
// before it: over a held note (legato or retriggered) and when a new phrase
// starts while the old note still rings out. With glide, that voice starts
// from the old pitch; nothing else sounds beside it.
TEST_F(ProcessorTest, MonoPlaysEveryNoteOnTheOneVoiceOfTheNoteBefore)
{
    struct Case
    {
        const char* name;
        bool retrigger, glideMode, releaseFirst;
        int newNote, startedNote;
    };
    const Case cases[] = {
        { "legato over a held note", false, false, false, 64, 60 },
        { "retriggered over a held note", true, false, false, 64, 64 },
        { "new phrase with glide mode, the old note releasing", false, true, true, 62, 62 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        processor = makeProcessor();
        setParam(*processor, "glideMode", c.glideMode ? 1.0f : 0.0f);
        makeMono(*processor, c.retrigger);

        renderProcessor(*processor, 4096, 512, { { 0, 60, true } });
        const auto first = soundingVoices(*processor);
        ASSERT_EQ(first.size(), 1u);
        if (c.releaseFirst)
        {
            renderProcessor(*processor, 2048, 512, { { 0, 60, false } });
            ASSERT_EQ(soundingVoices(*processor).size(), 1u) << "the release rings on";
        }
        renderProcessor(*processor, 1024, 512, { { 0, c.newNote, true } });

        const auto now = soundingVoices(*processor);
        ASSERT_EQ(now.size(), 1u);
        auto* voice = now.front();
        EXPECT_EQ(voice, first.front());
        EXPECT_EQ(voice->getCurrentlyPlayingNote(), c.startedNote);
        EXPECT_NEAR(voice->noteHz, hz(c.newNote), 0.01f);
        EXPECT_GT(voice->currentHz, hz(60) + 0.5f) << "under way";
        EXPECT_LT(voice->currentHz, hz(c.newNote) - 0.5f) << "from the note before";
    }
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

// Legato notes that arrive within one block glide exactly as when each has a
// block of its own: from the first note's pitch to the last held note's. The
// same events are played in 512-sample blocks (all of them in the first
// block) and in 64-sample blocks (each in a block of its own), and the pitch
// tracks compared.
TEST_F(ProcessorTest, MonoLegatoWithinOneBlockGlidesAsAcrossBlocks)
{
    struct Case
    {
        const char* name;
        std::vector<NoteEvent> events;
        int firstNote, lastNote;
    };
    const Case cases[] = {
        { "up", { { 0, 60, true }, { 96, 64, true } }, 60, 64 },
        { "down", { { 0, 64, true }, { 96, 60, true } }, 64, 60 },
        { "three notes", { { 0, 60, true }, { 96, 64, true }, { 200, 67, true } }, 60, 67 },
        { "top note released", { { 0, 60, true }, { 96, 67, true }, { 300, 67, false } }, 60, 60 },
    };
    constexpr int total = 144000;
    auto pitchTrack = [](const Render& r) {
        std::vector<double> hzTrack;
        for (size_t from = 128; from + 2048 + 400 < r.left.size(); from += 6000)
        {
            const double period = vesk::test::estimatePeriod(r.left, from, 1024, 60, 400);
            hzTrack.push_back(period > 0.0 ? 48000.0 / period : -1.0);
        }
        return hzTrack;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> tracks[2];
        for (int k = 0; k < 2; ++k)
        {
            auto p = makeProcessor();
            setParam(*p, "oscShape", 1.0f);
            setParam(*p, "monoEnabled", 1.0f);
            setParam(*p, "monoRetrigger", 0.0f);
            setParam(*p, "glideTime", 0.3f);
            const int blockSize = k == 0 ? 512 : 64;
            p->prepareToPlay(48000.0, blockSize);
            p->monoShown.store(true);
            tracks[k] = pitchTrack(renderProcessor(*p, total, blockSize, c.events));
        }
        ASSERT_EQ(tracks[0].size(), tracks[1].size());
        for (size_t w = 0; w < tracks[0].size(); ++w)
            EXPECT_NEAR(tracks[0][w], tracks[1][w], 0.01 * tracks[1][w]) << "window " << w;
        EXPECT_NEAR(tracks[0].front(), hz(c.firstNote), 0.03 * hz(c.firstNote));
        EXPECT_NEAR(tracks[0].back(), hz(c.lastNote), 0.02 * hz(c.lastNote));
    }
}

// A phrase ends when its last key goes up, whichever key that is: the voice
// lets go and rings out, also when the key it was started by went up first.
TEST_F(ProcessorTest, MonoPhraseEndsWithItsLastKeyInAnyOrder)
{
    struct Case
    {
        const char* name;
        bool retrigger;
        std::vector<int> pressed, released;
    };
    const Case cases[] = {
        { "legato, top key up first", false, { 60, 64 }, { 64, 60 } },
        { "legato, first key up first", false, { 60, 64 }, { 60, 64 } },
        { "legato, three keys", false, { 60, 64, 67 }, { 60, 67, 64 } },
        { "retrigger, first key up first", true, { 60, 64 }, { 60, 64 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        processor = makeProcessor();
        makeMono(*processor, c.retrigger);
        for (int note : c.pressed)
            renderProcessor(*processor, 2048, 512, { { 0, note, true } });
        for (size_t k = 0; k + 1 < c.released.size(); ++k)
            renderProcessor(*processor, 2048, 512, { { 0, c.released[k], false } });
        EXPECT_EQ(soundingVoices(*processor).size(), 1u);

        renderProcessor(*processor, 512, 512, { { 0, c.released.back(), false } });
        EXPECT_TRUE(heldVoices(*processor).empty()) << "the last key lets the voice go";
        renderProcessor(*processor, 48000, 512, {});
        EXPECT_TRUE(soundingVoices(*processor).empty()) << "and its release ends";
        EXPECT_EQ(processor->monoHeldCount, 0);
    }
}
