/*
 * Saves processor state as a tree or a binary blob, restores it into the same or a fresh
 * processor, and compares the re-saved tree or the live members. getFullState builds the tree, and
 * restoreFullState or setStateInformation carries it back. Tests often change a live value or a
 * key between the two calls, so that the result shows which side won. Restoring from a blob also
 * arms a few silent blocks, and a freeze loop waits for its buffer to be prepared. Out-of-range,
 * non-numeric and foreign input must end in a default, a clamped value or a refusal.
 */
#include "bench/patches/ReferencePatches.h"
#include "processor/VeskProcessor.h"
#include "engine/SynthVoice.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vesk::test;

namespace
{
// Puts XML into JUCE's binary state format, so a test can alter the tag or content first and still
// pass a blob with a well-formed header.
juce::MemoryBlock wrap(const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(xml, blob);
    return blob;
}

// An unknown id gives an invalid tree whose "value" reads as 0, so only an expected value other
// than 0 also proves that the child exists.
juce::ValueTree childWithId(const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty("id", id);
}

class StateTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // The processor is left unprepared here; tests that run audio blocks call prepareToPlay
        // themselves.
        processor = makeProcessor();
    }

    VeskProcessor& p() { return *processor; }
};
} // namespace

TEST_F(StateTest, EveryKeySurvivesASaveAndRestoreIntoAFreshProcessor)
{
    fillRichState(p(), 5000);

    auto& freezeA = p().effectsChain.freeze.freezeBuffer;
    // The order matters: the buffer gets its rate first, then the frozen flag, then the loop
    // length, and only that length tells how many samples have to be filled below.
    freezeA.prepare(44100.0);
    freezeA.frozen.store(true);
    freezeA.updateLoopLength();
    const int loopLength = freezeA.loopLength.load();
    ASSERT_GT(loopLength, 0);
    for (int i = 0; i < loopLength; ++i)
    {
        // The channels get different waveforms at different speeds, so swapped channels or a
        // shifted start would change the saved data.
        freezeA.left[(size_t) i] = std::sin(0.01f * (float) i);
        freezeA.right[(size_t) i] = std::cos(0.013f * (float) i);
    }

    const auto blob = saveBlob(p());
    const auto original = p().getFullState();

    auto fresh = makeProcessor();
    loadBlob(*fresh, blob);

    // Not prepared yet: the freeze loop waits for the first prepare.
    EXPECT_TRUE(fresh->freezeRestorePending.load());
    auto& freezeB = fresh->effectsChain.freeze.freezeBuffer;
    // Does by hand what the first prepare would: the buffer is made ready, then the waiting loop
    // is applied, which clears the pending flag. The tree comparison comes after this, once the
    // loop is in place.
    freezeB.prepare(44100.0);
    fresh->applyPendingFreezeState();
    EXPECT_FALSE(fresh->freezeRestorePending.load());

    EXPECT_EQ(differenceBetween(original, fresh->getFullState()), juce::String());

    // And the live members, not just the re-saved tree.
    EXPECT_TRUE(fresh->stateRestored.load());
    EXPECT_TRUE(fresh->magnets[2].exists);
    EXPECT_FLOAT_EQ(fresh->magnets[2].posX, 0.25f);
    EXPECT_FLOAT_EQ(fresh->magnets[2].dirX, -1.0f);
    EXPECT_NEAR(rawParam(*fresh, "magForce2"), -1.5f, 1e-5f);
    // Both slots of destination 10 hold source 5. They must come back as two mappings with their
    // own amounts and not be merged because the source is the same.
    EXPECT_EQ(fresh->modRouter.mappings[10][0].getSource(), 5);
    EXPECT_EQ(fresh->modRouter.mappings[10][1].getSource(), 5);
    EXPECT_FLOAT_EQ(fresh->modRouter.mappings[10][1].getAmount(), -0.5f);
    EXPECT_EQ(fresh->modRouter.mappings[300][0].getSource(), 7);
    EXPECT_TRUE(fresh->posModSlots[2][1].active);
    EXPECT_EQ(fresh->posModSlots[2][1].source, 6);
    EXPECT_FLOAT_EQ(fresh->posModSlots[2][1].endY, 0.4f);
    EXPECT_EQ(fresh->procOrder, "C,D,L,M");
    EXPECT_EQ(fresh->procCount, 4);
    // The order string is split into parallel arrays, so the third entry of "C,D,L,M" appears as
    // code 'L' at position 2, with its own index beside it.
    EXPECT_EQ(fresh->procCodes[2], 'L');
    EXPECT_EQ(fresh->procIndices[2], 0);
    EXPECT_EQ(fresh->getPresetIdentity().name, "Glass Bell");
    EXPECT_EQ(fresh->getPresetIdentity().category, "Keys");
    EXPECT_FLOAT_EQ(fresh->looperStripZoom, 2.5f);
    EXPECT_FLOAT_EQ(fresh->looperRecSpeed[2], 1.5f);
    EXPECT_TRUE(fresh->looperMagRec[2]);
    EXPECT_FALSE(fresh->looperMagRec[1]);
    EXPECT_TRUE(fresh->looperCaptured.load());
    EXPECT_TRUE(fresh->looperPlayingFlag);
    EXPECT_EQ(fresh->looperSamplesRecorded, 5000);
    // Recorded samples are compared exactly, not within a tolerance, so rounding on the way
    // through the saved form would fail here.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(looperSampleX(*fresh, 2, i), looperSampleX(p(), 2, i)) << i;
    EXPECT_FLOAT_EQ(fresh->stepSeqSources[3].steps[5], 0.9f);
    EXPECT_FLOAT_EQ(fresh->stepSeqSources[3].steps[4], 0.5f);
    EXPECT_DOUBLE_EQ(fresh->lfos[2].syncBeats, 4.0);
    // Four beats at 120 BPM are 4 times 500 ms, so the period is 2000 ms. The period is derived
    // from the beats, and lfos[1] stays at 0.
    EXPECT_DOUBLE_EQ(fresh->lfos[2].syncPeriodMs, 60000.0 / 120.0 * 4.0);
    EXPECT_DOUBLE_EQ(fresh->lfos[1].syncPeriodMs, 0.0);
    EXPECT_EQ(fresh->sourceDevices[1].type.get(), 3);
    EXPECT_EQ(rawParam(*fresh, "eoShape1"), 5.0f);
    EXPECT_EQ(rawParam(*fresh, "eoOctave1"), -2.0f);
    EXPECT_TRUE(fresh->motionLanes[3].hasPath);
    EXPECT_EQ(fresh->motionLanes[3].pathX.size(), 3u);
    EXPECT_EQ(fresh->motionLanes[3].mag, 2);
    EXPECT_TRUE(freezeB.frozen.load());
    // Must hold before the loop below, which indexes the restored buffer up to the length of the
    // original one.
    ASSERT_EQ(freezeB.loopLength.load(), loopLength);
    for (int i = 0; i < loopLength; i += 97)
        ASSERT_EQ(freezeB.left[(size_t) i], freezeA.left[(size_t) i]) << i;
}

TEST_F(StateTest, AbsentMagnetsAreSavedAtTheirDefaults)
{
    // The live force is -1 while the magnet is absent. The save has to write the default of 1 into
    // the tree instead, so leftover dynamics of a magnet that is not there do not travel with the
    // state.
    setParam(p(), "magForce4", -1.0f);
    setParam(p(), "mag4_posX", 0.9f);
    p().getParameters(); // magnet 4 never placed
    auto tree = p().getFullState();
    EXPECT_NEAR((float) childWithId(tree, "magForce4").getProperty("value"), 1.0f, 1e-6f);
    // Its state parameters are not dynamics and are kept.
    EXPECT_NEAR((float) childWithId(tree, "mag4_posX").getProperty("value"), 0.9f, 1e-6f);

    // Once the magnet is present the force is saved as -1, which shows that the earlier save
    // replaced the value in the tree and did not reset the live parameter.
    placeMagnet(p(), 4, 0.9f, 0.5f);
    tree = p().getFullState();
    EXPECT_NEAR((float) childWithId(tree, "magForce4").getProperty("value"), -1.0f, 1e-6f);
}

// Magnets switched on through their parameters are saved as present even
// before an audio block has brought the magnet records up to date.
TEST_F(StateTest, MagnetsSwitchedOnByParametersSurviveASaveBeforeTheNextBlock)
{
    const auto* rich = vesk::patches::findReferencePatch("rich");
    ASSERT_NE(rich, nullptr);
    // The helper returns an error text, so an empty result means the patch went in. No audio block
    // is run between this and the save.
    ASSERT_TRUE(vesk::patches::applyReferencePatch(p(), *rich, 48000.0, 512).isEmpty());
    const auto blob = saveBlob(p());

    auto fresh = makeProcessor();
    loadBlob(*fresh, blob);
    int checked = 0;
    // Picks the settings whose id is one of the five base names followed by digits, such as
    // "magForce3", and leaves the patch's other settings aside.
    for (const auto& setting : rich->settings)
        for (const char* base : { "magForce", "magShape", "magPolarity", "magSize", "magSpeed" })
            if (setting.id.startsWith(base) && setting.id.substring((int) std::strlen(base)).containsOnly("0123456789"))
            {
                EXPECT_NEAR(rawParam(*fresh, setting.id), setting.value, 1e-4f) << setting.id;
                ++checked;
            }
    // Five base names times eight magnets make 40 checks. Without this count, a patch whose ids no
    // longer matched the filter would pass without comparing anything.
    EXPECT_EQ(checked, 5 * 8);
    for (int m = 0; m < 8; ++m)
        EXPECT_TRUE(fresh->magnets[m].exists) << m;
}

TEST_F(StateTest, StaleRootKeysAreNotCarriedForward)
{
    // Plants keys straight on the root of the live state. Those that describe mappings, LFO sync
    // or freeze data must come from the live members at save time, so the planted ones vanish,
    // while "windowWidth" is passed through.
    p().parameters.state.setProperty("mod_3_0_src", 4, nullptr);
    p().parameters.state.setProperty("lfoSync_2", 1, nullptr);
    p().parameters.state.setProperty("freezeBufL", "junk", nullptr);
    p().parameters.state.setProperty("windowWidth", 1200, nullptr);
    const auto tree = p().getFullState();
    EXPECT_FALSE(tree.hasProperty("mod_3_0_src"));
    EXPECT_FALSE(tree.hasProperty("lfoSync_2"));
    EXPECT_FALSE(tree.hasProperty("freezeBufL"));
    EXPECT_TRUE(tree.hasProperty("freezeActive"));
    EXPECT_EQ((int) tree.getProperty("windowWidth"), 1200);
    // No preset has been named in this test, so the key is left out altogether.
    EXPECT_FALSE(tree.hasProperty("presetName"));
}

TEST_F(StateTest, MissingParamChildrenTakeTheirDefaults)
{
    setParam(p(), "chorusAmt", 0.6f);
    setParam(p(), "reverbSize", 0.9f);
    auto tree = p().getFullState();
    // Drops one parameter from the snapshot while the live chorusAmt stays at 0.6. Reading 0 after
    // the restore therefore means the default was applied, not that the old value was left
    // standing.
    tree.removeChild(childWithId(tree, "chorusAmt"), nullptr);

    // Moves the live value away from the saved 0.9, so finding 0.9 again proves that it came out
    // of the tree.
    setParam(p(), "reverbSize", 0.1f);
    p().restoreFullState(tree);

    EXPECT_FLOAT_EQ(rawParam(p(), "chorusAmt"), 0.0f);
    EXPECT_NEAR(rawParam(p(), "reverbSize"), 0.9f, 1e-6f);
}

TEST_F(StateTest, RefusedBlobsLeaveTheProcessorUntouched)
{
    fillRichState(p(), 300);
    // Cleared so that a refused blob which still armed the silent blocks would show up as a count
    // other than 0.
    p().restoreMuteBlocks.store(0);
    const auto good = saveBlob(p());
    const auto before = p().getFullState().toXmlString();

    // This blob has a proper wrapper and a child with a real parameter id, which leaves the root
    // tag as the reason to refuse it.
    juce::XmlElement foreign("SOMETHING_ELSE");
    foreign.createNewChildElement("PARAM")->setAttribute("id", "chorusAmt");
    const juce::String plainXml = p().getFullState().toXmlString();

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    std::vector<Case> cases;
    cases.push_back({ "empty", {} });
    // Half the blob keeps a header that announces more text than follows. The next case keeps just
    // the 8 header bytes, the marker and the length, with no text behind them.
    cases.push_back({ "truncated", juce::MemoryBlock(good.getData(), good.getSize() / 2) });
    cases.push_back({ "header only", juce::MemoryBlock(good.getData(), 8) });
    cases.push_back({ "foreign root", wrap(foreign) });
    cases.push_back({ "xml without wrapper", juce::MemoryBlock(plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8()) });
    juce::MemoryBlock noise(4096);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random rng(7);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) rng.nextInt(256);
    cases.push_back({ "noise", noise });

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The empty case passes a null pointer with size 0, so the size has to be checked before
        // the data is read.
        p().setStateInformation(c.blob.getSize() > 0 ? c.blob.getData() : nullptr, (int) c.blob.getSize());
        EXPECT_FALSE(p().stateRestored.load());
        EXPECT_EQ(p().restoreMuteBlocks.load(), 0);
        // Comparing the whole tree as text catches a blob that was applied in part before it was
        // turned down.
        EXPECT_EQ(p().getFullState().toXmlString(), before);
    }
}

TEST_F(StateTest, RootTagIsComparedIgnoringCase)
{
    setParam(p(), "chorusAmt", 0.6f);
    auto xml = p().getFullState().createXml();
    // The tag differs from the saved one in case alone; content and wrapper stay as a normal save
    // makes them.
    xml->setTagName("parameters");
    const auto blob = wrap(*xml);

    auto fresh = makeProcessor();
    loadBlob(*fresh, blob);
    EXPECT_TRUE(fresh->stateRestored.load());
    EXPECT_NEAR(rawParam(*fresh, "chorusAmt"), 0.6f, 1e-6f);
}

TEST_F(StateTest, FourSilentBlocksFollowARestore)
{
    const auto blob = saveBlob(p());
    // Prepared before the blob is loaded, so the blocks below can run straight after the restore
    // without another prepare in between.
    p().prepareToPlay(44100.0, 256);
    loadBlob(p(), blob);
    EXPECT_EQ(p().restoreMuteBlocks.load(), VeskProcessor::kRestoreMuteBlocks);

    juce::AudioBuffer<float> buffer(2, 256);
    for (int block = 0; block < 4; ++block)
    {
        buffer.applyGain(0.0f);
        // One loud sample and a note go into each block. Silence and an empty MIDI buffer
        // afterwards show that the processor cleared both, not that it had nothing to pass on.
        buffer.setSample(0, 10, 1.0f);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        p().processBlock(buffer, midi);
        EXPECT_EQ(buffer.getMagnitude(0, 256), 0.0f) << block;
        EXPECT_TRUE(midi.isEmpty()) << block;
    }
    // The counter drops by one per block, so four blocks bring it from 4 to 0.
    EXPECT_EQ(p().restoreMuteBlocks.load(), 0);
}

// Notes that arrive while the blocks after a restore stay silent are played
// from the first block that sounds, as if they had arrived there; a note
// released within the silent blocks is not started at all.
TEST_F(StateTest, NotesOfTheSilentBlocksAfterARestoreStartAtTheFirstSoundingBlock)
{
    constexpr int block = 256;
    // Four blocks of 256 samples make 1024 silent samples, so the latest event in the table, at
    // 900, falls in the fourth block.
    constexpr int silent = VeskProcessor::kRestoreMuteBlocks * block;
    fillRichState(p(), 0);
    const auto blob = saveBlob(p());
    struct Case
    {
        const char* name;
        std::vector<NoteEvent> held; // all within the silent blocks
        std::vector<int> sounding;   // notes expected to start at the first sounding block, in order
    };
    const Case cases[] = {
        { "chord", { { 10, 60, true }, { 300, 64, true }, { 700, 67, true } }, { 60, 64, 67 } },
        { "one released early", { { 10, 60, true }, { 20, 64, true }, { 600, 60, false } }, { 64 } },
        { "released then pressed again", { { 10, 62, true }, { 40, 62, false }, { 900, 62, true } }, { 62 } },
        { "all released", { { 0, 60, true }, { 500, 60, false } }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Builds the reference input: the notes expected to survive, all pressed at sample 1024,
        // where sound begins again.
        std::vector<NoteEvent> late;
        for (int note : c.sounding)
            late.push_back({ silent, note, true });
        Render out[2];
        // Pass 0 plays the events inside the silent blocks and pass 1 plays the reference. Each
        // pass gets a fresh processor with the same blob, so the two renders differ in their note
        // input alone.
        for (int k = 0; k < 2; ++k)
        {
            auto fresh = makeProcessor();
            fresh->prepareToPlay(48000.0, block);
            loadBlob(*fresh, blob);
            out[k] = renderProcessor(*fresh, silent + 8 * block, block, k == 0 ? c.held : late);

            std::vector<int> playing;
            // Counts just the voices whose key is still down, leaving out the display voice and
            // voices that are fading. Sorting and removing duplicates allows for several voices on
            // one note.
            for (auto* v : fresh->voices)
                if (v != nullptr && !v->isDisplayVoice && v->isVoiceActive() && v->isKeyDown())
                    playing.push_back(v->getCurrentlyPlayingNote());
            std::sort(playing.begin(), playing.end());
            playing.erase(std::unique(playing.begin(), playing.end()), playing.end());
            auto expected = c.sounding;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(playing, expected);
        }
        EXPECT_EQ(peak(out[0].left, 0, (size_t) silent), 0.0f);
        // Checks both directions: cases with surviving notes have to be heard, and the case where
        // each note was released has to stay below 1e-3 to the end.
        EXPECT_EQ(peak(out[0].left) > 1e-3f, !c.sounding.empty());
        for (size_t i = 0; i < out[0].left.size(); ++i)
        {
            ASSERT_NEAR(out[0].left[i], out[1].left[i], 1e-6f) << i;
            ASSERT_NEAR(out[0].right[i], out[1].right[i], 1e-6f) << i;
        }
    }
}

TEST_F(StateTest, AnEmptyModuleOrderReplacesThePreviousOne)
{
    // A preset without modules must not bring back the modules of the state
    // it replaces.
    p().setModuleOrder("C,R", "-1,-1");
    auto tree = p().getFullState();
    tree.setProperty("spawnOrder", "", nullptr);
    tree.setProperty("spawnExtraIdx", "", nullptr);
    p().restoreFullState(tree);
    EXPECT_EQ(p().procOrder, "");
    EXPECT_EQ(p().procExtraIdx, "");
    EXPECT_EQ(p().procCount, 0);
    EXPECT_EQ(p().parameters.state.getProperty("spawnOrder").toString(), "");
    // Chorus and reverb are the two modules set at the top, so their switches have to go off along
    // with the list.
    EXPECT_FALSE(p().effectsChain.enabled[EffectsChain::chorusEffect].load());
    EXPECT_FALSE(p().effectsChain.enabled[EffectsChain::reverbEffect].load());
}

TEST_F(StateTest, MappingsComeBackFromTheirKeys)
{
    auto tree = p().getFullState();
    // The keys read destination, slot, field: "mod_21_2_src" set to 4 links source 4 to
    // destination 21. Here the source is -1, which leaves the slot unused although an amount is
    // given.
    tree.setProperty("mod_20_0_src", -1, nullptr);
    tree.setProperty("mod_20_0_amt", 0.5, nullptr);
    tree.setProperty("mod_20_3_amt", 0.5, nullptr); // no "_src": nothing
    tree.setProperty("mod_21_2_src", 4, nullptr);   // no "_amt": amount 1
    tree.setProperty("mod_22_0_src", 99, nullptr);  // no such source
    tree.setProperty("mod_23_5_src", 8, nullptr);
    tree.setProperty("mod_23_5_amt", -0.25, nullptr);
    p().modRouter.addMapping(1, 30, 1.0f); // cleared by the restore
    p().restoreFullState(tree);

    EXPECT_FALSE(p().modRouter.mappings[20][0].isUsed());
    EXPECT_TRUE(p().modRouter.mappings[21][0].isUsed());
    EXPECT_FLOAT_EQ(p().modRouter.mappings[21][0].getAmount(), 1.0f);
    EXPECT_FALSE(p().modRouter.mappings[22][0].isUsed());
    EXPECT_EQ(p().modRouter.mappings[23][0].getSource(), 8); // lands in the lowest free slot
    EXPECT_FALSE(p().modRouter.mappings[30][0].isUsed());
}

//==============================================================================
// Looper forms.

struct LoopCase
{
    const char* name;
    int n;
    // Ring index just after the newest sample. With 10000 samples and a head of 3000, the oldest
    // sample lies 7000 places before index 0 and so wraps round to the end of the ring.
    int frozenHead;
    // Loop bounds as fractions of n - 1, truncated to a sample: 0.5 * 9999 gives 4999 and 0.75 *
    // 9999 gives 7499.
    float start, end;
    int savedSamples; // expected "looperSamplesRecorded" in the tree
    int firstSaved;   // ring-order position of the first saved sample
};

class LooperStateTest : public StateTest, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P(LooperStateTest, RecordingComesBackInRingOrder)
{
    const auto c = GetParam();
    placeMagnet(p(), 1, 0.5f, 0.5f);
    placeMagnet(p(), 6, 0.5f, 0.5f);
    fillLooper(p(), c.n, c.frozenHead);
    p().loopStart = c.start;
    p().loopEnd = c.end;

    const auto tree = p().getFullState();
    EXPECT_EQ((int) tree.getProperty("looperSamplesRecorded"), c.savedSamples);
    auto fresh = makeProcessor();
    fresh->restoreFullState(tree);
    // Stops the test on a wrong count, since the loops below read that many samples from each
    // ring.
    ASSERT_EQ(fresh->looperSamplesRecorded, c.savedSamples);
    for (int j : { 1, 6 })
        for (int i = 0; i < c.savedSamples; ++i)
        {
            // The restored recording counts from 0, so its sample i is sample firstSaved + i of
            // the source. In the trimmed case, sample 0 is compared with sample 4935.
            ASSERT_EQ(looperSampleX(*fresh, j, i), looperSampleX(p(), j, c.firstSaved + i)) << j << " " << i;
            ASSERT_EQ(looperSampleY(*fresh, j, i), looperSampleY(p(), j, c.firstSaved + i)) << j << " " << i;
        }

    if (c.savedSamples < c.n)
    {
        // A trimmed save keeps 64 samples on each side of the loop: 4935 to 7563 around 4999 to
        // 7499. The loop fractions then refer to the kept stretch, so they become 64 / 2628, about
        // 0.0244, and 2564 / 2628, about 0.9756.
        const int s = (int) (c.start * (float) (c.n - 1));
        const int e = (int) (c.end * (float) (c.n - 1));
        const float span = (float) (c.savedSamples - 1);
        EXPECT_NEAR(rawParam(*fresh, "looperLoopStart"), (float) (s - c.firstSaved) / span, 1e-6f);
        EXPECT_NEAR(rawParam(*fresh, "looperLoopEnd"), (float) (e - c.firstSaved) / span, 1e-6f);
    }
}

// A recording is kept whole when the loop covers it or when its end is not after its start.
// "endBeforeStart" gives s 4999 and e 99, and in "twoSamples" both bounds truncate to 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, LooperStateTest,
    ::testing::Values(
        // 10000 samples, loop 0.5 .. 0.75: s 4999, e 7499, s0 4935, len 2629.
        LoopCase { "trimmed", 10000, 10000, 0.5f, 0.75f, 2629, 4935 },
        LoopCase { "trimmedWrapped", 10000, 3000, 0.5f, 0.75f, 2629, 4935 },
        LoopCase { "fullLoop", 10000, 10000, 0.0f, 1.0f, 10000, 0 },
        // The ring has wrapped: the oldest sample sits at the frozen head.
        LoopCase { "fullWrappedRing", VeskProcessor::kLooperLength, 1000, 0.0f, 1.0f, VeskProcessor::kLooperLength, 0 },
        LoopCase { "endBeforeStart", 10000, 6000, 0.5f, 0.01f, 10000, 0 },
        LoopCase { "twoSamples", 2, 2, 0.5f, 0.6f, 2, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, LooperSampleCountOutOfRangeStartsRecordingLive)
{
    placeMagnet(p(), 1, 0.5f, 0.5f);
    fillLooper(p(), 100, 100);
    auto tree = p().getFullState();
    for (const char* count : { "0", "-4", "384001", "nan", "abc" })
    {
        SCOPED_TRACE(count);
        tree.setProperty("looperSamplesRecorded", count, nullptr);
        // Set again in each round, so the restore itself has to clear it. A count that cannot be
        // used leads back to live recording, not to an empty loop that plays.
        p().looperCaptured.store(true);
        p().restoreFullState(tree);
        EXPECT_EQ(p().looperSamplesRecorded, 0);
        EXPECT_FALSE(p().looperCaptured.load());
        EXPECT_FALSE(p().looperPlayingFlag);
        EXPECT_TRUE(p().looperRecording.load());
    }
}

TEST_F(StateTest, LooperRingOfTheWrongSizeIsNotCopied)
{
    placeMagnet(p(), 1, 0.5f, 0.5f);
    fillLooper(p(), 100, 100);
    auto tree = p().getFullState();
    tree.setProperty("looperSamplesRecorded", 99, nullptr);
    // Marks the ring. The tree claims 99 samples while its ring data was saved for 100, so the
    // data is skipped and the mark survives, though the count of 99 is still taken over.
    p().looperX[1][0] = 42.0f;
    p().restoreFullState(tree);
    EXPECT_EQ(p().looperX[1][0], 42.0f);
    EXPECT_EQ(p().looperSamplesRecorded, 99);
}

//==============================================================================
// Outside input is clamped.

TEST_F(StateTest, HostileValuesAreClampedOrRefused)
{
    auto tree = p().getFullState();
    placeMagnet(p(), 1, 0.5f, 0.5f);
    tree.setProperty("looperSamplesRecorded", 10, nullptr);
    // A negative head wraps round the ring instead of being cut to 0, so -5 becomes kLooperLength
    // - 5.
    tree.setProperty("looperWriteHead", -5, nullptr);
    tree.setProperty("looperFrozenWriteHead", "1e12", nullptr);
    tree.setProperty("looperStripZoom", "inf", nullptr);
    tree.setProperty("looperStripZoomCenter", "nan", nullptr);
    tree.setProperty("posMod1_0_active", true, nullptr);
    // An unknown source switches the slot off and resets it to -1. Slot 1 below has a valid source
    // and a start that is not a number, so it stays active with startX at 0.
    tree.setProperty("posMod1_0_src", 99, nullptr);
    tree.setProperty("posMod1_1_active", true, nullptr);
    tree.setProperty("posMod1_1_src", 4, nullptr);
    tree.setProperty("posMod1_1_startX", "nan", nullptr);
    tree.setProperty("spawnOrder", "C,E,H", nullptr);
    // The entries pair up with "C,E,H": 99999 is capped at kMaxModules - 1 and -7 is raised to -1.
    tree.setProperty("spawnExtraIdx", "-1,99999,-7", nullptr);
    childWithId(tree, "chorusAmt").setProperty("value", "nan", nullptr);
    childWithId(tree, "reverbSize").setProperty("value", "-inf", nullptr);
    // Far too large for an int, so it has to be rejected before any conversion. The next mapping
    // has a valid source and a bad amount, and falls back to amount 1.
    tree.setProperty("mod_5_0_src", "1e300", nullptr);
    tree.setProperty("mod_6_0_src", 3, nullptr);
    tree.setProperty("mod_6_0_amt", "nan", nullptr);

    p().restoreFullState(tree);

    EXPECT_GE(p().looperWriteHead, 0);
    EXPECT_LT(p().looperWriteHead, VeskProcessor::kLooperLength);
    EXPECT_GE(p().looperFrozenWriteHead, 0);
    EXPECT_LT(p().looperFrozenWriteHead, VeskProcessor::kLooperLength);
    EXPECT_EQ(p().looperWriteHead, VeskProcessor::kLooperLength - 5);
    EXPECT_FLOAT_EQ(p().looperStripZoom, 1.0f);
    EXPECT_FLOAT_EQ(p().looperStripZoomCenter, 0.5f);
    EXPECT_FALSE(p().posModSlots[1][0].active);
    EXPECT_EQ(p().posModSlots[1][0].source, -1);
    EXPECT_TRUE(p().posModSlots[1][1].active);
    EXPECT_EQ(p().posModSlots[1][1].startX, 0.0f);
    EXPECT_EQ(p().procIndices[1], VeskProcessor::kMaxModules - 1);
    EXPECT_EQ(p().procIndices[2], -1);
    EXPECT_FLOAT_EQ(rawParam(p(), "chorusAmt"), 0.0f);
    EXPECT_NEAR(rawParam(p(), "reverbSize"), 0.5f, 1e-6f);
    EXPECT_FALSE(p().modRouter.mappings[5][0].isUsed());
    EXPECT_FLOAT_EQ(p().modRouter.mappings[6][0].getAmount(), 1.0f);
}

//==============================================================================
// Switches that gate processing follow the restored state without an editor.

TEST_F(StateTest, ModuleSwitchesFollowTheRestoredOrder)
{
    auto tree = p().getFullState();
    // Read together with the index list: C and D switch on chorus and delay, M the mono flag and E
    // the extra oscillator. The H entries carry indices 0 to 3, of which 0, 1 and 2 set mask bits.
    tree.setProperty("spawnOrder", "L,C,H,M,D,E,H,H,H", nullptr);
    tree.setProperty("spawnExtraIdx", "0,-1,0,-1,-1,2,1,2,3", nullptr);

    auto fresh = makeProcessor();
    fresh->restoreFullState(tree);

    const auto& fx = fresh->effectsChain;
    EXPECT_TRUE(fx.enabled[EffectsChain::chorusEffect].load());
    EXPECT_TRUE(fx.enabled[EffectsChain::delayEffect].load());
    EXPECT_FALSE(fx.enabled[EffectsChain::reverbEffect].load());
    EXPECT_FALSE(fx.enabled[EffectsChain::saturatorEffect].load());
    // The effects chain keeps the order of the list with the other modules skipped, so chorus
    // comes before delay although L stands first.
    ASSERT_EQ(fx.getOrderCount(), 2);
    EXPECT_EQ(fx.getOrderEntry(0), &fx.chorus);
    EXPECT_EQ(fx.getOrderEntry(1), &fx.delay);
    EXPECT_TRUE(fresh->monoShown.load());
    EXPECT_TRUE(fresh->extraOscShown.load());
    EXPECT_EQ(fresh->waveFollowerCount.load(), 3);
    EXPECT_EQ(fresh->waveFollowerMask.load(), 0b111u) << "index 3 is no follower the editor shows";

    // A later state without those modules switches them off again.
    tree.setProperty("spawnOrder", "R", nullptr);
    tree.setProperty("spawnExtraIdx", "-1", nullptr);
    fresh->restoreFullState(tree);
    EXPECT_FALSE(fx.enabled[EffectsChain::chorusEffect].load());
    EXPECT_TRUE(fx.enabled[EffectsChain::reverbEffect].load());
    EXPECT_FALSE(fresh->monoShown.load());
    EXPECT_FALSE(fresh->extraOscShown.load());
    EXPECT_EQ(fresh->waveFollowerCount.load(), 0);
    EXPECT_EQ(fresh->waveFollowerMask.load(), 0u);
}

TEST_F(StateTest, WithoutAnyModuleOrderTheEnableParametersDecide)
{
    // Two effects are switched on by parameter and no order is set. Delay is left alone, which
    // shows that the fallback does not simply switch everything on.
    setParam(p(), "chorusEnabled", 1.0f);
    setParam(p(), "freezeEnabled", 1.0f);
    const auto blob = saveBlob(p());
    auto fresh = makeProcessor();
    loadBlob(*fresh, blob);
    EXPECT_TRUE(fresh->effectsChain.enabled[EffectsChain::chorusEffect].load());
    EXPECT_TRUE(fresh->effectsChain.enabled[EffectsChain::freezeEffect].load());
    EXPECT_FALSE(fresh->effectsChain.enabled[EffectsChain::delayEffect].load());
}

TEST_F(StateTest, ClearAbsentMagnetsDropsOnlyTheAbsentMagnetsKeys)
{
    placeMagnet(p(), 2, 0.5f, 0.5f);
    juce::ValueTree tree("PARAMETERS");
    // Magnet 2 is present and magnet 3 is not, so "mag2_x" stays. "mag3_other" stays as well,
    // because the call removes certain known keys and not everything that starts with the magnet's
    // prefix.
    for (const char* key : { "mag3_exists", "mag3_x", "mag3_y", "mag2_x", "mag3_other" })
        tree.setProperty(key, 1, nullptr);
    p().clearAbsentMagnets(tree);
    EXPECT_FALSE(tree.hasProperty("mag3_exists"));
    EXPECT_FALSE(tree.hasProperty("mag3_x"));
    EXPECT_FALSE(tree.hasProperty("mag3_y"));
    EXPECT_TRUE(tree.hasProperty("mag2_x"));
    EXPECT_TRUE(tree.hasProperty("mag3_other"));
}

TEST_F(StateTest, RestoreHandsProcessingBackAsItFoundIt)
{
    const auto tree = p().getFullState();
    p().restoreFullState(tree);
    EXPECT_FALSE(p().isSuspended());

    // A host that had suspended processing itself keeps it suspended.
    p().suspendProcessing(true);
    // Run while already suspended: the restore must put back the earlier flag, since simply
    // switching processing on at the end would override the host.
    p().restoreFullState(tree);
    EXPECT_TRUE(p().isSuspended());
    p().suspendProcessing(false);
}
