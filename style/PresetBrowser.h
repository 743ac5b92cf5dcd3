#pragma once

#include "style/BrowserPanel.h"
#include "style/ButtonStatus.h"
#include "style/PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VeskProcessor;

// The floating preset panel: lists the presets by category, loads one with a
// double-click, saves the current state under a name and a category, and
// deletes presets. The editor keeps one as a hidden child and shows it
// through `open`.
class PresetBrowser : public juce::Component, public juce::ListBoxModel
{
public:
    PresetBrowser();
    ~PresetBrowser() override;

    // Hands a loaded state tree to the editor (its applyStateToEditor).
    std::function<void(const juce::ValueTree&)> applyState;
    // Called after every load that leaves a preset name set (the compact
    // browser's syncToCurrentPreset).
    std::function<void()> onPresetLoaded;
    // Called after every write and delete, once the folder is read again
    // (the compact browser reads it too).
    std::function<void()> onPresetsChanged;
    // The "Overwrite Preset?" question.
    OverwriteQuestion askOverwrite = defaultOverwriteQuestion();

    // Remembers both, resets the filter to "All", centres itself in `editor`
    // and shows itself.
    void open(VeskProcessor& processor, juce::Component& editor);

    void scanPresets();
    void filterPresets();
    void loadPresetFile(int row);
    void savePreset();
    // False when nothing was written; the preset name and category are then
    // those from before.
    bool writePresetFile(const juce::String& name, const juce::File& file);
    void deletePreset();
    void setCategoryFilter(int filter);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& e) override;

    VeskProcessor* processor = nullptr;
    juce::Component* editor = nullptr;
    juce::Label titleLabel;
    juce::TextButton closeButton { "X" };
    juce::TextButton allButton { "All" };
    juce::TextButton categoryButtons[numPresetCategories];
    int categoryFilter = -1;
    juce::ListBox presetList;
    juce::TextEditor nameField;
    juce::ComboBox categoryBox;
    juce::TextButton saveButton { "Save" };
    juce::TextButton deleteButton { "Del" };
    ButtonStatus saveStatus { saveButton };
    std::vector<PresetEntry> entries;
    std::vector<int> visibleRows;
    browserpanel::TitleBarDrag titleDrag;

private:
    void selectVisibleRowNamed(const juce::String& name);
    const PresetEntry* entryForRow(int row) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};
