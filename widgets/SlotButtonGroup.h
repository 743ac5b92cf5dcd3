#pragma once

#include "widgets/SlotButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A few slot buttons laid out in one of five fixed patterns:
// 0 two rows, 1 four rows, 2 two columns, 3 two by two, 4 one over three.
class SlotButtonGroup : public juce::Component
{
public:
    SlotButtonGroup(int style, const juce::StringArray& labels);
    ~SlotButtonGroup() override;

    SlotButton* getButton(int index) const;
    int getNumButtons() const { return buttons.size(); }

    void resized() override;

    int style = 0;

private:
    void placeButton(int index, int x, int y, int w, int h);

    juce::OwnedArray<SlotButton> buttons;
};
