#pragma once

// Counts, for every component of a tree, the repaints it asks for and the
// paints it gets, without touching the components' code: each one is handed
// a cached-image object that the framework calls on every repaint request of
// a visible component and whenever it paints the component, and that then
// lets the repaint and the paint go on exactly as they would without it. The
// components' pictures stay the same; only a component that already has a
// cached image of its own is left out.
#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>
#include <vector>

namespace vesk::test
{
class RepaintCounter
{
public:
    struct Entry
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::String name;
        // Repaints the component asked for itself while it and every parent
        // were visible (one asked for under a hidden parent costs nothing; a
        // child's, which the framework passes up through every parent,
        // counts for the child alone). A headless test's top component
        // counts as shown.
        int requests = 0;
        // The pixels those requests covered, summed, and their union (in the
        // component's own coordinates).
        juce::int64 requestedPixels = 0;
        juce::RectangleList<int> requestedArea;
        // Times the framework painted it (as part of any repaint that
        // reached it, its own or a parent's).
        int paints = 0;
        juce::int64 paintedPixels = 0;
    };

    // Watches `root` and every component below it.
    explicit RepaintCounter(juce::Component& root);
    ~RepaintCounter();
    RepaintCounter(const RepaintCounter&) = delete;
    RepaintCounter& operator=(const RepaintCounter&) = delete;

    // Starts counting afresh.
    void reset();

    int totalRequests() const;
    int totalPaints() const;
    juce::int64 totalRequestedPixels() const;
    juce::int64 totalPaintedPixels() const;
    // The requests of `component` alone, and of it and everything below it.
    int requestsOf(const juce::Component& component) const;
    int requestsWithin(const juce::Component& component) const;
    // Requests of components outside `component` and its descendants (or
    // outside every one of `components` and theirs).
    int requestsOutside(const juce::Component& component) const;
    int requestsOutside(const std::vector<const juce::Component*>& components) const;
    // The record of `component`, or null when it is not watched.
    const Entry* entryOf(const juce::Component& component) const;

    // What a window would show after repainting only what `component`
    // asked for since the last reset, over `before` (a whole paint of it from
    // then, as paintToImage makes it): the asked-for area cleared and painted
    // again, clipped to it, as the window does. Returns where that differs
    // from a whole paint of the component now ("x, y" of the first pixel), or
    // empty when the two are the same pixel for pixel.
    juce::String partialRepaintMismatch(juce::Component& component, const juce::Image& before) const;

    // The components that asked or were painted, most requests first, one
    // a line ("requests paints requested-pixels name"); empty when none were.
    juce::String report(int maxLines = 40) const;

    // Runs the message loop until no repaint was asked for during
    // `quietMs` (none outside the components of `except` and their
    // descendants, when given), at most `timeoutMs`; false when it never went
    // quiet.
    bool waitForQuiet(int quietMs, int timeoutMs, const std::vector<const juce::Component*>& except = {});
    // Runs the message loop for `ms` (the span a count is taken over).
    static void run(int ms);

    const std::deque<Entry>& entries() const noexcept { return all; }

private:
    class Probe;
    void watch(juce::Component& component);

    std::deque<Entry> all;
};
} // namespace vesk::test
