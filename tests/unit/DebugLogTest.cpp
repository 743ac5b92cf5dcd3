/*
 * Checks a log that holds lines by category in memory and appends them to a file when flushed. The
 * usual path is log(), where a switched-off category drops the line, then flush(), then reading
 * the file back. Most tests build the log without its timer, so the file's contents depend on
 * explicit calls and can be compared whole. Two further tests cover the timer and the process-wide
 * instance, whose life is tied to JUCE's.
 */
#include "modulation/DebugLog.h"

#include "support/TestSupport.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using vesk::test::TempHome;

namespace
{
struct DebugLogTest : ::testing::Test
{
    TempHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File file = home.home().getChildFile("log.txt");

    // False leaves the timer off, so lines wait in memory until a test calls flush().
    std::unique_ptr<DebugLog> makeLog() { return std::make_unique<DebugLog>(file, false); }

    juce::StringArray fileLines() const
    {
        // Empty lines are removed, so this cannot reveal stray blank lines or the kind of line
        // ending. A test that cares about those reads the raw file.
        juce::StringArray lines;
        lines.addLines(file.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }
};

const juce::String headerLine = "=== VESK Debug Log ===";
} // namespace

TEST_F(DebugLogTest, ConstructionWritesOnlyTheHeaderWithCrLf)
{
    auto log = makeLog();
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), headerLine + "\r\n");
    EXPECT_TRUE(log->isEnabled());
}

TEST_F(DebugLogTest, BuiltInCategoriesStartOffAndDropTheirLines)
{
    auto log = makeLog();
    const auto categories = log->getCategories();
    ASSERT_EQ(categories.size(), 35);
    EXPECT_EQ(categories.getFirst().first, "general");
    EXPECT_EQ(categories.getLast().first, "magvis");
    for (const auto& c : categories)
        EXPECT_FALSE(c.second) << c.first;

    for (const char* c : { "macrodbg", "statedbg", "wf", "general", "magvis" })
        log->log(c, "hello");
    log->flush();
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine));
}

TEST_F(DebugLogTest, NewCategoryIsOnAndItsLinesReachTheFile)
{
    auto log = makeLog();
    // Logging under an unknown name registers it, switched on, so this first line is kept as well.
    // The built-in names behave the other way and start off.
    log->log("mine", "first");
    log->log(juce::String("mine"), juce::String("second"));
    EXPECT_TRUE(log->isCategoryEnabled("mine"));
    log->flush();
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine, "[mine] first", "[mine] second"));
    log->flush(); // nothing new: nothing appended
    EXPECT_EQ(fileLines().size(), 3);
}

TEST_F(DebugLogTest, SwitchingCategories)
{
    auto log = makeLog();
    log->setCategoryEnabled("wf", true);
    EXPECT_TRUE(log->isCategoryEnabled("wf"));
    log->log("wf", "on");
    // The switch counts when a line is logged, not when it is flushed: "on" is still waiting in
    // memory here and is written all the same.
    log->setCategoryEnabled("wf", false);
    log->log("wf", "off");
    log->flush();
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine, "[wf] on"));
    EXPECT_FALSE(log->isCategoryEnabled("nonexistent"));
}

TEST_F(DebugLogTest, The49thCategoryIsDropped)
{
    auto log = makeLog();
    // 35 built-in names plus these 13 fill the 48 places. After that a new name gets -1, and its
    // lines are dropped without disturbing the categories already there.
    for (int i = 0; i < 13; ++i)
        EXPECT_GE(log->findOrAddCategory(("extra" + juce::String(i)).toRawUTF8()), 35 + i);
    EXPECT_EQ(log->getCategories().size(), 48);
    EXPECT_EQ(log->findOrAddCategory("onetoomany"), -1);
    log->log("onetoomany", "lost");
    log->log("extra12", "kept");
    log->flush();
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine, "[extra12] kept"));
}

TEST_F(DebugLogTest, ThrottledLinesAreEvery4410thCall)
{
    auto log = makeLog();
    log->setCategoryEnabled("thr", true);
    // 13235 calls: the lines come out at 4410, 8820 and 13230, and the last five calls leave
    // nothing. The very first call is not written either.
    for (int i = 1; i <= 3 * 4410 + 5; ++i)
        log->logThrottled("thr", juce::String(i).toRawUTF8());
    log->logThrottled("general", "off category never counts");
    log->flush();
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine, "[thr] 4410", "[thr] 8820", "[thr] 13230"));
}

TEST_F(DebugLogTest, BurstLongerThanTheRingKeepsTheNewestLines)
{
    auto log = makeLog();
    for (int i = 0; i < 1030; ++i)
        log->log("burst", juce::String(i).toRawUTF8());
    log->flush();
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 1 + 1024);
    EXPECT_EQ(lines[1], "[burst] 6");
    EXPECT_EQ(lines[1024], "[burst] 1029");
}

TEST_F(DebugLogTest, OtherThreadsCannotRegisterButCanLogToKnownCategories)
{
    auto log = makeLog();
    // Registered here, on the thread that made the log, because the worker may use a name but not
    // add one.
    log->setCategoryEnabled("known", true);
    std::thread worker([&] {
        log->log("unknown", "dropped");
        log->log("known", "from worker");
        EXPECT_EQ(log->findOrAddCategory("unknown"), -1);
    });
    // Joined before the flush, so that the worker's line is certain to be waiting when the file is
    // written.
    worker.join();
    log->flush();
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine, "[known] from worker"));
}

TEST_F(DebugLogTest, ClearRewritesTheHeaderAndDropsPendingLines)
{
    auto log = makeLog();
    log->log("mine", "a");
    log->flush();
    log->log("mine", "pending");
    // Removes both kinds of line: "a" is already in the file and "pending" is still in memory. The
    // flush afterwards shows that the latter does not come back.
    log->clear();
    log->flush();
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine));
}

TEST_F(DebugLogTest, BufferCompareReport)
{
    auto log = makeLog();
    // The signs alternate, so five samples give four zero crossings. The second buffer is exactly
    // half the first, hence a correlation of 1 and an RMS ratio of 1.0 / 0.5 = 2.
    const float a[] = { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f };
    const float b[] = { 0.5f, -0.5f, 0.5f, -0.5f, 0.5f };
    log->logBufferCompare("general", a, 5, "A", b, 5, "B"); // off
    log->setCategoryEnabled("cmp", true);
    log->logBufferCompare("cmp", a, 5, "A", b, 5, "B");
    log->flush();
    const auto lines = fileLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], "[cmp] === Buffer Compare: A vs B ===");
    const auto text = lines.joinIntoString("\n");
    EXPECT_TRUE(text.contains("A: len=5 rms=1.000000 peak=1.000000 zc=4")) << text;
    EXPECT_TRUE(text.contains("B: len=5 rms=0.500000 peak=0.500000 zc=4")) << text;
    EXPECT_TRUE(text.contains("correlation=1.000000 rmsRatio=2.000000")) << text;
}

TEST_F(DebugLogTest, TimerFlushesWithoutBeingAsked)
{
    auto log = std::make_unique<DebugLog>(file, true);
    // Nothing in this test calls flush(), so the line can reach the file only through the timer.
    log->log("timed", "line");
    EXPECT_TRUE(vesk::test::waitFor([this] { return fileLines().size() >= 2; })) << "the log's timer never flushed";
    EXPECT_EQ(fileLines(), juce::StringArray(headerLine, "[timed] line"));
}

// The process-wide log writes to the Desktop and ends with JUCE's shutdown.
TEST(DebugLogSingleton, WritesTheDesktopFileAndEndsBeforeTheMessageManager)
{
    // Declared outside the inner scope, so that the folder still exists while JUCE shuts down and
    // the log ends.
    TempHome home;
    home.home().getChildFile("Desktop").createDirectory();
    {
        juce::ScopedJuceInitialiser_GUI juce;
        auto& log = DebugLog::getInstance();
        EXPECT_EQ(&log, &DebugLog::getInstance());
        EXPECT_EQ(log.getLogFile(), home.home().getChildFile("Desktop").getChildFile("vesk_debug.log"));
        EXPECT_EQ(log.getLogFile().loadFileAsString(), headerLine + "\r\n");
        EXPECT_FALSE(DebugLog::wants("macrodbg"));
        // Switched on so that the check after shutdown means something: the answer then has to
        // turn false because the instance is gone, not because the category is off.
        log.setCategoryEnabled("probe", true);
        EXPECT_TRUE(DebugLog::wants("probe"));
    }
    // JUCE has shut down: the instance is gone, so nothing logs.
    EXPECT_FALSE(DebugLog::wants("probe"));
}
