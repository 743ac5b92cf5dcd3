#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The save/load module: "Save" in the upper half, "Load" in the lower.
class SaveLoadPanel : public juce::Component
{
public:
    SaveLoadPanel() = default;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onSave;
    std::function<void()> onLoad;
};
