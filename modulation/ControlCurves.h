#pragma once

// The curves of the instrument's global scale knobs, shared by every source
// and engine part that reads them.
namespace control_curves
{
// Speed scales ("allSpeed", "allSpeedDepth", "lfoSpeedScale", "envSpeedScale",
// ...): 0 -> 0.1, 0.5 -> 1, 1 -> 10.
inline float speedScale(float v) noexcept { return v <= 0.5f ? 1.8f * v + 0.1f : 18.0f * (v - 0.5f) + 1.0f; }

// Depth scales ("allDepth", "lfoDepthScale", "envDepthScale", ...):
// 0 -> 0.1, 0.5 -> 1, 1 -> 2.
inline float depthScale(float v) noexcept { return v <= 0.5f ? 1.8f * v + 0.1f : 2.0f * v; }

// The magnet speed knob "magSp": 0 -> 0.02, 0.5 -> 1, 1 -> 10.
inline float magnetSpeedScale(float x) noexcept { return x <= 0.5f ? 1.96f * x + 0.02f : 18.0f * (x - 0.5f) + 1.0f; }
} // namespace control_curves
