// Mutated real state blobs into setStateInformation: nothing may crash, and
// whatever gets through must leave every index and size in range.

#include "processor/VeskProcessor.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <cmath>

using namespace vesk::test;

namespace
{
// Texts that go wrong in different ways when read as numbers: non-finite words, 1e400 beyond the
// range of a double, values one step outside a 32-bit int at both ends (-2147483649 and
// 2147483648), and comma lists with empty or out-of-range entries.
const char* const kHostileValues[] = {
    "nan", "-nan", "inf", "-inf", "1e400", "-1e400", "1e300", "-1", "-2147483649", "2147483648", "99999999999",
    "384000", "384001", "-384000", "0", "", "abc", ",,,,", "0.5,", "-7,99999,", "1.#QNAN", "0x7fffffff", "8", "43", "42",
};

// Gives 0 to 23 printable ASCII characters, codes 32 to 126. Quotes, ampersands and angle brackets
// are among them, so the XML writer has to escape them and the value still arrives as text.
juce::String randomText(juce::Random& rng)
{
    juce::String s;
    const int length = rng.nextInt(24);
    for (int i = 0; i < length; ++i)
        s << (juce::juce_wchar) (32 + rng.nextInt(95));
    return s;
}

// Picks one of five kinds of damage with equal chance. Only the truncating case depends on the old
// value, the others ignore it.
juce::String mutatedValue(juce::Random& rng, const juce::String& old)
{
    switch (rng.nextInt(5))
    {
        case 0: return kHostileValues[rng.nextInt((int) std::size(kHostileValues))];
        // nextDouble lies in 0 to 1, so the result runs from minus one million to one million,
        // mostly with a fraction where an integer may be expected.
        case 1: return juce::String(rng.nextDouble() * 2.0e6 - 1.0e6);
        case 2: return randomText(rng);
        // The upper bound of nextInt is exclusive, so the added 1 lets the whole text survive too.
        // It also keeps the bound positive when the old value is empty. "0.5,0.6" can become
        // "0.5,", a list with its last entry missing.
        case 3: return old.substring(0, rng.nextInt(old.length() + 1));
        // Both ints are widened before the subtraction, so the difference can reach about plus or
        // minus 2^32 without overflow and often falls outside a 32-bit int.
        default: return juce::String((juce::int64) rng.nextInt() - (juce::int64) rng.nextInt());
    }
}

// Returns the root in at least a quarter of the calls, since its own attributes would otherwise be
// rare picks among many children. An element without children must return early, as nextInt needs
// a positive bound. The pointer belongs to the tree, and deeper descendants are not picked.
juce::XmlElement* randomElement(juce::XmlElement& root, juce::Random& rng)
{
    const int n = root.getNumChildElements();
    if (n == 0 || rng.nextInt(4) == 0)
        return &root;
    return root.getChildElement(rng.nextInt(n));
}

// Applies 1 to 12 edits in place. Each edit sees the result of the ones before it, so the
// attribute count is read anew every time and an element may have lost its attributes by then.
void mutate(juce::XmlElement& root, juce::Random& rng)
{
    const int edits = 1 + rng.nextInt(12);
    for (int k = 0; k < edits; ++k)
    {
        auto* e = randomElement(root, rng);
        const int attributes = e->getNumAttributes();
        switch (rng.nextInt(6))
        {
            // Three of the six cases share this branch, so about half of the edits change a value
            // and the rest change the structure.
            case 0:
            case 1:
            case 2:
                if (attributes > 0)
                {
                    const int a = rng.nextInt(attributes);
                    e->setAttribute(e->getAttributeName(a), mutatedValue(rng, e->getAttributeValue(a)));
                }
                break;
            case 3:
                if (attributes > 0)
                    e->removeAttribute(e->getAttributeName(rng.nextInt(attributes)));
                break;
            case 4:
                // Appends a copy of a child, which gives the state duplicate entries. The root
                // takes ownership of the copy. The root itself is left out because copying it
                // would nest the whole state inside itself.
                if (e != &root)
                    root.addChildElement(new juce::XmlElement(*e));
                break;
            default:
            {
                // These keys are set on the root whether or not the saved state has them, so their
                // readers are reached even when the chosen state would leave them out.
                static const char* const keys[] = { "looperSamplesRecorded", "looperWriteHead", "looperFrozenWriteHead",
                                                    "spawnOrder", "spawnExtraIdx", "posMod3_2_src", "posMod3_2_active",
                                                    "mod_399_7_src", "mod_0_0_src", "freezeLoopStartBufPos", "freezeBars",
                                                    "looperX2", "looperStripZoom" };
                root.setAttribute(keys[rng.nextInt((int) std::size(keys))], mutatedValue(rng, "1"));
                break;
            }
        }
    }
}

class StateFuzzTest : public ProcessorTest
{
};
} // namespace

TEST_F(StateFuzzTest, MutatedStateBlobsNeverBreakTheProcessor)
{
    auto source = makeProcessor();
    // The source is filled richly and given a magnet and a motion path, so the mutations have many
    // kinds of entries to hit.
    fillRichState(*source, 200);
    placeMagnet(*source, 5, 0.1f, 0.9f);
    source->motionLanes[0].pathX = { 0.5f, 0.6f };
    source->motionLanes[0].pathY = { 0.5f, 0.4f };
    source->motionLanes[0].hasPath = true;
    const auto real = saveBlob(*source);
    source.reset();

    // Parsed once and copied for each iteration, so edits do not pile up in the XML. They can pile
    // up in the processor, which is the same one throughout and takes each blob on top of what the
    // last one left.
    auto base = juce::AudioProcessor::getXmlFromBinary(real.getData(), (int) real.getSize());
    ASSERT_NE(base, nullptr);

    processor = makeProcessor();
    auto& p = *processor;
    // The fixed seed replays the same blobs on every run, so a failing iteration can be
    // reproduced.
    juce::Random rng(20261221);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;

    for (int iteration = 0; iteration < 2000; ++iteration)
    {
        juce::MemoryBlock blob;
        if (iteration % 10 == 0)
        {
            // Raw byte damage to the binary form.
            blob = real;
            // Overwrites 1 to 16 bytes. A position can be hit twice and the new byte may equal the
            // old one, so a blob can come out nearly unchanged.
            const int flips = 1 + rng.nextInt(16);
            for (int f = 0; f < flips; ++f)
                blob[(size_t) rng.nextInt((int) blob.getSize())] = (char) rng.nextInt(256);
            // The new size runs from 0 to one less than the full size, so an empty blob is
            // included.
            if (rng.nextBool())
                blob.setSize((size_t) rng.nextInt((int) blob.getSize()));
        }
        else
        {
            juce::XmlElement xml(*base);
            mutate(xml, rng);
            juce::AudioProcessor::copyXmlToBinary(xml, blob);
        }

        // There is no result to look at, so the checks below must hold whether the blob was taken,
        // partly taken or refused.
        p.setStateInformation(blob.getData(), (int) blob.getSize());

        // A write head is an index and must stay below the length. The recorded count further down
        // may equal it, which means a full loop.
        ASSERT_GE(p.looperWriteHead, 0);
        ASSERT_LT(p.looperWriteHead, VeskProcessor::kLooperLength);
        ASSERT_GE(p.looperFrozenWriteHead, 0);
        ASSERT_LT(p.looperFrozenWriteHead, VeskProcessor::kLooperLength);
        ASSERT_GE(p.looperSamplesRecorded, 0);
        ASSERT_LE(p.looperSamplesRecorded, VeskProcessor::kLooperLength);
        ASSERT_TRUE(std::isfinite(p.looperStripZoom) && std::isfinite(p.looperStripZoomCenter));
        // The count is capped at the array size first, so this loop itself cannot read past the
        // end. An index of -1 is allowed.
        for (int i = 0; i < std::min(p.procCount, VeskProcessor::kMaxModules); ++i)
            ASSERT_TRUE(p.procIndices[i] >= -1 && p.procIndices[i] < VeskProcessor::kMaxModules);
        for (const auto& row : p.posModSlots)
            for (const auto& slot : row)
            {
                ASSERT_TRUE(slot.source >= -1 && slot.source < ModRouter::numSources);
                ASSERT_TRUE(std::isfinite(slot.startX) && std::isfinite(slot.endY));
            }
        for (const auto& lane : p.motionLanes)
        {
            ASSERT_TRUE(lane.mag >= -1 && lane.mag < kNumMagnets);
            // The two vectors hold the coordinates of the same points, so a cut or garbled list
            // must not leave one longer than the other.
            ASSERT_EQ(lane.pathX.size(), lane.pathY.size());
            ASSERT_TRUE(std::isfinite(lane.speed) && std::isfinite(lane.depth));
        }
        // The costlier checks run on 40 of the 2000 iterations. Multiples of 50 are also multiples
        // of 10, so they follow a blob with byte damage, on top of what earlier edits left in the
        // processor.
        if (iteration % 50 == 0)
        {
            for (auto* param : p.getParameters())
                ASSERT_TRUE(std::isfinite(param->getValue()));
            // And the result saves again.
            juce::MemoryBlock again;
            p.getStateInformation(again);
            // The binary form starts with two 4-byte ints, so more than 8 bytes means some XML
            // text follows the header.
            ASSERT_GT(again.getSize(), 8u);
            p.processBlock(buffer, midi);
        }
    }
}

TEST_F(StateFuzzTest, DeeplyNestedHostBlobIsRefusedAndChangesNothing)
{
    processor = makeProcessor();
    auto& p = *processor;
    fillRichState(p, 50);
    const auto before = saveBlob(p);

    // Far deeper than any stack holds with one parser frame per element.
    constexpr int depth = 400000;
    // The text is built as a string because an element tree of this depth would itself be a danger
    // to the stack. It comes to 12 + 400000 * 7 + 13 = 2800025 bytes.
    juce::MemoryOutputStream text;
    text << "<PARAMETERS>";
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    text << "</PARAMETERS>";

    // Lays out the blob by hand as JUCE's binary XML form: an int marker, the text length, the
    // text and a zero byte. The stream sits in its own scope because its destructor trims the
    // block to the bytes written, which must happen before the blob is used.
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out(blob, false);
        out.writeInt(0x21324356);
        out.writeInt((int) text.getDataSize());
        out.write(text.getData(), text.getDataSize());
        out.writeByte(0);
    }
    // Cleared first, so a flag that is still false afterwards shows that this call did not report
    // a restore.
    p.stateRestored.store(false);
    p.setStateInformation(blob.getData(), (int) blob.getSize());

    EXPECT_FALSE(p.stateRestored.load());
    EXPECT_EQ(saveBlob(p), before);
}
