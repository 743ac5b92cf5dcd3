#pragma once

#include "style/ButtonStatus.h"
#include "style/PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the floating list panels (presets, palettes) have in common: the look
// of their title, list, name field and buttons, their rows, the title bar
// that drags them, and the way a save finds its file and asks before it
// overwrites one.
namespace browserpanel
{
void styleControls(juce::Label& title, const juce::String& titleText, juce::TextButton& close, juce::ListBox& list,
                   juce::TextEditor& nameField, const juce::String& nameHint, juce::TextButton& save,
                   juce::TextButton& del);

// A row's fill and its name in the first textWidth pixels.
void paintRow(juce::Graphics& g, const juce::String& name, int textWidth, int height, bool selected);

// Places the title and its close button at the top of area; returns the rest.
juce::Rectangle<int> layoutTitle(juce::Rectangle<int> area, juce::Label& title, juce::TextButton& close);

// The trimmed typed name; when empty, the field takes the focus back.
juce::String typedName(juce::TextEditor& nameField);

// The file a typed name saves to in folder (made when missing), or File()
// after showing "Failed!" when the name is refused.
juce::File saveTarget(const juce::File& folder, const juce::String& name, const juce::String& extension,
                      ButtonStatus& status);

// Writes at once into a new file; over an existing one only when the question
// says yes and the panel still lives.
void writeOrAsk(juce::Component& panel, const OverwriteQuestion& ask, const juce::String& title, const juce::String& kind,
                const juce::String& name, const juce::File& target, std::function<void()> write);

// Drags the panel by a press in its top 40 pixels.
struct TitleBarDrag
{
    void mouseDown(const juce::MouseEvent& e);
    void mouseDrag(juce::Component& panel, const juce::MouseEvent& e) const;

    juce::Point<int> offset { -1, -1 };
};
} // namespace browserpanel
