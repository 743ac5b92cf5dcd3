#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A status text that replaces a button's text for a moment. Its owner keeps
// it next to the button, so a closed panel takes its pending restore with it.
class ButtonStatus : private juce::Timer
{
public:
    explicit ButtonStatus(juce::Button& b) : button(b) {}
    ~ButtonStatus() override { stopTimer(); }

    void show(const juce::String& status, const juce::String& restoreText, int milliseconds)
    {
        button.setButtonText(status);
        restore = restoreText;
        startTimer(milliseconds);
    }

    // The moment is a timer; these let a caller see it and end it early
    // (a test checks the duration without waiting on the wall clock).
    bool isPending() const noexcept { return isTimerRunning(); }
    int pendingMilliseconds() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }
    void endNow()
    {
        if (isTimerRunning())
            timerCallback();
    }

private:
    void timerCallback() override
    {
        stopTimer();
        button.setButtonText(restore);
    }

    juce::Button& button;
    juce::String restore;
};
