#pragma once

#include <atomic>

// A value that the message thread and the audio thread both touch without a
// lock, each access a relaxed atomic one: every such field stands on its own,
// so no ordering between fields is implied. It reads and writes like the
// plain value it replaces, and a record holding such fields stays copyable
// (field by field). A pointer to it converts to a pointer to std::atomic<T>.
template <typename T>
class RelaxedAtomic : public std::atomic<T>
{
public:
    constexpr RelaxedAtomic(T v = T {}) noexcept : std::atomic<T>(v) {}
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : std::atomic<T>(other.get()) {}

    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept
    {
        set(other.get());
        return *this;
    }
    RelaxedAtomic& operator=(T v) noexcept
    {
        set(v);
        return *this;
    }

    operator T() const noexcept { return get(); }
    T get() const noexcept { return this->load(std::memory_order_relaxed); }
    void set(T v) noexcept { this->store(v, std::memory_order_relaxed); }

    // Read-modify-write as two relaxed steps, as the plain field did: each
    // field has one writer at a time.
    RelaxedAtomic& operator+=(T v) noexcept { return *this = T(get() + v); }
    RelaxedAtomic& operator-=(T v) noexcept { return *this = T(get() - v); }
    RelaxedAtomic& operator*=(T v) noexcept { return *this = T(get() * v); }
    RelaxedAtomic& operator/=(T v) noexcept { return *this = T(get() / v); }
    RelaxedAtomic& operator++() noexcept { return *this = T(get() + 1); }
    RelaxedAtomic& operator--() noexcept { return *this = T(get() - 1); }
};
