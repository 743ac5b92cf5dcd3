// A knob keeps its still parts (track, value arcs, thumb, cap, source ring,
// pointer, caption strip) in images between paints. Whatever changes, the
// next paint must look as a knob that never painted before would.
#include "support/InterfaceFixture.h"

#include "widgets/MiniKnob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using vesk::test::InterfaceTest;
using vesk::test::paintToImage;

namespace
{
class MiniKnobLayerTest : public InterfaceTest
{
protected:
    static void setUp(MiniKnob& knob)
    {
        knob.setSize(60, 74);
        knob.setDisplayValue(0.3f);
    }

    // The largest difference of any channel of any pixel.
    static int largestDifference(const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return 256;
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                for (auto channel : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue, &juce::Colour::getAlpha })
                    largest = std::max(largest, std::abs((int) (p.*channel)() - (int) (q.*channel)()));
            }
        return largest;
    }
};
} // namespace

TEST_F(MiniKnobLayerTest, APaintAfterAChangeLooksLikeAFreshKnobsPaint)
{
    struct Case
    {
        const char* what;
        std::function<void(MiniKnob&)> change;
    };
    const Case cases[] = {
        { "value", [](MiniKnob& k) { k.setDisplayValue(0.8f); } },
        { "bipolar", [](MiniKnob& k) { k.bipolar = true; } },
        { "caption colour", [](MiniKnob& k) { k.captionColour = juce::Colour(0xFFC04020); } },
        { "caption text", [](MiniKnob& k) { k.setLabelText("Resonance"); } },
        { "dimmed", [](MiniKnob& k) { k.dim = true; } },
        { "size", [](MiniKnob& k) { k.setSize(84, 98); } },
        { "one source", [](MiniKnob& k) {
             k.sourceColours[0] = 0xFF2196F3;
             k.sourceColourCount = 1;
         } },
        { "three sources", [](MiniKnob& k) {
             for (int i = 0; i < 3; ++i)
                 k.sourceColours[i] = 0xFF2196F3 + 0x00300000u * (juce::uint32) i;
             k.sourceColourCount = 3;
         } },
        { "live value", [](MiniKnob& k) { k.liveValue = 0.6f; } },
        { "assign preview", [](MiniKnob& k) {
             k.preview.active = true;
             k.preview.start = 0.3f;
             k.preview.end = 0.9f;
         } },
        { "inner arc", [](MiniKnob& k) { k.arcs[2] = { true, 0.7f, -1.0f, juce::Colour(0xFFFFA000) }; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MiniKnob painted("Cutoff"), fresh("Cutoff");
        setUp(painted);
        setUp(fresh);
        paintToImage(painted);
        c.change(painted);
        c.change(fresh);
        EXPECT_EQ(largestDifference(paintToImage(painted), paintToImage(fresh)), 0);
    }

    // And back: a ring, a live value or a preview taken away again.
    const auto ring = [](MiniKnob& k) {
        k.sourceColours[0] = 0xFF2196F3;
        k.sourceColourCount = 1;
    };
    struct Undo
    {
        const char* what;
        std::function<void(MiniKnob&)> before, change;
    };
    const Undo undone[] = {
        { "source removed", ring, [](MiniKnob& k) { k.sourceColourCount = 0; } },
        { "live value gone", [](MiniKnob& k) { k.liveValue = 0.6f; }, [](MiniKnob& k) { k.liveValue = -1.0f; } },
        { "preview ended", [](MiniKnob& k) { k.preview = { true, 0.2f, 0.5f }; }, [](MiniKnob& k) { k.preview.active = false; } },
        { "inner arc gone", [](MiniKnob& k) { k.arcs[3] = { true, 0.9f, 0.1f, juce::Colour(0xFFFFA000) }; },
          [](MiniKnob& k) { k.arcs[3].active = false; } },
    };
    for (const auto& c : undone)
    {
        SCOPED_TRACE(c.what);
        MiniKnob painted("Cutoff"), fresh("Cutoff");
        setUp(painted);
        setUp(fresh);
        c.before(painted);
        paintToImage(painted);
        c.change(painted);
        c.before(fresh);
        c.change(fresh);
        EXPECT_EQ(largestDifference(paintToImage(painted), paintToImage(fresh)), 0);
    }
}

TEST_F(MiniKnobLayerTest, TheCachedFaceMatchesTheFaceDrawnInPlace)
{
    // An inner arc too short to draw sends the knob down the path that
    // draws every part in place; the picture must be the cached one's.
    for (const float value : { 0.0f, 0.3f, 0.75f, 1.0f })
        for (const int sources : { 0, 1, 4 })
        {
            SCOPED_TRACE(juce::String(value) + " with " + juce::String(sources) + " sources");
            MiniKnob cached("Drive"), inPlace("Drive");
            for (auto* knob : { &cached, &inPlace })
            {
                knob->setSize(70, 84);
                knob->setDisplayValue(value);
                for (int i = 0; i < sources; ++i)
                    knob->sourceColours[i] = 0xFF00C853 + 0x00200010u * (juce::uint32) i;
                knob->sourceColourCount = sources;
            }
            inPlace.arcs[2] = { true, 0.5f, 0.5f, juce::Colour(0xFFFFA000) };
            // Compositing the image rounds once more than drawing in place.
            EXPECT_LE(largestDifference(paintToImage(cached), paintToImage(inPlace)), 2);
        }
}
