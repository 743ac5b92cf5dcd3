/*
 * Pins down what a processor looks like right after construction, before anything is prepared, and
 * how it reacts to an editor opening and to foreign state. The debug file is written by the
 * constructor, so tests that need it create the folder first and build the processor afterwards.
 * Each test makes its own processor for that reason.
 */
#include "support/TestSupport.h"

#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

using vesk::test::ProcessorTest;

namespace
{
// What construction writes when no startup file exists: no properties are loaded, so the count is
// 0 and both values read NONE.
const char* const kExpectedStateDebug =
    "=== VESK State Debug ===\r\n"
    "Constructor: calling loadStartupDefaults\r\n"
    "Constructor after load: numProps=0 windowWidth=NONE sourceColour_2=NONE\r\n";
}

TEST_F(ProcessorTest, FreshProcessorStartsWithItsDocumentedValues)
{
    processor = makeProcessor();
    auto& p = *processor;

    for (const auto& m : p.magnets)
    {
        EXPECT_FALSE(m.exists);
        EXPECT_FLOAT_EQ(m.posX, 0.5f);
        EXPECT_FLOAT_EQ(m.posY, 0.5f);
        EXPECT_EQ(m.cluster, -1);
        EXPECT_EQ(m.colour, 0xFF42A5F5u);
        EXPECT_EQ(m.colour2, 0xFFFF5252u);
        EXPECT_TRUE(m.speedLR);
        EXPECT_FALSE(m.speedDU);
    }

    EXPECT_EQ(p.looperSamplesRecorded, 0);
    EXPECT_EQ(p.looperWriteHead, 0);
    EXPECT_FALSE(p.looperCaptured.load());
    EXPECT_FALSE(p.looperPlayingFlag);
    EXPECT_EQ(p.looperBars, 64);
    EXPECT_FLOAT_EQ(p.loopEnd, 1.0f);
    // The far corner of the looper memory, last channel and last sample, must start as silence.
    EXPECT_EQ(p.looperX[7][VeskProcessor::kLooperLength - 1], 0.0f);

    EXPECT_FLOAT_EQ(p.outputGain, 0.5f);
    EXPECT_FLOAT_EQ(p.hostBpm.load(), 120.0f);
    EXPECT_EQ(p.voiceLimit.load(), 64);
    EXPECT_EQ(p.numVoices, 0);
    EXPECT_TRUE(p.captureRequested.load());
    EXPECT_FALSE(p.fullVoiceDisplay.load());
    EXPECT_FALSE(p.stateRestored.load());
    EXPECT_EQ(p.draggedTarget.load(), -1);
    EXPECT_EQ(p.motionRecordingMagnet.load(), -1);
    EXPECT_EQ(p.delayFbMode, 2);
    EXPECT_TRUE(p.brickwallLimiter);
    EXPECT_TRUE(p.autoDampEnabled);

    for (const auto& s : p.stepSeqSources)
    {
        EXPECT_EQ(s.currentStep, 0);
        EXPECT_EQ(s.stepCount, 16);
        for (float v : s.steps)
            EXPECT_FLOAT_EQ(v, 0.5f);
    }

    // The pointers must lead into this processor's own array, in the same order.
    for (int i = 0; i < kNumWaveFollowers; ++i)
        EXPECT_EQ(p.waveFollowerPtrs[i], &p.waveFollowers[i]);
}

// These are bound later, so code that runs before the processor is prepared has to expect null in
// all of them.
TEST_F(ProcessorTest, BoundPointersAreNullBeforePrepare)
{
    processor = makeProcessor();
    auto& p = *processor;
    for (auto* v : p.voices)
        EXPECT_EQ(v, nullptr);
    for (auto* r : p.optionRaw)
        EXPECT_EQ(r, nullptr);
    for (auto& row : p.magnetRaw)
        for (auto* r : row)
            EXPECT_EQ(r, nullptr);
    for (auto* r : p.clusterRaw)
        EXPECT_EQ(r, nullptr);
    for (auto& b : p.magMacroBindings)
    {
        EXPECT_FALSE(b.bound);
        EXPECT_EQ(b.macroParam, nullptr);
        for (auto& l : b.links)
            EXPECT_EQ(l.raw, nullptr);
    }
}

TEST_F(ProcessorTest, MagnetMacrosKnowTheirParameters)
{
    processor = makeProcessor();
    auto& b = processor->magMacroBindings;
    // First and last checked entries, 0 and 13, tie a macro to the base name of its target; a
    // shifted table would show here.
    EXPECT_STREQ(b[0].macroId, "magMacroForce");
    EXPECT_STREQ(b[0].targetBase, "magForce");
    EXPECT_STREQ(b[13].macroId, "magMacroFx");
    EXPECT_STREQ(b[13].targetBase, "magFx");
    for (auto& binding : b)
    {
        // A misspelt id would find no parameter and return null.
        EXPECT_NE(processor->parameters.getParameter(binding.macroId), nullptr) << binding.macroId;
        EXPECT_TRUE(binding.asleep);
    }
}

TEST_F(ProcessorTest, StateDebugFileIsWrittenWithWindowsLineEnds)
{
    auto folder = home->veskFolder();
    ASSERT_TRUE(folder.createDirectory());
    processor = makeProcessor();

    // Compared byte for byte further down, because reading it as text could hide the line ends.
    auto file = folder.getChildFile("state_debug.txt");
    ASSERT_TRUE(file.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), juce::String(kExpectedStateDebug));
}

TEST_F(ProcessorTest, SecondProcessorReplacesTheStateDebugFile)
{
    auto folder = home->veskFolder();
    ASSERT_TRUE(folder.createDirectory());
    auto file = folder.getChildFile("state_debug.txt");
    processor = makeProcessor();
    // Marks the first file, so the exact comparison below fails if the second processor appends
    // instead of replacing.
    ASSERT_TRUE(file.appendText("left over\n"));

    auto second = makeProcessor();
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), juce::String(kExpectedStateDebug));
}

TEST_F(ProcessorTest, MissingFolderIsNotCreatedAndConstructionGoesOn)
{
    // The folder is deliberately not created first: the debug file is skipped and construction
    // still has to finish.
    processor = makeProcessor();
    EXPECT_FALSE(home->veskFolder().getChildFile("state_debug.txt").exists());
    EXPECT_EQ(processor->getName(), "VESK");
}

TEST_F(ProcessorTest, EditorMarksItselfOnTheProcessor)
{
    // The inner scope ends the editor's life before the last checks.
    processor = makeProcessor();
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
        ASSERT_NE(dynamic_cast<VeskEditor*>(editor.get()), nullptr);
        EXPECT_TRUE(processor->editorOpen.load());
        // Opening an editor sets this flag even though no state has been restored in this test.
        EXPECT_TRUE(processor->stateRestored.load());
        EXPECT_TRUE(processor->fullVoiceDisplay.load());
    }
    EXPECT_FALSE(processor->editorOpen.load());
    // Unlike the open flag, this one stays set after the editor is gone.
    EXPECT_TRUE(processor->fullVoiceDisplay.load());
}

TEST_F(ProcessorTest, StateFromAnotherProcessorTypeIsRefused)
{
    processor = makeProcessor();
    // Wrapped as valid binary, so only the root name can lead to the refusal.
    juce::XmlElement foreign("SOMETHING_ELSE");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(foreign, blob);
    processor->setStateInformation(blob.getData(), (int) blob.getSize());
    EXPECT_FALSE(processor->stateRestored.load());
    // A refused state must not start the muting that goes with a restore.
    EXPECT_EQ(processor->restoreMuteBlocks.load(), 0);

    // Null data of length 0 has to be turned away in the same manner, without being read.
    processor->setStateInformation(nullptr, 0);
    EXPECT_FALSE(processor->stateRestored.load());
}
