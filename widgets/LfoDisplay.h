#pragma once

#include "widgets/InfoLink.h"
#include "widgets/LastDrawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The LFO's shapes as stored in its waveform parameter (0..4).
enum class LfoWaveform : int
{
    Sine = 0,
    Triangle = 1,
    Saw = 2,
    Square = 3,
    SampleAndHold = 4
};

// One cycle of an LFO's shape drawn from its strip's knob values, with a dot
// at the running phase. A click reports onClick (the creator starts or stops
// assigning the LFO); its right-hand fifth opens the shape menu; it blinks
// while the LFO is being assigned.
class LfoDisplay : public juce::Component, private juce::Timer
{
public:
    LfoDisplay();
    ~LfoDisplay() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void setBlinking(bool shouldBlink);

    void showShapeMenu();
    // What the shape menu does with its answer (0: dismissed).
    void handleShapeMenuResult(int result);
    // One tick of the 30 Hz preview clock: the preview phase moves on, and
    // what changed is repainted (only the dot's place, when only it moved).
    void advance();
    // Where the phase dot is drawn; false when none is.
    bool dotCentre(juce::Point<float>& centre) const;

    LfoWaveform shape = LfoWaveform::Sine;
    juce::Colour colour { 0xFF42A5F5 };
    const double* speedValue = nullptr;
    const double* depthValue = nullptr;
    const double* expValue = nullptr;
    const double* phaseValue = nullptr;
    const float* externalPhase = nullptr;
    const float* externalValue = nullptr;
    double phase = 0.0;
    bool blinking = false;
    int blinkCounter = 0;
    juce::String helpText;
    juce::String colourGroup;
    std::function<void(LfoWaveform)> onWaveformChanged;
    std::function<void()> onClick;
    std::function<void(juce::Colour)> onColourChanged;
    std::function<void(juce::Colour)> onGroupColour;
    InfoLink info;

private:
    void timerCallback() override;

    struct Picture
    {
        int shape = 0, width = 0, height = 0;
        juce::uint32 colour = 0;
        float phaseOffset = 0.0f, exponent = 0.0f;
        bool hasDot = false;
        juce::Point<float> dot;
        bool sameCurve(const Picture& other) const noexcept;
        bool operator==(const Picture& other) const noexcept;
    };
    Picture picture() const;
    LastDrawn<Picture> drawn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LfoDisplay)
};
