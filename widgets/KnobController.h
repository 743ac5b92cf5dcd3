#pragma once

#include "widgets/InfoLink.h"
#include "widgets/MiniKnob.h"
#include "widgets/ModAssignGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The parameter knob of the whole editor. It holds a value with its range
// and default, follows vertical drags (200 px per full range), resets on a
// double-click, hosts the drag-to-assign gesture, shows its help in info
// mode, offers colour pickers on a right-click into its caption, clears its
// modulation on a right-click elsewhere, and draws the modulation of its
// router target as arcs and a ring of source colours.
//
// It writes no parameter itself: its creator binds it (range, the
// gesture's router and target) and installs the callbacks. A value drag
// sends onDragStart once at its press and onDragEnd once at its release,
// and only for presses that started one.
class KnobController : public juce::Component
{
public:
    static constexpr float pixelsPerRange = 200.0f;

    KnobController();
    explicit KnobController(const juce::String& name);
    ~KnobController() override;

    void setRange(double newMinimum, double newMaximum, double newDefault);
    void setValue(double v, bool notify);
    double getValue() const noexcept { return value; }
    float getNormalisedValue() const noexcept;
    // Recomputes the face from the value and the target's mappings.
    void refresh();

    // The title info mode shows: the caption, else the face's name.
    juce::String getTitle() const;

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    std::function<void()> onValueChange, onDragStart, onDragEnd, onReset, onColourChanged;
    std::function<void(juce::Colour)> onGroupColour;

    juce::String helpText;
    juce::String colourGroup;
    MiniKnob face;
    ModAssignGesture gesture;
    InfoLink info;

    double value = 0.0, minimum = 0.0, maximum = 1.0, defaultValue = 0.0, dragStartValue = 0.0;
    bool dragging = false;

private:
    bool inCaptionStrip(juce::Point<int> p) const;
    void openCaptionPicker();
    void applyDrag(const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobController)
};
