#include "modulation/DisplaySnapshotBuffer.h"

#include <algorithm>
#include <iterator>

void DisplaySnapshotBuffer::clear() noexcept
{
    std::fill(std::begin(half0), std::end(half0), 0.0f);
    std::fill(std::begin(half1), std::end(half1), 0.0f);
    count0.store(0);
    count1.store(0);
    latest.store(0);
    lastSeen = -1;
    pushCount.store(0);
    seenPushCount = 0;
    readingHalf.store(-1);
}

void DisplaySnapshotBuffer::push(const float* samples, int count) noexcept
{
    const int n = std::clamp(count, 0, capacity);
    const int target = 1 - latest.load(std::memory_order_seq_cst);
    // The reader is still copying the older half (it started before the last
    // push made the other half the newest): drop this picture rather than
    // tear that copy; the next push lands.
    if (readingHalf.load(std::memory_order_seq_cst) == target)
        return;

    float* dest = target == 0 ? half0 : half1;
    if (n > 0 && samples != nullptr)
        std::copy(samples, samples + n, dest);
    (target == 0 ? count0 : count1).store(samples != nullptr ? n : 0, std::memory_order_relaxed);
    latest.store(target, std::memory_order_seq_cst);
    pushCount.fetch_add(1, std::memory_order_release);
}

int DisplaySnapshotBuffer::pull(float* dest, int maxCount) noexcept
{
    const uint32_t pushes = pushCount.load(std::memory_order_acquire);
    int half = latest.load(std::memory_order_seq_cst);
    if (pushes == seenPushCount && half == lastSeen)
        return 0;

    // Announce the half, then make sure it is still the newest: a writer that
    // chose it before seeing the announcement would have made the other half
    // the newest by now, or is still writing it (then latest differs too).
    uint32_t seen = pushes;
    for (;;)
    {
        readingHalf.store(half, std::memory_order_seq_cst);
        seen = pushCount.load(std::memory_order_seq_cst);
        const int now = latest.load(std::memory_order_seq_cst);
        if (now == half)
            break;
        half = now;
    }

    const int available = (half == 0 ? count0 : count1).load(std::memory_order_relaxed);
    const int n = std::clamp(std::min(maxCount, available), 0, capacity);
    if (n > 0 && dest != nullptr)
        std::copy_n(half == 0 ? half0 : half1, n, dest);
    readingHalf.store(-1, std::memory_order_seq_cst);

    lastSeen = half;
    seenPushCount = seen;
    return n;
}
