/*
 * Checks the frequencies that synth voices take from a note-on and reach while rendering: tuning,
 * unison spread, layer intervals and glide. The fixture builds a processor and a rig on it; the
 * tests put pitch settings in place, send a note-on through the synth and collect the sounding
 * voices in index order. For layer intervals and glide the voices are then rendered directly and
 * their frequency fields read, while the audio is thrown away.
 */
#include "support/SynthRig.h"
#include "support/TestSupport.h"

#include <cmath>
#include <vector>

using vesk::test::ProcessorTest;
using vesk::test::SynthRig;

namespace
{
// Equal temperament with note 69 at 440 Hz; semitones may be fractional or negative. hzOf(60, -5)
// is 440 x 2^(-14/12), about 196.0 Hz.
double hzOf(int note, double semitones) { return 440.0 * std::pow(2.0, (note - 69 + semitones) / 12.0); }

class SynthVoicePitchTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        rig = std::make_unique<SynthRig>(*processor);
    }
    void TearDown() override
    {
        // The rig was built on *processor, so it goes before the base class tears down.
        rig.reset();
        ProcessorTest::TearDown();
    }

    Synth& synth() { return *rig->synth; }

    // Scans from voice 1, leaving voice 0 out, and keeps index order, which the tests below use to
    // match voices to layers. With no match the result is empty, so callers use .at(0), which
    // throws, or check the size first.
    std::vector<SynthVoice*> voicesOfNote(int note)
    {
        std::vector<SynthVoice*> found;
        for (int i = 1; i < synth().getNumVoices(); ++i)
            if (auto* v = synth().getSynthVoice(i); v->isVoiceActive() && v->getCurrentlyPlayingNote() == note)
                found.push_back(v);
        return found;
    }

    void renderVoices(int numSamples)
    {
        // Rendering voice by voice bypasses the synth's MIDI handling, so a call advances voice
        // state by exactly numSamples.
        juce::AudioBuffer<float> out(2, numSamples);
        out.clear();
        for (int i = 1; i < synth().getNumVoices(); ++i)
            synth().getSynthVoice(i)->renderNextBlock(out, 0, numSamples);
    }

    std::unique_ptr<SynthRig> rig;
};
} // namespace

TEST_F(SynthVoicePitchTest, NoteNumberOctaveAndPitchSetTheTargetFrequency)
{
    synth().noteOn(1, 69, 1.0f);
    EXPECT_FLOAT_EQ(voicesOfNote(69).at(0)->targetHz, 440.0f);

    // Channel 0 addresses all channels and false asks for no tail-off, so the next lookup should
    // find just the new note.
    synth().allNotesOff(0, false);
    processor->octaveShiftValue = 1.0f;
    synth().noteOn(1, 69, 1.0f);
    EXPECT_FLOAT_EQ(voicesOfNote(69).at(0)->targetHz, 880.0f);

    synth().allNotesOff(0, false);
    processor->octaveShiftValue = -1.0f;
    rig->setParameter("pitch", 7.0f);
    synth().noteOn(1, 60, 1.0f);
    EXPECT_NEAR(voicesOfNote(60).at(0)->targetHz, hzOf(60, -12.0 + 7.0), 1e-3);
}

TEST_F(SynthVoicePitchTest, UnisonVoicesSpreadEvenlyAcrossTwiceTheDetune)
{
    struct Case
    {
        int count;
        float detune;
    };
    for (const Case c : { Case { 1, 0.25f }, Case { 2, 0.25f }, Case { 3, 0.25f }, Case { 4, 0.1f },
                          Case { 5, 0.5f }, Case { 8, 0.3f } })
    {
        SCOPED_TRACE(testing::Message() << c.count << " voices, detune " << c.detune);
        synth().allNotesOff(0, false);
        synth().unisonVoiceCount = c.count;
        synth().unisonDetune = c.detune;
        synth().noteOn(1, 69, 1.0f);

        const auto voices = voicesOfNote(69);
        ASSERT_EQ((int) voices.size(), c.count);
        for (auto* v : voices)
        {
            const double i = v->layerIndex;
            // Layer 0 sits at -2 x detune and the last layer at +2 x detune, with equal steps
            // between. Four voices at 0.1 give -0.2, -0.067, +0.067 and +0.2 semitones. A single
            // voice is handled apart because count - 1 would be a zero divisor.
            const double offset = c.count > 1 ? (2.0 * i / (c.count - 1) - 1.0) * 2.0 * c.detune : 0.0;
            EXPECT_NEAR(v->targetHz, hzOf(69, offset), 1e-3) << "layer " << v->layerIndex;
        }
    }

    // Two voices at 0.25: half a semitone either side; three: the middle one exactly on the note.
    synth().allNotesOff(0, false);
    synth().unisonVoiceCount = 3;
    synth().unisonDetune = 0.25f;
    synth().noteOn(1, 69, 1.0f);
    const auto voices = voicesOfNote(69);
    EXPECT_NEAR(voices[0]->targetHz, hzOf(69, -0.5), 1e-3);
    EXPECT_FLOAT_EQ(voices[1]->targetHz, 440.0f);
    EXPECT_NEAR(voices[2]->targetHz, hzOf(69, 0.5), 1e-3);
}

TEST_F(SynthVoicePitchTest, RenderAddsLayerIntervalsAndDetune)
{
    rig->setParameter("pan12Detune", 0.8f);
    rig->setParameter("panSplit", 0.5f);
    rig->setParameter("splitDetune", 0.4f);
    rig->setParameter("oct2Up", 0.5f);
    rig->setParameter("oct2Detune", -0.6f);
    rig->setParameter("subMix", 0.5f);
    synth().noteOn(1, 57, 1.0f);
    renderVoices(64);

    struct Expected
    {
        LayerKey key;
        double semitones;
    };
    // Keys are in the order pan, split, oct2, sub. A key of -1 or +1 shifts by minus the key times
    // a quarter of that layer's detune: 0.8 gives 0.2, 0.4 gives 0.1, and -0.6 turns the sign
    // round, so oct2 key -1 lands below 24. Key 2 stays exactly on the interval.
    const Expected expected[] = {
        { {}, 0.0 },
        { { -1, 0, 0, 0 }, 0.2 },  // the pan pair: key -1 above ...
        { { 1, 0, 0, 0 }, -0.2 },  // ... key +1 below
        { { 0, 2, 0, 0 }, 12.0 },
        { { 0, -1, 0, 0 }, 12.1 },
        { { 0, 1, 0, 0 }, 11.9 },
        { { 0, 0, 2, 0 }, 24.0 },
        { { 0, 0, -1, 0 }, 24.0 - 0.15 },
        { { 0, 0, 1, 0 }, 24.0 + 0.15 },
        { { 0, 0, 0, 1 }, -12.0 },
    };
    const auto voices = voicesOfNote(57);
    // Voices and table rows are paired by position, so the rows must follow the order in which the
    // layers take voices. The size check also keeps expected[k] in range.
    ASSERT_EQ(voices.size(), std::size(expected));
    for (size_t k = 0; k < voices.size(); ++k)
    {
        const LayerKey key { voices[k]->panKey, voices[k]->splitKey, voices[k]->oct2Key, voices[k]->subKey };
        ASSERT_TRUE(key == expected[k].key) << k;
        EXPECT_NEAR(voices[k]->targetHz, hzOf(57, expected[k].semitones), 1e-3) << k;
        EXPECT_FLOAT_EQ(voices[k]->currentHz, voices[k]->targetHz) << "no glide";
    }
}

TEST_F(SynthVoicePitchTest, GlideFollowsItsCoefficientPerSampleAtEveryRate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        synth().allNotesOff(0, false);
        synth().prepare(rate, 512);
        // The glide fields are set on voice 1 beforehand, so the test depends on the note-on
        // choosing that voice.
        auto* v = synth().getSynthVoice(1);
        v->noteHz = 440.0f; // a fresh voice's previous frequency
        v->glideOn = true;
        v->glideTime = 0.5f;

        synth().noteOn(1, 81, 1.0f);
        ASSERT_TRUE(v->isVoiceActive());
        EXPECT_FLOAT_EQ(v->currentHz, 440.0f) << "the first note glides from 440 Hz";
        EXPECT_FLOAT_EQ(v->targetHz, 880.0f);

        // A glide time of 0.5 is a time constant of 0.5 x 88000 + 200 =
        // 44200 samples at every rate: after n samples the frequency is
        // 880 - 440 e^(-n / 44200).
        const double afterSamples[] = { 442.9763, 445.9325, 448.8687 }; // n = 300, 600, 900
        // Each pass renders 300 more samples, so the glide carries on from the previous check. The
        // expected values are the same at both rates because the coefficient works per sample; in
        // seconds the glide is therefore shorter at 96000.
        for (double expected : afterSamples)
        {
            renderVoices(300);
            EXPECT_NEAR(v->currentHz, expected, 0.01);
        }
        EXPECT_FLOAT_EQ(SynthVoice::glideCoefficient(0.5f), (float) (1.0 - std::exp(-1.0 / 44200.0)));

        // Turning glide off midway must drop the remaining distance: the next render lands on the
        // target, not near 449 Hz.
        v->glideOn = false;
        renderVoices(16);
        EXPECT_FLOAT_EQ(v->currentHz, 880.0f);
        v->glideOn = true;
    }
}

TEST_F(SynthVoicePitchTest, NoGlideWithoutAGlideTime)
{
    // Glide is on but its time is zero, so the voice must start at 880 Hz even before rendering.
    auto* v = synth().getSynthVoice(1);
    v->glideOn = true;
    v->glideTime = 0.0f;
    synth().noteOn(1, 81, 1.0f);
    EXPECT_FLOAT_EQ(v->currentHz, 880.0f);
}
