/*
 * Turns clicks on the magnet travel toggles, the effect type buttons and the oscillator shape into
 * parameter writes. The toggle and menu handlers first ask showsInfoInstead, which in info mode
 * shows the control's help and ends the click there. Handlers for one magnet act on
 * selectedMagnet, while the "all" versions loop over the slots whose exists flag is set. A menu
 * pick comes back later through a callback, so showing the menu and applying the choice are
 * separate methods.
 */
#include "editor/VeskEditor.h"

#include "editor/MagnetParameters.h"
#include "editor/MagnetTables.h"
#include "processor/VeskProcessor.h"
#include "widgets/PopupMenus.h"

using namespace magnets;

namespace
{
// "Open D/U" squeezes the vertical position into 0.25..0.75 (on) and
// expands it back (off).
float remapForOpenUpDown(float posY, bool on) noexcept
{
    // On maps 0 to 0.25 and 1 to 0.75; off maps those back to 0 and 1. The clamp matters when
    // switching off from outside the middle half: 0.1 would give -0.3 and becomes 0.
    return juce::jlimit(0.0f, 1.0f, on ? posY * 0.5f + 0.25f : (posY - 0.25f) * 2.0f);
}

juce::PopupMenu fxTypeMenu(int tickedIndex)
{
    juce::PopupMenu menu;
    // Item ids start at 1 because JUCE reports 0 for a menu closed without a choice. A tickedIndex
    // of -1 ticks nothing.
    for (int i = 0; i < numFxTypes; ++i)
        menu.addItem(i + 1, fxTypeNames[i], true, i == tickedIndex);
    return menu;
}
} // namespace

bool VeskEditor::showsInfoInstead(juce::Button& button, const char* title, const juce::String& help, bool flipBack)
{
    // A control without help text keeps working normally even in info mode. A true result tells
    // the caller that the click is used up.
    if (!infoButton.isOn || help.isEmpty())
        return false;
    // A toggle button has already flipped by the time its click handler runs, so the flip is
    // undone, silently, to keep the handler from running again.
    if (flipBack)
        button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
    infoPanel.toggleForComponent(title, help, &button, nullptr);
    return true;
}

void VeskEditor::magnetTravelToggled(int toggle)
{
    auto* button = magnetTravel.getButton(toggle);
    if (button == nullptr || toggle < 0 || toggle >= numTravelToggles)
        return;
    if (showsInfoInstead(*button, travelRows[toggle].title, button->helpText, true))
        return;

    const bool on = button->getToggleState();
    const int i = selectedMagnet;
    auto& tree = processor.parameters;
    const auto flagId = magnetParameterId(i, travelRows[toggle].suffix);

    // With the open switch on, the knob face wraps round, so it has to be redrawn along with the
    // flag.
    if (toggle == openLRToggle)
    {
        selectedMagnetKnobs[leftRightKnob].face.wrap = on;
        selectedMagnetKnobs[leftRightKnob].face.repaint();
    }
    // Only the Open D/U switch also moves the magnet; for the others the flag is all there is to
    // write.
    if (toggle != openDUToggle)
    {
        writeSwitch(tree, flagId, on);
        return;
    }

    selectedMagnetKnobs[upDownKnob].face.wrap = on;
    selectedMagnetKnobs[upDownKnob].face.repaint();
    // The position is squeezed in the record first and the parameter is then derived from it. The
    // parameter runs from 1 at posY 0 to -1 at posY 1, so switching on at posY 1 gives 0.75 and
    // writes -0.5.
    auto& m = processor.magnets[i];
    if (m.exists)
        m.posY = remapForOpenUpDown(m.posY, on);
    writeSwitch(tree, flagId, on);
    if (m.exists)
        writePlain(tree, dynamicsId("magUpDown", i), 1.0f - 2.0f * m.posY);
}

void VeskEditor::allMagnetTravelToggled(int toggle)
{
    auto* button = allMagnetTravel.getButton(toggle);
    if (button == nullptr || toggle < 0 || toggle >= numTravelToggles)
        return;
    if (showsInfoInstead(*button, travelRows[toggle].title, button->helpText, true))
        return;

    const bool on = button->getToggleState();
    auto& tree = processor.parameters;
    for (int i = 0; i < numMagnets; ++i)
    {
        if (!processor.magnets[i].exists)
            continue;
        if (toggle == openDUToggle)
        {
            // From the stored position, not the record: every magnet is moved
            // by its parameter and the block follows.
            const auto upDown = dynamicsId("magUpDown", i);
            // Undoes the parameter's mapping, remaps, and maps back. A stored 0.5 is posY 0.25;
            // switching on makes it 0.375, which is written as 0.25.
            const float posY = (1.0f - plainValue(tree, upDown, 0.0f)) * 0.5f;
            const float y = remapForOpenUpDown(posY, on);
            writeSwitch(tree, magnetParameterId(i, travelRows[toggle].suffix), on);
            writePlain(tree, upDown, 1.0f - 2.0f * y);
        }
        else
        {
            writeSwitch(tree, magnetParameterId(i, travelRows[toggle].suffix), on);
        }
    }
    // The toggle for the edited magnet is brought into line silently, so its own handler does not
    // run and remap the position a second time.
    if (auto* edited = magnetTravel.getButton(toggle))
        edited->setToggleState(on, juce::dontSendNotification);
}

void VeskEditor::showMagnetFxMenu()
{
    if (showsInfoInstead(magnetFxButton, "FX Type", magnetFxButton.helpText, false))
        return;
    // The editor may be closed while the menu is still open; the SafePointer then turns null and
    // the callback does nothing.
    juce::Component::SafePointer<VeskEditor> safe(this);
    PopupMenus::show(fxTypeMenu(processor.magnets[selectedMagnet].distortType),
                     juce::PopupMenu::Options().withTargetComponent(&magnetFxButton), [safe](int result) {
                         if (safe != nullptr)
                             safe->applyMagnetFxChoice(result);
                     });
}

void VeskEditor::showAllMagnetFxMenu()
{
    if (showsInfoInstead(allMagnetFxButton, "FX Type", allMagnetFxButton.helpText, false))
        return;
    juce::Component::SafePointer<VeskEditor> safe(this);
    // Nothing is ticked, since the magnets may have different effect types.
    PopupMenus::show(fxTypeMenu(-1), juce::PopupMenu::Options().withTargetComponent(&allMagnetFxButton),
                     [safe](int result) {
                         if (safe != nullptr)
                             safe->applyAllMagnetFxChoice(result);
                     });
}

void VeskEditor::applyMagnetFxChoice(int result)
{
    // Rejects 0, the result of a dismissed menu. Valid ids are one above the stored type, so a
    // result of 3 writes 2.
    if (result < 1 || result > numFxTypes)
        return;
    writePlain(processor.parameters, magnetParameterId(selectedMagnet, "distortType"), static_cast<float>(result - 1));
    magnetFxButton.setButtonText(fxTypeNames[result - 1]);
}

void VeskEditor::applyAllMagnetFxChoice(int result)
{
    if (result < 1 || result > numFxTypes)
        return;
    for (int i = 0; i < numMagnets; ++i)
        if (processor.magnets[i].exists)
            writePlain(processor.parameters, magnetParameterId(i, "distortType"), static_cast<float>(result - 1));
    allMagnetFxButton.setButtonText(fxTypeNames[result - 1]);
    magnetFxButton.setButtonText(fxTypeNames[result - 1]);
}

void VeskEditor::oscillatorShapeChosen(int shape)
{
    processor.wireVoiceOscillators(shape);
    writePlain(processor.parameters, "oscShape", static_cast<float>(shape));
}
