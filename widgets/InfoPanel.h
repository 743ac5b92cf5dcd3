#pragma once

#include "widgets/KnobController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The floating help of info mode: title and description of the control it
// is shown for and, for a knob, a typed value entry, a value slider and one
// row per mapping of the knob's target (source, typed amount, amount
// slider), so that mappings can be edited precisely. A hidden child of the
// editor until it is shown for a control.
//
// Row amounts are shown doubled (a mapping amount a reads 2a); typed and
// dragged row values cover the whole shown range, -2..2. A typed entry is
// committed only when its text was changed, so clicking into a box and away
// leaves the value exactly as it was. The panel holds its knob and target
// through safe pointers: a control destroyed while the panel shows it is
// simply forgotten.
class InfoPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 280;
    static constexpr int maxRows = 4;
    static constexpr float shownAmountLimit = 2.0f;

    InfoPanel();
    ~InfoPanel() override;

    void toggleForComponent(const juce::String& title, const juce::String& description, juce::Component* target,
                            KnobController* knob);
    void dismiss();

    void paint(juce::Graphics& g) override;
    void resized() override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Height of the panel for a description height and a mapping count.
    static int panelHeightFor(int descriptionHeight, int mappings, bool withKnob);
    // Height of a description laid out as the panel lays it out.
    static int descriptionHeight(const juce::String& description);

    KnobController* getKnob() const noexcept { return knob.getComponent(); }
    juce::Component* getTarget() const noexcept { return targetComponent.getComponent(); }
    // Commits the entry in progress (what Return and losing focus do).
    void commitEntry();

    juce::String title, description;
    juce::Component::SafePointer<KnobController> knob;
    juce::Component::SafePointer<juce::Component> targetComponent;

    juce::Rectangle<float> valueBox, valueSlider;
    juce::Rectangle<float> rowSlider[maxRows], amountBox[maxRows];
    int rowCount = 0;
    int dragRow = -1;
    int editEntry = -1;
    juce::TextEditor entryEditor;

private:
    void show(const juce::String& newTitle, const juce::String& newDescription, juce::Component* target,
              KnobController* newKnob);
    void hidePanel();
    void startTyping(int entry);
    void setValueFromSlider(float px);
    void setRowFromSlider(int row, float px);
    bool setRowAmount(int row, float amount);
    // The i-th used slot of the knob's target (free slots skipped), or -1.
    int slotOfRow(int row) const;
    ModRouter* knobRouter() const;
    juce::String formatValue() const;

    juce::String entryStartText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InfoPanel)
};
