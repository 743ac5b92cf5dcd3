/*
 * Pins the answers a processor gives before prepareToPlay has run, from its name and MIDI flags to
 * its single program and its bus layout.
 */
#include "support/TestSupport.h"

#include "processor/VeskProcessor.h"

using vesk::test::ProcessorTest;

TEST_F(ProcessorTest, OverridesReportWhatHostsExpect)
{
    processor = makeProcessor();
    EXPECT_EQ(processor->getName(), "VESK");
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_TRUE(processor->hasEditor());
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(processor->getProgramName(0), "Default");
    // Index 5 lies past the single program, so its name is empty.
    EXPECT_TRUE(processor->getProgramName(5).isEmpty());
}

TEST_F(ProcessorTest, BusLayoutIsOneStereoOutputAndNoInput)
{
    processor = makeProcessor();
    EXPECT_EQ(processor->getBusCount(true), 0);
    // Asserted because the lines below dereference the bus.
    ASSERT_EQ(processor->getBusCount(false), 1);
    auto* out = processor->getBus(false, 0);
    EXPECT_EQ(out->getName(), "Output");
    EXPECT_EQ(out->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(out->isEnabledByDefault());
}
