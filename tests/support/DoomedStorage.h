#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace vesk::test
{
// Builds a T in storage the caller owns, lets `beforeDestroying` leave
// something pending on it (a posted message, a running timer, an open
// picker), destroys it, fills its bytes, runs `afterDestroying` (which lets
// what was pending run) and counts the bytes changed since: anything that
// still reached the destroyed object shows as changed bytes.
template <typename T, typename... Args>
size_t bytesTouchedAfterDestroying(const std::function<void(T&)>& beforeDestroying,
                                   const std::function<void()>& afterDestroying, Args&&... args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "storage alignment");
    std::vector<unsigned char> storage(sizeof(T));
    auto* doomed = new (storage.data()) T(std::forward<Args>(args)...);
    beforeDestroying(*doomed);
    doomed->~T();
    std::memset(storage.data(), 0x5A, storage.size());
    afterDestroying();
    size_t touched = 0;
    for (auto b : storage)
        touched += b != 0x5A ? 1 : 0;
    return touched;
}
} // namespace vesk::test
