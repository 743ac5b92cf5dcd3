// The nesting guard in front of the XML parser for user files.

#include "processor/VeskProcessor.h"
#include "style/SafeXml.h"
#include "style/Settings.h"
#include "style/StartupFiles.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using namespace vesk::test;

// The name becomes part of the test name, so it may hold only letters, digits and underscores.
struct NestingCase
{
    const char* name;
    juce::String text;
    int limit;
    bool within;
};

class XmlNestingTest : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P(XmlNestingTest, Estimate)
{
    EXPECT_EQ(xmlNestingWithin(GetParam().text, GetParam().limit), GetParam().within);
}

// Depth counts elements open at once, a self-closing one included: a, b and c reach 3 in
// AtTheLimit. In the quoted cases the "/>" belongs to the attribute value, so ten tags stay open
// against a limit of 5; taken as a close, it would make them look like siblings.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlNestingTest,
    ::testing::Values(
        NestingCase { "SelfClosingSiblings", "<?xml version=\"1.0\"?><R>" + juce::String::repeatedString("<P id=\"a\"/>", 5000) + "</R>", 2, true },
        NestingCase { "ClosedSiblings", "<R>" + juce::String::repeatedString("<P>x</P>", 5000) + "</R>", 2, true },
        NestingCase { "AtTheLimit", "<a><b><c/></b></a>", 3, true },
        NestingCase { "OverTheLimit", "<a><b><c><d/></c></b></a>", 3, false },
        NestingCase { "QuotedCloseInsideAnAttribute", juce::String::repeatedString("<a x=\"/>\">", 10), 5, false },
        NestingCase { "SingleQuotes", juce::String::repeatedString("<a x='/>'>", 10), 5, false },
        NestingCase { "CommentsAndDeclarationsOpenNothing", juce::String::repeatedString("<!-- c --><?p?>", 100) + "<a/>", 1, true },
        NestingCase { "OpenTagsWithoutEnd", juce::String::repeatedString("<a>", 300000), 256, false }),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

TEST(SafeXml, BinaryFormReadsAsTheFrameworkWritesIt)
{
    juce::XmlElement element("PARAMETERS");
    element.setAttribute("presetName", "Bin");
    element.createNewChildElement("PARAM")->setAttribute("id", "x");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(element, blob);
    auto parsed = parseBinaryUserXml(blob.getData(), blob.getSize());
    ASSERT_NE(parsed, nullptr);
    // The false makes the order of attributes count as well.
    EXPECT_TRUE(parsed->isEquivalentTo(&element, false));
    // The framework puts an 8-byte header before the text, so these 8 bytes carry no XML at all.
    EXPECT_EQ(parseBinaryUserXml(blob.getData(), 8), nullptr);
    EXPECT_EQ(parseBinaryUserXml(nullptr, 100), nullptr);
    const juce::String text = "<PARAMETERS/>";
    // Plain XML of 13 characters is longer than the header, so it is refused for lacking the right
    // one and not for its length.
    EXPECT_EQ(parseBinaryUserXml(text.toRawUTF8(), (size_t) text.length()), nullptr);
}

class SafeXmlFileTest : public ProcessorTest
{
};

TEST_F(SafeXmlFileTest, ADeeplyNestedDefaultStartIsIgnoredAtStartAndOnLoadDefault)
{
    getVeskFolder().createDirectory();
    // Written before the processor is made, since the start file is read during construction.
    ASSERT_TRUE(getDefaultStartFile().replaceWithText("<PARAMETERS>" + juce::String::repeatedString("<a>", 300000)));
    processor = makeProcessor();
    // The state keeps its normal root type instead of anything from the file.
    EXPECT_EQ(processor->parameters.state.getType().toString(), "PARAMETERS");
    Settings settings(&processor->parameters);
    int applied = 0;
    settings.onLoadDefault = [&applied](const juce::ValueTree&) { ++applied; };
    settings.loadDefaultState();
    // Loading must stop before the callback, so that listeners are not handed a state from a
    // refused file.
    EXPECT_EQ(applied, 0);
    // The button keeps its label when nothing was loaded.
    EXPECT_EQ(settings.loadDefaultButton.getButtonText(), "Load Default");
}
