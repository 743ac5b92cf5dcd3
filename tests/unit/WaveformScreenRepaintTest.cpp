// What the screen repaints after a pull: nothing while its picture stays the
// same, and otherwise an area whose repaint over the old picture gives the
// new one pixel for pixel (the whole screen only when the view changed).
#include "WaveformScreenSupport.h"
#include "support/RepaintCounter.h"

#include <functional>

using vesk::test::RepaintCounter;
using vesk::test::ScreenTest;

namespace
{
class ScreenRepaintTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        screen->setVisible(true);
        addMagnet(0, 0.3f, 0.4f, 0.05f, 0.2f);
        addMagnet(1, 0.7f, 0.6f, 0.05f, 0.8f);
        deliverSine();
        counter = std::make_unique<RepaintCounter>(*screen);
    }

    void TearDown() override
    {
        counter.reset();
        ScreenTest::TearDown();
    }

    // A sine with a narrow bump of `height` around sample `at` of 2048.
    void deliverBumpedSine(int at, float height)
    {
        std::vector<float> cycle(2048);
        for (int i = 0; i < 2048; ++i)
        {
            const float d = (float) (i - at) / 12.0f;
            cycle[(size_t) i] = std::sin(2.0f * juce::MathConstants<float>::pi * (float) i / 2048.0f) + height * std::exp(-d * d);
        }
        processor->displayBuffers[0].push(cycle.data(), 2048);
        screen->timerCallback();
    }

    int requests() const { return counter->requestsOf(*screen); }
    juce::int64 requestedPixels() const { return counter->entryOf(*screen)->requestedPixels; }

    std::unique_ptr<RepaintCounter> counter;
};

struct ScreenChange
{
    const char* name;
    std::function<void(ScreenRepaintTest&)> apply;
    bool wholeScreen;
};

void PrintTo(const ScreenChange& c, std::ostream* os)
{
    *os << c.name;
}

class ScreenChangeTest : public ScreenRepaintTest, public ::testing::WithParamInterface<ScreenChange>
{
public:
    // The cases reach the fixture's members through these.
    VeskProcessor& processorOf() { return *processor; }
    WaveformScreen& screenOf() { return *screen; }
    void bump(int at, float height) { deliverBumpedSine(at, height); }
};

const ScreenChange screenChanges[] = {
    { "ABumpInTheTrace", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).bump(1536, 0.3f); }, false },
    { "AMagnetMoves", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnets[0].posX = 0.33f; }, false },
    // Its copy one cycle on shows at the screen's other edge.
    { "AMagnetMovesToTheEdge",
      [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnets[0].posX = 0.995f; }, false },
    { "AMagnetRises", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnets[1].posY = 0.5f; }, false },
    { "AMagnetGrows", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnets[0].size = 0.08f; }, false },
    { "AMagnetTurnsItsPolarity",
      [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnets[0].polarity = 0.9f; }, false },
    { "AMagnetIsMuted", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnets[1].muted = true; }, false },
    { "AnotherMagnetIsEdited", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).screenOf().selectedMagnet = 1; }, false },
    { "AMagnetGoes", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnets[1].exists = false; }, false },
    { "TheViewZooms", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().viewZoomX = 0.3f; }, true },
    { "TheMagnetsPause", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().magnetsPaused = true; }, true },
    { "TheLoopFreezes", [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).screenOf().frozen = true; }, true },
    { "TheOutlinesAreSwitchedOn",
      [](ScreenRepaintTest& t) { static_cast<ScreenChangeTest&>(t).processorOf().outlineMagnets = true; }, true },
};
} // namespace

TEST_F(ScreenRepaintTest, APullThatBringsTheSamePictureRepaintsNothing)
{
    deliverSine();
    screen->timerCallback();
    EXPECT_EQ(requests(), 0) << counter->report();
}

TEST_P(ScreenChangeTest, RepaintingWhatItAsksForGivesTheNewPicture)
{
    const auto before = paintScreen();
    counter->reset();
    GetParam().apply(*this);
    screen->timerCallback();

    ASSERT_GT(requests(), 0) << "a change that shows asks for a repaint";
    EXPECT_EQ(counter->partialRepaintMismatch(*screen, before), juce::String()) << "the repaint leaves another picture";
    const juce::int64 whole = (juce::int64) width * height;
    if (GetParam().wholeScreen)
        EXPECT_GE(requestedPixels(), whole);
    else
        EXPECT_LT(requestedPixels(), whole / 2) << "a local change repaints a part of the screen";

    // And once drawn, the same picture asks for nothing more.
    counter->reset();
    screen->timerCallback();
    EXPECT_EQ(requests(), 0) << counter->report();
}

INSTANTIATE_TEST_SUITE_P(WaveformScreen, ScreenChangeTest, ::testing::ValuesIn(screenChanges),
                         [](const ::testing::TestParamInfo<ScreenChange>& info) { return std::string(info.param.name); });

TEST_F(ScreenRepaintTest, ATraceThatCreepsIsRepaintedOnceItHasMovedByMoreThanTheTolerance)
{
    // A fiftieth of a pixel is 0.02 / 150 of a full-scale sample on a screen
    // 300 pixels high. Steps of 0.6 of that: the first stays below it, the
    // second, measured from what was drawn, does not.
    const float step = 0.6f * 0.02f / 150.0f;
    deliverBumpedSine(1024, step);
    EXPECT_EQ(requests(), 0);
    deliverBumpedSine(1024, 2.0f * step);
    EXPECT_GT(requests(), 0) << "small steps add up to a change that shows";
}

TEST_F(ScreenRepaintTest, AMagnetThatCreepsIsRepaintedOnceItHasMovedByMoreThanTheTolerance)
{
    // 0.012 of a pixel at a time across the 600 pixels of the cycle.
    const float step = 0.012f / 600.0f;
    const float x = processor->magnets[0].posX;
    processor->magnets[0].posX = x + step;
    screen->timerCallback();
    EXPECT_EQ(requests(), 0);
    processor->magnets[0].posX = x + 2.0f * step;
    screen->timerCallback();
    EXPECT_GT(requests(), 0) << "small steps add up to a move that shows";
}
