#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Three icon buttons that add modules (plus), arm remove mode (minus) and
// arm move mode (drag). The two modes exclude each other; while one is
// armed its button pulses, driven by an 8 Hz timer.
class SpawnSystem : public juce::Component, private juce::Timer
{
public:
    class PlusButton : public juce::TextButton
    {
    public:
        void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    };

    class MinusButton : public juce::TextButton
    {
    public:
        void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        bool pulsing = false;
    };

    class DragButton : public juce::TextButton
    {
    public:
        void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        bool pulsing = false;
    };

    SpawnSystem();
    ~SpawnSystem() override;

    void setRemoveMode(bool on);
    void setMoveMode(bool on);
    void setEditButtonsVisible(bool visible);

    bool isRemoveMode() const noexcept { return removeMode; }
    bool isMoveMode() const noexcept { return moveMode; }
    bool isPulseTimerRunning() const noexcept { return isTimerRunning(); }

    void paint(juce::Graphics&) override {}
    void resized() override;

    std::function<void()> onPlus;
    std::function<void(bool removeMode)> onRemoveModeChanged;
    std::function<void(bool moveMode)> onMoveModeChanged;

    PlusButton plusButton;
    MinusButton minusButton;
    DragButton dragButton;

    // The timer's work, callable so the pulse can be driven without waiting.
    void timerCallback() override;

private:
    void updatePulseTimer();

    bool removeMode = false;
    bool moveMode = false;
    bool editButtonsVisible = false;
};
