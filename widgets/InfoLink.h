#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InfoButton;
class InfoPanel;
class KnobController;

// How a widget reaches its own editor's info mode: the button and panel its
// creator hands it, or else those of the InfoHost it sits in. Never the
// process-wide pointers, which may belong to another editor.
struct InfoLink
{
    InfoButton* button = nullptr;
    InfoPanel* panel = nullptr;

    struct Resolved
    {
        InfoButton* button = nullptr;
        InfoPanel* panel = nullptr;
    };
    Resolved resolve(const juce::Component& widget) const;

    // Info mode is on for this widget: its button is on and a panel exists.
    bool isOn(const juce::Component& widget) const;

    // The info-mode test of every widget's mouse-down: with info mode on and
    // a help text, shows (or hides) the help for the widget and returns true,
    // and the widget does nothing else; otherwise returns false.
    bool offerPress(juce::Component& widget, const juce::String& title, const juce::String& help,
                    KnobController* knob = nullptr) const;
};
