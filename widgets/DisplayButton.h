#pragma once

#include "widgets/InfoLink.h"
#include "widgets/LastDrawn.h"
#include "widgets/ModAssignGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's integer value box: shows its value (or its owner's text) over
// a caption strip, steps up on a click (wrapping to the minimum), follows
// vertical drags at 20 pixels per step after a 4-pixel dead zone, draws up
// to four rows of modulation ticks with a preview value, and hosts the
// drag-to-assign gesture. A right-click clears its modulation or picks a
// colour.
class DisplayButton : public juce::Component
{
public:
    struct RangeRow
    {
        bool active = false;
        juce::Colour colour { 0xFF66BB6A };
        int lo = 0;
        int hi = 0;
    };

    // Tick geometry for the current size and range.
    struct TickLayout
    {
        int count = 1;
        float width = 1.0f; // A
        float firstX = 0.0f; // x0
        float x(int i) const { return firstX + static_cast<float>(i) * (width + 1.0f); }
    };

    static constexpr int kNoPreview = -9999;

    explicit DisplayButton(const juce::String& caption);

    void setRange(int minimum, int maximum, int defaultValue);
    void setValue(int newValue, bool notify);
    void setText(const juce::String& newText);
    int getValue() const noexcept { return value; }
    int getMinimum() const noexcept { return minimum; }
    int getMaximum() const noexcept { return maximum; }

    int activeRowCount() const;
    bool showsPreview() const;
    float boxHeight() const;
    int textAreaHeight() const;
    TickLayout tickLayout() const;
    // Boxes too small to draw in show only their fill and ignore the mouse.
    bool isUnusable() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    std::function<void()> onValueChange;
    juce::String helpText;
    juce::String colourGroup;
    std::function<void(juce::Colour)> onGroupColour;
    std::function<void()> onColourChanged;
    RangeRow rangeRows[4];
    int previewValue = kNoPreview;

    // The modulation view as drawn: the preview value and the tick rows.
    struct ModulationPicture
    {
        int preview = kNoPreview;
        RangeRow rows[4];
        bool operator==(const ModulationPicture& other) const noexcept;
    };
    ModulationPicture modulationPicture() const;
    // Repaints the box when its modulation view differs from the one this
    // call last asked to draw (what the editor's tick calls after writing
    // the rows and the preview).
    void repaintModulationIfChanged();
    std::function<juce::String(int)> formatText;
    juce::String caption;
    juce::String text;
    int captionHeight = 14;
    ModAssignGesture gesture;
    juce::Colour textColour { 0xFFFF6600 };
    juce::Colour captionColour { 0xFFFF6600 };
    juce::Colour boxColour { 0xFF0A0A1E };
    InfoLink info;

private:
    float normalisedValue() const;
    void openColourPicker(const juce::MouseEvent& e);

    LastDrawn<ModulationPicture> drawnModulation;

    int value = 1;
    int minimum = 1;
    int maximum = 8;
    int defaultValue = 1;
    int dragStartValue = 1;
    bool dragging = false;
    // Only a press the button handled as a plain press may step or drag the
    // value; an info-mode press, a right-click (clear or colour) or an
    // ignored press leaves it alone on drag and release.
    bool plainPress = false;
};
