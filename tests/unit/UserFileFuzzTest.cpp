// Files from outside into every loader of this layer: presets, palettes,
// "colours.start", "default.start" and "bgcolour", each truncated,
// bit-flipped or replaced by something foreign. Nothing may crash, and
// nothing may change beyond what a well-formed part of the file says.

#include "processor/VeskProcessor.h"
#include "style/ColourPaletteBrowser.h"
#include "style/ColourScheme.h"
#include "style/PresetBrowser.h"
#include "style/Settings.h"
#include "style/StartupFiles.h"
#include "style/UiColours.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <set>

using namespace vesk::test;

namespace
{
// Damaged forms of a well-formed file, and files of other kinds.
std::vector<juce::MemoryBlock> damagedVersions(const juce::MemoryBlock& good, int seed)
{
    std::vector<juce::MemoryBlock> out;
    const auto size = good.getSize();
    // For the 8-byte background file these lengths are 0, 1, 7, 2, 4 and 7. The guard below drops
    // lengths that would not shorten the file.
    for (size_t length : { (size_t) 0, (size_t) 1, (size_t) 7, size / 3, size / 2, size - 1 })
        if (length < size)
            out.emplace_back(good.getData(), length);

    juce::Random rng(seed);
    for (int i = 0; i < 24; ++i)
    {
        juce::MemoryBlock flipped(good);
        // One, two or three flips in turn. Two flips can hit the same bit and cancel out, so a
        // version made here may still equal the good file, and callers must accept a load that
        // succeeds.
        for (int f = 0; f < 1 + i % 3; ++f)
        {
            // nextInt needs a positive range, so the good file handed in must not be empty.
            const auto at = (size_t) rng.nextInt((int) size);
            flipped[at] = (char) (flipped[at] ^ (1 << rng.nextInt(8)));
        }
        out.push_back(flipped);
    }

    juce::MemoryBlock noise(4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) rng.nextInt(256);
    out.push_back(noise);
    const juce::String foreign[] = {
        "<?xml version=\"1.0\"?><PRESET><PARAM id=\"chorusAmt\" value=\"1\"/></PRESET>",
        "\x89PNG\r\n\x1a\n", "S:", "=", "====\n\n\r\r", juce::String::repeatedString("K:cutoff=", 5000),
        "ff", "gggggggggg", "-1=-1\nS:99999999999999999999=-1",
    };
    for (const auto& text : foreign)
        out.emplace_back(text.toRawUTF8(), text.getNumBytesAsUTF8());
    // This blob is wrapped properly by copyXmlToBinary and differs from a state by its root tag,
    // so a loader has to look at the type and not only at whether the data decodes.
    juce::XmlElement other("SOMETHINGELSE");
    other.setAttribute("presetName", "Other");
    juce::MemoryBlock otherBlob;
    juce::AudioProcessor::copyXmlToBinary(other, otherBlob);
    out.push_back(otherBlob);
    return out;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves this helper only, and
// the calling test runs on.
void writeBytes(const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteRecursively();
    // replaceWithData deletes the file when given no bytes, so the empty version has to be created
    // explicitly to exist on disk.
    if (bytes.getSize() == 0)
        ASSERT_TRUE(file.create());
    else
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
}

// Every decimal number the text holds, as a colour word (what a
// well-formed line could set).
std::set<uint32_t> numbersIn(const juce::String& text)
{
    std::set<uint32_t> found;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        // A minus sign with no digits after it records 0, which makes the set slightly larger but
        // never drops a number.
        if (p.isDigit() || *p == '-')
        {
            const bool negative = *p == '-';
            if (negative)
                ++p;
            juce::int64 v = 0;
            // The limit is tested before each multiplication, so v cannot overflow. Twenty nines
            // stop after 13 digits, and the remaining seven are then read as a separate number.
            while (p.isDigit() && v < ((juce::int64) 1 << 40))
                v = v * 10 + (p.getAndAdvance() - '0');
            // The cast wraps modulo 2^32, so the signed and unsigned spellings of a colour match:
            // -12409355 and 4282557941 both give 0xFF42A5F5.
            found.insert((uint32_t) (negative ? -v : v));
        }
        else
        {
            ++p;
        }
    }
    return found;
}

class UserFileFuzzTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        editorStandIn.setSize(1000, 700);
    }
    void TearDown() override
    {
        // These colours live outside the processor and the tests change them, so they are put back
        // here to keep one test from affecting the next.
        globalBlue = juce::Colour(0xFF42A5F5u);
        globalRed = juce::Colour(0xFFFF5252u);
        backgroundColour = juce::Colour(0xFF1A1A2Eu);
        ProcessorTest::TearDown();
    }

    // A state that went in must still be one the instrument takes back.
    void expectStateIsSound(VeskProcessor& p)
    {
        EXPECT_EQ(p.parameters.state.getType().toString(), "PARAMETERS");
        auto reloaded = makeProcessor();
        const auto blob = saveBlob(p);
        loadBlob(*reloaded, blob);
        EXPECT_EQ(differenceBetween(reloaded->getFullState(), p.getFullState()), "");
    }

    juce::Component editorStandIn;
};
} // namespace

TEST_F(UserFileFuzzTest, DamagedPresetsAreListedAndAppliedOnlyAsWholeStates)
{
    auto source = makeProcessor();
    fillRichState(*source, 0);
    source->setPresetIdentity({ "Good", "Bass" });
    const auto good = saveBlob(*source);

    int applied = 0;
    for (const auto& bytes : damagedVersions(good, 11))
    {
        // A new processor for each version, so a state applied by an earlier one cannot hide or
        // cause a difference here.
        auto target = makeProcessor();
        const auto before = saveBlob(*target);
        writeBytes(getPresetsFolder().getChildFile("x.veskpreset"), bytes);
        PresetBrowser browser;
        bool wentIn = false;
        browser.applyState = [&](const juce::ValueTree& tree)
        {
            wentIn = true;
            EXPECT_TRUE(tree.hasType("PARAMETERS"));
            target->restoreFullState(tree);
        };
        browser.open(*target, editorStandIn);
        // Even a damaged file must be listed. Each version overwrites the same file name, so there
        // is exactly one entry, and index 0 is valid below.
        ASSERT_EQ(browser.entries.size(), 1u);
        browser.loadPresetFile(0);
        if (wentIn)
        {
            ++applied;
            expectStateIsSound(*target);
        }
        else
        {
            EXPECT_EQ(saveBlob(*target), before);
        }
    }
    EXPECT_GT(applied, 0); // some bit flips leave a well-formed state
}

TEST_F(UserFileFuzzTest, DamagedDefaultStartFilesChangeNothingOrApplyAWholeState)
{
    auto source = makeProcessor();
    fillRichState(*source, 0);
    auto xml = source->getFullState().createXml();
    const auto text = xml->toString();
    const juce::MemoryBlock good(text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (const auto& bytes : damagedVersions(good, 12))
    {
        writeBytes(getDefaultStartFile(), bytes);
        auto fresh = makeProcessor(); // reads "default.start" at construction
        expectStateIsSound(*fresh);

        Settings settings(&fresh->parameters);
        bool wentIn = false;
        settings.onLoadDefault = [&](const juce::ValueTree& tree)
        {
            wentIn = true;
            // Case is ignored here because flipping one bit can change just the case of a letter,
            // as from P (0x50) to p (0x70).
            EXPECT_TRUE(tree.getType().toString().equalsIgnoreCase("PARAMETERS"));
            fresh->restoreFullState(tree);
        };
        // Taken after construction, which may already have applied the file, so the comparison
        // covers loadDefaultState alone.
        const auto before = saveBlob(*fresh);
        settings.loadDefaultState();
        if (wentIn)
            expectStateIsSound(*fresh);
        else
            EXPECT_EQ(saveBlob(*fresh), before);
    }
}

TEST_F(UserFileFuzzTest, DamagedColourFilesSetOnlyColoursTheyName)
{
    // A real scheme over the router, the polarity pair and a few fields.
    juce::Colour knobs[3] = { juce::Colour(0xFF010101u), juce::Colour(0xFF020202u), juce::Colour(0xFF030303u) };
    ColourScheme scheme;
    addSourceColourRows(scheme, processor->modRouter);
    scheme.addField("K:", "pitch", knobs[0]);
    scheme.addField("K:", "cutoff", knobs[1]);
    scheme.addField("B:", "ss1Bar", knobs[2]);
    addGlobalPolarityRows(scheme);
    // Each source gets its own opaque colour: 1 x 997 gives 0xFF0003E5 and 42 x 997 gives
    // 0xFF00A392. The products stay below 2^24, so they never reach the alpha byte.
    for (int s = 0; s < 43; ++s)
        processor->modRouter.setSourceColour(s, 0xFF000000u | (uint32_t) (s * 997));
    globalBlue = juce::Colour(0xFF123456u);
    const auto text = scheme.text();
    const juce::MemoryBlock good(text.toRawUTF8(), text.getNumBytesAsUTF8());

    // Sources take indices 0 to 42 and the knobs 43 to 45. The restore loop below relies on this
    // order, and failure messages print these indices.
    auto everyColour = [&]
    {
        std::vector<uint32_t> all;
        for (int s = 0; s < 43; ++s)
            all.push_back(processor->modRouter.getSourceColour(s));
        for (auto& k : knobs)
            all.push_back(k.getARGB());
        return all;
    };
    const auto before = everyColour();

    ColourPaletteBrowser palettes;
    palettes.loadColours = [&] { scheme.loadFromDisk(); };
    palettes.open(editorStandIn);
    int variant = 0;
    for (const auto& bytes : damagedVersions(good, 13))
    {
        for (int s = 0; s < 43; ++s)
            processor->modRouter.setSourceColour(s, before[(size_t) s]);
        for (int k = 0; k < 3; ++k)
            knobs[k] = juce::Colour(before[(size_t) (43 + k)]);
        globalBlue = juce::Colour(0xFF123456u);

        // As "colours.start" directly, and through a palette, alternately.
        if (++variant % 2 == 0)
        {
            writeBytes(getColourSchemeFile(), bytes);
            scheme.loadFromDisk();
        }
        else
        {
            writeBytes(getPalettesFolder().getChildFile("p.veskpalette"), bytes);
            // The browser was opened before the first palette was written, so it has to scan again
            // before index 0 can refer to the file.
            palettes.scanPalettes();
            palettes.loadPalette(0);
        }
        // Both routes end in scheme.loadFromDisk, so the allowed numbers come from the scheme file
        // as it stands after loading, not from the bytes written.
        const auto named = numbersIn(getColourSchemeFile().loadFileAsString());
        const auto after = everyColour();
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i])
            {
                EXPECT_TRUE(named.count(after[i]) > 0) << "colour " << i << " of variant " << variant;
            }
        // The 0xFF123456 set before loading is not accepted by itself: globalBlue must end as a
        // colour the file names or as one of the two standard ones.
        for (auto c : { globalBlue.getARGB(), globalRed.getARGB() })
            EXPECT_TRUE(c == 0xFF42A5F5u || c == 0xFFFF5252u || named.count(c) > 0);
    }
}

TEST_F(UserFileFuzzTest, DamagedBackgroundFilesSetOnlyAColourTheySpell)
{
    const juce::String good = "ff42a5f5";
    for (const auto& bytes : damagedVersions(juce::MemoryBlock(good.toRawUTF8(), 8), 14))
    {
        backgroundColour = juce::Colour(0xFF1A1A2Eu);
        writeBytes(getBackgroundColourFile(), bytes);
        loadBackgroundColour();
        const auto content = getBackgroundColourFile().loadFileAsString().trim();
        // Seven characters or fewer, such as "ff42a5f", must leave the colour alone. Anything
        // longer is taken as fromString reads it, even "gggggggggg", which has no hex digits and
        // gives 0.
        if (content.length() <= 7)
            EXPECT_EQ(backgroundColour.getARGB(), 0xFF1A1A2Eu);
        else
            EXPECT_EQ(backgroundColour, juce::Colour::fromString(content));
    }
}
