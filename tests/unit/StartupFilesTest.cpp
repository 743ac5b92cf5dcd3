/*
 * Checks what a processor takes from two files in the home folder at construction: a default state
 * and a background colour. A test puts a file in place, then calls makeProcessor, and that order
 * matters because construction is the step under test. Parameters and mod routing are read back
 * from the processor, but the colour lands in the global backgroundColour, which outlives both the
 * processor and the test.
 */
#include "processor/VeskProcessor.h"
#include "style/StartupFiles.h"
#include "style/UiColours.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using namespace vesk::test;

namespace
{
class StartupFilesTest : public ProcessorTest
{
protected:
    void TearDown() override
    {
        // Put back by hand because destroying the processor does not undo a change to a global,
        // and the next test may expect the start colour.
        backgroundColour = juce::Colour(0xFF1A1A2Eu);
        ProcessorTest::TearDown();
    }

    juce::File folder() { return home->veskFolder(); }

    void writeDefaults(const juce::String& rootTag, float chorusAmt)
    {
        auto source = makeProcessor();
        setParam(*source, "chorusAmt", chorusAmt);
        auto tree = source->getFullState();
        // These two go on the root of the tree rather than through a parameter, so a restore that
        // only walks the parameters would miss them.
        tree.setProperty("mod_40_0_src", 9, nullptr);
        tree.setProperty("mod_40_0_amt", 0.5, nullptr);
        auto xml = tree.createXml();
        // Renamed after the XML is built, so files for different tags differ in nothing but the
        // root name.
        xml->setTagName(rootTag);
        folder().createDirectory();
        ASSERT_TRUE(xml->writeTo(getDefaultStartFile()));
    }
};
} // namespace

TEST_F(StartupFilesTest, FilesLiveInTheVeskFolder)
{
    EXPECT_EQ(getDefaultStartFile(), folder().getChildFile("default.start"));
    EXPECT_EQ(getBackgroundColourFile(), folder().getChildFile("bgcolour"));
}

TEST_F(StartupFilesTest, WithoutAFolderTheProcessorStartsWithDefaultsAndCreatesNothing)
{
    processor = makeProcessor();
    EXPECT_FLOAT_EQ(rawParam(*processor, "chorusAmt"), 0.0f);
    EXPECT_EQ(backgroundColour.getARGB(), 0xFF1A1A2Eu);
    EXPECT_FALSE(folder().exists());
}

TEST_F(StartupFilesTest, DefaultsAreAppliedThroughTheFullRestoreForEitherCase)
{
    for (const char* tag : { "PARAMETERS", "parameters", "Parameters" })
    {
        SCOPED_TRACE(tag);
        writeDefaults(tag, 0.7f);
        processor = makeProcessor();
        EXPECT_NEAR(rawParam(*processor, "chorusAmt"), 0.7f, 1e-6f);
        // Root keys only the full restore reads.
        EXPECT_TRUE(processor->modRouter.mappings[40][0].isUsed());
        EXPECT_EQ(processor->modRouter.mappings[40][0].getSource(), 9);
    }
}

TEST_F(StartupFilesTest, DefaultsWithAnotherRootOrBrokenXmlAreIgnored)
{
    writeDefaults("PRESET", 0.7f);
    processor = makeProcessor();
    EXPECT_FLOAT_EQ(rawParam(*processor, "chorusAmt"), 0.0f);
    EXPECT_FALSE(processor->modRouter.mappings[40][0].isUsed());

    // The root name and value would be accepted here. The text stops before the PARAM element is
    // closed, so only the parse can fail.
    ASSERT_TRUE(getDefaultStartFile().replaceWithText("<PARAMETERS><PARAM id=\"chorusAmt\" value=\"0.7\""));
    processor = makeProcessor();
    EXPECT_FLOAT_EQ(rawParam(*processor, "chorusAmt"), 0.0f);
}

struct ColourCase
{
    const char* name;
    const char* text;
    uint32_t expected;
};

class BackgroundColourFile : public StartupFilesTest, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(BackgroundColourFile, IsReadWhenLongEnough)
{
    const auto c = GetParam();
    folder().createDirectory();
    ASSERT_TRUE(getBackgroundColourFile().replaceWithText(c.text));
    processor = makeProcessor();
    EXPECT_EQ(backgroundColour.getARGB(), c.expected);
}

// Eight hex digits count after trimming, alpha first: "  ff102030 \r\n" gives 0xFF102030. Six or
// seven digits are too short and leave the start colour, so no alpha is filled in for "42a5f5".
INSTANTIATE_TEST_SUITE_P(
    Cases, BackgroundColourFile,
    ::testing::Values(ColourCase { "withLineBreak", "ff42a5f5\n", 0xFF42A5F5u },
                      ColourCase { "surroundedBySpace", "  ff102030 \r\n", 0xFF102030u },
                      ColourCase { "sixDigits", "42a5f5", 0xFF1A1A2Eu },
                      ColourCase { "sevenDigits", "f42a5f5", 0xFF1A1A2Eu },
                      ColourCase { "empty", "", 0xFF1A1A2Eu }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupFilesTest, SettingTheBackgroundStoresItForTheNextProcessor)
{
    setBackgroundColour(juce::Colour(0xFF123456u));
    EXPECT_EQ(backgroundColour.getARGB(), 0xFF123456u);
    EXPECT_EQ(getBackgroundColourFile().loadFileAsString(), "ff123456");

    // Without this reset the last check would pass on the value still in the global. Now
    // 0xFF123456 can only come from the file.
    backgroundColour = juce::Colour(0xFF1A1A2Eu);
    processor = makeProcessor();
    EXPECT_EQ(backgroundColour.getARGB(), 0xFF123456u);
}
