#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// What a widget last asked to be drawn with. A timer or the editor's tick
// builds the small record of what the widget's paint would show now (its
// `Picture`: values as drawn, positions in pixels, blink phases) and asks for
// a repaint only when that differs from the record of the last repaint it
// asked for; a still widget then costs no painting at all. Anything new a
// paint comes to show from a timer's reads joins its widget's Picture.
//
// A Picture compares with operator==; floats that end up as positions compare
// within a tolerance that keeps the picture the same to the eye (`near`).
// The record is of what was asked for, not what was painted: a repaint the
// widget gets for another reason only costs one more repaint later.
template <typename Picture>
class LastDrawn
{
public:
    // True when `now` differs from the remembered picture (or none is
    // remembered yet); `now` is remembered either way.
    bool differs(const Picture& now)
    {
        if (known && now == picture)
            return false;
        picture = now;
        known = true;
        return true;
    }

    // The remembered picture, or null before the first.
    const Picture* get() const noexcept { return known ? &picture : nullptr; }

    // The next comparison differs whatever it is given.
    void forget() noexcept { known = false; }

private:
    Picture picture {};
    bool known = false;
};

namespace lastdrawn
{
// Within `tolerance` of each other; NaNs are near only each other.
inline bool near(float a, float b, float tolerance) noexcept
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::abs(a - b) <= tolerance;
}

// Positions on the screen are compared to a fiftieth of a pixel.
constexpr float kPixelTolerance = 0.02f;

// A part of `component` to repaint, run on to its right edge. The software
// renderer fills the rightmost column of a clip region a 256th short for a
// shape that goes on beyond it; a part that ended inside the component would
// leave that column a level off beside the pixels it did not repaint, while
// one that runs to the right edge ends where every whole paint ends too.
inline juce::Rectangle<int> toRightEdge(juce::Rectangle<int> part, const juce::Component& component) noexcept
{
    const int left = juce::jlimit(0, component.getWidth(), part.getX());
    return { left, part.getY(), component.getWidth() - left, part.getHeight() };
}
} // namespace lastdrawn
