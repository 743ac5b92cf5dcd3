#pragma once

#include <atomic>
#include <cstdint>

// Hands one block of samples from the audio thread (push) to the editor
// (pull) without a lock or allocation: the writer fills the half that is not
// the latest, the reader copies the latest half, and only when a push arrived
// since its last copy (a push counter decides, so any number of pushes
// between two pulls shows the newest picture). The writer never writes the
// half the reader has announced it is copying: such a push is dropped.
class DisplaySnapshotBuffer
{
public:
    static constexpr int capacity = 4096;

    DisplaySnapshotBuffer() noexcept { clear(); }

    // Zeroes both halves and forgets every push. Not concurrent with push/pull.
    void clear() noexcept;

    // Audio thread: stores min(count, 4096) samples (negative counts store none).
    void push(const float* samples, int count) noexcept;

    // Message thread: copies min(maxCount, count) samples of the newest picture
    // into dest and returns that number; 0 and nothing copied when no push
    // arrived since the last successful pull.
    int pull(float* dest, int maxCount) noexcept;

    float half0[capacity];
    float half1[capacity];
    std::atomic<int> count0 { 0 };
    std::atomic<int> count1 { 0 };
    std::atomic<int> latest { 0 };    // half written last
    int lastSeen = -1;                // latest at the reader's last copy (reader only)
    std::atomic<uint32_t> pushCount { 0 };
    uint32_t seenPushCount = 0;       // pushCount at the reader's last copy (reader only)

private:
    std::atomic<int> readingHalf { -1 }; // half the reader is copying, -1 none
};
