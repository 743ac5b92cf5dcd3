/*
 * Checks what prepareToPlay connects: LFOs and step sequencers to rows of the modulation router,
 * and cached raw pointers to the parameters behind them. Pointers are compared rather than values,
 * so a binding to a wrong parameter that happens to hold the same number still fails. Preparing a
 * second time has to refresh what depends on the sample rate and leave phases and magnets alone.
 */
#include "support/TestSupport.h"

#include "processor/VeskProcessor.h"

using vesk::test::ProcessorTest;

TEST_F(ProcessorTest, PrepareBindsSourcesToTheirRouterRows)
{
    processor = makeProcessor();
    auto& p = *processor;
    p.prepareToPlay(48000.0, 512);

    // The LFO rows are not one straight run: lfos[1] and lfos[7] fit 4 + k, giving 5 and 11, while
    // lfos[0] sits apart at row 2.
    EXPECT_EQ(p.lfos[0].sourceIndex, 2);
    EXPECT_EQ(p.lfos[0].output, p.modRouter.sourceBuffers[2]);
    EXPECT_EQ(p.lfos[1].sourceIndex, 5);
    EXPECT_EQ(p.lfos[7].sourceIndex, 11);
    for (int k = 0; k < kNumStepSeqSources; ++k)
    {
        EXPECT_EQ(p.stepSeqSources[k].sourceIndex, 20 + k);
        EXPECT_EQ(p.stepSeqSources[k].output, p.modRouter.sourceBuffers[20 + k]);
    }

    // The first sequencer's IDs carry no number, the second's carry 1.
    EXPECT_EQ(p.stepSeqSources[0].retrigSwitch, p.parameters.getRawParameterValue("stepSeqRetrig"));
    EXPECT_EQ(p.stepSeqSources[1].retrigSwitch, p.parameters.getRawParameterValue("stepSeq1Retrig"));
    EXPECT_EQ(p.stepSeqSources[7].stepCountValue, p.parameters.getRawParameterValue("stepSeq7StepCount"));

    // LFO IDs count from one, so lfos[2] belongs to "lfo3Retrig"; sequencer numbers equal the
    // array index.
    EXPECT_EQ(p.lfos[2].retrigSwitch, p.parameters.getRawParameterValue("lfo3Retrig"));
    EXPECT_EQ(p.lfos[2].speedParam, &p.paramRegistry.lfoSpeed[2]);
    EXPECT_EQ(p.lfos[0].hostBpm, &p.hostBpm);
}

TEST_F(ProcessorTest, PrepareBindsOptionAndMagnetRawValues)
{
    processor = makeProcessor();
    auto& p = *processor;
    p.prepareToPlay(44100.0, 256);

    for (int i = 0; i < VeskProcessor::kNumOptions; ++i)
        EXPECT_EQ(p.optionRaw[i], p.parameters.getRawParameterValue(kOptionIds[i])) << kOptionIds[i];
    EXPECT_NE(p.option(Option::looperLoopEnd), nullptr);

    EXPECT_EQ(p.magnetRaw[3][(int) MagnetFlag::exists], p.parameters.getRawParameterValue("mag3_exists"));
    EXPECT_EQ(p.magnetRaw[7][(int) MagnetFlag::parked], p.parameters.getRawParameterValue("mag7_parked"));
    EXPECT_EQ(p.clusterRaw[5], p.parameters.getRawParameterValue("mag5_cluster"));

    for (auto& b : p.magMacroBindings)
    {
        EXPECT_TRUE(b.bound);
        EXPECT_NE(b.macroParam, nullptr);
        // Link m belongs to magnet m, its ID being the base name followed by the index from zero.
        for (int m = 0; m < kNumMagnets; ++m)
            EXPECT_EQ(b.links[m].raw, p.parameters.getRawParameterValue(juce::String(b.targetBase) + juce::String(m)));
    }
    EXPECT_FLOAT_EQ(p.magMacroBindings[0].links[0].range.start, -2.0f); // magForce
    EXPECT_FLOAT_EQ(p.magMacroBindings[0].links[0].range.end, 2.0f);
}

TEST_F(ProcessorTest, PreparingAgainAtAnotherRateRebindsWithoutLosingState)
{
    processor = makeProcessor();
    auto& p = *processor;
    p.prepareToPlay(44100.0, 512);
    const auto* speedRecord = p.lfos[4].speedParam;
    p.lfos[4].phase = 0.25;
    p.magnets[2].exists = true;
    p.magnets[2].posX = 0.3f;

    p.prepareToPlay(96000.0, 1024);
    EXPECT_EQ(p.lfos[4].speedParam, speedRecord);
    EXPECT_EQ(p.lfos[4].sampleRate, 96000.0);
    EXPECT_EQ(p.stepSeqSources[3].sampleRate, 96000.0);
    // 192000 samples are two seconds at 96000 Hz, so the count must follow the new rate.
    EXPECT_EQ(p.paramRegistry.magForce[3].holdSamples, 192000);
    EXPECT_EQ(p.lfos[4].phase, 0.25);
    EXPECT_TRUE(p.magnets[2].exists);
    EXPECT_FLOAT_EQ(p.magnets[2].posX, 0.3f);
}
