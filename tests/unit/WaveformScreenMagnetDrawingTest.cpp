#include "WaveformScreenSupport.h"

#include "style/UiColours.h"

using namespace vesk::test;

namespace
{
const juce::Colour background(0xFF0A0A1Eu);

class MagnetDrawingTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        deliverSine(2048, 0.0f); // a flat trace along the middle line
    }

    // Pixel at an offset from magnet m's marker.
    juce::Colour pixel(const juce::Image& image, int m, float dx, float dy)
    {
        const auto p = screen->magnetScreenPosition(m);
        return image.getPixelAt((int) std::floor(p.x + dx), (int) std::floor(p.y + dy));
    }
};
} // namespace

TEST_F(MagnetDrawingTest, EllipseCoversTheMagnetsShareOfTheCycle)
{
    addMagnet(0, 0.5f, 0.3f, 0.1f, 0.0f);
    const auto image = paintScreen();
    // Radius 60 px either side (0.1 of 600), 120 px tall.
    for (float d : { -50.0f, 50.0f })
    {
        EXPECT_GT(colourDistance(pixel(image, 0, d, 0.0f), background), 20) << d;
        EXPECT_TRUE(near(pixel(image, 0, d * 1.36f, 0.0f), background, 3)) << d;
    }
    EXPECT_GT(colourDistance(pixel(image, 0, 0.0f, -50.0f), background), 20);
    EXPECT_TRUE(near(pixel(image, 0, 0.0f, -66.0f), background, 3));
    // The body is tinted with the low colour at alpha 0.25.
    const auto body = pixel(image, 0, 30.0f, 20.0f);
    EXPECT_TRUE(near(body, background.interpolatedWith(globalBlue, 0.25f), 10));
}

TEST_F(MagnetDrawingTest, SmallMagnetsKeepAVisibleSize)
{
    addMagnet(0, 0.5f, 0.3f, 0.001f, 0.0f);
    auto image = paintScreen();
    // Both radii raised to 9 px, the nucleus 6 px.
    EXPECT_TRUE(near(pixel(image, 0, 3.0f, 3.0f), globalBlue, 20));
    EXPECT_FALSE(near(pixel(image, 0, 5.5f, 5.5f), globalBlue, 20));
    EXPECT_GT(colourDistance(pixel(image, 0, 7.0f, 0.0f), background), 10); // still inside the body

    // Zoomed out to half the width: the nucleus shrinks to its least, 3.5 px.
    processor->viewZoomX.store(-0.25f);
    image = paintScreen();
    EXPECT_TRUE(near(pixel(image, 0, 2.0f, 2.0f), globalBlue, 20));
    EXPECT_FALSE(near(pixel(image, 0, 3.0f, 3.0f), globalBlue, 20));
}

TEST_F(MagnetDrawingTest, MagnetsWrapAroundTheCycleEdges)
{
    addMagnet(0, 0.02f, 0.3f, 0.1f, 0.0f);
    const auto image = paintScreen();
    const int y = (int) (1.5f + 0.3f * 300.0f);
    // The left part reaches past the box and is cut at its edge...
    EXPECT_GT(colourDistance(image.getPixelAt(3, y), background), 20);
    // ...and the copy one cycle to the right shows the wrapped part.
    EXPECT_GT(colourDistance(image.getPixelAt(590, y), background), 20);
    EXPECT_TRUE(near(image.getPixelAt(540, y), background, 3));
}

TEST_F(MagnetDrawingTest, PolarityGivesColourAndSign)
{
    struct Case
    {
        float polarity;
        juce::Colour body;
        bool plus;
    };
    for (const Case& c : { Case { 0.5f, juce::Colours::white, true }, Case { 1.0f, globalRed, false },
                           Case { 0.0f, globalBlue, true } })
    {
        SCOPED_TRACE(c.polarity);
        addMagnet(0, 0.5f, 0.3f, 0.1f, c.polarity);
        const auto image = paintScreen();
        EXPECT_TRUE(near(pixel(image, 0, 30.0f, 20.0f), background.interpolatedWith(c.body, 0.25f), 10));
        // The horizontal arm is always there; the vertical one only for a plus.
        EXPECT_TRUE(near(pixel(image, 0, 2.5f, 0.0f), juce::Colours::white, 30));
        EXPECT_EQ(near(pixel(image, 0, 0.0f, -2.5f), juce::Colours::white, 30), c.plus);
        EXPECT_TRUE(near(pixel(image, 0, 3.0f, 2.5f), c.body, 30)); // the nucleus
    }
}

TEST_F(MagnetDrawingTest, MutedOutlineAndClusterNucleus)
{
    auto& m = addMagnet(0, 0.5f, 0.3f, 0.1f, 0.5f);
    m.muted = true;
    m.cluster = 1;
    auto image = paintScreen();
    EXPECT_TRUE(near(pixel(image, 0, 59.5f, 0.0f), juce::Colour(0xFFFF5252u), 50));
    EXPECT_TRUE(near(pixel(image, 0, 3.0f, 2.5f), screen->clusterColours[1], 30));
    // The body keeps the polarity colour (white for 0.5).
    EXPECT_TRUE(near(pixel(image, 0, 30.0f, 20.0f), background.interpolatedWith(juce::Colours::white, 0.25f), 10));

    m.muted = false;
    m.cluster = -1;
    image = paintScreen();
    EXPECT_TRUE(near(pixel(image, 0, 59.5f, 0.0f), juce::Colours::white, 80));
    EXPECT_FALSE(near(pixel(image, 0, 59.5f, 0.0f), juce::Colour(0xFFFF5252u), 50));
    const auto unclustered = pixel(image, 0, 3.0f, 2.5f);

    // The stored cluster runs wider than the two there are: any other value
    // is drawn as none, never read as a colour index.
    for (int stored : { 2, 7, -5 })
    {
        SCOPED_TRACE(stored);
        m.cluster = stored;
        image = paintScreen();
        EXPECT_TRUE(near(pixel(image, 0, 3.0f, 2.5f), unclustered, 3));
    }
}

TEST_F(MagnetDrawingTest, OutlineOptionDrawsRingsOnly)
{
    addMagnet(0, 0.3f, 0.3f, 0.1f, 0.0f);
    addMagnet(1, 0.7f, 0.3f, 0.1f, 0.0f);
    processor->outlineMagnets = true;
    screen->selectedMagnet = 1;
    const auto image = paintScreen();
    // No fill inside either body.
    EXPECT_TRUE(near(pixel(image, 0, 30.0f, 20.0f), background, 3));
    EXPECT_TRUE(near(pixel(image, 1, 30.0f, 20.0f), background, 3));
    // The selected one has a wider ring: 1.5 px past the outline it is still lit.
    EXPECT_TRUE(near(pixel(image, 0, 61.5f, 0.0f), background, 6));
    EXPECT_GT(colourDistance(pixel(image, 1, 61.0f, 0.0f), background), 20);
}

TEST_F(MagnetDrawingTest, HighlightedMagnetsAreBrighter)
{
    addMagnet(0, 0.3f, 0.3f, 0.1f, 0.0f);
    addMagnet(1, 0.7f, 0.3f, 0.1f, 0.0f);
    screen->groupSelection[1] = true;
    const auto image = paintScreen();
    const auto plain = pixel(image, 0, 30.0f, 20.0f), lit = pixel(image, 1, 30.0f, 20.0f);
    EXPECT_GT(lit.getBrightness(), plain.getBrightness() + 0.03f);
}
