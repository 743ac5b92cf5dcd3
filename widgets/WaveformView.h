#pragma once

#include <algorithm>
#include <cmath>

// The curves the waveform screen maps cycle positions and sample values with.
// Pure functions: the screen, its gestures and its magnet drawing share them.
namespace waveview
{
// An amount counts only beyond this magnitude; below it is treated as 0.
constexpr float kDeadZone = 0.001f;

inline bool counts(float v) noexcept { return std::abs(v) > kDeadZone; }

// Horizontal zoom: for zx > 0 the window [lo, hi] of the cycle is stretched
// over the band [bandMin, bandMax] of the width; for zx < 0 the whole cycle
// shrinks to the fraction `factor` of the width.
struct ZoomWindow
{
    float factor = 1.0f;
    float lo = 0.0f, hi = 1.0f;
    float bandMin = 0.0f, bandMax = 1.0f;
    bool zoomedIn = false, zoomedOut = false;

    static ZoomWindow forZoom(float zx) noexcept
    {
        ZoomWindow w;
        w.zoomedIn = zx > kDeadZone;
        w.zoomedOut = zx < -kDeadZone;
        w.factor = counts(zx) ? std::exp2(4.0f * zx) : 1.0f;
        if (w.zoomedIn)
        {
            w.lo = 0.5f - 0.5f / w.factor;
            w.hi = 0.5f + 0.5f / w.factor;
            w.bandMin = std::min(0.2f, w.lo);
            w.bandMax = std::max(0.8f, w.hi);
        }
        return w;
    }
};

// Bends positions symmetrically about 0.5; a = 0 is the identity.
inline float warpCurve(float x, float a) noexcept
{
    const float c = std::pow(5.0f, -a);
    const float d = std::clamp(std::abs(2.0f * (x - 0.5f)), 0.0000001f, 0.9999999f);
    const float s = x >= 0.5f ? 1.0f : -1.0f;
    return 0.5f + s * 0.5f * d / ((1.0f - d) * c + d);
}

inline float warpInWindow(float x, float a, float l, float h) noexcept
{
    if (x < l || x > h || h - l < 0.000001f)
        return x;
    return l + (h - l) * warpCurve((x - l) / (h - l), a);
}

// Inverse of warpInWindow. Near the window's ends the exact inverse is blended
// towards the identity so the ends stay put.
inline float unwarpInWindow(float x, float a, float l, float h) noexcept
{
    if (x < l || x > h || h - l < 0.000001f)
        return x;
    const float t = (x - l) / (h - l);
    const float e = std::clamp(std::abs(2.0f * (t - 0.5f)), 0.0000001f, 0.9999999f);
    const float s = t >= 0.5f ? 1.0f : -1.0f;
    float g = 0.5f + s * 0.5f * e / ((1.0f - e) * std::pow(5.0f, a) + e);
    if (t < 0.05f || t > 0.95f)
    {
        const float m = t < 0.05f ? t : 1.0f - t;
        g = t + (g - t) * m / 0.05f;
    }
    return l + (h - l) * g;
}

// Cycle position -> fraction of the box width under the horizontal zoom alone.
inline float viewFraction(float x, const ZoomWindow& w) noexcept
{
    if (w.zoomedIn)
    {
        if (x >= w.lo && x <= w.hi)
            return ((x - 0.5f) * w.factor + 0.5f) * (w.bandMax - w.bandMin) + w.bandMin;
        if (x < w.lo)
            return w.lo <= 0.0001f ? 0.0f : x / w.lo * w.bandMin;
        return 1.0f - w.hi <= 0.0001f ? 1.0f : (x - w.hi) / (1.0f - w.hi) * (1.0f - w.bandMax) + w.bandMax;
    }
    if (w.zoomedOut)
        return (x - 0.5f) * w.factor + 0.5f;
    return x;
}

inline float viewFraction(float x, float zx) noexcept { return viewFraction(x, ZoomWindow::forZoom(zx)); }

// The magnet view's horizontal zoom about the middle of the cycle.
inline float magZoomFactor(float mz) noexcept
{
    return mz > 0.0f ? 2.0f * mz + 1.0f : 1.0f / (9.0f * std::abs(mz) + 1.0f);
}

// The magnet view's pull towards (mc > 0) or push from (mc < 0) the middle.
inline float applyMagCentre(float u, float mc) noexcept
{
    if (!counts(mc))
        return u;
    if (mc > 0.0f)
        return u + (0.5f - u) * mc;
    return std::clamp(u + 2.0f * (u - 0.5f) * std::abs(mc), 0.0f, 1.0f);
}

inline float wrapUnit(float u) noexcept { return u - std::floor(u); }

// The inner box of the screen, recomputed from the component's bounds.
struct Box
{
    float left = 0.0f, top = 0.0f, innerW = 0.0f, innerH = 0.0f, halfH = 0.0f, midY = 0.0f;

    static Box forBounds(float x, float y, float w, float h) noexcept
    {
        Box b;
        b.left = x + 1.5f;
        b.top = y + 1.5f;
        b.innerW = std::max(w - 3.0f, 0.0f);
        b.innerH = std::max(h - 3.0f, 0.0f);
        b.halfH = b.innerH / 2.0f;
        b.midY = b.top + b.halfH;
        return b;
    }

    // Too small to map positions onto: the mappings would divide by zero.
    bool empty() const noexcept { return innerW < 2.0f || innerH < 2.0f; }
};

// Sample value -> screen y under the vertical zoom zy.
inline float valueToScreenY(float s, float zy, const Box& b) noexcept
{
    const float z = std::pow(10.0f, zy);
    if (zy > kDeadZone && z >= 1.6666666f)
    {
        const float k = 1.0f / z;
        if (std::abs(s) <= k)
            return b.midY - 0.6f * b.halfH * s / k;
        if (s > k)
            return (b.midY - 0.6f * b.halfH) - 0.4f * b.halfH * std::min(1.0f, (s - k) / (1.0f - k));
        return (b.midY + 0.6f * b.halfH) + 0.4f * b.halfH * std::min(1.0f, (-s - k) / (1.0f - k));
    }
    const float g = zy < -kDeadZone ? z : 1.0f;
    return std::clamp(b.midY - g * s * b.halfH, b.midY - b.halfH, b.midY + b.halfH);
}

// Screen y -> sample value; the inverse of valueToScreenY inside the box.
inline float screenYToValue(float y, float zy, const Box& b) noexcept
{
    const float z = std::pow(10.0f, zy);
    if (b.halfH <= 0.0f)
        return 0.0f;
    if (zy > kDeadZone && z >= 1.6666666f)
    {
        const float k = 1.0f / z;
        const float t = b.midY - 0.6f * b.halfH, bottom = b.midY + 0.6f * b.halfH;
        if (y >= t && y <= bottom)
            return (1.0f - (y - t) / (bottom - t)) * 2.0f * k - k;
        if (y < t)
            return (1.0f - k) * std::clamp((t - y) / (t - (b.midY - b.halfH)), 0.0f, 1.0f) + k;
        return -((1.0f - k) * std::clamp((y - bottom) / ((b.midY + b.halfH) - bottom), 0.0f, 1.0f) + k);
    }
    // Zoomed out the drawing compresses values by 10^zy towards the centre
    // line; the inverse undoes that, so a press lands where it is drawn.
    const float g = zy < -kDeadZone ? z : 1.0f;
    return (b.midY - y) / b.halfH / g;
}
} // namespace waveview
