#pragma once

#include "widgets/LastDrawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The freeze switch. While bound to the freeze loop it fills from the bottom
// as far as the loop has played, darker while the frozen loop is playing.
class FreezeButton : public juce::TextButton
{
public:
    FreezeButton();

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    // Height in pixels of the play-position fill for the current size.
    int playFillHeight() const;
    // Repaints when the fill, or its shade, differs from what this call last
    // asked to draw (the editor's tick calls it; a toggle repaints itself).
    void repaintPlayFillIfChanged();

    // The processor's values, which its audio thread writes while this reads.
    const std::atomic<float>* playPosition = nullptr;
    const std::atomic<bool>* frozenFlag = nullptr;

private:
    struct PlayFill
    {
        int height = 0;
        bool frozen = false;
        bool operator==(const PlayFill& o) const noexcept { return height == o.height && (height == 0 || frozen == o.frozen); }
    };
    LastDrawn<PlayFill> drawnFill;
};
