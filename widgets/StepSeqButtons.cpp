/*
 * Places four buttons in two rows and keeps their text colour in step. resized() reads the
 * per-note button's visibility to decide how the top row is shared. A right-click on the panel
 * itself opens the colour chooser, which either recolours these buttons through setButtonColour()
 * or hands the colour to onGroupColour; both paths end in onColourChanged.
 */
#include "widgets/StepSeqButtons.h"

#include "widgets/ColourChoice.h"

namespace
{
juce::Rectangle<int> inset(juce::Rectangle<int> cell)
{
    return { cell.getX() + 1, cell.getY() + 1, juce::jmax(0, cell.getWidth() - 2), juce::jmax(0, cell.getHeight() - 2) };
}
} // namespace

StepSeqButtons::StepSeqButtons() = default;
StepSeqButtons::~StepSeqButtons() = default;

void StepSeqButtons::resized()
{
    auto bottom = getLocalBounds();
    auto top = bottom.removeFromTop(getHeight() / 2);
    // Integer halves leave an odd pixel to the right-hand button: a width of 61 gives cells of 30
    // and 31.
    const int half = getWidth() / 2;

    if (perNoteButton.isVisible())
    {
        retrigButton.setBounds(inset(top.removeFromLeft(half)));
        perNoteButton.setBounds(inset(top));
    }
    else
    {
        // Retrigger takes the whole row here, so showing or hiding the per-note button needs
        // another resized() to take effect.
        retrigButton.setBounds(inset(top));
    }
    noteValueButton.setBounds(inset(bottom.removeFromLeft(half)));
    stepCountButton.setBounds(inset(bottom));
}

void StepSeqButtons::setButtonColour(juce::Colour c)
{
    for (auto* b : buttons)
    {
        // mouseDown() reads this colour back as the chooser's starting colour.
        b->setColour(juce::TextButton::textColourOffId, c);
        b->setColour(juce::TextButton::textColourOnId, c);
        // The flat button paints its own text colour only when told to.
        b->textColour = c;
        b->useTextColour = true;
    }
    repaint();
}

void StepSeqButtons::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;
    colourchoice::open(
        *this, retrigButton.findColour(juce::TextButton::textColourOffId), colourGroup.isNotEmpty() && onGroupColour,
        [](juce::Component& c, juce::Colour colour) {
            auto& self = static_cast<StepSeqButtons&>(c);
            if (self.onGroupColour)
                self.onGroupColour(colour);
            if (self.onColourChanged)
                self.onColourChanged();
        },
        [](juce::Component& c, juce::Colour colour) {
            auto& self = static_cast<StepSeqButtons&>(c);
            self.setButtonColour(colour);
            if (self.onColourChanged)
                self.onColourChanged();
        });
}
