#pragma once

#include "widgets/OscilloscopeDisplay.h"

#include <functional>

// The desktop window that holds the oscilloscope. It is built once and then
// only shown and hidden; its close button hides it and tells its creator.
class OscilloscopeWindow : public juce::DocumentWindow
{
public:
    explicit OscilloscopeWindow(VeskProcessor& processor);
    ~OscilloscopeWindow() override;

    void closeButtonPressed() override;

    std::function<void()> onClose;
    OscilloscopeDisplay display;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OscilloscopeWindow)
};
