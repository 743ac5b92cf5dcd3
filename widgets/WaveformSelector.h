#pragma once

#include "widgets/InfoLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Strokes the picture of oscillator waveform `shape` into `area`: one point
// per pixel column, from the same function the extra oscillators play.
void drawWaveIcon(juce::Graphics& g, juce::Rectangle<float> area, int shape, juce::Colour colour, float thickness);

// The small square that shows an oscillator's waveform and offers the eight
// waveforms in a menu when clicked. It reads no parameter: the creator sets
// `shape` and learns of choices through onShapeChanged.
class WaveformSelector : public juce::Component
{
public:
    enum Shape
    {
        none = 0,
        sine = 1,
        triangle = 2,
        saw = 3,
        square = 4,
        pulse = 5,
        whiteNoise = 6,
        silence = 7,
        buffer = 8
    };

    WaveformSelector();
    ~WaveformSelector() override;

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    void showMenu();
    // What the menu does with its answer (0: dismissed).
    void handleMenuResult(int id);

    std::function<void(Shape)> onShapeChanged;
    juce::String helpText;
    int shape = none;
    juce::Colour iconColour { 0xFF00E676 };
    juce::Colour fillColour { 0xFF0A0A1E };
    InfoLink info;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformSelector)
};
