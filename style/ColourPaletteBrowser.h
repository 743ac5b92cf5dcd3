#pragma once

#include "style/BrowserPanel.h"
#include "style/ButtonStatus.h"
#include "style/PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One listed palette: a byte copy of "colours.start" in the palettes folder.
struct PaletteEntry
{
    juce::String name;
    juce::File file;
};

// The floating panel in which the user saves the current colours as a named
// palette, applies one with a double-click and deletes palettes.
class ColourPaletteBrowser : public juce::Component, public juce::ListBoxModel
{
public:
    ColourPaletteBrowser();
    ~ColourPaletteBrowser() override;

    // The editor's colour scheme writer (false when nothing was written) and
    // loader.
    std::function<bool()> saveColours;
    std::function<void()> loadColours;
    // The "Overwrite Palette?" question.
    OverwriteQuestion askOverwrite = defaultOverwriteQuestion();

    void open(juce::Component& editor);
    void scanPalettes();
    void savePalette();
    // False when the palette file was not written.
    bool finishPaletteSave(const juce::File& source, const juce::File& target, const juce::String& name);
    void loadPalette(int row);
    void deletePalette();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& e) override;

    juce::Component* editor = nullptr;
    juce::Label titleLabel;
    juce::TextButton closeButton { "X" };
    juce::ListBox paletteList;
    juce::TextEditor nameField;
    juce::TextButton saveButton { "Save" };
    juce::TextButton deleteButton { "Del" };
    ButtonStatus saveStatus { saveButton };
    std::vector<PaletteEntry> entries;
    browserpanel::TitleBarDrag titleDrag;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ColourPaletteBrowser)
};
