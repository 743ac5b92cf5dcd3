#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace owningbox
{
struct OwnedContent
{
    std::unique_ptr<juce::Component> ownedContent;
};
} // namespace owningbox

// A call-out box that owns its content and is one heap object, so whoever
// opened it may delete it from outside as well as let a click beside it
// dismiss it (the modal manager then deletes it). Made with new; it shows
// itself at once, inside the parent when one is given, else on the desktop.
class OwningCallOutBox : private owningbox::OwnedContent, public juce::CallOutBox
{
public:
    OwningCallOutBox(std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component* parent);

    // The framework reports more than the user's presses as input attempts:
    // a configure of the window behind the box (mapped late, placed or
    // raised by the window manager, a host moving its window) closes a box
    // the user has only just opened. Only a press outside the box, or
    // Escape, is the user's dismissal.
    void inputAttemptWhenModal() override;
    bool keyPressed(const juce::KeyPress& key) override;
};
