/*
 * Shows the box modally as soon as it is built, and lets the base class dismiss it only for a
 * mouse press or Escape.
 */
#include "style/OwningCallOutBox.h"

// OwnedContent is the first base, so the content exists before CallOutBox refers to it and is
// destroyed after it.
OwningCallOutBox::OwningCallOutBox(std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                   juce::Component* parent)
    : OwnedContent { std::move(content) }, juce::CallOutBox(*ownedContent, area, parent)
{
    setVisible(true);
    enterModalState(true, nullptr, true);
}

void OwningCallOutBox::inputAttemptWhenModal()
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        juce::CallOutBox::inputAttemptWhenModal();
}

bool OwningCallOutBox::keyPressed(const juce::KeyPress& key)
{
    if (!key.isKeyCode(juce::KeyPress::escapeKey))
        return false;
    // Calls the base class directly, since the override above ignores attempts without a mouse
    // button down.
    juce::CallOutBox::inputAttemptWhenModal();
    return true;
}
