#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The "INFO" toggle: while it is on, a press on a control that carries a
// help text shows that text instead of operating the control.
class InfoButton : public juce::Component
{
public:
    InfoButton();

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    std::function<void(bool)> onToggle;
    bool isOn = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InfoButton)
};
