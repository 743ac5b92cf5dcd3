/*
 * Checks the audio and side effects of rendering a synth voice: block splitting, layer gain and
 * pan, envelopes, LFO rows, profiling and ring modulation. Tests either send MIDI through the
 * synth or start a chosen voice directly with startVoice, then compare output with a reference
 * render or inspect buffers the voice wrote. The processor lasts for the whole test while makeRig
 * replaces the synth and router, so comparisons start from equal state. Synth fields and voice
 * pointers must be set or fetched again after each rebuild.
 */
#include "engine/ExtraOscNode.h"
#include "support/SynthRig.h"
#include "support/TestSupport.h"

#include <cmath>
#include <vector>

using vesk::test::ProcessorTest;
using vesk::test::SynthRig;

namespace
{
constexpr int kSine = 1;

// Mostly guards against comparing silence with silence. Summing in double limits rounding error,
// and max(1, n) makes an empty range return 0 instead of dividing by zero.
double rms(const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt(sum / std::max(1, n));
}

class SynthVoiceRenderTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        makeRig();
    }
    void TearDown() override
    {
        rig.reset();
        ProcessorTest::TearDown();
    }

    // A fresh synthesiser, so two renders start from the same state.
    void makeRig()
    {
        // The old rig is destroyed before a new one is built on the same processor. The voice
        // count lives in the processor and would otherwise carry over. Voice, synth and router
        // pointers taken earlier must not be used after this.
        rig.reset();
        processor->activeVoiceCount = 0;
        rig = std::make_unique<SynthRig>(*processor);
        rig->setWaveform(kSine);
    }

    Synth& synth() { return *rig->synth; }

    // Starts voice `index` in a given role, as the synthesiser would.
    SynthVoice* startVoice(int index, int note, float velocity, LayerKey key = {}, int layerIndex = 0,
                           int layerCount = 1)
    {
        // The role is passed through synth fields, so they must be written before startNote.
        // Calling startNote directly, not noteOn, lets the test choose the voice and its layer
        // without the synth's allocation. 8192 is the centre position of the pitch wheel.
        auto& s = synth();
        s.layerKey = key;
        s.layerIndex = layerIndex;
        s.layerCount = layerCount;
        s.startLevel = 0.0f;
        auto* v = s.getSynthVoice(index);
        v->startNote(note, velocity, s.getSound(0).get(), 8192);
        return v;
    }

    // Renders blocks of blockSize through the framework, with one note-on at
    // (noteBlock, noteSample); returns the concatenated left channel.
    std::vector<float> renderWithNoteAt(int noteBlock, int noteSample, int numBlocks, int blockSize)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> out(2, blockSize);
        for (int b = 0; b < numBlocks; ++b)
        {
            // Voices add to the buffer, so without clearing, the previous block would be mixed
            // into this one.
            out.clear();
            juce::MidiBuffer midi;
            if (b == noteBlock)
                midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.9f), noteSample);
            synth().renderNextBlock(out, midi, 0, blockSize);
            left.insert(left.end(), out.getReadPointer(0), out.getReadPointer(0) + blockSize);
        }
        return left;
    }

    std::unique_ptr<SynthRig> rig;
};
} // namespace

TEST_F(SynthVoiceRenderTest, NoteStartedInsideABlockRendersLikeOneStartedAtTheNextBlock)
{
    // A short attack and decay, so the envelope moves inside the first block.
    rig->setParameter("attack", 0.005f);
    // These are set before makeRig rebuilds the synth, so the test relies on parameter values
    // outliving a rig.
    rig->setParameter("decay", 0.02f);
    rig->setParameter("sustain", 0.5f);

    for (int blockSize : { 512, 1024 })
    {
        SCOPED_TRACE(blockSize);
        makeRig();
        // One note begins at sample 300 of the first block, the other at sample 0 of the second.
        // The second run has one block more, so both leave room for the compared length.
        const auto inside = renderWithNoteAt(0, 300, 4, blockSize);
        makeRig();
        const auto atStart = renderWithNoteAt(1, 0, 5, blockSize);

        // With blocks of 512 this is 1536 samples: 300 + 1536 = 1836 fits in the 2048 rendered.
        // Three blocks take the comparison across several block boundaries, which fall at
        // different points of the two notes.
        const int length = 3 * blockSize;
        ASSERT_LE(300 + length, (int) inside.size());
        for (int k = 0; k < 300; ++k)
            ASSERT_EQ(inside[k], 0.0f);
        EXPECT_GT(rms(inside.data() + 300, length), 0.05);

        double worst = 0.0;
        int worstAt = -1;
        for (int k = 0; k < length; ++k)
        {
            // Both indices count from the start of the note: sample 300 in one run, blockSize in
            // the other. The largest difference and its position are kept so that a failure
            // reports one place instead of thousands.
            const double d = std::abs((double) inside[300 + k] - atStart[blockSize + k]);
            if (d > worst)
            {
                worst = d;
                worstAt = k;
            }
        }
        EXPECT_LT(worst, 1e-5) << "first difference at sample " << worstAt << " of the note";
    }
}

TEST_F(SynthVoiceRenderTest, SubBlocksOfOneCallMatchTheSameBlockSplitAtAnEvent)
{
    juce::AudioBuffer<float> whole(2, 1100), split(2, 1100);
    whole.clear();
    split.clear();

    auto* v = startVoice(1, 60, 1.0f);
    v->renderNextBlock(whole, 0, 1100); // sub-blocks of 512, 512 and 76
    // The counter must cover the whole call, not just its last sub-block.
    EXPECT_EQ(v->samplesSinceStart, 1100);

    makeRig();
    // The voice is fetched anew because makeRig destroyed the one v pointed to.
    v = startVoice(1, 60, 1.0f);
    // 600 samples split into 512 and 88, then 500 follow, so the boundaries are at 512 and 600
    // instead of 512 and 1024. A value that is wrongly restarted or stepped per sub-block would
    // show up as a difference.
    v->renderNextBlock(split, 0, 600);
    v->renderNextBlock(split, 600, 500);

    EXPECT_GT(rms(whole.getReadPointer(0), 1100), 0.05);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1100; ++i)
            ASSERT_NEAR(whole.getSample(ch, i), split.getSample(ch, i), 1e-6) << ch << " " << i;
}

TEST_F(SynthVoiceRenderTest, LayerRolesSetGainAndPan)
{
    struct Case
    {
        const char* name;
        LayerKey key;
        int layerIndex, layerCount;
        float spread;
        float velocity;
        float left, right; // relative to a main voice at velocity 1
    };
    // cos(pi / 4), about 0.707: the gain per channel of a centred voice under equal-power panning.
    // The unison rows follow that curve, from (1, 0) through (0.707, 0.707) to (0, 1). A lone main
    // voice is not reduced and keeps 1 in both channels.
    const float quarter = std::cos(0.25f * 3.14159265f);
    const std::vector<Case> cases {
        { "main", {}, 0, 1, 0.0f, 1.0f, 1.0f, 1.0f },
        { "main at half velocity", {}, 0, 1, 0.0f, 0.5f, 0.5f, 0.5f },
        { "pan pair left", { -1, 0, 0, 0 }, 0, 1, 0.0f, 1.0f, 0.5f, 0.0f },
        { "pan pair right", { 1, 0, 0, 0 }, 0, 1, 0.0f, 1.0f, 0.0f, 0.5f },
        { "first of three unison voices", {}, 0, 3, 1.0f, 1.0f, 1.0f, 0.0f },
        { "middle unison voice", {}, 1, 3, 1.0f, 1.0f, quarter, quarter },
        { "last unison voice", {}, 2, 3, 1.0f, 1.0f, 0.0f, 1.0f },
        { "unison without spread", {}, 2, 3, 0.0f, 1.0f, quarter, quarter },
    };

    juce::AudioBuffer<float> reference(2, 512);
    reference.clear();
    startVoice(1, 60, 1.0f)->renderNextBlock(reference, 0, 512);
    const double refRms = rms(reference.getReadPointer(0), 512);
    ASSERT_GT(refRms, 0.05);
    // Equal channels in the reference mean that any left-right difference in the cases below comes
    // from the role being tested.
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ(reference.getSample(0, i), reference.getSample(1, i));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        makeRig();
        // Set after makeRig, which replaces the synth, and before the voice starts.
        synth().unisonSpread = c.spread;
        juce::AudioBuffer<float> out(2, 512);
        out.clear();
        startVoice(1, 60, c.velocity, c.key, c.layerIndex, c.layerCount)->renderNextBlock(out, 0, 512);
        // Every seventh sample is enough here, since a wrong gain would affect the whole signal.
        for (int i = 0; i < 512; i += 7)
        {
            ASSERT_NEAR(out.getSample(0, i), c.left * reference.getSample(0, i), 1e-5) << i;
            ASSERT_NEAR(out.getSample(1, i), c.right * reference.getSample(1, i), 1e-5) << i;
        }
    }
}

TEST_F(SynthVoiceRenderTest, MonoOutputGetsTheAverageOfBothChannels)
{
    juce::AudioBuffer<float> stereo(2, 512), mono(1, 512);
    stereo.clear();
    mono.clear();
    startVoice(1, 60, 1.0f, { -1, 0, 0, 0 })->renderNextBlock(stereo, 0, 512);
    makeRig();
    startVoice(1, 60, 1.0f, { -1, 0, 0, 0 })->renderNextBlock(mono, 0, 512);
    // The pan pair's stereo output carries the hard pan; the mono one none.
    EXPECT_GT(rms(mono.getReadPointer(0), 512), 0.05);
    // Mono must equal the left channel, half of a main voice. Averaging after the hard pan would
    // give (0.5 + 0) / 2 = 0.25, so the average has to be taken before panning.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(mono.getSample(0, i), stereo.getSample(0, i), 1e-6);
}

TEST_F(SynthVoiceRenderTest, ExtraOscillatorMainVolumeScalesTheMainSignal)
{
    juce::AudioBuffer<float> reference(2, 256);
    reference.clear();
    startVoice(1, 60, 1.0f)->renderNextBlock(reference, 0, 256);

    struct Case
    {
        float mainVolume;
        float gain;
    };
    // Negative values give 1 + mainVolume: -1 is silence and -0.5 is half. At 1 the gain is
    // 10^0.3, about 2.0. The tiny 0.0005 must count as zero and leave the gain at 1; the same
    // power law would give about 1.0003, which the tolerance can tell apart on a strong signal.
    for (const Case c : { Case { -1.0f, 0.0f }, Case { -0.5f, 0.5f }, Case { 1.0f, std::pow(10.0f, 0.3f) },
                          Case { 0.0005f, 1.0f } })
    {
        SCOPED_TRACE(c.mainVolume);
        makeRig();
        auto* v = synth().getSynthVoice(1);
        // This is the same voice that startVoice(1, ...) starts below, so the volume is in place
        // before the note begins.
        v->extraOscs[0]->mainVolume = c.mainVolume;
        juce::AudioBuffer<float> out(2, 256);
        out.clear();
        startVoice(1, 60, 1.0f)->renderNextBlock(out, 0, 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(out.getSample(0, i), c.gain * reference.getSample(0, i), 1e-5) << i;
    }
}

TEST_F(SynthVoiceRenderTest, AnIdleVoiceLeavesOutputAndRouterAlone)
{
    juce::AudioBuffer<float> out(2, 64);
    // A non-zero fill reveals a voice that clears the buffer as well as one that adds to it.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(out.getWritePointer(ch), 0.25f, 64);
    const float marker[4] = {};
    // A recognisable address and index stand in for another voice's state; an idle voice that
    // reset the router would replace them.
    rig->router->envBuffers[0] = marker;
    rig->router->sampleIndex = 17;

    synth().getSynthVoice(5)->renderNextBlock(out, 0, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out.getSample(1, i), 0.25f);
    EXPECT_EQ(rig->router->envBuffers[0], marker);
    EXPECT_EQ(rig->router->sampleIndex, 17);
}

TEST_F(SynthVoiceRenderTest, RenderPointsTheEnvelopeSourcesAtTheVoiceOnlyWhileItRenders)
{
    auto* v = startVoice(1, 60, 1.0f);
    juce::AudioBuffer<float> out(2, 128);
    out.clear();
    v->renderNextBlock(out, 0, 128);
    // The router must not keep pointers into a voice after its render, or later readers would see
    // that voice's envelope.
    for (auto* b : rig->router->envBuffers)
        EXPECT_EQ(b, nullptr);
    EXPECT_GT(v->env1Out[127], 0.0f);
    // The render wrote 128 samples; the rest of the row, up to its last index, holds the value of
    // sample 127.
    EXPECT_EQ(v->env1Out[2047], v->env1Out[127]) << "the row repeats its last value";
}

TEST_F(SynthVoiceRenderTest, ProfilingFillsTheStageTimes)
{
    auto* v = startVoice(1, 60, 1.0f);
    juce::AudioBuffer<float> out(2, 512);
    out.clear();
    v->renderNextBlock(out, 0, 512);
    // No switch is attached yet, so the times must stay at zero.
    for (float t : v->stageTimes)
        EXPECT_EQ(t, 0.0f);

    const bool on = true;
    v->profilingSwitch = &on;
    v->renderNextBlock(out, 0, 512);
    EXPECT_GT(v->stageTimes[0], 0.0f);
    EXPECT_GT(v->stageTimes[1], 0.0f);
    // The voice holds a pointer to a local variable, so it is detached before that variable goes
    // out of scope.
    v->profilingSwitch = nullptr;
}

TEST_F(SynthVoiceRenderTest, PerVoiceLfoRowsFollowTheBlockPosition)
{
    // LFO 1 per voice, routed nowhere: its row is still written for this voice.
    rig->setParameter("lfo1PerVoice", 1.0f);
    rig->setParameter("lfo1Depth", 1.0f);
    auto* v = startVoice(1, 60, 1.0f);
    // The LFO is wired by hand: parameters to read, the row to write and the router it belongs to.
    // The per-voice flag is a pointer to the raw parameter value.
    auto& lfo = v->voiceLfos[0];
    lfo.speedParam = &rig->registry->lfoSpeed[0];
    lfo.depthParam = &rig->registry->lfoDepth[0];
    lfo.output = rig->router->sourceBuffers[ModRouter::lfo1];
    lfo.sourceIndex = ModRouter::lfo1;
    lfo.router = rig->router.get();
    v->lfoPerVoice[0] = processor->parameters.getRawParameterValue("lfo1PerVoice");

    // Rendered from block position 300: the LFO's first sample lands there.
    std::fill(lfo.output, lfo.output + ModRouter::bufferSize, 9.0f);
    juce::AudioBuffer<float> out(2, 512);
    out.clear();
    v->renderNextBlock(out, 300, 100);
    const float first = lfo.output[300];
    EXPECT_NE(first, 9.0f);
    // The render covers 300 to 399, and the last value is repeated to the end of the row.
    EXPECT_EQ(lfo.output[2047], lfo.output[399]);

    // The same note rendered from position 0 produces the same first sample there.
    makeRig();
    // The old voice and router are gone with the rig, so the whole wiring is repeated on the new
    // ones. Starting at 0 must give the same first value as starting at 300, which shows that the
    // phase follows the note and not the block position.
    auto* w = startVoice(1, 60, 1.0f);
    auto& lfo2 = w->voiceLfos[0];
    lfo2.speedParam = &rig->registry->lfoSpeed[0];
    lfo2.depthParam = &rig->registry->lfoDepth[0];
    lfo2.output = rig->router->sourceBuffers[ModRouter::lfo1];
    lfo2.sourceIndex = ModRouter::lfo1;
    lfo2.router = rig->router.get();
    w->lfoPerVoice[0] = processor->parameters.getRawParameterValue("lfo1PerVoice");
    w->renderNextBlock(out, 0, 100);
    EXPECT_FLOAT_EQ(lfo2.output[0], first);
}

TEST_F(SynthVoiceRenderTest, SplitVoiceRingModulatesWithTheMainVoicesCopy)
{
    // Renders a main voice (unless skipped) and then a split voice of the same
    // note; returns the split voice's left channel and the main copy it saw.
    auto renderSplit = [this](bool renderMainFirst, bool octNegFM, std::vector<float>& mainCopy) {
        makeRig();
        rig->setParameter("panSplit", -0.5f);
        // The flag belongs to the processor and survives makeRig, so each call sets it explicitly.
        processor->octNegFM = octNegFM;
        juce::AudioBuffer<float> mainOut(2, 256), splitOut(2, 256);
        mainOut.clear();
        splitOut.clear();
        auto* main = startVoice(1, 60, 1.0f);
        auto* split = startVoice(2, 60, 1.0f, { 0, 2, 0, 0 });
        synth().primaryCount = 0; // as after the note-on
        // Order matters: the main voice's render leaves its signal in primaryLeft, and the split
        // voice reads it afterwards. When this is skipped, primaryCount stays 0 and the split
        // voice comes out unmodulated.
        if (renderMainFirst)
            main->renderNextBlock(mainOut, 0, 256);
        // Copied out because the next call's makeRig destroys the synth that owns the buffer.
        // After a skipped main render the contents are not used.
        mainCopy.assign(synth().primaryLeft, synth().primaryLeft + 256);
        split->renderNextBlock(splitOut, 0, 256);
        return std::vector<float>(splitOut.getReadPointer(0), splitOut.getReadPointer(0) + 256);
    };

    // With "octNegFM" on the negative depth frequency-modulates the engine's
    // cycle instead (the magnet engine's stereo stage), so the plain signal is
    // the split voice rendered before any main copy exists.
    std::vector<float> copy, unused;
    const auto plain = renderSplit(false, false, unused);
    const auto ringed = renderSplit(true, false, copy);
    const auto frequencyModulated = renderSplit(true, true, unused);
    ASSERT_GT(rms(plain.data(), 256), 0.01);
    ASSERT_GT(rms(copy.data(), 256), 0.05);
    double ringedOff = 0.0;
    for (int i = 0; i < 256; ++i)
    {
        // Sample by sample, the split signal is multiplied by three times the main copy: 0.2 with
        // a copy of 0.5 becomes 0.2 x 3 x 0.5 = 0.3.
        ASSERT_NEAR(ringed[i], plain[i] * 3.0f * copy[i], 1e-5) << i;
        // The peak difference is enough, since both signals may come close to each other at single
        // samples such as zero crossings.
        ringedOff = std::max(ringedOff, (double) std::abs(frequencyModulated[i] - plain[i] * 3.0f * copy[i]));
    }
    EXPECT_GT(ringedOff, 0.01) << "with octNegFM on there is no ring modulation";
}

TEST_F(SynthVoiceRenderTest, ANoteStartedFromALevelHoldsItsEnvelopeThereAtFirst)
{
    // Written out instead of using startVoice, which would set startLevel to 0.
    auto& s = synth();
    s.layerKey = {};
    s.layerIndex = 0;
    s.layerCount = 1;
    s.startLevel = 0.6f;
    auto* v = s.getSynthVoice(1);
    v->startNote(60, 1.0f, s.getSound(0).get(), 8192);
    EXPECT_FLOAT_EQ(v->envCompute->holdLevel, 0.6f);

    juce::AudioBuffer<float> out(2, 256);
    out.clear();
    v->renderNextBlock(out, 100, 64); // inside a block: the levels sit at 100 ...
    EXPECT_GE(v->env1Level[100], 0.6f);
    // ... and the floor falls by 0.995 per sample.
    double floor = 0.6;
    // The floor starts at 0.6 on sample 100 and is about 0.437 on sample 163. The envelope may
    // rise above it, so this is a lower bound, with a factor of 0.9999 for rounding.
    for (int i = 100; i < 164; ++i, floor *= 0.995)
        ASSERT_GE(v->env1Level[i], floor * 0.9999) << i;
    // Nothing may be written ahead of the position where the render began.
    EXPECT_EQ(v->env1Level[99], 0.0f);
}
