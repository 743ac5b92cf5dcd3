#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The three pop-up colour pickers, each built afresh in a juce::CallOutBox
// that owns it and deletes it when it closes. They only report colours; the
// callbacks they are given live until the box is gone.
//
// `screenArea` is the rectangle the box points at, in screen coordinates
// (what a widget's getScreenBounds gives). With a parent the box is placed
// inside it, and the picker converts the rectangle into the parent's
// coordinates; without one the box goes on the desktop.
class ColourPicker
{
public:
    using ColourCallback = std::function<void(juce::Colour)>;
    using PairCallback = std::function<void(juce::Colour, juce::Colour)>;

    // Returns the box it opened around the picker, which its opener may
    // delete to close it; null when the content went elsewhere (a test's
    // launcher).
    static juce::Component* show(juce::Component* parent, juce::Rectangle<int> screenArea, juce::Colour initial,
                                 ColourCallback onChange);
    static void showGroupPanel(juce::Component* parent, juce::Rectangle<int> screenArea, juce::Colour initial,
                               const juce::String& groupText, const juce::String& individualText,
                               ColourCallback onGroupColour, ColourCallback onIndividualColour);
    static void showPolarityPanel(juce::Component* parent, juce::Rectangle<int> screenArea, juce::Colour initial,
                                  juce::Colour plusColour, juce::Colour minusColour,
                                  const juce::String& firstScopeText, const juce::String& secondScopeText,
                                  PairCallback onFirstScope, PairCallback onSecondScope);

    // The box's area for a parent: screen coordinates turned into the
    // parent's, unchanged without a parent.
    static juce::Rectangle<int> areaInParent(juce::Component* parent, juce::Rectangle<int> screenArea);

    // How a picker's content is put on screen: by default a call-out box
    // owning its content (OwningCallOutBox). Tests swap it to take the
    // content without a modal box; the area is already in the parent's
    // coordinates.
    using Launcher = std::function<void(std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                        juce::Component* parent)>;
    static Launcher& launcher();

    static void launchInCallOutBox(std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                   juce::Component* parent);
};
