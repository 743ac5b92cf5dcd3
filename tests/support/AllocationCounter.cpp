/*
 * Replaces the global allocation operators with malloc and free and feeds two separate tallies: a
 * process-wide atomic one behind a flag, and one reached through a per-thread pointer to the
 * innermost live ThreadAllocationCount.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace vesk::test
{
std::atomic<bool> countingAllocations { false };
std::atomic<long> allocationCount { 0 };

namespace
{
thread_local long* threadCounter = nullptr;
} // namespace

ThreadAllocationCount::ThreadAllocationCount() : outer(threadCounter)
{
    // While nested, the inner counter takes the whole tally and the outer one misses it, so
    // counters must end in reverse order on their own thread.
    threadCounter = &counted;
}

ThreadAllocationCount::~ThreadAllocationCount()
{
    threadCounter = outer;
}
} // namespace vesk::test

#ifdef VESK_COUNT_ALLOCATIONS
void* operator new(std::size_t size)
{
    if (vesk::test::countingAllocations.load(std::memory_order_relaxed))
        vesk::test::allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (auto* counter = vesk::test::threadCounter)
        ++*counter;
    // malloc(0) may return null, which would pass for failure here.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // Counted once, in the operator it forwards to.
    return operator new(size);
}

// Every operator new above is malloc, which the compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
