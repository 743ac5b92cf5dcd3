#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "style/ButtonStatus.h"

#include <atomic>
#include <functional>

// The Settings pop-up: sixteen text buttons for the instrument's state (init,
// start-up default), visual preferences and a handful of options. The editor
// keeps one template that is never shown; each opening builds a fresh panel
// from it inside a call-out box.
class Settings : public juce::Component
{
public:
    explicit Settings(juce::AudioProcessorValueTreeState* parameters);
    ~Settings() override;

    // Opens a new panel built from this template, pointing at the anchor.
    void launchPopup(juce::Component* anchor);
    void saveDefaultState();
    void loadDefaultState();

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Opens a call-out box owning `content` at a screen area and returns the
    // box. Tests replace it; the default is an asynchronous call-out box on
    // the desktop.
    using PopupLauncher = std::function<juce::Component*(std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea)>;
    // Opens a colour picker at a screen area with a starting colour, reports
    // every colour chosen, and returns the top-level component it opened.
    using ColourPickerLauncher = std::function<juce::Component*(juce::Rectangle<int> screenArea, juce::Colour initial,
                                                                std::function<void(juce::Colour)> onColour)>;
    static PopupLauncher defaultPopupLauncher();

    juce::AudioProcessorValueTreeState* parameters;
    juce::TextButton loadInitButton, loadDefaultButton, saveDefaultButton, colourPaletteButton, stripTextButton,
        backgroundButton, vowelSetButton, vowelOrderButton, reverbButton, zoomOutButton, voicesButton, halfModeButton,
        octNegButton, phaseDelayButton, magnetsButton, subButton;

    // The processor's voice limit.
    std::atomic<int32_t>* voiceCount = nullptr;
    std::function<void()> onVoicesChanged;
    std::function<void()> onOpenColourPalette;
    std::function<void(juce::ValueTree&)> augmentDefaultState;
    std::function<void(const juce::ValueTree&)> onLoadDefault;
    std::function<juce::ValueTree()> getStateForDefault;
    std::function<void()> onLoadInit;
    PopupLauncher launchBox = defaultPopupLauncher();
    ColourPickerLauncher showColourPicker;

    // Closes the panel and the picker this template opened, if any.
    void closePopups();

    // The panel and picker this template opened, while they are open.
    juce::Component* getOpenPopup() const { return openPopup.getComponent(); }
    juce::Component* getOpenPicker() const { return openPicker.getComponent(); }

    static const char* const vowelSetLabels[7];
    static constexpr int voiceLimitSteps[5] = { 12, 24, 36, 48, 64 };

    // The status texts that replace three buttons' texts for a moment.
    ButtonStatus loadInitStatus { loadInitButton }, loadDefaultStatus { loadDefaultButton },
        saveDefaultStatus { saveDefaultButton };

private:
    struct OptionButton
    {
        juce::TextButton Settings::*button;
        const char* parameterId;
        const char* onText;
        const char* offText;
    };
    static const OptionButton optionButtons[8];

    juce::TextButton* buttonsInLayoutOrder[16];

    bool optionIsOn(const char* parameterId) const;
    void showOptionStates();
    void loadInit();
    void toggleStripText();
    void chooseBackgroundColour();
    void cycleVowelSet();
    void cycleVoiceCount();
    void toggleOption(const OptionButton& option);
    void logDefaultStateValue(const juce::ValueTree& tree, const juce::String& parameterId, const char* head) const;
    void logRawValues(const char* head) const;

    // What this template opened, dismissed when it goes (the editor's
    // callbacks must never run on a closed editor); for a launched panel,
    // the template it came from.
    juce::Component::SafePointer<juce::Component> openPopup, openPicker;
    juce::Component::SafePointer<Settings> origin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Settings)
};
