#pragma once

#include "modulation/SourceRecords.h"
#include "widgets/ModArrowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The selector of an external modulation source: a small button that opens
// the menu of source kinds and then shows the chosen kind's short label. It
// owns its source's arrow, which the creator adds and places.
class SourceDevice : public juce::Component
{
public:
    // One kind: its menu item (id = kind + 1) and the button's label.
    struct Kind
    {
        const char* menuText;
        const char* label;
    };
    static constexpr int numKinds = 12;
    static const Kind kinds[numKinds];

    SourceDevice();
    ~SourceDevice() override;

    void resized() override;

    void showSourceMenu();
    // What the source menu does with its answer (0: dismissed).
    void handleSourceMenuResult(int result);

    juce::TextButton sourceButton { "Src" };
    ModArrowButton arrowButton { juce::Colour(0xFF66BB6A) };
    ExtSource currentSource = ExtSource::none;
    std::function<void(ExtSource)> onSourceChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SourceDevice)
};
