#pragma once

#include "widgets/InfoLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small flat button used all over the editor: a rounded box with centred
// text of one or two lines, shrunk until it fits. In info mode a press shows
// the help text instead of pressing the button.
class SlotButton : public juce::TextButton
{
public:
    SlotButton();
    explicit SlotButton(const juce::String& text);

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The font the text is drawn in for the current size and text, and its height.
    juce::Font fittedFont() const;
    float fittedFontHeight() const;

    juce::String helpText;
    juce::Colour fillColour { 0xFF0A0A1E };
    juce::Colour textColour { 0xFFFFFFFF };
    bool useTextColour = false;
    // Which info button and panel it answers to (its editor's by default).
    InfoLink info;

private:
    // True when this press was taken by info mode (or the button is too small
    // to use): the rest of the press must not reach the button either, or a
    // small drag would still click it.
    bool pressSwallowed = false;
};
