/*
 * Checks which voices a synth gives to a note, how layer, unison and mono settings change that,
 * and how voices are stopped and listed. A test sets parameters through the rig, plays notes and
 * reads the result back through activeVoices or heldVoices, which copy each voice's role in index
 * order. Voice 0 takes no notes, so a first note begins at voice 1. Stop and reset requests take
 * effect only in handlePendingRequests, and layer changes on held notes only in updateLayerVoices.
 * Several tests write env1Level[2047] by hand in place of a rendered envelope.
 */
#include "engine/EnvCompute.h"
#include "support/SynthRig.h"
#include "support/TestSupport.h"

#include <vector>

using vesk::test::ProcessorTest;
using vesk::test::SynthRig;

namespace
{
// A copy of what one voice plays, taken at one moment. The key holds the pan, split, oct2 and sub
// parts in that order; all zero is the main layer.
struct VoiceRole
{
    int index;
    LayerKey key;
    int layerIndex;
    int layerCount;
};

// Includes voices in their release tail. The result is sorted by voice index, which matches the
// layer order as long as a note took its voices from free ones in ascending order.
std::vector<VoiceRole> activeVoices(const Synth& synth)
{
    std::vector<VoiceRole> roles;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* v = synth.getSynthVoice(i);
        if (v->isVoiceActive())
            roles.push_back({ i, { v->panKey, v->splitKey, v->oct2Key, v->subKey }, v->layerIndex, v->layerCount });
    }
    return roles;
}

// Voices still held: active and not in their release.
std::vector<VoiceRole> heldVoices(const Synth& synth)
{
    std::vector<VoiceRole> held;
    for (const auto& r : activeVoices(synth))
        if (synth.getSynthVoice(r.index)->envCompute->env1.stage != AdsrEnvelope::release)
            held.push_back(r);
    return held;
}

class SynthAllocationTest : public ProcessorTest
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
        // The rig was built on the processor, so it goes before the base class tears down.
        rig.reset();
        ProcessorTest::TearDown();
    }

    Synth& synth() { return *rig->synth; }

    std::unique_ptr<SynthRig> rig;
};
} // namespace

TEST_F(SynthAllocationTest, BuildsSixtyFourVoicesOfWhichOnlyVoiceZeroIsTheDisplayVoice)
{
    ASSERT_EQ(synth().getNumVoices(), 64);
    ASSERT_EQ(synth().getNumSounds(), 1);
    SynthSound sound;
    for (int i = 0; i < 64; ++i)
    {
        auto* v = synth().getSynthVoice(i);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->voiceIndex, i);
        EXPECT_EQ(v->isDisplayVoice, i == 0);
        // Refusing the sound is what keeps voice 0 out of the allocation: JUCE's own search for a
        // free voice skips those whose canPlaySound returns false.
        EXPECT_EQ(v->canPlaySound(&sound), i != 0);
        EXPECT_EQ(v->chain.size(), SynthVoice::numChainPositions);
        // Everything a render may need exists from construction.
        EXPECT_NE(v->extraPreFilters[0], nullptr);
        EXPECT_NE(v->extraPreFilters[1], nullptr);
        EXPECT_EQ(v->clusterEngines[0] != nullptr, i == 0);
        EXPECT_EQ(v->clusterPreFilters[1] != nullptr, i == 0);
    }
    EXPECT_TRUE(synth().isNoteStealingEnabled());
}

TEST_F(SynthAllocationTest, VoicesFindTheirNodesAtTheFixedPositions)
{
    auto* v = synth().getSynthVoice(5);
    const char* names[] = { "EnvCompute", "Buffer Osc", "Magnet Engine", "Sub Osc", "Extra Osc", "Extra Osc",
                            "Extra Osc", "Extra Osc", "Extra Osc", "PreFilter", "Filter", "Envelope" };
    for (int pos = 0; pos < SynthVoice::numChainPositions; ++pos)
        EXPECT_EQ(v->chain.getNode(pos)->getName(), names[pos]) << pos;
    EXPECT_EQ((SignalNode*) v->envCompute, v->chain.getNode(0));
    EXPECT_EQ((SignalNode*) v->magnetEngine, v->chain.getNode(2));
    EXPECT_EQ((SignalNode*) v->extraOscs[0], v->chain.getNode(4));
    EXPECT_EQ((SignalNode*) v->extraOscs[4], v->chain.getNode(8));
    EXPECT_EQ((SignalNode*) v->getPreFilter(), v->chain.getNode(9));
    EXPECT_EQ((SignalNode*) v->envelopeNode, v->chain.getNode(11));
    EXPECT_TRUE(v->chain.getNode(1)->isGenerator());
}

TEST_F(SynthAllocationTest, AChordOfNNotesTakesNVoicesAndNeverVoiceZero)
{
    for (int n : { 1, 3, 6, 12 })
    {
        // Channel 0 means every channel, and without tail-off the voices are free at once, so each
        // round starts again from voice 1.
        synth().allNotesOff(0, false);
        for (int k = 0; k < n; ++k)
            synth().noteOn(1, 48 + k, 0.8f);

        const auto roles = activeVoices(synth());
        ASSERT_EQ((int) roles.size(), n);
        for (int k = 0; k < n; ++k)
        {
            EXPECT_EQ(roles[k].index, k + 1) << "lowest free voice first, voice 0 never";
            EXPECT_TRUE(roles[k].key.isMain());
            EXPECT_EQ(roles[k].layerIndex, 0);
            EXPECT_EQ(roles[k].layerCount, 1);
        }
        EXPECT_EQ(processor->activeVoiceCount, n);
    }
}

TEST_F(SynthAllocationTest, LayerAmountsDecideTheVoicesOfANote)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        bool subFullQuality;
        std::vector<LayerKey> keys;
    };
    // For split and oct2, 2 stands for the layer's centre voice and -1 and 1 for its detuned pair.
    // The expected order is main, pan pair, split, split pair, oct2, oct2 pair, sub, so the full
    // set makes 1 + 2 + 3 + 3 + 1 = 10 voices. splitDetune adds nothing while the split is off,
    // and a negative amount counts like a positive one.
    const std::vector<Case> cases {
        { "all off", {}, true, { {} } },
        { "pan pair", { { "pan12Detune", 0.5f } }, true, { {}, { -1, 0, 0, 0 }, { 1, 0, 0, 0 } } },
        { "split detune without split", { { "splitDetune", 0.5f } }, true, { {} } },
        { "split", { { "panSplit", -0.4f } }, true, { {}, { 0, 2, 0, 0 } } },
        { "split with pair", { { "panSplit", 0.4f }, { "splitDetune", 0.2f } }, true,
          { {}, { 0, 2, 0, 0 }, { 0, -1, 0, 0 }, { 0, 1, 0, 0 } } },
        { "two octaves with pair", { { "oct2Up", 0.3f }, { "oct2Detune", -0.2f } }, true,
          { {}, { 0, 0, 2, 0 }, { 0, 0, -1, 0 }, { 0, 0, 1, 0 } } },
        { "sub", { { "subMix", 0.5f } }, true, { {}, { 0, 0, 0, 1 } } },
        { "sub needs full quality", { { "subMix", 0.5f } }, false, { {} } },
        { "amount below the threshold is off", { { "pan12Detune", 0.0009f } }, true, { {} } },
        { "everything",
          { { "pan12Detune", 0.5f }, { "panSplit", 0.5f }, { "splitDetune", 0.5f }, { "oct2Up", 0.5f },
            { "oct2Detune", 0.5f }, { "subMix", 0.5f } },
          true,
          { {}, { -1, 0, 0, 0 }, { 1, 0, 0, 0 }, { 0, 2, 0, 0 }, { 0, -1, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 2, 0 },
            { 0, 0, -1, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        synth().allNotesOff(0, false);
        // Parameters keep their values between cases, so all six are cleared first.
        for (const char* id : { "pan12Detune", "panSplit", "splitDetune", "oct2Up", "oct2Detune", "subMix" })
            rig->setParameter(id, 0.0f);
        for (const auto& [id, value] : c.settings)
            rig->setParameter(id, value);
        processor->subFullQuality = c.subFullQuality;

        synth().noteOn(1, 60, 1.0f);
        const auto roles = activeVoices(synth());
        ASSERT_EQ(roles.size(), c.keys.size());
        for (size_t k = 0; k < roles.size(); ++k)
        {
            EXPECT_TRUE(roles[k].key == c.keys[k]) << "voice " << k;
            EXPECT_EQ(roles[k].layerIndex, (int) k);
            EXPECT_EQ(roles[k].layerCount, (int) c.keys.size());
            EXPECT_EQ(synth().getSynthVoice(roles[k].index)->getCurrentlyPlayingNote(), 60);
        }
    }
}

TEST_F(SynthAllocationTest, UnisonVoicesFillTheLayerCount)
{
    // With no layers on, all four voices carry the main key and differ only in layerIndex.
    synth().unisonVoiceCount = 4;
    synth().noteOn(1, 60, 1.0f);
    auto roles = activeVoices(synth());
    ASSERT_EQ(roles.size(), 4u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(roles[k].key.isMain());
        EXPECT_EQ(roles[k].layerIndex, k);
        EXPECT_EQ(roles[k].layerCount, 4);
    }

    // Three unison voices and five layer entries: the larger number wins.
    synth().allNotesOff(0, false);
    synth().unisonVoiceCount = 3;
    rig->setParameter("pan12Detune", 0.5f);
    rig->setParameter("panSplit", 0.5f);
    rig->setParameter("splitDetune", 0.5f);
    synth().noteOn(1, 60, 1.0f);
    roles = activeVoices(synth());
    ASSERT_EQ(roles.size(), 6u); // main, pan pair, split, split pair
    EXPECT_EQ(roles[5].layerCount, 6);

    // Eight unison voices beyond the layer list: the extra ones are main-layer voices.
    synth().allNotesOff(0, false);
    synth().unisonVoiceCount = 8;
    synth().noteOn(1, 60, 1.0f);
    roles = activeVoices(synth());
    ASSERT_EQ(roles.size(), 8u);
    // The layer list still has 6 entries, so index 5 is the last of the split pair and indices 6
    // and 7 are the added ones.
    EXPECT_TRUE(roles[5].key == LayerKey({ 0, 1, 0, 0 }));
    EXPECT_TRUE(roles[6].key.isMain());
    EXPECT_TRUE(roles[7].key.isMain());
    EXPECT_EQ(roles[7].layerIndex, 7);
}

TEST_F(SynthAllocationTest, VoiceLimitDropsNotesInsteadOfStealing)
{
    // The limit counts voice 0 as well: 12 leaves eleven voices for notes, and the twelfth note is
    // dropped although note stealing is switched on.
    processor->voiceLimit = 12;
    for (int k = 0; k < 11; ++k)
        synth().noteOn(1, 40 + k, 0.8f);
    ASSERT_EQ(activeVoices(synth()).size(), 11u);

    synth().noteOn(1, 90, 0.8f);
    const auto roles = activeVoices(synth());
    ASSERT_EQ(roles.size(), 11u);
    for (const auto& r : roles)
        EXPECT_NE(synth().getSynthVoice(r.index)->getCurrentlyPlayingNote(), 90);
}

TEST_F(SynthAllocationTest, StopVoicesBeyondLimitWaitsForTheAudioThread)
{
    for (int k = 0; k < 8; ++k)
        synth().noteOn(1, 40 + k, 0.8f); // voices 1..8

    // Unbound limit: 64 voices, nothing to stop.
    synth().voiceLimit = nullptr;
    synth().stopVoicesBeyondLimit();
    synth().handlePendingRequests();
    EXPECT_EQ(activeVoices(synth()).size(), 8u);

    synth().voiceLimit = &processor->voiceLimit;
    // A limit of 5 covers indices 0..4, so voices 5 to 8 have to go and four sounding voices
    // remain.
    processor->voiceLimit = 5;
    synth().stopVoicesBeyondLimit();
    EXPECT_TRUE(synth().hasPendingRequests());
    EXPECT_EQ(activeVoices(synth()).size(), 8u) << "the message thread only stores the request";

    synth().handlePendingRequests();
    EXPECT_FALSE(synth().hasPendingRequests());
    const auto roles = activeVoices(synth());
    ASSERT_EQ(roles.size(), 4u);
    EXPECT_EQ(roles.back().index, 4);
    EXPECT_EQ(processor->activeVoiceCount, 4);
}

TEST_F(SynthAllocationTest, ResetRequestStopsEveryVoiceAndClearsItsEnvelopes)
{
    synth().noteOn(1, 60, 0.8f);
    auto* v = synth().getSynthVoice(1);
    // A mark at the end of the level row, so that the reset can be seen to clear the row and not
    // just stop the voice.
    v->env1Level[2047] = 0.7f;
    synth().requestVoiceReset();
    EXPECT_TRUE(v->isVoiceActive());
    synth().handlePendingRequests();
    EXPECT_FALSE(v->isVoiceActive());
    EXPECT_EQ(v->env1Level[2047], 0.0f);
    EXPECT_EQ(processor->activeVoiceCount, 0);

    synth().noteOn(1, 60, 0.8f);
    synth().requestAllNotesOff();
    synth().handlePendingRequests();
    EXPECT_TRUE(activeVoices(synth()).empty());
}

TEST_F(SynthAllocationTest, RepeatedNoteStartsFromTheOldVoicesLevel)
{
    synth().noteOn(1, 60, 0.8f);
    auto* first = synth().getSynthVoice(1);
    // The envelope computer leaves its latest level at the end of the buffer.
    first->env1Level[2047] = 0.6f;

    synth().noteOn(1, 60, 0.8f);
    EXPECT_FLOAT_EQ(synth().startLevel, 0.6f);
    // The old voice is released with tail-off and still sounds; the new one
    // starts its envelope from the old one's level.
    EXPECT_TRUE(first->isVoiceActive());
    EXPECT_EQ(first->envCompute->env1.stage, AdsrEnvelope::release);
    auto* second = synth().getSynthVoice(2);
    ASSERT_TRUE(second->isVoiceActive());
    EXPECT_FLOAT_EQ(second->envCompute->holdLevel, 0.6f);
    ASSERT_EQ(processor->activeVoiceCount, 2);
    // The list keeps the starting order, so the new voice follows the released one, which stays
    // listed while it sounds.
    EXPECT_EQ(processor->activeVoiceList[1], second);

    // A level at or below 0.001 sets no floor.
    synth().allNotesOff(0, false);
    synth().noteOn(1, 61, 0.8f);
    // Both voices were freed above, so this note takes voice 1 again and its repeat takes voice 2.
    // At 0.0005 the old level is too low to be carried over.
    synth().getSynthVoice(1)->env1Level[2047] = 0.0005f;
    synth().noteOn(1, 61, 0.8f);
    EXPECT_FLOAT_EQ(synth().getSynthVoice(2)->envCompute->holdLevel, 0.0f);
}

// Mono mode: a note-on restarts the voices of the note before it, role by
// role, so the new note starts from their pitch and level and nothing of the
// old note's release sounds beside it. Switched off, notes take free voices.
TEST_F(SynthAllocationTest, MonoModeRestartsThePreviousNotesVoicesRoleByRole)
{
    struct Case
    {
        const char* name;
        float pan12Detune;
        int unison;
        size_t voices;
    };
    const Case cases[] = {
        { "one voice", 0.0f, 1, 1 },
        { "pan pair", 0.5f, 1, 3 },
        { "three unison voices", 0.0f, 3, 3 },
    };
    const float c4 = (float) juce::MidiMessage::getMidiNoteInHertz(60, 440.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        synth().allNotesOff(0, false);
        rig->setParameter("pan12Detune", c.pan12Detune);
        synth().unisonVoiceCount = c.unison;
        synth().setMonoMode(true);

        synth().noteOn(1, 60, 0.8f);
        const auto first = activeVoices(synth());
        ASSERT_EQ(first.size(), c.voices);
        for (int i = 1; i < synth().getNumVoices(); ++i)
        {
            auto* v = synth().getSynthVoice(i);
            // Glide makes the starting pitch visible: the restarted voice has to begin at the old
            // note's frequency instead of the new one's. The 0.5 below is the level it has to pick
            // up.
            v->glideTime = 0.3f;
            v->glideOn = true;
            v->env1Level[2047] = 0.5f;
        }
        // The retrigger road: the old note released, then the new one.
        synth().noteOff(1, 60, 0.0f, true);
        synth().noteOn(1, 64, 0.8f);

        const auto second = activeVoices(synth());
        ASSERT_EQ(second.size(), first.size()) << "no voice beside the restarted ones";
        for (size_t k = 0; k < second.size(); ++k)
        {
            EXPECT_EQ(second[k].index, first[k].index);
            EXPECT_TRUE(second[k].key == first[k].key);
            EXPECT_EQ(second[k].layerIndex, first[k].layerIndex);
            auto* v = synth().getSynthVoice(second[k].index);
            EXPECT_EQ(v->getCurrentlyPlayingNote(), 64);
            EXPECT_EQ(v->envCompute->env1.stage, AdsrEnvelope::attack);
            // Still the pitch of note 60, about 261.6 Hz, although the voice now plays 64: no
            // block has been rendered since, so the glide has not moved.
            EXPECT_FLOAT_EQ(v->currentHz, c4) << "glides from the note before";
            EXPECT_FLOAT_EQ(v->envCompute->holdLevel, 0.5f);
        }
        EXPECT_EQ(synth().getMonoVoiceCount(), (int) c.voices);

        // Leaving mono mode drops the voice group but lets its voices sound, so note 67 comes on
        // top: with the pan pair that makes 3 + 3 = 6 voices.
        synth().setMonoMode(false);
        EXPECT_EQ(synth().getMonoVoiceCount(), 0);
        synth().noteOn(1, 67, 0.8f);
        EXPECT_EQ(activeVoices(synth()).size(), 2 * c.voices);
        // Glide is set on the voices themselves and would carry over into the next case.
        for (int i = 1; i < synth().getNumVoices(); ++i)
            synth().getSynthVoice(i)->glideOn = false;
    }
}

TEST_F(SynthAllocationTest, LayerVoicesFollowTheirAmountsOnHeldNotes)
{
    synth().noteOn(1, 60, 0.8f);
    synth().getSynthVoice(1)->env1Level[2047] = 0.4f;
    // With no layer on, this call adds nothing; the level written above is for the voices that
    // join later.
    synth().updateLayerVoices();
    ASSERT_EQ(activeVoices(synth()).size(), 1u);

    rig->setParameter("pan12Detune", 0.5f);
    synth().updateLayerVoices();
    auto roles = activeVoices(synth());
    ASSERT_EQ(roles.size(), 3u);
    EXPECT_TRUE(roles[1].key == LayerKey({ -1, 0, 0, 0 }));
    EXPECT_TRUE(roles[2].key == LayerKey({ 1, 0, 0, 0 }));
    EXPECT_FLOAT_EQ(synth().getSynthVoice(roles[1].index)->envCompute->holdLevel, 0.4f);

    // Off and on again while they still sound: no duplicates.
    rig->setParameter("pan12Detune", 0.0f);
    // This one call with the amount at 0 starts the countdown, and switching on again cancels it.
    // The loop further down therefore needs the full count; had this call still counted, the
    // voices would be released one call early.
    synth().updateLayerVoices();
    rig->setParameter("pan12Detune", 0.5f);
    synth().updateLayerVoices();
    EXPECT_EQ(activeVoices(synth()).size(), 3u);

    // Switched off: the pan voices are released exactly at the 94th block.
    rig->setParameter("pan12Detune", 0.0f);
    for (int block = 1; block < Synth::kLayerStopBlocks; ++block)
        synth().updateLayerVoices();
    EXPECT_EQ(heldVoices(synth()).size(), 3u);
    synth().updateLayerVoices();
    roles = heldVoices(synth());
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_TRUE(roles[0].key.isMain());
}

TEST_F(SynthAllocationTest, SplitVoicesJoinAndLeaveHeldNotes)
{
    synth().noteOn(1, 60, 0.8f);
    synth().noteOn(1, 64, 0.8f);
    rig->setParameter("panSplit", -0.5f);
    rig->setParameter("splitDetune", 0.3f);
    synth().updateLayerVoices();
    auto roles = activeVoices(synth());
    ASSERT_EQ(roles.size(), 8u); // two notes, each with split and split pair

    // splitDetune stays at 0.3, but the pair depends on the split, so both leave together and each
    // note keeps its main voice.
    rig->setParameter("panSplit", 0.0f);
    for (int block = 0; block < Synth::kLayerStopBlocks - 1; ++block)
        synth().updateLayerVoices();
    EXPECT_EQ(heldVoices(synth()).size(), 8u);
    synth().updateLayerVoices();
    EXPECT_EQ(heldVoices(synth()).size(), 2u);

    // In 12-octave mode the split layers never join.
    processor->octaveMode12 = true;
    rig->setParameter("panSplit", 0.5f);
    synth().updateLayerVoices();
    // The split voices released above may still be active in their tails, which is why held voices
    // are counted here.
    EXPECT_EQ(heldVoices(synth()).size(), 2u);
}

TEST_F(SynthAllocationTest, ActiveVoiceListKeepsTheNewestLastAndAtMostSixteen)
{
    for (int k = 0; k < 17; ++k)
        synth().noteOn(1, 30 + k, 0.8f);
    EXPECT_EQ(activeVoices(synth()).size(), 17u);
    // The list is full at 16, so voice 17 sounds without being listed. Notes start at voice 1,
    // hence entry 15 holds voice 16.
    ASSERT_EQ(processor->activeVoiceCount, 16);
    EXPECT_EQ(processor->activeVoiceList[15], synth().getSynthVoice(16));
    for (auto* listed : processor->activeVoiceList)
        EXPECT_NE(listed, synth().getSynthVoice(17));

    // Restarting a listed voice moves it to the end without growing the list.
    auto* third = synth().getSynthVoice(3);
    // Voice 3 leaves entry 2, the later entries move down by one, and it is put back at entry 15.
    // 8192 is the pitch wheel's centre position.
    third->startNote(70, 0.5f, synth().getSound(0).get(), 8192);
    EXPECT_EQ(processor->activeVoiceCount, 16);
    EXPECT_EQ(processor->activeVoiceList[15], third);
    EXPECT_EQ(processor->activeVoiceList[2], synth().getSynthVoice(4));
}

TEST_F(SynthAllocationTest, StopWithTailOffSoundsOnUntilTheRenderEndsTheNote)
{
    rig->setParameter("release", 0.05f);
    synth().noteOn(1, 60, 0.8f);
    auto* v = synth().getSynthVoice(1);
    juce::AudioBuffer<float> out(2, 512);
    out.clear();
    // One rendered block gets the envelope going, so that the release has a level to fall from.
    v->renderNextBlock(out, 0, 512);

    v->stopNote(0.0f, true);
    EXPECT_TRUE(v->isVoiceActive());
    EXPECT_EQ(processor->activeVoiceCount, 1);

    int blocks = 0;
    // The cap of 200 blocks ends the loop if the voice does not finish; the check after it then
    // fails.
    while (v->isVoiceActive() && blocks < 200)
    {
        v->renderNextBlock(out, 0, 512);
        ++blocks;
    }
    EXPECT_FALSE(v->isVoiceActive());
    EXPECT_GT(blocks, 1) << "the release takes a while";
    EXPECT_EQ(processor->activeVoiceCount, 0);
    EXPECT_EQ(v->currentAmplitudeLevel(), 0.0f);
    // As a reader of the whole row finds it.
    v->envCompute->holdRowsTo(EnvCompute::bufferSize);
    EXPECT_EQ(v->env1Level[0], 0.0f);
}

TEST_F(SynthAllocationTest, StopWithoutTailOffUnlistsAndClearsAtOnce)
{
    synth().noteOn(1, 60, 0.8f);
    synth().noteOn(1, 62, 0.8f);
    auto* v = synth().getSynthVoice(1);
    // A value to be wiped: without it, a row that was simply zero all along would pass the check
    // below.
    v->env1Out[100] = 0.5f;

    v->stopNote(0.0f, false);
    EXPECT_FALSE(v->isVoiceActive());
    v->envCompute->holdRowsTo(EnvCompute::bufferSize); // as a reader of the whole row
    EXPECT_EQ(v->env1Out[100], 0.0f);
    // Removing voice 1 closes the gap: voice 2 moves from entry 1 to entry 0.
    ASSERT_EQ(processor->activeVoiceCount, 1);
    EXPECT_EQ(processor->activeVoiceList[0], synth().getSynthVoice(2));
}
