#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A desktop window whose close button only tells its owner.
class CloseableWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CloseableWindow)
};
