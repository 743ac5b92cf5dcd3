#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>

// Longest path a lane holds; a recording at the editor's frame rate stays
// far below it, so only a damaged or hostile state reaches it.
constexpr int kMaxMotionLanePoints = 65536;

// One coordinate of a lane's path. Its storage is allocated once, with the
// lane, and never moves: the audio thread may be reading a path while the
// message thread rewrites it, so it must never be freed under it. Appends
// beyond the capacity are dropped.
class MotionPath
{
public:
    static constexpr int capacity = kMaxMotionLanePoints;

    MotionPath() : data(new float[capacity]) {}
    MotionPath(const MotionPath&) = delete;
    MotionPath& operator=(const MotionPath&) = delete;

    MotionPath& operator=(std::initializer_list<float> values)
    {
        assign(values.begin(), (int) values.size());
        return *this;
    }

    size_t size() const noexcept { return (size_t) count.load(std::memory_order_acquire); }
    bool empty() const noexcept { return size() == 0; }
    float operator[](size_t i) const noexcept { return data[i]; }
    const float* begin() const noexcept { return data.get(); }
    const float* end() const noexcept { return data.get() + size(); }

    void clear() noexcept { count.store(0, std::memory_order_release); }

    bool push_back(float v) noexcept
    {
        const int n = count.load(std::memory_order_relaxed);
        if (n >= capacity)
            return false;
        data[(size_t) n] = v;
        count.store(n + 1, std::memory_order_release);
        return true;
    }

    void assign(const float* values, int n) noexcept
    {
        n = std::clamp(n, 0, capacity);
        count.store(0, std::memory_order_release);
        std::copy(values, values + n, data.get());
        count.store(n, std::memory_order_release);
    }

    float sum() const noexcept
    {
        float s = 0.0f;
        for (float v : *this)
            s += v;
        return s;
    }

private:
    std::unique_ptr<float[]> data;
    std::atomic<int> count { 0 };
};

// A recorded path of one magnet for the motion-lane module: movement deltas
// from (0, 0), equal in number for x and y. The audio thread plays a lane
// only while `hasPath`, which the message thread clears (release) before it
// touches the path and sets (release) once the path is complete.
struct MotionLane
{
    MotionPath pathX;
    MotionPath pathY;
    int mag = -1;
    float speed = 0.0f;
    float depth = 0.0f;
    float baseX = 0.0f;
    float baseY = 0.0f;
    double playPos = 0.0;
    std::atomic<bool> recording { false };
    std::atomic<bool> hasPath { false };

    void setHasPath(bool on) noexcept { hasPath.store(on, std::memory_order_release); }
    bool hasPathNow() const noexcept { return hasPath.load(std::memory_order_acquire); }

    void assignPath(const float* xs, const float* ys, int n) noexcept
    {
        pathX.assign(xs, n);
        pathY.assign(ys, n);
    }
};

constexpr int kNumMotionLanes = 8;

// Appends one "MotionCapture" child to root for every lane worth keeping.
void saveMotionCapture(const MotionLane lanes[kNumMotionLanes], juce::XmlElement& root);

// Empties all lanes, then fills them from root's "MotionCapture" children.
void loadMotionCapture(MotionLane lanes[kNumMotionLanes], const juce::XmlElement& root);
