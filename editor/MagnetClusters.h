#pragma once

#include <cmath>

// The cluster a magnet belongs to, as the editor may use it: an index into
// the two cluster colour pairs, or -1 for none. The "mag<i>_cluster"
// parameter runs -1..7 and a state may carry anything, so every value other
// than 0 and 1 means none.
namespace magnetclusters
{
constexpr int none = -1;
constexpr int count = 2;

inline int fromValue(float raw) noexcept
{
    if (!std::isfinite(raw))
        return none;
    const float rounded = std::round(raw);
    return rounded == 0.0f ? 0 : (rounded == 1.0f ? 1 : none);
}

inline int fromValue(int raw) noexcept
{
    return raw == 0 || raw == 1 ? raw : none;
}
} // namespace magnetclusters
