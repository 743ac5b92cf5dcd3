#pragma once

#include "modulation/RelaxedAtomic.h"
#include "widgets/InfoLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The bars of one step-sequencer source: one bar per step, as high as the
// step's value, set by clicking or dragging. It edits the values in place
// through `values` (the source's own array) and reports each change.
class StepSeqDisplay : public juce::Component
{
public:
    StepSeqDisplay();
    ~StepSeqDisplay() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

    void setValueFromMouse(const juce::MouseEvent& e);

    // Steps shown (stepCount within 1..16) and the width of bar i.
    int visibleSteps() const noexcept;
    float barWidth(int i) const noexcept;
    // The step under a local x (first or last bar beyond the ends).
    int stepAt(float x) const noexcept;
    // The right-click recolouring of this display alone.
    void applyColour(juce::Colour c);

    RelaxedAtomic<float>* values = nullptr;
    int stepCount = 16;
    int activeStep = 0;
    float swing = 0.0f;
    juce::Colour barColour { 0xFF4488AA };
    juce::Colour activeColour { 0xFF66DDFF };
    std::function<void(int, float)> onStepChanged;
    juce::String colourGroup;
    std::function<void(juce::Colour)> onGroupColour;
    std::function<void()> onColourChanged;
    juce::String helpText;
    InfoLink info;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepSeqDisplay)
};
