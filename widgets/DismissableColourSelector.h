#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The colour selector of every colour picker: hue/saturation space and RGB
// sliders under a strip that shows the current colour. A press into that
// strip (the top 30 px) closes the call-out box the selector sits in, so the
// user can dismiss a picker where the colour is shown.
class DismissableColourSelector : public juce::ColourSelector
{
public:
    static constexpr int dismissStripHeight = 30;

    DismissableColourSelector();
    ~DismissableColourSelector() override;

    void parentHierarchyChanged() override;

    // Listens to the selector and every nested child, so the strip press is
    // seen whichever child component the strip is drawn by.
    class Dismisser : public juce::MouseListener
    {
    public:
        void mouseDown(const juce::MouseEvent& e) override;
    };

    Dismisser dismisser;
    bool dismisserAttached = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DismissableColourSelector)
};
