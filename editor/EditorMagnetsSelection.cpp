/*
 * Keeps the edited magnet, the magnet group and the controls that show them in step. selectMagnet
 * is the hub: it points the knobs, toggles and waveform screen at one index, and
 * selectAfterRemoval goes through it to choose a survivor. Group membership lives in magnetGroup
 * and is mirrored to the screen and the slots, while applyToOtherMagnets reads it to pass a change
 * on to the other members. The parameter knobs bound here reset one parameter across the existing
 * magnets.
 */
#include "editor/VeskEditor.h"

#include "editor/MagnetParameters.h"
#include "editor/MagnetTables.h"
#include "processor/VeskProcessor.h"

using namespace magnets;

void VeskEditor::selectMagnet(int index)
{
    if (!isMagnetIndex(index))
        return;

    selectedMagnet = index;
    waveformScreen.selectedMagnet = index;
    // The screen writes these when a magnet is drawn or grabbed; left on
    // another magnet, that one would jump to the pointer instead.
    waveformScreen.editedLeftRight = rangedParameter(processor.parameters, dynamicsId("magLeftRight", index));
    waveformScreen.editedUpDown = rangedParameter(processor.parameters, dynamicsId("magUpDown", index));
    for (int k = 0; k < numMagnets; ++k)
        magnetSlots[k].setSelected(k == index);

    for (int k = 0; k < numMagnetKnobs; ++k)
        rewireModulationRoute(selectedMagnetKnobs[k], magnetKnobRows[k].base, index);

    const auto& m = processor.magnets[index];
    // Indexed by toggle number, so the order here must match the toggle constants and the buttons
    // of both groups.
    const bool flags[numTravelToggles] = { m.speedLR, m.speedDU, m.openLR, m.openDU };
    // Set silently, so selecting a magnet only shows its flags and does not count as a click that
    // would write them.
    for (int t = 0; t < numTravelToggles; ++t)
        for (auto* group : { &magnetTravel, &allMagnetTravel })
            if (auto* b = group->getButton(t))
                b->setToggleState(flags[t], juce::dontSendNotification);
    selectedMagnetKnobs[leftRightKnob].face.wrap = m.openLR;
    selectedMagnetKnobs[upDownKnob].face.wrap = m.openDU;
    selectedMagnetKnobs[leftRightKnob].face.repaint();
    selectedMagnetKnobs[upDownKnob].face.repaint();
    magnetFxButton.setButtonText(fxTypeName(m.distortType));

    updateMagnetControlsVisibility();
}

void VeskEditor::updateMagnetControlsVisibility()
{
    // Visibility depends on whether there is a magnet at all, not on whether the selected one is
    // present.
    bool anyMagnet = false;
    for (int k = 0; k < numMagnets; ++k)
        anyMagnet = anyMagnet || magnetPresent(k);

    for (auto& knob : selectedMagnetKnobs)
        knob.setVisible(anyMagnet);
    magnetFxButton.setVisible(anyMagnet);
    magnetTravel.setVisible(anyMagnet);
}

void VeskEditor::applyToOtherMagnets(const juce::String& base, float delta)
{
    auto& tree = processor.parameters;
    for (int i = 0; i < numMagnets; ++i)
    {
        // The selected magnet is left out because the change is meant for the rest of the group.
        if (!magnetGroup[i] || i == selectedMagnet)
            continue;
        // The delta is in normalised units and each magnet is clamped by itself. One at 0.9 moved
        // by 0.25 stops at 1, and moving back by 0.25 leaves it at 0.75, so offsets within the
        // group can shrink at the ends.
        if (auto* p = tree.getParameter(base + juce::String(i)))
            p->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, p->getValue() + delta));
    }
}

void VeskEditor::toggleMagnetGroup(int magnet)
{
    if (!isMagnetIndex(magnet))
        return;
    // With magnet 2 selected, toggling 5 makes the group 2 and 5, and toggling 5 again leaves 2
    // alone. Toggling 2 then empties the group, but while 5 is still a member 2 is put straight
    // back.
    magnetGroup[magnet] = !magnetGroup[magnet];

    bool any = false;
    for (bool member : magnetGroup)
        any = any || member;
    if (!any)
    {
        clearMagnetGroup();
        return;
    }
    // The edited magnet always belongs to a group that has members.
    magnetGroup[selectedMagnet] = true;
    for (int k = 0; k < numMagnets; ++k)
    {
        waveformScreen.groupSelection[k] = magnetGroup[k];
        auto& slot = magnetSlots[k];
        if (slot.grouped != magnetGroup[k])
        {
            slot.grouped = magnetGroup[k];
            slot.repaint();
        }
    }
}

void VeskEditor::clearMagnetGroup()
{
    for (int k = 0; k < numMagnets; ++k)
    {
        magnetGroup[k] = false;
        waveformScreen.groupSelection[k] = false;
        auto& slot = magnetSlots[k];
        if (slot.grouped)
        {
            slot.grouped = false;
            slot.repaint();
        }
    }
}

void VeskEditor::selectAfterRemoval(int removed)
{
    // Removing a magnet that is not being edited leaves the selection alone.
    if (!isMagnetIndex(removed) || removed != selectedMagnet)
        return;
    // The nearest lower magnet wins, then the nearest higher one: with 1 and 4 left after removing
    // 3, 1 is selected. Both loops skip the removed index, so it need not be cleared first. If
    // none is left, selectedMagnet keeps its old value.
    for (int k = removed - 1; k >= 0; --k)
        if (magnetPresent(k))
        {
            selectMagnet(k);
            return;
        }
    for (int k = removed + 1; k < numMagnets; ++k)
        if (magnetPresent(k))
        {
            selectMagnet(k);
            return;
        }
}

void VeskEditor::bindMagnetParamKnob(MagnetParamKnob& group, VeskProcessor* owner, KnobController* mainKnob)
{
    group.boundProcessor = owner;
    group.linkedKnob = mainKnob;
    // The callback keeps the group's address, so the group must stay in place for as long as the
    // knob can call it.
    auto* g = &group;
    group.knob.onReset = [this, g] { resetMagnetParamKnob(*g); };
}

void VeskEditor::resetMagnetParamKnob(MagnetParamKnob& group)
{
    auto* owner = group.boundProcessor;
    if (owner == nullptr || group.macroIndex < 0 || group.macroIndex >= kNumMagMacroBindings)
        return;
    auto& tree = owner->parameters;
    auto& binding = owner->magMacroBindings[group.macroIndex];
    // Only a speed reset also has to stop the magnet; the other parameters leave its motion alone.
    const bool isSpeed = group.parameterPrefix == "magSpeed";

    for (int i = 0; i < numMagnets; ++i)
    {
        auto& m = owner->magnets[i];
        if (!m.exists)
            continue;
        auto* p = tree.getParameter(group.parameterPrefix + juce::String(i));
        if (p == nullptr)
            continue;
        p->setValueNotifyingHost(p->getDefaultValue());
        if (isSpeed)
        {
            // The magnet comes to rest where it is.
            m.velocityX = 0.0f;
            m.velocityY = 0.0f;
            m.motionX = 0.0f;
            m.motionY = 0.0f;
        }
        // Removes the first macro link aimed at this magnet, so the macro does not go on driving a
        // parameter that was just reset.
        for (auto& link : binding.entries)
            if (link.used && link.target == i)
            {
                link = MacroTarget {};
                break;
            }
    }

    // The edited magnet's value, so the knob's next drag starts from what the
    // knob shows.
    if (auto* knob = group.linkedKnob)
        if (auto* p = tree.getParameter(group.parameterPrefix + juce::String(selectedMagnet)))
        {
            knob->setValue(static_cast<double>(p->getValue()), false);
            knob->refresh();
        }
}
