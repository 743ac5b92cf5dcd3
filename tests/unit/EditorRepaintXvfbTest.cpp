// The editor on a real window, with the repaints its components ask for
// counted: left alone it comes to rest and asks for none, and what moves by
// itself repaints only itself. An audio thread of the test's own plays the
// processor in real time, as a device would, because the waveform screen's
// pictures come from the audio block.
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"
#include "support/TestDesktop.h"

#include "editor/VeskEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using vesk::test::RepaintCounter;

namespace
{
// Audio blocks at the pace of a device, on a thread of their own, under the
// callback lock as a host calls them.
class PacedAudio
{
public:
    PacedAudio(VeskProcessor& processor, int blockSize, double sampleRate)
        : thread([this, &processor, blockSize, sampleRate] {
              juce::AudioBuffer<float> buffer(2, blockSize);
              juce::MidiBuffer midi;
              const auto period = std::chrono::duration<double>((double) blockSize / sampleRate);
              auto next = std::chrono::steady_clock::now();
              while (!stop.load())
              {
                  {
                      const juce::ScopedLock callback(processor.getCallbackLock());
                      buffer.clear();
                      if (!processor.isSuspended())
                          processor.processBlock(buffer, midi);
                  }
                  blocks.fetch_add(1);
                  next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~PacedAudio()
    {
        stop.store(true);
        thread.join();
    }

    std::atomic<long> blocks { 0 };

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

class EditorRepaintXvfbTest : public vesk::test::InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        if (!vesk::test::prepareTestDesktop())
            GTEST_SKIP() << "no X display";
    }

    void TearDown() override
    {
        counter.reset();
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        audio.reset();
        InterfaceTest::TearDown();
    }

    // The editor on the desktop, painted once, its repaints counted from here.
    void openOnDesktop()
    {
        editor = std::make_unique<VeskEditor>(proc());
        editor->setTopLeftPosition(20, 20);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        counter = std::make_unique<RepaintCounter>(*editor);
        ASSERT_TRUE(waitFor([this] { return editor->isShowing() && counter->totalPaints() > 0; }))
            << "the editor's window never painted";
    }

    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 15000)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > until)
                return false;
            RepaintCounter::run(20);
        }
        return true;
    }

    // Settled: a whole second in which nothing outside `animating` asked to
    // be repainted; the count starts afresh from there. When it never
    // settles, what kept repainting over one more second.
    ::testing::AssertionResult settles(const std::vector<const juce::Component*>& animating)
    {
        const bool settled = counter->waitForQuiet(1000, 15000, animating);
        counter->reset();
        if (settled)
            return ::testing::AssertionSuccess();
        RepaintCounter::run(1000);
        return ::testing::AssertionFailure() << "still repainting, in one second:\n" << counter->report();
    }

    // Requests of every knob and knob face of the editor.
    int knobRequests() const
    {
        int n = 0;
        for (const auto& e : counter->entries())
            if (auto* c = e.component.getComponent(); dynamic_cast<KnobController*>(c) != nullptr || dynamic_cast<MiniKnob*>(c) != nullptr)
                n += e.requests;
        return n;
    }

    std::unique_ptr<PacedAudio> audio;
    std::unique_ptr<VeskEditor> editor;
    std::unique_ptr<RepaintCounter> counter;
};

struct StillCase
{
    const char* name;
    bool audioRuns;
};

void PrintTo(const StillCase& c, std::ostream* os)
{
    *os << c.name;
}

class StillEditorXvfbTest : public EditorRepaintXvfbTest, public ::testing::WithParamInterface<StillCase>
{
};

const StillCase stillCases[] = { { "WithoutAudio", false }, { "WhileAudioRuns", true } };
} // namespace

TEST_P(StillEditorXvfbTest, AnEditorLeftStillRepaintsNoComponentOnceSettled)
{
    if (GetParam().audioRuns)
        audio = std::make_unique<PacedAudio>(proc(), blockSize, sampleRate);
    openOnDesktop();
    // While audio runs the freeze loop records in the background, and the
    // Freeze button's fill follows its play position: that animates by
    // design, in the rows of the button it gains.
    std::vector<const juce::Component*> animating;
    if (audio != nullptr)
        animating.push_back(&editor->freezeButton);
    ASSERT_TRUE(settles(animating));
    RepaintCounter::run(1000);
    EXPECT_EQ(counter->requestsOutside(animating), 0) << counter->report();
    if (audio != nullptr)
    {
        EXPECT_GT(audio->blocks.load(), 0);
        const auto& button = editor->freezeButton;
        ASSERT_GT(counter->requestsOf(button), 0) << "the fill does not follow the loop";
        const auto* e = counter->entryOf(button);
        EXPECT_TRUE(button.getLocalBounds().contains(e->requestedArea.getBounds())) << counter->report();
        EXPECT_LT(e->requestedPixels, (juce::int64) e->requests * button.getWidth() * button.getHeight() / 4)
            << "the fill repaints more than the rows it gained";
    }
}

INSTANTIATE_TEST_SUITE_P(EditorRepaint, StillEditorXvfbTest, ::testing::ValuesIn(stillCases),
                         [](const ::testing::TestParamInfo<StillCase>& info) { return std::string(info.param.name); });

TEST_F(EditorRepaintXvfbTest, AMovingMagnetRepaintsTheScreenAndNotTheKnobs)
{
    auto& speed = *proc().parameters.getParameter("magSpeed0");
    speed.setValueNotifyingHost(speed.convertTo0to1(0.3f));
    audio = std::make_unique<PacedAudio>(proc(), blockSize, sampleRate);
    openOnDesktop();
    const float startX = proc().magnets[0].posX;
    ASSERT_TRUE(waitFor([&] { return std::abs(proc().magnets[0].posX - startX) > 0.01f; })) << "the magnet does not move";
    // The Freeze button follows the freeze loop, which records whenever audio runs.
    const std::vector<const juce::Component*> animating { &editor->waveformScreen, &editor->freezeButton };
    ASSERT_TRUE(settles(animating));
    RepaintCounter::run(1000);
    // It moves at the tick rate, so the screen follows it many times a second.
    EXPECT_GE(counter->requestsOf(editor->waveformScreen), 10) << counter->report();
    EXPECT_EQ(knobRequests(), 0) << counter->report();
    EXPECT_EQ(counter->requestsOutside(animating), 0) << counter->report();
}
