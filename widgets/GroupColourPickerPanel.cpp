/*
 * Lets the user pick a colour and sends it to one of two callbacks, chosen by groupMode. Changes
 * in the selector arrive through changeListenerCallback, while a click on a scope button switches
 * the mode, recolours both buttons and reports the current colour straight away. Either callback
 * may be empty.
 */
#include "widgets/GroupColourPickerPanel.h"

#include "widgets/PickerStyle.h"

GroupColourPickerPanel::GroupColourPickerPanel(juce::Colour initial, const juce::String& groupText,
                                               const juce::String& individualText,
                                               std::function<void(juce::Colour)> groupCallback,
                                               std::function<void(juce::Colour)> individualCallback)
    : onGroupColour(std::move(groupCallback)), onIndividualColour(std::move(individualCallback))
{
    groupButton.setButtonText(groupText);
    individualButton.setButtonText(individualText);
    for (auto* b : { &groupButton, &individualButton })
    {
        b->setColour(juce::TextButton::textColourOffId, juce::Colour(pickerstyle::buttonText));
        addAndMakeVisible(*b);
    }
    groupButton.onClick = [this] { chooseGroup(); };
    individualButton.onClick = [this] { chooseIndividual(); };

    // No listener yet, so setting the start colour reports nothing.
    selector.setCurrentColour(initial, juce::sendNotification);
    selector.addChangeListener(this);
    addAndMakeVisible(selector);
    recolourButtons();
    // Sizing triggers resized(), so it comes after the children are added.
    setSize(panelWidth, panelHeight);
}

GroupColourPickerPanel::~GroupColourPickerPanel()
{
    selector.removeChangeListener(this);
}

void GroupColourPickerPanel::resized()
{
    auto area = getLocalBounds();
    auto row = area.removeFromTop(rowHeight);
    // Half the row is cut off for the first button and the second takes what is left. At 300 x 440
    // each button is 146 x 24, and the selector gets the lower 412 pixels.
    groupButton.setBounds(row.removeFromLeft(row.getWidth() / 2).reduced(2));
    individualButton.setBounds(row.reduced(2));
    selector.setBounds(area);
}

void GroupColourPickerPanel::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Chosen at each change, so a switch of scope applies from the next colour on.
    auto& callback = groupMode ? onGroupColour : onIndividualColour;
    if (callback)
        callback(selector.getCurrentColour());
}

void GroupColourPickerPanel::chooseGroup()
{
    // The mode is set before the callback runs, so code called from there already sees the new
    // scope.
    groupMode = true;
    recolourButtons();
    if (onGroupColour)
        onGroupColour(selector.getCurrentColour());
}

// Mirrors chooseGroup: the single element receives the current colour even if the selector was not
// touched since the switch.
void GroupColourPickerPanel::chooseIndividual()
{
    groupMode = false;
    recolourButtons();
    if (onIndividualColour)
        onIndividualColour(selector.getCurrentColour());
}

void GroupColourPickerPanel::recolourButtons()
{
    using namespace pickerstyle;
    // Exactly one button is lit, each scope in its own colour.
    groupButton.setColour(juce::TextButton::buttonColourId, juce::Colour(groupMode ? firstScopeOn : buttonOff));
    individualButton.setColour(juce::TextButton::buttonColourId, juce::Colour(groupMode ? buttonOff : secondScopeOn));
}
