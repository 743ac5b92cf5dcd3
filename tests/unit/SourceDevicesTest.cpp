// Source devices, the macro row and the wave followers, driven through the real audio block.
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using vesk::test::setParam;

using vesk::test::ProcessorTest;

namespace
{
// Runs one stereo block. The default length equals the block size the tests pass to prepareToPlay.
void runBlock(VeskProcessor& p, juce::MidiBuffer& midi, int n = 64)
{
    juce::AudioBuffer<float> buffer(2, n);
    p.processBlock(buffer, midi);
}

struct SourceCase
{
    int type;
    std::vector<juce::MidiMessage> messages;
    float expected;
};
} // namespace

TEST_F(ProcessorTest, SourceDevicesMapMidiToTheirValues)
{
    using M = juce::MidiMessage;
    // Values are scaled to 0..1 by the largest value of their message: 127 for seven-bit data,
    // 16383 for the pitch wheel, whose centre 8192 therefore gives slightly more than 0.5. With
    // two matching messages the later one wins, as 32 over 64 for type 3. A note-on with velocity
    // 0 counts as a note-off in MIDI, so it leaves the initial 0.5.
    const std::vector<SourceCase> cases = {
        { 1, { M::noteOn(1, 60, (juce::uint8) 100) }, 100.0f / 127.0f },
        { 2, { M::noteOn(3, 72, (juce::uint8) 100) }, 72.0f / 127.0f },
        { 3, { M::noteOn(1, 60, (juce::uint8) 64), M::noteOn(2, 61, (juce::uint8) 32) }, 32.0f / 127.0f },
        { 4, { M::noteOn(1, 48, (juce::uint8) 10) }, 48.0f / 127.0f },
        { 5, { M::controllerEvent(1, 1, 127) }, 1.0f },
        { 6, { M::channelPressureChange(5, 64) }, 64.0f / 127.0f },
        { 7, { M::pitchWheel(1, 8192) }, 8192.0f / 16383.0f },
        { 8, { M::controllerEvent(1, 11, 33) }, 33.0f / 127.0f },
        { 9, { M::controllerEvent(1, 64, 127), M::controllerEvent(1, 64, 0) }, 0.0f },
        { 10, { M::controllerEvent(1, 2, 90) }, 90.0f / 127.0f },
        { 11, { M::controllerEvent(16, 74, 12) }, 12.0f / 127.0f },
        // Non-matching data leaves the initial value.
        { 5, { M::controllerEvent(1, 2, 90), M::noteOn(1, 60, (juce::uint8) 100) }, 0.5f },
        { 1, { M::noteOn(1, 60, (juce::uint8) 0) }, 0.5f },
        { 0, { M::controllerEvent(1, 1, 127), M::noteOn(1, 60, (juce::uint8) 100) }, 0.5f },
    };
    // Router rows of the four devices, in device order. They are not contiguous, so they cannot be
    // computed from the device number.
    const int sources[4] = { 13, 40, 41, 42 };
    for (const auto& c : cases)
    {
        // A fresh processor for each case, since devices hold their last value and the cases
        // expecting the initial 0.5 would otherwise see the one before.
        processor = makeProcessor();
        for (int k = 1; k <= 4; ++k)
            setParam(*processor, "sourceType" + juce::String(k), (float) c.type);
        processor->prepareToPlay(48000.0, 64);
        juce::MidiBuffer midi;
        int pos = 0;
        // Rising sample positions keep the messages in the listed order, which decides the result
        // where the last one wins.
        for (const auto& m : c.messages)
            midi.addEvent(m, pos++);
        runBlock(*processor, midi);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(processor->modRouter.getSourceValue(sources[k]), c.expected, 1.0e-6f)
                << "type " << c.type << " device " << k;
            // Far beyond the 64 samples of the block: a device fills its row past the block's end.
            EXPECT_NEAR(processor->modRouter.sourceBuffers[sources[k]][2047], c.expected, 1.0e-6f);
        }
    }
}

TEST_F(ProcessorTest, SourceDeviceOutputScalesByDepthAndHoldsAcrossBlocks)
{
    processor = makeProcessor();
    setParam(*processor, "sourceType2", 5.0f);
    setParam(*processor, "source2Depth", -0.5f);
    processor->prepareToPlay(48000.0, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 127), 0);
    runBlock(*processor, midi);
    // The wheel at 127 gives 1, times the depth of -0.5. The second block has no message and must
    // give the same, while the device's own value stays at 1, before the depth is applied.
    EXPECT_NEAR(processor->modRouter.getSourceValue(40), -0.5f, 1.0e-6f);
    juce::MidiBuffer empty;
    runBlock(*processor, empty);
    EXPECT_NEAR(processor->modRouter.getSourceValue(40), -0.5f, 1.0e-6f);
    EXPECT_NEAR(processor->sourceDevices[1].value, 1.0f, 1.0e-6f);
}

// The row is written only when the device's output moves; every block it
// must hold the output from end to end all the same.
TEST_F(ProcessorTest, SourceDeviceRowFollowsEveryChangeOfItsOutput)
{
    processor = makeProcessor();
    setParam(*processor, "sourceType1", 5.0f); // mod wheel
    processor->prepareToPlay(48000.0, 64);
    const struct
    {
        int wheel; // -1: no message in the block
        float depth;
        float expected;
    } blocks[] = {
        { -1, 1.0f, 0.5f }, { 127, 1.0f, 1.0f }, { -1, 1.0f, 1.0f }, { 0, 1.0f, 0.0f },
        { 127, -0.5f, -0.5f }, { -1, -0.5f, -0.5f }, { -1, 0.25f, 0.25f },
    };
    // Read again after each block and after the second preparation, so the row's storage must stay
    // where it is.
    const float* row = processor->modRouter.sourceBuffers[13];
    for (const auto& b : blocks)
    {
        // The first device's depth parameter has no number in its name, unlike its type parameter.
        setParam(*processor, "sourceDepth", b.depth);
        juce::MidiBuffer midi;
        if (b.wheel >= 0)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, b.wheel), 3);
        runBlock(*processor, midi);
        for (int i = 0; i < ModRouter::bufferSize; ++i)
            ASSERT_NEAR(row[i], b.expected, 1.0e-6f) << "wheel " << b.wheel << " depth " << b.depth << " at " << i;
    }

    // A new preparation writes the row again even at an unchanged output.
    std::fill(processor->modRouter.sourceBuffers[13], processor->modRouter.sourceBuffers[13] + 100, 9.0f);
    // The fill above damaged the row while the output stayed the same, so a comparison with the
    // last output alone would skip the write. The expected 0.25 is wheel value 1 times depth 0.25,
    // which also shows that the device's value survives the preparation.
    processor->prepareToPlay(48000.0, 64);
    juce::MidiBuffer none;
    runBlock(*processor, none);
    EXPECT_NEAR(row[0], 0.25f, 1.0e-6f);
}

TEST_F(ProcessorTest, MacroRowCarriesTheKnobOnlyForTheBlock)
{
    processor = makeProcessor();
    setParam(*processor, "macro1", -0.25f);
    processor->prepareToPlay(48000.0, 64);
    // A marker behind the 64 samples of the block. Unlike a device row, the macro row must be
    // written no further than the block, so the marker stays.
    processor->modRouter.sourceBuffers[12][100] = 7.0f;
    juce::MidiBuffer midi;
    runBlock(*processor, midi, 64);
    EXPECT_NEAR(processor->modRouter.sourceBuffers[12][0], -0.25f, 1.0e-6f);
    EXPECT_NEAR(processor->modRouter.sourceBuffers[12][63], -0.25f, 1.0e-6f);
    EXPECT_EQ(processor->modRouter.sourceBuffers[12][100], 7.0f);
}

TEST_F(ProcessorTest, WaveFollowerSmoothsTowardsTargetAndIgnoresMaskBitsBeyondTheRecords)
{
    processor = makeProcessor();
    setParam(*processor, "wf1Smooth", 0.5f);
    setParam(*processor, "wf1Depth", -1.0f);
    setParam(*processor, "wf2Smooth", 0.0f);
    setParam(*processor, "wf2Depth", 1.0f);
    processor->prepareToPlay(48000.0, 64);
    // A mask the editor got wrong must not run past the four records.
    processor->waveFollowerMask.store(0xFFFFFFFFu);
    for (auto& wf : processor->waveFollowers)
        wf.target = 1.0f;
    // Called directly, so the rows show the followers' work without the rest of the audio block.
    processor->processWaveFollowers(64);

    // Smooth 0.5 at 48 kHz: c = 0.5 * 30 / 48000 per sample.
    const float c = 0.5f * 30.0f / 48000.0f;
    // The state starts at 0.5 and closes the fraction c of its distance to the target 1 per
    // sample. After 64 samples about 0.9802 of the distance 0.5 is left, so the state is near
    // 0.5099 and the output, centred on 0 and turned over by the depth of -1, near -0.0198.
    const float expectedState = 1.0f - 0.5f * std::pow(1.0f - c, 64.0f);
    EXPECT_NEAR(processor->waveFollowers[0].state, expectedState, 1.0e-5f);
    const float out = (expectedState - 0.5f) * 2.0f * -1.0f;
    EXPECT_NEAR(processor->modRouter.getSourceValue(28), out, 1.0e-5f);
    EXPECT_NEAR(processor->modRouter.sourceBuffers[28][2047], out, 1.0e-5f);
    EXPECT_NEAR(processor->modRouter.sourceBuffers[28][63], out, 1.0e-5f);
    // The output falls from 0 towards its end value, so the first sample lies above it. After
    // sample 63 the row holds the end value.
    EXPECT_GT(processor->modRouter.sourceBuffers[28][0], out);
    // Smooth 0: the follower jumps to its target on the first sample.
    EXPECT_NEAR(processor->modRouter.sourceBuffers[29][0], 1.0f, 1.0e-6f);
}

TEST_F(ProcessorTest, WithNoWaveFollowersTheirRowsKeepTheirContents)
{
    processor = makeProcessor();
    processor->prepareToPlay(48000.0, 64);
    processor->waveFollowerMask.store(0u);
    processor->modRouter.sourceBuffers[28][0] = 0.25f;
    processor->processWaveFollowers(64);
    EXPECT_EQ(processor->modRouter.sourceBuffers[28][0], 0.25f);
}
