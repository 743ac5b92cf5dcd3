#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The container of the editor's main view. Once it sits inside an editor it
// gives that editor a 16 x 16 corner that resizes the whole top-level window,
// never below 400 x 300.
class PluginWindow : public juce::Component
{
public:
    PluginWindow();
    ~PluginWindow() override;

    juce::Rectangle<int> getContentArea() const { return getLocalBounds(); }
    juce::ResizableCornerComponent* getResizeCorner() const noexcept { return corner.get(); }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

    void parentHierarchyChanged() override;
    void resized() override;

    static constexpr int kCornerSize = 16;

private:
    juce::AudioProcessorEditor* findEditor() const;

    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> corner;
};
