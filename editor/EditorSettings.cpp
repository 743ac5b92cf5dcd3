// The Settings panel's callbacks, the "Set" button, the save/load panel and
// the preset browsers' hand-over of loaded states. Every callback holds the
// editor as a safe pointer: the Settings pop-up keeps copies of them and may
// report after the window closed.

#include "editor/VeskEditor.h"

#include "processor/VeskProcessor.h"
#include "widgets/ColourPicker.h"

bool VeskEditor::applyLoadedState(const juce::ValueTree& tree)
{
    // The rule of the host restore: only a tree of the parameter tree's type.
    if (!tree.isValid() || !tree.getType().toString().equalsIgnoreCase(processor.parameters.state.getType().toString()))
        return false;
    applyStateToEditor(tree);
    return true;
}

void VeskEditor::openColourPaletteBrowser()
{
    // Remembers the editor, lists the palettes, centres itself (400 x 350),
    // comes to the front and gives its name field the keyboard focus.
    paletteBrowser.open(*this);
}

void VeskEditor::wireSettings()
{
    const juce::Component::SafePointer<VeskEditor> self(this);
    auto& s = settingsPanel;

    s.voiceCount = &processor.voiceLimit;
    s.onVoicesChanged = [self] {
        if (self != nullptr)
            self->processor.synth.stopVoicesBeyondLimit();
    };
    s.onOpenColourPalette = [self] {
        if (self != nullptr)
            self->openColourPaletteBrowser();
    };
    s.augmentDefaultState = [self](juce::ValueTree& tree) {
        if (self != nullptr)
            self->processor.clearAbsentMagnets(tree);
    };
    s.getStateForDefault = [self] {
        return self != nullptr ? self->processor.getFullState() : juce::ValueTree();
    };
    s.onLoadDefault = [self](const juce::ValueTree& tree) {
        if (self != nullptr)
            self->applyLoadedState(tree);
    };
    s.onLoadInit = [self] {
        if (self != nullptr)
            self->loadInitState();
    };
    // The background picker sits on the desktop, like the panel; the panel
    // keeps the box it returns so that closing the editor closes it too.
    s.showColourPicker = [](juce::Rectangle<int> area, juce::Colour initial, std::function<void(juce::Colour)> onColour) {
        return ColourPicker::show(nullptr, area, initial, std::move(onColour));
    };

    settingsButton.onClick = [self] {
        if (self != nullptr)
            self->settingsPanel.launchPopup(&self->settingsButton);
    };
    const auto openPresets = [self] {
        if (self != nullptr)
            self->presetBrowser.open(self->processor, *self);
    };
    saveLoadPanel.onSave = openPresets;
    saveLoadPanel.onLoad = openPresets;

    const auto applyState = [self](const juce::ValueTree& tree) {
        if (self != nullptr)
            self->applyLoadedState(tree);
    };
    presetBrowser.applyState = applyState;
    compactPresetBrowser.applyState = applyState;
    // The header's chooser shows what the big browser loaded, and its arrows
    // go on from there.
    presetBrowser.onPresetLoaded = [self] {
        if (self != nullptr)
            self->compactPresetBrowser.syncToCurrentPreset();
    };
    // A preset saved or deleted there is offered, or gone, here at once; the
    // header then shows the current preset again.
    presetBrowser.onPresetsChanged = [self] {
        if (self == nullptr)
            return;
        self->compactPresetBrowser.scanPresets();
        self->compactPresetBrowser.syncToCurrentPreset();
    };

    popupDismisser.run = [this] { settingsPanel.closePopups(); };
}
