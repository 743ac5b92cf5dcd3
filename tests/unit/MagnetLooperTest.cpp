// The magnet looper on the real processor: recording the display engine's
// trajectories into the rings, capturing, playing back (through the audio
// block and step by step), scrubbing, retriggering and malformed loop points.
#include "engine/MagnetEngine.h"
#include "engine/SynthVoice.h"
#include "modulation/DebugLog.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

#include <cmath>
#include <functional>

using vesk::test::setParam;

using vesk::test::ProcessorTest;
using vesk::test::renderProcessor;

namespace
{
constexpr int kRing = VeskProcessor::kLooperLength;
using Path = std::function<float(int magnet, int t)>;

float linearX(int, int t) { return (float) t / 10000.0f; }
float linearY(int, int t) { return 1.0f - (float) t / 20000.0f; }

class MagnetLooperTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        start(48000.0);
    }

    void start(double rate)
    {
        processor->prepareToPlay(rate, 512);
        // One block brings the speed records and the magnet flags up to date.
        renderProcessor(*processor, 512, 512, {});
        ASSERT_NE(engine(), nullptr);
    }

    VeskProcessor& p() { return *processor; }
    MagnetEngine* engine() { return p().numVoices > 0 ? p().voices[0]->magnetEngine : nullptr; }

    void setExisting(std::initializer_list<int> ms)
    {
        for (int m = 0; m < kNumMagnets; ++m)
            p().magnets[m].exists = false;
        for (int m : ms)
            p().magnets[m].exists = true;
    }

    // Records `count` samples of the paths as the trajectories would hand
    // them over, block by block.
    void record(int count, const Path& x, const Path& y)
    {
        p().looperRecording.store(true);
        for (int done = 0; done < count;)
        {
            const int n = std::min(512, count - done);
            for (int m = 0; m < kNumMagnets; ++m)
                for (int i = 0; i < n; ++i)
                {
                    engine()->positionsX[m][i] = x(m, done + i);
                    engine()->positionsY[m][i] = y(m, done + i);
                }
            p().runMagnetLooper(n);
            done += n;
        }
    }

    // What the recorder strip's capture does to the processor.
    void capture(int dir = 1)
    {
        auto& q = p();
        q.looperRecording.store(false);
        q.looperFrozenWriteHead.store(q.looperWriteHead.load());
        q.looperCaptured.store(true);
        for (int m = 0; m < kNumMagnets; ++m)
        {
            q.looperRecSpeed[m].store(q.paramRegistry.magSpeed[m].value);
            q.looperMagRec[m].store(q.magnets[m].exists);
            q.looperPlayPos[m].store(0.0);
            q.looperMagnetDir[m].store(dir);
        }
        q.looperPlayDir = dir;
    }

    void play(bool pingPong = false)
    {
        p().looperPlayingFlag.store(true);
        p().looperPingPongFlag = pingPong;
    }

    float trajX(int m, int i) { return engine()->positionsX[m][i]; }
    float trajY(int m, int i) { return engine()->positionsY[m][i]; }
};
} // namespace

TEST_F(MagnetLooperTest, RecordingCopiesTrajectoriesOfExistingMagnetsAndWrapsTheRing)
{
    setExisting({ 0, 2 });
    p().looperX[1][kRing - 2] = -7.0f;
    p().looperWriteHead.store(kRing - 2);
    record(4, [](int m, int t) { return 0.1f * (float) m + 0.01f * (float) t; }, linearY);

    EXPECT_EQ(p().looperWriteHead.load(), 2);
    EXPECT_EQ(p().looperSamplesRecorded.load(), 4);
    const int ringAt[] = { kRing - 2, kRing - 1, 0, 1 };
    for (int t = 0; t < 4; ++t)
        for (int m : { 0, 2 })
        {
            EXPECT_FLOAT_EQ(p().looperX[m][ringAt[t]], 0.1f * (float) m + 0.01f * (float) t) << m << " " << t;
            EXPECT_FLOAT_EQ(p().looperY[m][ringAt[t]], linearY(m, t)) << m << " " << t;
        }
    EXPECT_EQ(p().looperX[1][kRing - 2], -7.0f); // an absent magnet's ring is left alone
}

TEST_F(MagnetLooperTest, RecordedLengthStopsAtSixteenQuarterNotesOfTheHostTempo)
{
    struct Case
    {
        float bpm;
        double rate;
        int limit;
    };
    const Case cases[] = {
        { 120.0f, 48000.0, 384000 }, // exactly the ring
        { 60.0f, 48000.0, 384000 },  // capped at the ring
        { 240.0f, 44100.0, 176400 },
        { 10.0f, 48000.0, 384000 },  // below 20 BPM counts as 120
    };
    for (const auto& c : cases)
    {
        start(c.rate);
        setExisting({ 0 });
        p().hostBpm.store(c.bpm);
        p().looperWriteHead.store(0);
        p().looperSamplesRecorded.store(176000);
        record(1024, linearX, linearY);
        EXPECT_EQ(p().looperSamplesRecorded.load(), std::min(177024, c.limit)) << c.bpm << " " << c.rate;
    }
}

TEST_F(MagnetLooperTest, CapturedPathPlaysBackThroughTheAudioBlock)
{
    setExisting({ 0 });
    setParam(p(), "mag1_exists", 0.0f);
    record(3000, linearX, linearY); // loop of L = 2999 samples
    capture();
    setParam(p(), "looperPlaying", 1.0f);

    // Every speed control at its centre: one loop sample per output sample,
    // so the magnets land exactly on recorded samples.
    const int L = 2999;
    for (int block = 0; block < 8; ++block)
    {
        renderProcessor(p(), 512, 512, {});
        for (int i = 0; i < 512; ++i)
        {
            const int t = (block * 512 + i) % L;
            ASSERT_FLOAT_EQ(trajX(0, i), linearX(0, t)) << block << " " << i;
            ASSERT_FLOAT_EQ(trajY(0, i), linearY(0, t)) << block << " " << i;
        }
        const int last = (block * 512 + 511) % L;
        EXPECT_FLOAT_EQ(p().magnets[0].posX, linearX(0, last));
        EXPECT_FLOAT_EQ(p().magnets[0].posY, linearY(0, last));
        EXPECT_NEAR(p().looperPlayhead.load(), (float) ((block + 1) * 512 % L) / (float) L, 1e-6f);
        EXPECT_TRUE(p().magnets[0].looperPlayback);
    }
}

TEST_F(MagnetLooperTest, PlaybackAtOtherSpeedsInterpolatesBetweenRecordedSamples)
{
    // A path that closes over the loop (3001 samples, L = 3000), so reads
    // across the loop's end are as smooth as anywhere else.
    constexpr int L = 3000;
    const auto wave = [](double t) { return 0.5 + 0.3 * std::sin(2.0 * M_PI * t / L); };
    setExisting({ 0 });
    record(L + 1, [&](int, int t) { return (float) wave(t); }, [&](int, int t) { return (float) wave(t + 750); });

    for (float rate : { 0.37f, 1.5f })
    {
        capture();
        // The magnet's speed now differs from the one it was recorded at.
        p().looperRecSpeed[0].store(0.4f);
        p().paramRegistry.magSpeed[0].value = 0.4f * rate;
        play();
        double pos = 0.0;
        for (int block = 0; block < 10; ++block)
        {
            p().runMagnetLooper(512);
            for (int i = 0; i < 512; ++i)
            {
                // Linear interpolation of this path errs by well under 1e-6.
                ASSERT_NEAR(trajX(0, i), wave(pos), 2e-6) << rate << " " << block << " " << i;
                ASSERT_NEAR(trajY(0, i), wave(pos + 750), 2e-6) << rate << " " << block << " " << i;
                pos = std::fmod(pos + rate, (double) L);
            }
        }
    }
}

TEST_F(MagnetLooperTest, DirectionModesStepAndBounceAtTheLoopEnds)
{
    struct Case
    {
        const char* name;
        bool pingPong;
        int playDir;
        double from;
        int fromDir;
        double expected[3];
        int dirAfter;
    };
    // Eleven samples recorded: L = 10.
    const Case cases[] = {
        { "forward wraps", false, 1, 8.5, 1, { 9.5, 0.5, 1.5 }, 1 },
        { "backward wraps", false, -1, 1.5, -1, { 0.5, 9.5, 8.5 }, -1 },
        { "ping-pong top", true, 1, 8.5, 1, { 9.5, 9.5, 8.5 }, -1 },
        { "ping-pong bottom", true, -1, 1.5, -1, { 0.5, 0.5, 1.5 }, 1 },
    };
    setExisting({ 0 });
    record(11, linearX, linearY);
    for (const auto& c : cases)
    {
        capture(c.playDir);
        p().looperPlayPos[0].store(c.from);
        p().looperMagnetDir[0].store(c.fromDir);
        play(c.pingPong);
        for (double want : c.expected)
        {
            p().runMagnetLooper(1);
            EXPECT_DOUBLE_EQ(p().looperPlayPos[0].load(), want) << c.name;
        }
        EXPECT_EQ(p().looperMagnetDir[0].load(), c.dirAfter) << c.name;
    }

    // A position half-way between two loop samples reads their mean.
    capture();
    p().looperPlayPos[0].store(3.5);
    play();
    p().runMagnetLooper(1);
    EXPECT_NEAR(trajX(0, 0), (linearX(0, 3) + linearX(0, 4)) * 0.5f, 1e-7f);
}

TEST_F(MagnetLooperTest, ScrubHoldsRecordedMagnetsAtALoopPosition)
{
    setExisting({ 0 });
    record(1000, linearX, linearY); // L = 999
    struct Case
    {
        float scrub;
        double position;
    };
    for (const auto c : { Case { -1.0f, 0.0 }, Case { 1.0f, 998.0 }, Case { 0.5f, 749.25 } })
    {
        capture();
        play();
        setParam(p(), "looperScrub", c.scrub);
        p().paramRegistry.looperScrub.markDirty();
        p().runMagnetLooper(64);
        EXPECT_DOUBLE_EQ(p().looperPlayPos[0].load(), c.position) << c.scrub;
        // From the second sample on every read sits at the scrub position.
        EXPECT_NEAR(trajX(0, 63), linearX(0, 0) + (float) (c.position / 10000.0), 1e-6f) << c.scrub;
    }
}

TEST_F(MagnetLooperTest, NoteOnRestartsPlaybackOnlyWithRetriggerOn)
{
    setParam(p(), "mag1_exists", 0.0f);
    setExisting({ 0 });
    record(3000, linearX, linearY); // L = 2999
    const int L = 2999;
    for (bool retrig : { true, false })
    {
        capture();
        setParam(p(), "looperPlaying", 1.0f);
        setParam(p(), "looperNoteRetrig", retrig ? 1.0f : 0.0f);
        setParam(p(), "looperPlayDirFwd", 1.0f);
        renderProcessor(p(), 2048, 512, {});
        ASSERT_DOUBLE_EQ(p().looperPlayPos[0].load(), 2048.0);

        // Backwards from here on; the note's block then plays from the start.
        setParam(p(), "looperPlayDirFwd", 0.0f);
        renderProcessor(p(), 512, 512, { { 0, 60, true } });
        const double expected = retrig ? (double) (L - 512) : 2048.0 - 512.0;
        EXPECT_DOUBLE_EQ(p().looperPlayPos[0].load(), expected) << retrig;
        for (int m = 0; m < kNumMagnets; ++m)
            EXPECT_EQ(p().looperMagnetDir[m].load(), retrig ? -1 : 1) << retrig << " " << m;
        renderProcessor(p(), 512, 512, { { 0, 60, false } });
    }
}

TEST_F(MagnetLooperTest, MalformedLoopPointsAndCountersStayInsideTheRecording)
{
    setExisting({ 0 });
    record(101, linearX, linearY); // len 101
    struct Case
    {
        const char* name;
        float loopStart, loopEnd;
        int frozenHead;
        int firstSample; // recorded sample the loop starts on
        int L;
    };
    const Case cases[] = {
        { "end before start", 0.8f, 0.2f, 101, 80, 1 },
        { "beyond 0 .. 1", -0.5f, 2.0f, 101, 0, 100 },
        { "not numbers", NAN, NAN, 101, 0, 100 },
        { "write head off the ring", 0.0f, 1.0f, -5, -1, 100 },
    };
    for (const auto& c : cases)
    {
        capture();
        p().looperFrozenWriteHead.store(c.frozenHead);
        p().loopStart = c.loopStart;
        p().loopEnd = c.loopEnd;
        play();
        p().runMagnetLooper(2 * c.L + 3);
        for (int i = 0; i < 2 * c.L + 3; ++i)
        {
            const float x = trajX(0, i);
            ASSERT_TRUE(std::isfinite(x)) << c.name;
            if (c.firstSample >= 0)
            {
                ASSERT_FLOAT_EQ(x, linearX(0, c.firstSample + i % c.L)) << c.name << " " << i;
            }
        }
        const float head = p().looperPlayhead.load();
        EXPECT_TRUE(head >= 0.0f && head < 1.0f) << c.name;
    }
}

TEST_F(MagnetLooperTest, ShortRecordingPlaysNothing)
{
    setExisting({ 0 });
    record(1, linearX, linearY);
    capture();
    play();
    for (int i = 0; i < 8; ++i)
        engine()->positionsX[0][i] = 0.77f;
    p().runMagnetLooper(8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(trajX(0, i), 0.77f);
    EXPECT_EQ(p().looperPlayPos[0].load(), 0.0);
}

TEST_F(MagnetLooperTest, MagnetWithoutRecordingWritesItsLiveMotionIntoTheLoop)
{
    setExisting({ 0 });
    record(2000, linearX, linearY);
    capture();
    // Magnet 1 is placed after the capture and moves live.
    setExisting({ 0, 1 });
    play();
    for (int i = 0; i < 512; ++i)
    {
        engine()->positionsX[1][i] = 0.3f + 0.0001f * (float) i;
        engine()->positionsY[1][i] = 0.6f;
    }
    p().runMagnetLooper(512);
    // Written where magnet 0 plays (loop positions 0 .. 511 from the start of
    // the recording), and still following its own motion.
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_FLOAT_EQ(p().looperX[1][i], 0.3f + 0.0001f * (float) i) << i;
        ASSERT_FLOAT_EQ(p().looperY[1][i], 0.6f) << i;
        ASSERT_FLOAT_EQ(trajX(1, i), 0.3f + 0.0001f * (float) i) << i;
    }
    EXPECT_FLOAT_EQ(p().magnets[1].posX, 0.3f + 0.0001f * 511.0f);
}

TEST_F(MagnetLooperTest, PlaybackLogsOneLineEveryHundredBlocksWhileItsCategoryIsOn)
{
    setExisting({ 0 });
    record(1000, linearX, linearY);
    capture();
    play();

    auto& log = DebugLog::getInstance();
    // The test home has no Desktop folder for the log file yet.
    ASSERT_TRUE(log.getLogFile().getParentDirectory().createDirectory());
    const auto wfLines = [&log] {
        log.flush();
        juce::StringArray lines;
        lines.addLines(log.getLogFile().loadFileAsString());
        int count = 0;
        for (const auto& line : lines)
            count += line.startsWith("[wf] ") ? 1 : 0;
        return count;
    };
    const int before = wfLines();
    for (int b = 0; b < 150; ++b) // category off: nothing
        p().runMagnetLooper(64);
    EXPECT_EQ(wfLines(), before);

    log.setCategoryEnabled("wf", true);
    p().looperPlayBlocks = 0;
    for (int b = 0; b < 201; ++b)
        p().runMagnetLooper(64);
    log.setCategoryEnabled("wf", false);
    EXPECT_EQ(wfLines(), before + 3);
}
