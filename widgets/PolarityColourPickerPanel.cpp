/*
 * Edits a pair of colours through one selector. The panel keeps both colours, which of them is
 * being edited and which callback receives them; a selector change is written into the edited
 * colour, the buttons are recoloured to match, and the pair is reported. Switching the scope
 * reports too, without any colour change.
 */
#include "widgets/PolarityColourPickerPanel.h"

#include "widgets/PickerStyle.h"

PolarityColourPickerPanel::PolarityColourPickerPanel(juce::Colour initial, juce::Colour plus, juce::Colour minus,
                                                     const juce::String& firstScopeText,
                                                     const juce::String& secondScopeText, PairCallback firstCallback,
                                                     PairCallback secondCallback)
    : onFirstScope(std::move(firstCallback)), onSecondScope(std::move(secondCallback)), plusColour(plus),
      minusColour(minus)
{
    firstScopeButton.setButtonText(firstScopeText);
    secondScopeButton.setButtonText(secondScopeText);
    plusButton.setButtonText("+");
    minusButton.setButtonText(juce::String::charToString((juce::juce_wchar) 0x2212));
    for (auto* b : { &firstScopeButton, &secondScopeButton, &plusButton, &minusButton })
    {
        b->setColour(juce::TextButton::textColourOffId, juce::Colour(pickerstyle::buttonText));
        addAndMakeVisible(*b);
    }
    firstScopeButton.onClick = [this] { chooseScope(0); };
    secondScopeButton.onClick = [this] { chooseScope(1); };
    plusButton.onClick = [this] { chooseEditing(0); };
    minusButton.onClick = [this] { chooseEditing(1); };

    // Set before the listener is added, so opening the panel reports nothing.
    selector.setCurrentColour(initial, juce::sendNotification);
    selector.addChangeListener(this);
    addAndMakeVisible(selector);
    recolourButtons();
    setSize(panelWidth, panelHeight);
}

PolarityColourPickerPanel::~PolarityColourPickerPanel()
{
    // The selector is a member and outlives this body, so it must not keep a listener whose panel
    // is being destroyed.
    selector.removeChangeListener(this);
}

void PolarityColourPickerPanel::resized()
{
    auto area = getLocalBounds();
    // Two rows of 28 leave the selector 414 of the panel's initial height of 470.
    auto scopes = area.removeFromTop(rowHeight);
    firstScopeButton.setBounds(scopes.removeFromLeft(scopes.getWidth() / 2).reduced(2));
    secondScopeButton.setBounds(scopes.reduced(2));
    auto poles = area.removeFromTop(rowHeight);
    plusButton.setBounds(poles.removeFromLeft(poles.getWidth() / 2).reduced(2));
    minusButton.setBounds(poles.reduced(2));
    selector.setBounds(area);
}

void PolarityColourPickerPanel::changeListenerCallback(juce::ChangeBroadcaster*)
{
    const auto c = selector.getCurrentColour();
    if (editing == 1)
        minusColour = c;
    else
        plusColour = c;
    recolourButtons();
    report();
}

void PolarityColourPickerPanel::chooseScope(int newScope)
{
    // Any value but 1 means the first scope. The chosen scope gets the pair at once, even when it
    // was already chosen; the other is not told.
    scope = newScope == 1 ? 1 : 0;
    recolourButtons();
    report();
}

void PolarityColourPickerPanel::chooseEditing(int newEditing)
{
    // Must change before the selector is loaded: the selector's notification comes back through
    // changeListenerCallback, which stores the colour by this index. Were it still 0, loading the
    // minus colour would overwrite plus. That same notification reports the pair, with the edited
    // colour now opaque.
    editing = newEditing == 1 ? 1 : 0;
    // The selector shows no alpha: compare as it would store the colour, so
    // choosing the colour it already shows reports nothing.
    const auto wanted = (editing == 1 ? minusColour : plusColour).withAlpha((juce::uint8) 0xFF);
    if (selector.getCurrentColour() != wanted)
        selector.setCurrentColour(wanted, juce::sendNotification);
    recolourButtons();
}

void PolarityColourPickerPanel::recolourButtons()
{
    using namespace pickerstyle;
    const juce::Colour off(buttonOff);
    firstScopeButton.setColour(juce::TextButton::buttonColourId, scope == 0 ? juce::Colour(firstScopeOn) : off);
    secondScopeButton.setColour(juce::TextButton::buttonColourId, scope == 1 ? juce::Colour(secondScopeOn) : off);
    // The pole being edited is lit in its own colour.
    plusButton.setColour(juce::TextButton::buttonColourId, editing == 0 ? plusColour : off);
    minusButton.setColour(juce::TextButton::buttonColourId, editing == 1 ? minusColour : off);
}

void PolarityColourPickerPanel::report()
{
    auto& callback = scope == 0 ? onFirstScope : onSecondScope;
    if (callback)
        callback(plusColour, minusColour);
}
