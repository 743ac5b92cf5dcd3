// The oscilloscope: the trigger and the trace it takes from the processor's
// scope ring, what it paints, and its window (under a display server).
#include "processor/VeskProcessor.h"
#include "support/InterfaceFixture.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestDesktop.h"
#include "support/TestSupport.h"
#include "widgets/OscilloscopeDisplay.h"
#include "widgets/OscilloscopeWindow.h"

#include <cmath>
#include <functional>

using vesk::test::coloursNear;
using vesk::test::paintToImage;
using vesk::test::ProcessorTest;

namespace
{
constexpr int kRing = VeskProcessor::kScopeLength;

class OscilloscopeTest : public ProcessorTest
{
protected:
    // The base set-up has to run first because the processor is made from it. The size of 400 by
    // 200 is what the pixel positions in the paint test are worked out from.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        display = std::make_unique<OscilloscopeDisplay>(*processor);
        display->setSize(400, 200);
    }

    void TearDown() override
    {
        // The display was built on the processor, so it goes before the base class tears down.
        display.reset();
        ProcessorTest::TearDown();
    }

    // Fills the ring so that its oldest sample (at the write position) is
    // signal(0).
    void fillRing(const std::function<float(int)>& signal, int writePos)
    {
        // The write position is the next slot to be overwritten and so holds the oldest sample;
        // the modulo carries the signal over the end of the ring.
        for (int i = 0; i < kRing; ++i)
            processor->scopeRing[(writePos + i) % kRing] = signal(i);
        processor->scopeWritePos.store(writePos);
    }

    std::unique_ptr<OscilloscopeDisplay> display;
};

// The peak is 0.5, and the phase is counted in samples, not radians.
float sine(double t, double period, double phase = 0.0)
{
    return 0.5f * (float) std::sin(2.0 * M_PI * (t + phase) / period);
}
} // namespace

TEST_F(OscilloscopeTest, ASteadyToneIsTriggeredOnItsRiseThroughATenthOfThePeak)
{
    constexpr double period = 100.0;
    juce::Array<float> first;
    for (double phase : { 0.0, 13.7, 61.25 })
    {
        // Fractional phases put the crossing between two samples, and the write position moves as
        // well (0, 95, 428), so the result must depend neither on where the tone starts nor on
        // where the ring wraps.
        fillRing([&](int i) { return sine(i, period, phase); }, (int) (phase * 7.0) % kRing);
        display->capture();
        ASSERT_EQ(display->trace.size(), 1024);
        // A tenth of the 0.5 peak is 0.05. The trace starts at the interpolated crossing, not at
        // the nearest sample.
        EXPECT_NEAR(display->trace[0], 0.05f, 0.002f) << phase;
        EXPECT_GT(display->trace[1], display->trace[0]) << phase;
        if (first.isEmpty())
            first = display->trace;
        // Successive captures of the same tone line up.
        for (int j = 0; j < 1024; j += 37)
            EXPECT_NEAR(display->trace[j], first[j], 0.003f) << phase << " " << j;
    }
}

TEST_F(OscilloscopeTest, ASignalThatNeverFallsBelowMinusATenthIsDrawnFromItsOldestSample)
{
    // The signal stays between 0.55 and 0.65, so it never reaches minus a tenth of its peak, about
    // -0.065, and the trigger is never armed.
    const auto signal = [](int i) { return 0.6f + 0.05f * std::sin(0.1f * (float) i); };
    fillRing(signal, 700);
    display->capture();
    ASSERT_EQ(display->trace.size(), 1024);
    for (int j : { 0, 1, 500, 1023 })
        EXPECT_FLOAT_EQ(display->trace[j], signal(j)) << j;
}

TEST_F(OscilloscopeTest, ALateTriggerStillYieldsAFullTraceFromTheNewerHalf)
{
    // Silent, then a dip and a rise just before the end of the scanned half.
    const auto signal = [](int i) { return i < 1015 ? 0.0f : i < 1019 ? -0.8f : 0.8f; };
    // With a peak of 0.8 the dip at sample 1015 passes -0.08 and arms the trigger, and the rise to
    // sample 1019 fires it.
    fillRing(signal, 0);
    display->capture();
    ASSERT_EQ(display->trace.size(), 1024);
    // The rise from sample 1018 to 1019 crosses 0.08 at 0.55 of the step.
    EXPECT_NEAR(display->trace[0], 0.08f, 1e-4f);
    // One sample after the crossing at 1018.55 is 1019.55, between two samples of 0.8.
    EXPECT_NEAR(display->trace[1], 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(display->trace[1023], 0.8f);
}

TEST_F(OscilloscopeTest, ASilentRingLeavesTheTraceAsItWas)
{
    display->capture();
    EXPECT_TRUE(display->trace.isEmpty());

    fillRing([](int i) { return sine(i, 50.0); }, 0);
    display->capture();
    const auto captured = display->trace;
    // A constant 0.0005 is not zero but still counts as silence, so the last real trace stays.
    fillRing([](int) { return 0.0005f; }, 100);
    display->capture();
    EXPECT_EQ(display->trace, captured);
}

TEST_F(OscilloscopeTest, ACaptureRepaintsOnlyATraceThatMovedByMoreThanAFiftiethOfAPixel)
{
    // 0.45 of 200 pixels is full scale: a fiftieth of a pixel is 0.00022 of it.
    struct Step
    {
        const char* name;
        float amplitude;
        bool moved;
    };
    // The tone peaks at 0.5, so a factor of 1.0002 moves it by 0.0001, below the limit, and 1.0006
    // by 0.0003, above it. Measured from the 1.0002 capture the fourth step would be only 0.0002,
    // so it also proves that the comparison is with the last drawn trace, not the last captured
    // one.
    const Step steps[] = { { "the first trace", 1.0f, true },         { "the same tone again", 1.0f, false },
                           { "a hair louder", 1.0002f, false },        { "louder by more", 1.0006f, true },
                           { "measured from what was drawn", 1.0006f, false } };
    for (const auto& step : steps)
    {
        fillRing([&](int i) { return step.amplitude * sine(i, 100.0); }, 0);
        ASSERT_TRUE(display->capture());
        // Nothing is painted in this loop, so a call that reports a move must itself take the
        // current trace as the drawn one; otherwise the second step would report a move again.
        EXPECT_EQ(display->traceMovedSinceDrawn(), step.moved) << step.name;
    }
}

TEST_F(OscilloscopeTest, ThePaintShowsTheCentreLineAndTheTraceAtNinetyPercentOfFullScale)
{
    auto image = paintToImage(*display);
    EXPECT_TRUE(coloursNear(image.getPixelAt(200, 100), juce::Colour(0xFF333333u), 4));
    EXPECT_TRUE(coloursNear(image.getPixelAt(200, 60), juce::Colour(0xFF0A0A18u), 2)); // nothing else before a capture

    // A constant 1 with one dip to trigger on: the trace sits at 10 % of the height.
    fillRing([](int i) { return i == 3 ? -1.0f : 1.0f; }, 0);
    // The dip to -1 arms the trigger and the return to 1 fires it, so the dip lies before the
    // trace and the line is flat by the middle column.
    display->capture();
    image = paintToImage(*display);
    // Full scale is 90 pixels above the centre at 100, which gives row 10.
    const auto onTrace = image.getPixelAt(200, 10);
    EXPECT_GT(onTrace.getGreen(), 150);
    EXPECT_LT(onTrace.getRed(), 40);
    EXPECT_TRUE(coloursNear(image.getPixelAt(200, 60), juce::Colour(0xFF0A0A18u), 2));
}

using OscilloscopeXvfbTest = OscilloscopeTest;

TEST_F(OscilloscopeXvfbTest, TheWindowIsBuiltHiddenAndItsCloseButtonHidesItAndReports)
{
    ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";
    OscilloscopeWindow window(*processor);
    EXPECT_EQ(window.getName(), "Oscilloscope");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_FALSE(window.isUsingNativeTitleBar());
    EXPECT_TRUE(window.isResizable());
    EXPECT_EQ(window.getContentComponent(), &window.display);
    EXPECT_EQ(window.display.getWidth(), 400);
    EXPECT_EQ(window.display.getHeight(), 200);
    EXPECT_EQ(window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_NE(window.getCloseButton(), nullptr);
    EXPECT_EQ(window.getMinimiseButton(), nullptr);
    EXPECT_EQ(window.getMaximiseButton(), nullptr);

    int closes = 0;
    window.setVisible(true);
    // onClose is still empty here, so closing must cope without a handler.
    window.closeButtonPressed(); // without a handler it only hides
    EXPECT_FALSE(window.isVisible());
    window.onClose = [&] { ++closes; };
    window.setVisible(true);
    // triggerClick only posts a message; the click takes effect once the queue is drained, so the
    // checks have to come after that.
    window.getCloseButton()->triggerClick();
    ASSERT_TRUE(vesk::test::drainMessages());
    EXPECT_FALSE(window.isVisible());
    // The handler was set after the first close, so only the click counts.
    EXPECT_EQ(closes, 1);
}
