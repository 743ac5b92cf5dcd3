#pragma once

#include "widgets/KnobController.h"
#include "widgets/LfoDisplay.h"
#include "widgets/SlotButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One entry of the tempo-division menu: item id, label, length in beats.
struct LfoDivision
{
    int id;
    const char* label;
    double beats;
};

// The control strip of one LFO: its display, Speed, Depth, Phase and
// Exponential knobs and the retrigger / per-voice / time-signature buttons.
// The strip binds nothing to parameters; its creator binds the knobs, lays
// the children out and installs the callbacks.
class LfoStrip : public juce::Component
{
public:
    static constexpr int numDivisions = 27;
    static const LfoDivision divisions[numDivisions];

    // A button that leaves right presses to its slot: they open the slot's
    // colour choice and neither press nor toggle the button.
    template <typename Base>
    class PrimaryClickButton : public Base
    {
    public:
        using Base::Base;
        void mouseDown(const juce::MouseEvent& e) override
        {
            if (e.mods.isRightButtonDown())
            {
                if (onRightPress)
                    onRightPress(e);
                return;
            }
            Base::mouseDown(e);
        }
        void mouseDrag(const juce::MouseEvent& e) override
        {
            if (!e.mods.isRightButtonDown())
                Base::mouseDrag(e);
        }
        void mouseUp(const juce::MouseEvent& e) override
        {
            if (!e.mods.isRightButtonDown())
                Base::mouseUp(e);
        }
        std::function<void(const juce::MouseEvent&)> onRightPress;
    };

    class ButtonSlot : public juce::Component
    {
    public:
        explicit ButtonSlot(juce::Colour displayColour);
        ~ButtonSlot() override;

        void mouseDown(const juce::MouseEvent& e) override;
        void resized() override;

        void setButtonColour(juce::Colour c);
        void updateVisibility();
        // Shows a division (0 or less: none) on the time-signature button.
        void showDivision(const juce::String& label, juce::Colour fill);

        PrimaryClickButton<juce::TextButton> retrigButton { "R" };
        PrimaryClickButton<juce::TextButton> perVoiceButton { "P" };
        PrimaryClickButton<SlotButton> syncButton;
        juce::String colourGroup;
        std::function<void(juce::Colour)> onGroupColour;
        std::function<void()> onColourChanged;

    private:
        void openColourChoice();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ButtonSlot)
    };

    LfoStrip();
    ~LfoStrip() override;

    void resized() override {}

    void setLabelHeight(int height);
    void setSyncDivision(double beats);

    void showDivisionMenu();
    // What the division menu does with its answer (0: dismissed).
    void handleDivisionMenuResult(int result);

    LfoDisplay display;
    KnobController speedKnob { "Speed" };
    KnobController depthKnob { "Depth" };
    KnobController phaseKnob { "Phase" };
    KnobController expKnob { "Exponential" };
    ButtonSlot buttonSlot;
    double syncPeriodMs = 0.0;
    std::function<void(double, double)> onSyncChanged;

private:
    void showSync(double beats, const juce::String& label);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LfoStrip)
};
