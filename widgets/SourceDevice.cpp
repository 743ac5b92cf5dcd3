/*
 * Lets the user pick a modulation source from a popup menu and passes the choice on. A click opens
 * the menu, its answer comes back through handleSourceMenuResult, and that updates the stored
 * source and the button's label before telling the listener.
 */
#include "widgets/SourceDevice.h"

#include "widgets/PopupMenus.h"

// The row index is cast to ExtSource, so the order of rows matters: "Mod Wheel" is row 5, has menu
// id 6 and becomes the value 5.
const SourceDevice::Kind SourceDevice::kinds[SourceDevice::numKinds] = {
    { "None", "Src" },
    { "Velocity (per voice)", "VlV" },
    { "Note Pitch (per voice)", "PtV" },
    { "Velocity (global)", "VlG" },
    { "Note Pitch (global)", "PtG" },
    { "Mod Wheel", "MW" },
    { "Aftertouch", "AT" },
    { "Pitch Wheel", "PW" },
    { "Expression", "Exp" },
    { "Sustain", "Sus" },
    { "Breath", "Bth" },
    { "CC74", "C74" },
};

SourceDevice::SourceDevice()
{
    sourceButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    sourceButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF0A0A1E));
    sourceButton.onClick = [this] { showSourceMenu(); };
    addAndMakeVisible(sourceButton);
}

SourceDevice::~SourceDevice() = default;

void SourceDevice::resized()
{
    sourceButton.setBounds(getLocalBounds());
}

void SourceDevice::showSourceMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < numKinds; ++i)
    {
        menu.addItem(i + 1, kinds[i].menuText);
        // "None" and the per-voice kinds stand apart from the rest.
        if (i == 0 || i == 2)
            menu.addSeparator();
    }
    // The answer may arrive after this device is gone; the safe pointer is null by then and the
    // answer is dropped.
    juce::Component::SafePointer<SourceDevice> safe(this);
    PopupMenus::show(menu, juce::PopupMenu::Options().withTargetComponent(&sourceButton), [safe](int result) {
        if (safe != nullptr)
            safe->handleSourceMenuResult(result);
    });
}

void SourceDevice::handleSourceMenuResult(int result)
{
    if (result < 1 || result > numKinds)
        return;
    currentSource = static_cast<ExtSource>(result - 1);
    sourceButton.setButtonText(kinds[result - 1].label);
    if (onSourceChanged)
        onSourceChanged(currentSource);
}
