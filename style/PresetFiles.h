#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// The twelve preset categories, in the order every browser shows them.
constexpr int numPresetCategories = 12;
extern const char* const presetCategories[numPresetCategories];
// Index 0..11, or -1 when the text is none of the twelve (exact match).
int presetCategoryIndex(const juce::String& category);

// One listed preset.
struct PresetEntry
{
    juce::String name;
    juce::String category;
    juce::File file;
};

// "Presets" and "Palettes" in the user's "VESK" folder; neither creates it.
juce::File getPresetsFolder();
juce::File getPalettesFolder();

// Every "*.veskpreset" of the presets folder (created when missing), listed
// under its stored name and category, else its file name and no category,
// sorted by name ignoring case.
std::vector<PresetEntry> scanPresetFolder();

// The state tree a preset file holds, binary or text XML; an invalid tree
// unless the root is the state type (compared ignoring case), so a foreign
// file can never become the parameter tree's root.
juce::ValueTree readPresetState(const juce::File& file, const juce::Identifier& stateType);

// The file in `folder` that a typed name is stored under: the name made a
// legal file name (no separators, drive prefixes, control characters or
// leading and trailing dots and blanks, no device name) plus the extension. An invalid file
// when nothing usable is left or the result would not sit directly in the folder.
juce::File fileForTypedName(const juce::File& folder, const juce::String& typedName, const juce::String& extension);

// A question with "Overwrite" and "Cancel": the answer is true only for
// "Overwrite". Tests replace it; the default is an asynchronous message box.
using OverwriteQuestion = std::function<void(const juce::String& title, const juce::String& message,
                                             juce::Component* associated, std::function<void(bool)> answer)>;
OverwriteQuestion defaultOverwriteQuestion();
juce::String overwriteMessage(const juce::String& kind, const juce::String& name);

// The panel look the preset and palette browsers share.
void paintFloatingPanel(juce::Graphics& g, juce::Rectangle<int> bounds);
