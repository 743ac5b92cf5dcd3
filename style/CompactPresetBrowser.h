#pragma once

#include "style/PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VeskProcessor;

// The one-line preset chooser of the editor's top row: one category and one
// preset of it, each with previous and next arrows and a pop-up menu. The
// category arrows and menu never load; the preset arrows and menu do.
class CompactPresetBrowser : public juce::Component
{
public:
    class ArrowBtn : public juce::TextButton
    {
    public:
        explicit ArrowBtn(bool left) : isLeft(left) {}
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
        bool isLeft;
    };

    // Shows a menu asynchronously at a target and reports the chosen item
    // id, or 0 when dismissed. Tests replace it.
    using MenuLauncher = std::function<void(const juce::PopupMenu& menu, juce::Component& target, std::function<void(int)> result)>;
    static MenuLauncher defaultMenuLauncher();

    CompactPresetBrowser();
    ~CompactPresetBrowser() override;

    // Hands a loaded state tree to the editor (its applyStateToEditor).
    std::function<void(const juce::ValueTree&)> applyState;
    MenuLauncher showMenu = defaultMenuLauncher();

    // `editor` is kept only as the mark of being attached, as the loads go
    // through `applyState`.
    void attach(VeskProcessor& processor, juce::Component& editor);
    void scanPresets();
    void refreshList();
    void loadSelectedPreset();
    void stepCategory(int delta);
    void stepPreset(int delta);
    void showCategoryMenu();
    void showPresetMenu();
    void syncToCurrentPreset();

    void paint(juce::Graphics& g) override;
    void resized() override;

    VeskProcessor* processor = nullptr;
    juce::Component* editor = nullptr;
    juce::TextButton categoryButton { "Bass" };
    juce::TextButton presetButton { "---" };
    ArrowBtn categoryPrevButton { true }, categoryNextButton { false };
    ArrowBtn presetPrevButton { true }, presetNextButton { false };
    int categoryIndex = 0;
    int presetIndex = 0;
    std::vector<PresetEntry> entries;
    std::vector<int> visibleEntries;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CompactPresetBrowser)
};
