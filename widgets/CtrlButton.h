#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MagnetLooper
{
// A small toggling button of the recorder: either a text or a horizontal
// arrow, on the flat rounded background.
class CtrlButton : public juce::TextButton
{
public:
    CtrlButton(const juce::String& text, bool isArrow, bool pointsRight);

    bool isArrow;
    bool pointsRight;
    juce::String helpText;

    void mouseDown(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CtrlButton)
};
} // namespace MagnetLooper
