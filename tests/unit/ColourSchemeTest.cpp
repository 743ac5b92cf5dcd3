// The colour scheme file over its one table of rows: the writer's exact
// file, the loader's rules, the first-open seed, and a whole editor's worth
// of stand-in widgets saved, changed and loaded back.

#include "processor/VeskProcessor.h"
#include "style/ColourScheme.h"
#include "style/PresetFiles.h"
#include "style/UiColours.h"
#include "support/TestSupport.h"

#include <deque>

using namespace vesk::test;

namespace
{
// Stand-ins for the editor's coloured widgets: every colour a plain field,
// laid into the scheme in file order the way the editor lays its widgets.
struct MagnetButtonStandIn
{
    // Decides whether the magnet's two P: lines are written. Either colour setter turns it on, and
    // the scheme's reset turns it off again.
    bool ownColours = false;
    juce::Colour ownBlue { 0xFF42A5F5u }, ownRed { 0xFFFF5252u };
};

// Builds the whole row table in its constructor, and the order of the calls there is the line
// order of the saved file. The rows hold references into this object and into the router, so the
// object must not be moved, and the router must outlive the use of the scheme.
struct EditorStandIn
{
    explicit EditorStandIn(ModRouter& router)
    {
        addSourceColourRows(scheme, router);
        // Adds one K: row per key, in list order. The optional present test is stored in the row
        // and asked later, when the scheme is saved or loaded, not here.
        auto knobs = [this](const juce::StringArray& keys, std::function<bool()> present = {})
        {
            for (const auto& key : keys)
                scheme.addField("K:", key, knob(key), {}, present);
        };
        knobs(colourkeys::fixedKnobKeys());
        for (int n = 1; n <= 8; ++n)
            knobs(colourkeys::stepSequencerKnobKeys(n));
        for (int n = 1; n <= 3; ++n)
            knobs(colourkeys::waveFollowerKnobKeys(n));
        for (auto* key : { "octave", "octaveVal", "voices", "voicesVal", "delayTime", "delayTimeVal" })
            scheme.addField("D:", key, field());
        scheme.addField("E:", "env1Graph", field());
        scheme.addField("E:", "env2Graph", field());
        knobs(colourkeys::envelopeKnobKeys(1));
        knobs(colourkeys::envelopeKnobKeys(2));
        for (int n = 3; n <= 8; ++n)
        {
            // Takes n by value because the loop has moved on by the time the row asks. The row is
            // registered either way, so a test can make strip 5 appear by setting envExists[5]
            // after construction.
            auto exists = [this, n] { return envExists[n]; };
            knobs(colourkeys::envelopeKnobKeys(n), exists);
            scheme.addField("E:", "env" + juce::String(n) + "Graph", field(), {}, exists);
        }
        for (int n = 1; n <= 8; ++n)
            knobs(colourkeys::lfoKnobKeys(n));
        for (int n = 1; n <= 5; ++n)
            knobs(colourkeys::extraOscKnobKeys(n));
        for (int n = 1; n <= 8; ++n)
            scheme.addField("B:", "lfo" + juce::String(n) + "Btn", field());
        for (int n = 1; n <= 5; ++n)
        {
            scheme.addField("B:", "eo" + juce::String(n) + "Oct", field());
            scheme.addField("B:", "eo" + juce::String(n) + "OctVal", field());
        }
        for (int n = 1; n <= 8; ++n)
        {
            scheme.addField("B:", "ss" + juce::String(n) + "Btn", field());
            auto& bright = brightBars[n - 1];
            auto& bar = field();
            // The two names are references to a deque element and an array element, so capturing
            // them by reference stays valid after the loop body ends. The bright colour has no
            // line of its own; this callback derives it from the bar's.
            scheme.addField("B:", "ss" + juce::String(n) + "Bar", bar, [&bar, &bright] { bright = bar.brighter(0.5f); });
        }
        addGlobalPolarityRows(scheme);
        for (int i = 0; i < 8; ++i)
        {
            auto& m = magnets[i];
            // The reset comes before the file's lines are applied. A magnet with no lines in the
            // file therefore falls back to its default pair instead of keeping the colours of the
            // previous scheme.
            scheme.addReset([&m] { m = {}; });
            // These keys count from 0, so the first magnet gives P:m0b and P:m0r, while the strips
            // above count from 1. A line for one colour alone is enough to switch ownColours on.
            ColourSchemeRow blue { "P:", "m" + juce::String(i) + "b", [&m] { return m.ownBlue; },
                                   [&m](juce::Colour c) { m.ownBlue = c; m.ownColours = true; }, [&m] { return m.ownColours; }, {} };
            ColourSchemeRow red { "P:", "m" + juce::String(i) + "r", [&m] { return m.ownRed; },
                                  [&m](juce::Colour c) { m.ownRed = c; m.ownColours = true; }, [&m] { return m.ownColours; }, {} };
            scheme.add(blue);
            scheme.add(red);
        }
        // Source devices show their source's colour whatever their line says.
        scheme.addAfterLoad([this, &router] { knob("sourceDepth") = juce::Colour(router.getSourceColour(13)); });
    }

    // Knobs with the same key are one knob here.
    juce::Colour& knob(const juce::String& key)
    {
        // A key that is listed twice, such as magForce, gets two rows over one field, so both
        // saved lines carry the same value.
        auto it = knobIndex.find(key);
        if (it != knobIndex.end())
            return *it->second;
        auto& c = field();
        knobIndex[key] = &c;
        return c;
    }
    // A new field starts as 0xFF008916, which the file shows as -16742122: the low part 0x8916 is
    // 35094, and 35094 - 16777216 gives that signed number.
    juce::Colour& field()
    {
        fields.push_back(juce::Colour(0xFF008916u));
        return fields.back();
    }

    ColourScheme scheme;
    std::deque<juce::Colour> fields; // stable addresses
    std::map<juce::String, juce::Colour*> knobIndex;
    // Nine entries let the strip number be the index. Only 3 to 8 are asked for, as envelopes 1
    // and 2 have rows without a present test.
    bool envExists[9] = {};
    juce::Colour brightBars[8];
    MagnetButtonStandIn magnets[8];
};

class ColourSchemeTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        // Comes after makeProcessor because the rows take the processor's router by reference.
        rig = std::make_unique<EditorStandIn>(processor->modRouter);
    }
    void TearDown() override
    {
        // The two polarity colours are globals that outlive the fixture, so they are put back for
        // the next test.
        globalBlue = juce::Colour(0xFF42A5F5u);
        globalRed = juce::Colour(0xFFFF5252u);
        // The rig goes before the base class tears down, since its rows still refer to the
        // processor's router.
        rig.reset();
        ProcessorTest::TearDown();
    }

    juce::StringArray savedLines()
    {
        EXPECT_TRUE(rig->scheme.saveToDisk());
        juce::StringArray lines;
        // Splits at line feeds only, so a carriage return stays at the end of its line and the
        // tests can check the exact line endings.
        lines.addTokens(getColourSchemeFile().loadFileAsString(), "\n", "");
        return lines;
    }

    void loadText(const juce::String& text)
    {
        getColourSchemeFile().getParentDirectory().createDirectory();
        // A failed ASSERT returns from this helper only, and the calling test carries on. ASSERT
        // also needs a function that returns void.
        ASSERT_TRUE(getColourSchemeFile().replaceWithText(text));
        rig->scheme.loadFromDisk();
    }

    // Flattens the whole state into one list, so a single comparison covers the sources, the
    // fields, the derived bright bars, the magnets with their flags and the two globals.
    std::vector<uint32_t> everyColour()
    {
        std::vector<uint32_t> all;
        for (int s = 0; s < 43; ++s)
            all.push_back(processor->modRouter.getSourceColour(s));
        for (auto& c : rig->fields)
            all.push_back(c.getARGB());
        for (auto& c : rig->brightBars)
            all.push_back(c.getARGB());
        for (auto& m : rig->magnets)
            all.insert(all.end(), { (uint32_t) m.ownColours, m.ownBlue.getARGB(), m.ownRed.getARGB() });
        all.insert(all.end(), { globalBlue.getARGB(), globalRed.getARGB() });
        return all;
    }

    std::unique_ptr<EditorStandIn> rig;
};
} // namespace

TEST_F(ColourSchemeTest, TheWrittenFileHasItsLinesInOrderWithCrLfAndNoFinalLineEnd)
{
    const auto lines = savedLines();
    // The total is 43 sources, 114 fixed knobs, 38 sequencer and follower knobs, 6 D: lines, 12
    // for envelopes 1 and 2, 32 LFO knobs, 20 oscillator knobs, 34 B: lines and 2 global colours.
    // A new row changes this number and the index of each line after it.
    ASSERT_EQ(lines.size(), 301);
    for (int s = 0; s < 43; ++s)
        EXPECT_EQ(lines[s], "S:" + juce::String(s) + "=-12409355\r");
    EXPECT_EQ(lines[43], "K:pitch=-16742122\r");
    EXPECT_TRUE(lines[300].startsWith("P:globalRed="));
    EXPECT_EQ(lines[300], "P:globalRed=-44462"); // the last line has no line end
    EXPECT_EQ(lines[299], "P:globalBlue=-12409355\r");
    EXPECT_FALSE(getColourSchemeFile().loadFileAsString().endsWithChar('\n'));

    // The edited magnet's Force and Delay come twice, with one value.
    EXPECT_EQ(lines.indexOf("K:magForce=-16742122\r"), 43 + 72);
    // The search starts one past the first hit at 43 + 72, so it finds the second row of the
    // shared knob.
    EXPECT_EQ(lines.indexOf("K:magForce=-16742122\r", false, 43 + 73), 43 + 89);

    int ssLine = lines.indexOf("K:ss1Speed=-16742122\r");
    EXPECT_EQ(ssLine, 43 + 114);
    // The sequencer and follower knobs add 32 + 6 lines after the fixed ones, which puts the first
    // D: line at index 195. Six D: lines later, env1Graph is at 201.
    EXPECT_TRUE(lines[43 + 114 + 32 + 6].startsWith("D:octave="));
    EXPECT_TRUE(lines[201].startsWith("E:env1Graph="));
    EXPECT_TRUE(lines[213].startsWith("K:lfo1Speed="));
    EXPECT_TRUE(lines[245].startsWith("K:eo1Blend="));
    EXPECT_TRUE(lines[265].startsWith("B:lfo1Btn="));
    EXPECT_TRUE(lines[273].startsWith("B:eo1Oct="));
    EXPECT_TRUE(lines[283].startsWith("B:ss1Btn="));
    EXPECT_TRUE(lines[298].startsWith("B:ss8Bar="));
}

TEST_F(ColourSchemeTest, SpawnedStripsAndOwnMagnetColoursAddTheirLines)
{
    rig->envExists[5] = true;
    rig->magnets[0].ownColours = true;
    rig->magnets[0].ownBlue = juce::Colour(0xFF000001u);
    auto lines = savedLines();
    // Envelope 5 adds five knob lines and its graph, and magnet 0 adds its blue and red.
    ASSERT_EQ(lines.size(), 301 + 6 + 2);
    const int env2Depth = lines.indexOf("K:env2Depth=-16742122\r");
    ASSERT_GT(env2Depth, 0);
    EXPECT_EQ(lines[env2Depth + 1], "K:env5Attack=-16742122\r");
    EXPECT_EQ(lines[env2Depth + 5], "K:env5Depth=-16742122\r");
    EXPECT_EQ(lines[env2Depth + 6], "E:env5Graph=-16742122\r");
    EXPECT_TRUE(lines[env2Depth + 7].startsWith("K:lfo1Speed="));
    EXPECT_EQ(lines[lines.size() - 3], "P:globalRed=-44462\r");
    EXPECT_EQ(lines[lines.size() - 2], "P:m0b=-16777215\r");
    // Only the blue was changed, but the red is written too, at its default, because both rows ask
    // the same flag.
    EXPECT_EQ(lines[lines.size() - 1], "P:m0r=-44462");
}

TEST_F(ColourSchemeTest, SavingThenChangingEveryColourThenLoadingRestoresEveryColour)
{
    // Absent strips are neither saved nor loaded, so the strips must all exist for their colours
    // to come back.
    for (auto& e : rig->envExists)
        e = true;
    juce::Random random(7);
    // The OR keeps the value from being 0, which the loader would ignore. A random 0 becomes
    // 0x01000000. The constant seed makes each run use the same colours.
    auto randomColour = [&random] { return juce::Colour((juce::uint32) random.nextInt() | 0x01000000u); };
    for (int s = 0; s < 43; ++s)
        processor->modRouter.setSourceColour(s, randomColour().getARGB());
    for (auto& c : rig->fields)
        c = randomColour();
    rig->magnets[2] = { true, randomColour(), randomColour() };
    globalBlue = randomColour();
    globalRed = randomColour();
    // What a load derives: the bright bars and the source device's knob.
    rig->scheme.apply(rig->scheme.text());
    // Taken after the apply above, so the bright bars and the sourceDepth knob already hold what a
    // load gives them. Without that step they would differ after loading, though nothing was lost.
    const auto saved = everyColour();
    ASSERT_TRUE(rig->scheme.saveToDisk());

    for (int s = 0; s < 43; ++s)
        processor->modRouter.setSourceColour(s, randomColour().getARGB());
    for (auto& c : rig->fields)
        c = randomColour();
    for (auto& c : rig->brightBars)
        c = randomColour();
    rig->magnets[2] = {};
    // Magnet 5 had no own colours when the file was saved, so no line mentions it. Only the reset
    // can bring it back to its defaults.
    rig->magnets[5] = { true, randomColour(), randomColour() };
    globalBlue = randomColour();
    globalRed = randomColour();
    // Shows that the state really changed, as otherwise the final comparison would pass even if
    // the load did nothing.
    ASSERT_NE(everyColour(), saved);

    rig->scheme.loadFromDisk();
    EXPECT_EQ(everyColour(), saved);
}

// One loader rule: the file's text and a check that runs after it is loaded. The name becomes part
// of the test's name, so it must be unique and use only letters, digits and underscores.
struct LoaderCase
{
    const char* name;
    const char* text;
    std::function<void(EditorStandIn&, VeskProcessor&)> check;
};

class ColourSchemeLoaderTest : public ColourSchemeTest, public ::testing::WithParamInterface<LoaderCase>
{
};

TEST_P(ColourSchemeLoaderTest, Rule)
{
    // A known starting point that every case can compare with.
    globalBlue = juce::Colour(0xFF111111u);
    // The starting colours differ from the defaults, so a check can tell a value that was kept
    // from one that was reset.
    rig->magnets[1] = { true, juce::Colour(0xFF222222u), juce::Colour(0xFF333333u) };
    rig->knob("cutoff") = juce::Colour(0xFF444444u);
    processor->modRouter.setSourceColour(0, 0xFF555555u);
    loadText(GetParam().text);
    GetParam().check(*rig, *processor);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ColourSchemeLoaderTest,
    ::testing::Values(
        LoaderCase { "EmptyResetsOnlyThePolarityColours", "",
                     [](EditorStandIn& r, VeskProcessor& p)
                     {
                         EXPECT_EQ(globalBlue.getARGB(), 0xFF42A5F5u);
                         EXPECT_FALSE(r.magnets[1].ownColours);
                         EXPECT_EQ(r.magnets[1].ownBlue.getARGB(), 0xFF42A5F5u);
                         // Knobs and sources have no reset, so without a line they keep what they
                         // had, unlike the magnets and the global colours.
                         EXPECT_EQ(r.knob("cutoff").getARGB(), 0xFF444444u);
                         EXPECT_EQ(p.modRouter.getSourceColour(0), 0xFF555555u);
                         EXPECT_EQ(r.knob("sourceDepth").getARGB(), p.modRouter.getSourceColour(13));
                     } },
        LoaderCase { "TheLaterKeyWins", "K:cutoff=-1\r\nK:cutoff=-16711936",
                     [](EditorStandIn& r, VeskProcessor&) { EXPECT_EQ(r.knob("cutoff").getARGB(), 0xFF00FF00u); } },
        LoaderCase { "AZeroValueIsIgnored", "K:cutoff=0\nS:0=0",
                     [](EditorStandIn& r, VeskProcessor& p)
                     {
                         EXPECT_EQ(r.knob("cutoff").getARGB(), 0xFF444444u);
                         EXPECT_EQ(p.modRouter.getSourceColour(0), 0xFF555555u);
                     } },
        LoaderCase { "AnUnprefixedLineIsASourceColour", "12=-44462",
                     [](EditorStandIn&, VeskProcessor& p) { EXPECT_EQ(p.modRouter.getSourceColour(12), 0xFFFF5252u); } },
        LoaderCase { "AnUnknownPrefixReadsAsSourceZero", "X:whatever=-16711936",
                     [](EditorStandIn&, VeskProcessor& p) { EXPECT_EQ(p.modRouter.getSourceColour(0), 0xFF00FF00u); } },
        LoaderCase { "ALegacyLineAfterAPrefixedOneWins", "S:7=-1\n7=-16711936",
                     [](EditorStandIn&, VeskProcessor& p) { EXPECT_EQ(p.modRouter.getSourceColour(7), 0xFF00FF00u); } },
        LoaderCase { "OwnMagnetColoursSwitchOwnColoursOn", "P:m3b=-16711936",
                     [](EditorStandIn& r, VeskProcessor&)
                     {
                         // One blue line turns the flag on while the red stays at its default.
                         // Magnet 1, set up by the test body but not named in the text, is reset.
                         EXPECT_TRUE(r.magnets[3].ownColours);
                         EXPECT_EQ(r.magnets[3].ownBlue.getARGB(), 0xFF00FF00u);
                         EXPECT_EQ(r.magnets[3].ownRed.getARGB(), 0xFFFF5252u);
                         EXPECT_FALSE(r.magnets[1].ownColours);
                     } },
        LoaderCase { "TheSourceDeviceKnobFollowsItsSource", "K:sourceDepth=-1\nS:13=-16711936",
                     [](EditorStandIn& r, VeskProcessor&) { EXPECT_EQ(r.knob("sourceDepth").getARGB(), 0xFF00FF00u); } },
        LoaderCase { "AnAbsentStripsLinesChangeNothing", "E:env4Graph=-1\nK:env4Attack=-1",
                     [](EditorStandIn& r, VeskProcessor&) { EXPECT_EQ(r.knob("env4Attack").getARGB(), 0xFF008916u); } },
        LoaderCase { "BarsGetTheirBrightColour", "B:ss2Bar=-16777216",
                     [](EditorStandIn& r, VeskProcessor&)
                     { EXPECT_EQ(r.brightBars[1].getARGB(), juce::Colour(0xFF000000u).brighter(0.5f).getARGB()); } },
        LoaderCase { "MalformedLinesAreSkipped",
                     "K:cutoff\nK:cutoff=\nS:43=-1\nS:-1=-1\nK:cutoff=99999999999\nK:cutoff=-2147483649\nK:nosuchknob=-1\nD:nosuch=-1\nglobalBlue",
                     [](EditorStandIn& r, VeskProcessor& p)
                     {
                         // The cutoff lines have no equals sign, no value, or a number outside 32
                         // bits; -2147483649 is one below the smallest. Sources run from 0 to 42,
                         // so 43 and -1 are both out of range.
                         EXPECT_EQ(r.knob("cutoff").getARGB(), 0xFF444444u);
                         EXPECT_EQ(p.modRouter.getSourceColour(0), 0xFF555555u);
                     } },
        LoaderCase { "ValuesReadAsFarAsTheyAreNumbers", "K:cutoff=-16711936junk\nS: 5=-1",
                     [](EditorStandIn& r, VeskProcessor& p)
                     {
                         // Reading stops at the j, which leaves -16711936, or 0xFF00FF00. The
                         // blank before the 5 in the source number is skipped.
                         EXPECT_EQ(r.knob("cutoff").getARGB(), 0xFF00FF00u);
                         EXPECT_EQ(p.modRouter.getSourceColour(5), 0xFFFFFFFFu);
                     } }),
    [](const ::testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

TEST_F(ColourSchemeTest, TheFirstOpenSeedsTheFileFromTheDefaultPalette)
{
    globalBlue = juce::Colour(0xFF111111u);
    rig->scheme.loadFromDisk(); // neither file: nothing at all changes
    EXPECT_EQ(globalBlue.getARGB(), 0xFF111111u);
    EXPECT_FALSE(getColourSchemeFile().exists());

    getPalettesFolder().createDirectory();
    ASSERT_TRUE(getPalettesFolder().getChildFile("default.veskpalette").replaceWithText("K:cutoff=-16711936\r\nS:4=-1"));
    rig->scheme.loadFromDisk();
    EXPECT_TRUE(getColourSchemeFile().existsAsFile());
    EXPECT_EQ(rig->knob("cutoff").getARGB(), 0xFF00FF00u);
    EXPECT_EQ(processor->modRouter.getSourceColour(4), 0xFFFFFFFFu);
    // The palette text has no polarity line, so the global colour goes to its default. Seeding
    // thus follows the same reset rule as an ordinary load.
    EXPECT_EQ(globalBlue.getARGB(), 0xFF42A5F5u);

    // From then on the scheme file itself is read.
    ASSERT_TRUE(getColourSchemeFile().replaceWithText("K:cutoff=-1"));
    rig->scheme.loadFromDisk();
    // The palette still says green for this knob, so white proves that it is not read again once
    // the scheme file exists.
    EXPECT_EQ(rig->knob("cutoff").getARGB(), 0xFFFFFFFFu);
}
