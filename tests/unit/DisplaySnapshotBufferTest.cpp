/*
 * Pushes known pictures into a DisplaySnapshotBuffer and pulls them back, comparing the returned
 * length, the copied samples and in places the buffer's own counters. A pull uses up the newest
 * picture, so a second pull straight after it returns 0. The last test pushes on one thread while
 * another pulls, and looks for copies that mix two pictures.
 */
#include "modulation/DisplaySnapshotBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Sample i is start + i, so a single value shows which source position it was copied from:
// ramp(100, 1.0f) runs from 1 to 100.
std::vector<float> ramp(int n, float start)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = start + static_cast<float>(i);
    return v;
}

struct SnapshotTest : ::testing::Test
{
    std::unique_ptr<DisplaySnapshotBuffer> buffer = std::make_unique<DisplaySnapshotBuffer>();
    // Pre-filled with -1, which no ramp here contains, so an entry that a pull left alone can be
    // told from a copied one.
    std::vector<float> dest = std::vector<float>(DisplaySnapshotBuffer::capacity, -1.0f);

    void push(const std::vector<float>& v) { buffer->push(v.data(), static_cast<int>(v.size())); }
    int pull(int maxCount = DisplaySnapshotBuffer::capacity) { return buffer->pull(dest.data(), maxCount); }
};
} // namespace

TEST_F(SnapshotTest, FirstPullSeesTheEmptyHalfThenPushesArrive)
{
    EXPECT_EQ(pull(), 0);
    EXPECT_EQ(buffer->lastSeen, 0);
    EXPECT_EQ(pull(), 0);

    push(ramp(100, 1.0f));
    EXPECT_EQ(buffer->latest.load(), 1);
    EXPECT_EQ(pull(), 100);
    EXPECT_EQ(dest[0], 1.0f);
    EXPECT_EQ(dest[99], 100.0f);
    EXPECT_EQ(dest[100], -1.0f);
    EXPECT_EQ(pull(), 0);
}

TEST_F(SnapshotTest, LongPushIsCutTo4096)
{
    push(ramp(5000, 0.0f));
    EXPECT_EQ(pull(), 4096);
    // The value 4095 at the end shows that the first 4096 samples are kept and the last 904
    // dropped.
    EXPECT_EQ(dest[4095], 4095.0f);
}

TEST_F(SnapshotTest, PullLimitedByMaxCountStillMarksThePictureSeen)
{
    push(ramp(200, 0.0f));
    // The other 150 samples are not held for a later pull, so a small maxCount loses the rest of
    // the picture.
    EXPECT_EQ(pull(50), 50);
    EXPECT_EQ(dest[49], 49.0f);
    EXPECT_EQ(dest[50], -1.0f);
    EXPECT_EQ(pull(), 0);
}

// Any number of pushes between two pulls gives the newest picture once; with
// halves alone an even number of pushes looked like nothing new.
TEST_F(SnapshotTest, PushesBetweenPullsAlwaysDeliverTheNewest)
{
    for (int pushesPerPull : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE(pushesPerPull);
        for (int round = 0; round < 5; ++round)
        {
            int last = 0;
            for (int k = 0; k < pushesPerPull; ++k)
            {
                // The number is both length and first sample, for example 212 for round 2, k 1 and
                // two pushes per pull. It is never 0, which would look like nothing new, and it
                // never exceeds 434.
                last = 100 * round + 10 * k + pushesPerPull;
                push(ramp(last, static_cast<float>(last)));
            }
            ASSERT_EQ(pull(), last);
            EXPECT_EQ(dest[0], static_cast<float>(last));
            ASSERT_EQ(pull(), 0);
        }
    }
}

TEST_F(SnapshotTest, EmptyAndNegativePushesCountAsPictures)
{
    push(ramp(10, 0.0f));
    pull();
    buffer->push(nullptr, 10);
    EXPECT_EQ(pull(), 0);
    buffer->push(dest.data(), -5);
    EXPECT_EQ(pull(), 0);
    push(ramp(3, 7.0f));
    EXPECT_EQ(pull(), 3);
    EXPECT_EQ(dest[0], 7.0f);
}

TEST_F(SnapshotTest, ClearForgetsEverything)
{
    // The first push lands in half1 and starts at 1, so reading 0 there after clear() shows that
    // the samples were wiped along with the counters.
    push(ramp(300, 1.0f));
    buffer->clear();
    EXPECT_EQ(buffer->count0.load(), 0);
    EXPECT_EQ(buffer->count1.load(), 0);
    EXPECT_EQ(buffer->latest.load(), 0);
    EXPECT_EQ(buffer->lastSeen, -1);
    EXPECT_EQ(buffer->half1[0], 0.0f);
    EXPECT_EQ(pull(), 0);
}

// A writer pushing pictures whose samples all carry the picture's number and
// a reader checking that every copy it gets is one whole picture.
TEST_F(SnapshotTest, ConcurrentReaderNeverSeesATornPicture)
{
    constexpr int pictures = 100000;
    constexpr int length = DisplaySnapshotBuffer::capacity;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> received { 0 };

    std::thread reader([&] {
        std::vector<float> copy(DisplaySnapshotBuffer::capacity);
        float previous = -1.0f;
        while (!done.load())
        {
            const int n = buffer->pull(copy.data(), DisplaySnapshotBuffer::capacity);
            if (n == 0)
                continue;
            received.fetch_add(1);
            // Picture numbers up to 99999 are exact in a float, so == is reliable here. An equal
            // number may follow itself, but an older picture after a newer one counts as torn.
            bool whole = n == length && copy[0] >= previous;
            for (int i = 1; i < n && whole; ++i)
                whole = copy[static_cast<size_t>(i)] == copy[0];
            if (!whole)
                torn.fetch_add(1);
            previous = copy[0];
        }
    });

    std::vector<float> picture(length);
    for (int k = 0; k < pictures; ++k)
    {
        std::fill(picture.begin(), picture.end(), static_cast<float>(k));
        buffer->push(picture.data(), length);
    }
    done.store(true);
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(received.load(), 0);
    // With the reader idle, a push always lands.
    std::fill(picture.begin(), picture.end(), static_cast<float>(pictures));
    buffer->push(picture.data(), length);
    std::vector<float> last(DisplaySnapshotBuffer::capacity);
    ASSERT_EQ(buffer->pull(last.data(), DisplaySnapshotBuffer::capacity), length);
    EXPECT_EQ(last[0], static_cast<float>(pictures));
}
