#include "WaveformScreenSupport.h"

#include "style/UiColours.h"

using namespace vesk::test;
using namespace waveview;

TEST(WaveformView, UnwarpInvertsWarpInsideTheWindow)
{
    struct Window
    {
        float lo, hi;
    };
    for (float a : { -1.0f, -0.4f, 0.3f, 1.0f })
        for (Window w : { Window { 0.0f, 1.0f }, Window { 0.375f, 0.625f }, Window { 0.25f, 0.75f } })
            for (int k = 0; k <= 90; ++k)
            {
                // Screen places 0.05..0.95 of the window go back to where they came from.
                const float t = 0.05f + 0.01f * (float) k;
                const float y = w.lo + (w.hi - w.lo) * t;
                EXPECT_NEAR(warpInWindow(unwarpInWindow(y, a, w.lo, w.hi), a, w.lo, w.hi), y, 1e-3f)
                    << a << " " << w.lo << " " << t;
            }
}

TEST(WaveformView, WarpLeavesTheEndsAndTheMiddleInPlace)
{
    for (float a : { -0.8f, 0.5f })
    {
        EXPECT_NEAR(warpCurve(0.5f, a), 0.5f, 1e-6f);
        EXPECT_NEAR(warpCurve(0.0f, a), 0.0f, 1e-5f);
        EXPECT_NEAR(warpCurve(1.0f, a), 1.0f, 1e-5f);
        // Outside the window nothing moves.
        EXPECT_FLOAT_EQ(warpInWindow(0.2f, a, 0.3f, 0.7f), 0.2f);
        EXPECT_FLOAT_EQ(unwarpInWindow(0.9f, a, 0.3f, 0.7f), 0.9f);
    }
    EXPECT_NEAR(warpCurve(0.3f, 0.0f), 0.3f, 1e-6f);
    // A positive amount pushes positions away from the middle.
    EXPECT_LT(warpCurve(0.3f, 0.5f), 0.3f);
}

TEST(WaveformView, ZoomWindowAndViewFraction)
{
    const auto w = ZoomWindow::forZoom(0.5f); // f = 4
    EXPECT_FLOAT_EQ(w.lo, 0.375f);
    EXPECT_FLOAT_EQ(w.hi, 0.625f);
    EXPECT_FLOAT_EQ(w.bandMin, 0.2f);
    EXPECT_FLOAT_EQ(w.bandMax, 0.8f);
    EXPECT_FLOAT_EQ(viewFraction(0.5f, w), 0.5f);
    EXPECT_FLOAT_EQ(viewFraction(0.375f, w), 0.2f);
    EXPECT_FLOAT_EQ(viewFraction(0.1875f, w), 0.1f);
    EXPECT_FLOAT_EQ(viewFraction(0.8125f, w), 0.9f);
    EXPECT_FLOAT_EQ(viewFraction(0.0f, -0.25f), 0.25f);
    EXPECT_FLOAT_EQ(viewFraction(1.0f, -0.25f), 0.75f);
    EXPECT_FLOAT_EQ(viewFraction(0.3f, 0.0005f), 0.3f); // inside the dead zone
}

TEST(WaveformView, ValueToScreenYByZoom)
{
    const auto b = Box::forBounds(0.0f, 0.0f, 603.0f, 303.0f); // halfH 150, midY 151.5
    struct Case
    {
        float zy, s, y;
    };
    const float k = 1.0f / std::pow(10.0f, 0.3f);
    for (Case c : {
             Case { 0.0f, 1.0f, 1.5f },
             Case { 0.0f, -1.0f, 301.5f },
             Case { 0.0f, 2.0f, 1.5f },                    // clamped at the box
             Case { 0.3f, k, 151.5f - 90.0f },             // +-1/Z fills 60 % of halfH
             Case { 0.3f, 1.0f, 1.5f },                    // 1 lands on the edge
             Case { 0.3f, -k / 2.0f, 151.5f + 45.0f },
             Case { 0.1f, 0.5f, 151.5f - 75.0f },          // Z below 5/3: unzoomed
             Case { -0.30103f, 1.0f, 151.5f - 75.0f },     // zoomed out: halved
         })
    {
        EXPECT_NEAR(valueToScreenY(c.s, c.zy, b), c.y, 0.05f) << c.zy << " " << c.s;
        if (std::abs(c.s) <= 1.0f)
        {
            EXPECT_NEAR(screenYToValue(valueToScreenY(c.s, c.zy, b), c.zy, b), c.s, 1e-4f) << c.zy << " " << c.s;
        }
    }
}

TEST_F(ScreenTest, BufferToScreenXFollowsTheZoom)
{
    processor->viewZoomX.store(-0.25f);
    EXPECT_NEAR(screen->bufferToScreenX(0.0f), 1.5f + 150.0f, 1e-3f);
    EXPECT_NEAR(screen->bufferToScreenX(1.0f), 1.5f + 450.0f, 1e-3f);

    processor->viewZoomX.store(0.5f);
    EXPECT_NEAR(screen->bufferToScreenX(0.5f), 1.5f + 300.0f, 1e-3f);
    EXPECT_NEAR(screen->bufferToScreenX(0.375f), 1.5f + 120.0f, 1e-3f);
    EXPECT_NEAR(screen->bufferToScreenX(0.625f), 1.5f + 480.0f, 1e-3f);
    EXPECT_NEAR(screen->bufferToScreenX(0.1875f), 1.5f + 60.0f, 1e-3f); // left margin

    processor->viewZoomX.store(0.0f);
    processor->viewCentreX.store(0.5f); // the middle of the cycle is drawn at 75 %
    EXPECT_NEAR(screen->bufferToScreenX(0.5f), 1.5f + 450.0f, 1e-3f);
}

TEST_F(ScreenTest, MagnetMarkerUsesTheMagnetView)
{
    addMagnet(0, 0.25f, 0.2f);
    EXPECT_NEAR(screen->magnetScreenPosition(0).x, 1.5f + 150.0f, 1e-3f);
    EXPECT_NEAR(screen->magnetScreenPosition(0).y, 1.5f + 60.0f, 1e-3f);
    // Pulled halfway towards the middle by "magCenter".
    processor->magCenterValue.store(0.5f);
    EXPECT_NEAR(screen->magnetScreenPosition(0).x, 1.5f + 225.0f, 1e-3f);
    processor->magCenterValue.store(0.0f);
    // A phase shift wraps the position.
    processor->viewPhase.store(0.5f);
    EXPECT_NEAR(screen->magnetScreenPosition(0).x, 1.5f + 450.0f, 1e-3f);
    // Out of range indices give the origin.
    EXPECT_EQ(screen->magnetScreenPosition(8), juce::Point<float>());
    EXPECT_EQ(screen->magnetScreenPosition(-1), juce::Point<float>());
}

TEST_F(ScreenTest, PullCopiesNewPicturesAndAsksForTheNext)
{
    processor->captureRequested.store(false);
    const float cycle[3] = { 0.1f, 0.2f, 0.3f };
    processor->displayBuffers[0].push(cycle, 3);
    screen->timerCallback();
    EXPECT_EQ(screen->mainTrace.count, 3);
    EXPECT_FLOAT_EQ(screen->mainTrace.samples[2], 0.3f);
    EXPECT_EQ(screen->magnetTrace.count, 0);
    EXPECT_TRUE(processor->captureRequested.load());
    // No new frame: the trace keeps its picture.
    screen->timerCallback();
    EXPECT_EQ(screen->mainTrace.count, 3);
}

TEST_F(ScreenTest, ClusterTraceDisappearsAfterFourTicksWithoutIt)
{
    const float cycle[4] = { 0.0f, 0.5f, 0.0f, -0.5f };
    processor->displayBuffers[0].push(cycle, 4);
    processor->displayBuffers[2].push(cycle, 4);
    screen->timerCallback();
    ASSERT_EQ(screen->clusterTraces[0].count, 4);
    for (int tick = 1; tick <= 4; ++tick)
    {
        processor->displayBuffers[0].push(cycle, 4);
        screen->timerCallback();
        EXPECT_EQ(screen->clusterTraces[0].count, tick < 4 ? 4 : 0) << tick;
    }
    // Without main frames the misses do not count.
    processor->displayBuffers[3].push(cycle, 4);
    screen->timerCallback();
    for (int tick = 0; tick < 6; ++tick)
        screen->timerCallback();
    EXPECT_EQ(screen->clusterTraces[1].count, 4);
}

TEST_F(ScreenTest, EmptyPictureWithoutATrace)
{
    const float one = 0.5f;
    processor->displayBuffers[0].push(&one, 1);
    screen->timerCallback();
    waveformPaintMicros.store(-1.0f);
    const auto image = paintScreen();
    EXPECT_TRUE(near(image.getPixelAt(300, 151), juce::Colour(0xFF1A1A3Eu), 6));
    EXPECT_TRUE(near(image.getPixelAt(300, 60), juce::Colour(0xFF0A0A1Eu), 2));
    // No border, and the paint time is not taken.
    EXPECT_TRUE(near(image.getPixelAt(300, 0), juce::Colour(0xFF0A0A1Eu), 6));
    EXPECT_FLOAT_EQ(waveformPaintMicros.load(), -1.0f);
}

TEST_F(ScreenTest, SineDrawnOnceAcrossTheBoxInTheTraceColour)
{
    deliverSine();
    waveformPaintMicros.store(-1.0f);
    const auto image = paintScreen();
    // The peak (a quarter of the way along) touches the top of the box.
    EXPECT_TRUE(anyNear(image, 1 + 150, 2, 2, screen->traceColour));
    EXPECT_TRUE(anyNear(image, 1 + 450, 300, 2, screen->traceColour));
    EXPECT_TRUE(anyNear(image, 1 + 300, 151, 2, screen->traceColour));
    // No guides, no red anywhere along the top quarter.
    EXPECT_FALSE(anyNear(image, 1 + 120, 40, 3, juce::Colours::white, 30));
    EXPECT_FALSE(anyNear(image, 1 + 150, 4, 3, juce::Colour(0xFFFF5252u), 30));
    // The border.
    EXPECT_TRUE(near(image.getPixelAt(300, 0), juce::Colour(0xFF3A3A5Eu), 12));
    EXPECT_GE(waveformPaintMicros.load(), 0.0f);
}

TEST_F(ScreenTest, ZoomedInShowsGuidesAndMarginsOutOfBand)
{
    processor->viewZoomX.store(0.5f);
    deliverSine();
    const auto image = paintScreen();
    const juce::Colour white(0xFFFFFFFFu), red(0xFFFF5252u);
    // Guides at 20 % and 80 %, away from the trace.
    EXPECT_TRUE(near(image.getPixelAt(1 + 120, 280), white, 40));
    EXPECT_TRUE(near(image.getPixelAt(1 + 480, 20), white, 40));
    // Left margin: the magnet trace from 0..0.375, in red; the sine's peak
    // (cycle 0.25) lies at 0.25 / 0.375 * 20 % of the width.
    const int peakColumn = (int) (1.5f + 600.0f * 0.25f / 0.375f * 0.2f);
    EXPECT_TRUE(anyNear(image, peakColumn, 2, 2, red));
    // Inside the band the trace colour: the middle of the window is the sine's zero crossing.
    EXPECT_TRUE(anyNear(image, 301, 151, 2, screen->traceColour));
}

TEST_F(ScreenTest, ZoomedYDrawsTheBandEdges)
{
    processor->zoomYValue.store(0.3f);
    deliverSine();
    const auto image = paintScreen();
    // Band edges at +-60 % of halfH.
    EXPECT_TRUE(near(image.getPixelAt(40, (int) (151.5f - 90.0f)), juce::Colours::white, 40));
    EXPECT_TRUE(near(image.getPixelAt(40, (int) (151.5f + 90.0f)), juce::Colours::white, 40));
    // Beyond the band the peak is red.
    EXPECT_TRUE(anyNear(image, 151, 3, 2, juce::Colour(0xFFFF0000u)));
    // Inside it the trace colour.
    EXPECT_TRUE(anyNear(image, 301, 151, 2, screen->traceColour));
}

TEST_F(ScreenTest, ClusterCyclesDrawnInTheirColours)
{
    deliverSine(2048, 0.2f);
    std::vector<float> flat(512, 0.8f), low(512, -0.8f);
    processor->displayBuffers[2].push(flat.data(), 512);
    processor->displayBuffers[3].push(low.data(), 512);
    processor->displayBuffers[0].push(flat.data(), 0); // nothing new for the main trace
    screen->timerCallback();
    const auto image = paintScreen();
    EXPECT_TRUE(anyNear(image, 200, (int) (151.5f - 0.8f * 150.0f), 1, screen->clusterColours[0]));
    EXPECT_TRUE(anyNear(image, 200, (int) (151.5f + 0.8f * 150.0f), 1, screen->clusterColours[1]));
}

TEST_F(ScreenTest, PauseFreezesTheMagnetViewAndDrawsTheBand)
{
    addMagnet(0, 0.25f, 0.5f);
    deliverSine(2048, 0.1f);
    processor->magnetsPaused = true;
    paintScreen();
    ASSERT_TRUE(screen->snapshot.valid);
    const float frozenX = screen->magnetScreenPosition(0).x;
    processor->viewCentreX.store(0.8f);
    EXPECT_FLOAT_EQ(screen->magnetScreenPosition(0).x, frozenX);
    const auto image = paintScreen();
    // The pause band: white at alpha 0.15 over the background.
    const auto band = image.getPixelAt(20, 151);
    EXPECT_GT(band.getBrightness(), juce::Colour(0xFF0A0A1Eu).getBrightness() + 0.05f);

    processor->magnetsPaused = false;
    paintScreen();
    EXPECT_FALSE(screen->snapshot.valid);
    EXPECT_NE(screen->magnetScreenPosition(0).x, frozenX);
}

// Freeze says so in the same band, over a picture as over none; it leaves
// the magnets live, which only the pause holds still.
TEST_F(ScreenTest, FreezeDrawsTheBandSayingFrozenAndKeepsTheMagnetsLive)
{
    addMagnet(0, 0.25f, 0.5f);
    // Inside the band, above the trace and clear of the text.
    const auto bandBrightness = [this] { return paintScreen().getPixelAt(20, 126).getBrightness(); };
    const float none = juce::Colour(0xFF0A0A1Eu).getBrightness();
    screen->frozen = true;
    EXPECT_EQ(screen->overlayText(), "Frozen");
    EXPECT_GT(bandBrightness(), none + 0.05f) << "no picture yet";
    deliverSine(2048, 0.1f);
    EXPECT_GT(bandBrightness(), none + 0.05f) << "over the picture";
    EXPECT_FALSE(screen->snapshot.valid);

    processor->magnetsPaused = true;
    EXPECT_EQ(screen->overlayText(), "Frozen");
    screen->frozen = false;
    EXPECT_EQ(screen->overlayText(), "Paused");
    processor->magnetsPaused = false;
    EXPECT_EQ(screen->overlayText(), "");
    EXPECT_LT(bandBrightness(), none + 0.05f);
}

TEST_F(ScreenTest, TinyScreenDrawsTheBackgroundAndIgnoresGestures)
{
    // An inner box narrower than two pixels would divide by zero in every mapping.
    screen->setSize(4, 40);
    deliverSine();
    juce::Image image(juce::Image::ARGB, 4, 40, true);
    {
        juce::Graphics g(image);
        screen->paint(g);
    }
    EXPECT_TRUE(near(image.getPixelAt(2, 10), juce::Colour(0xFF0A0A1Eu), 8));
    press({ 2.0f, 20.0f });
    dragTo({ 3.0f, 22.0f });
    release({ 3.0f, 22.0f });
    runBlock();
    for (int m = 0; m < kNumMagnets; ++m)
        EXPECT_FALSE(processor->magnets[m].exists) << m;
    EXPECT_EQ(screen->grabbedMagnet, -1);
}

TEST_F(ScreenTest, ZoomedOutGuidesAroundTheWholeTrace)
{
    processor->viewZoomX.store(-0.25f);
    deliverSine();
    const auto image = paintScreen();
    // Guides where the cycle now starts and ends, away from the trace.
    EXPECT_TRUE(near(image.getPixelAt(151, 280), juce::Colours::white, 40));
    EXPECT_TRUE(near(image.getPixelAt(451, 20), juce::Colours::white, 40));
    // The trace itself still spans the whole width, in the trace colour.
    EXPECT_TRUE(anyNear(image, 151, 2, 2, screen->traceColour));
    EXPECT_TRUE(anyNear(image, 451, 300, 2, screen->traceColour));
}

TEST_F(ScreenTest, SmallVerticalZoomStillLayersTheBand)
{
    processor->zoomYValue.store(0.1f); // Z about 1.26: drawn unzoomed
    deliverSine();
    const auto image = paintScreen();
    const int bandTop = (int) (151.5f - 0.397f * 300.0f);
    EXPECT_TRUE(near(image.getPixelAt(40, bandTop), juce::Colours::white, 60));
    EXPECT_TRUE(anyNear(image, 151, 2, 2, juce::Colour(0xFFFF0000u))); // beyond the band
    EXPECT_TRUE(anyNear(image, 301, 151, 2, screen->traceColour));
}

TEST_F(ScreenTest, PhaseMarkerWhileMagnetsPushAcrossAShiftedPhase)
{
    deliverSine(2048, 0.0f);
    auto& m = addMagnet(0, 0.2f, 0.2f, 0.02f);
    processor->viewPhase.store(0.25f);
    const juce::Rectangle<int> column(450, 160, 3, 140); // x = left + innerW * frac(1 - 0.25)
    const juce::Colour red(0xFFFF5252u);
    struct Case
    {
        float push;
        bool open, marker;
    };
    for (Case c : { Case { 0.01f, false, true }, Case { 0.0f, false, false }, Case { 0.01f, true, false } })
    {
        m.velocityX = c.push;
        m.openLR = c.open;
        const auto image = paintScreen();
        const int lit = countPixelsNear(image, column, red, 40);
        if (c.marker)
            EXPECT_GT(lit, 20) << c.push << " " << c.open; // dashes: 4 px on, 7 px off
        else
            EXPECT_EQ(lit, 0) << c.push << " " << c.open;
    }
}

TEST_F(ScreenTest, CentreMarkerAndCentreLine)
{
    deliverSine(2048, 0.0f);
    processor->viewCentreX.store(0.5f);
    processor->viewCentreY.store(0.5f);
    const auto image = paintScreen();
    const auto blue = juce::Colour(0xFF0A0A1Eu).interpolatedWith(juce::Colour(0xFF4A9EFFu), 0.35f);
    // The vertical marker at 0.5 * 0.5 + 0.5 of the width.
    EXPECT_TRUE(near(image.getPixelAt(451, 60), blue, 30));
    // The centre line at midY - 0.5 * halfH.
    EXPECT_TRUE(near(image.getPixelAt(100, 76), blue, 30));
}
