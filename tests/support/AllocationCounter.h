#pragma once

// Counts operator new. Sanitizer builds bring their own allocator, so the
// counts are only taken in plain builds (VESK_COUNT_ALLOCATIONS).
#include <atomic>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VESK_COUNT_ALLOCATIONS 1
#endif

namespace vesk::test
{
// Every thread's allocations while countingAllocations is set.
extern std::atomic<bool> countingAllocations;
extern std::atomic<long> allocationCount;

// The allocations of the thread that made it, while it lives: the
// framework's own threads may allocate meanwhile without being counted.
class ThreadAllocationCount
{
public:
    ThreadAllocationCount();
    ~ThreadAllocationCount();
    ThreadAllocationCount(const ThreadAllocationCount&) = delete;
    ThreadAllocationCount& operator=(const ThreadAllocationCount&) = delete;

    long count() const noexcept { return counted; }

private:
    long counted = 0;
    long* outer = nullptr;
};
} // namespace vesk::test
