#pragma once

#include <cmath>

// The knob track: normalised position n lies at the angle 5π/4 + n · 3π/2,
// clockwise from 12 o'clock (as juce::Path::addCentredArc measures), a
// 270-degree arc from 7:30 to 4:30. The knob face, the assign gesture's hit
// test and its preview share it.
namespace knobtrack
{
constexpr float pi = 3.14159265358979323846f;
constexpr float startAngle = 1.25f * pi;
constexpr float angleRange = 1.5f * pi;
constexpr float endAngle = startAngle + angleRange;

constexpr float angleFor(float position) noexcept { return startAngle + position * angleRange; }

// Radius of the track and of the cap inside it for a face of size `size`
// (the smaller of the available height and the width).
constexpr float trackRadius(float size) noexcept { return size / 2.0f - 6.0f; }
constexpr float capRadius(float size) noexcept { return trackRadius(size) * 0.47f; }
} // namespace knobtrack
