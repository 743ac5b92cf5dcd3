#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives ordinary text buttons the editor's flat rounded background, with a
// faint white veil over click-toggling buttons that are on.
class FlatButtonLnF : public juce::LookAndFeel_V4
{
public:
    FlatButtonLnF() = default;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // As the framework draws it, except for a text that would be cut there:
    // that one takes the button's whole width and a smaller, then narrower,
    // font (a "Saved!" shown as "Sa..." says nothing).
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
};
