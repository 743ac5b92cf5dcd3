/*
 * Connects the magnet controls to the editor's methods once, during construction. Clicks on the
 * numbered slots and gestures on the waveform screen arrive here as callbacks and are passed on by
 * magnet index; buttons write their switches to the parameters. The loops also bind the knobs that
 * act on all magnets and collect the parameters those knobs drive, so that later passes need no
 * lookup by name.
 */
#include "editor/VeskEditor.h"

#include "editor/MagnetParameters.h"
#include "editor/MagnetTables.h"
#include "processor/VeskProcessor.h"

using namespace magnets;

void VeskEditor::wireMagnets()
{
    plusButton.onClick = [this] { addMagnet(0.0f); };
    minusButton.onClick = [this] { addMagnet(1.0f); };

    for (int b = 0; b < numMagnets; ++b)
    {
        auto& slot = magnetSlots[b];
        // The index is captured by value, so each slot keeps its own number after the loop has
        // moved on.
        slot.onEmptyClick = [this, b] { addMagnetAt(b, 0.0f); };
        slot.onSelect = [this, b] { magnetSlotClicked(b); };
        slot.onShiftClick = [this, b] { toggleMagnetGroup(b); };
        slot.onDoubleClick = [this, b] { removeMagnet(b); };
        // The flag is read when the callback runs, not when it is set up, so the slot has to flip
        // its flag before it calls.
        slot.onMuteToggled = [this, b] { magnetFlagToggled(b, "muted", magnetSlots[b].muted); };
        slot.onAnchorToggled = [this, b] { magnetFlagToggled(b, "anchored", magnetSlots[b].anchored); };
        slot.onReverseToggled = [this, b] { magnetFlagToggled(b, "reversed", magnetSlots[b].reversed); };
        slot.onParkToggled = [this, b] { magnetFlagToggled(b, "parked", magnetSlots[b].parked); };
        slot.onClusterChanged = [this, b](int cluster) { magnetClusterChanged(b, cluster); };
        slot.onDragRelease = [this](int from, int to) { duplicateMagnet(from, to); };
        slot.onPolarityColours = [this](int magnet, juce::Colour positive, juce::Colour negative, bool all) {
            polarityColoursChosen(magnet, positive, negative, all);
        };
        slot.onClusterColour = [this](int which, juce::Colour colour) { clusterColourChosen(which, colour); };
    }

    auto& screen = waveformScreen;
    screen.onMagnetSelected = [this](int i) {
        selectMagnet(i);
        updateMagnetControlsVisibility();
    };
    screen.onMagnetCreated = [this](int i) {
        // The index comes from the screen and is checked before it reaches the processor.
        if (isMagnetIndex(i))
            processor.resetMagnet(i);
    };
    screen.onMagnetDeleted = [this](int i) { magnetRemovedOnScreen(i); };
    screen.onMagnetDuplicated = [this](int from, int to) { magnetDuplicatedOnScreen(from, to); };
    screen.onFlickSpeed = [this](float speed) { mirrorFlungSpeed(speed); };
    screen.onMagnetReleased = [this](int i) { releaseMagnetMacroLinks(i); };
    screen.onPositionModulationSet = [this](int) { finishAssignment(modassign::Finish::magnetDrop); };
    screen.onMotionRecorded = [this](int lane) { refreshMotionLaneButton(lane); };

    for (int k = 0; k < numMagnetKnobs; ++k)
    {
        bindMagnetParamKnob(allMagnetKnobs[k], &processor, &selectedMagnetKnobs[k]);
        // Row k is the knob and column m the magnet. An unknown id leaves a null pointer, which
        // writeMagnetMacroBinding skips.
        for (int m = 0; m < numMagnets; ++m)
            magnetMacroTargets[k][m] = processor.parameters.getParameter(dynamicsId(magnetKnobRows[k].base, m));
    }

    for (int t = 0; t < numTravelToggles; ++t)
    {
        // A toggle without a button is passed over, so the two groups need not offer the same set.
        if (auto* b = magnetTravel.getButton(t))
            b->onClick = [this, t] { magnetTravelToggled(t); };
        if (auto* b = allMagnetTravel.getButton(t))
            b->onClick = [this, t] { allMagnetTravelToggled(t); };
    }
    magnetFxButton.onClick = [this] { showMagnetFxMenu(); };
    allMagnetFxButton.onClick = [this] { showAllMagnetFxMenu(); };

    actionButton.onClick = [this] {
        // If the click was answered with the help text, the parameter is left as it was.
        if (!showsInfoInstead(actionButton, "Action", actionButton.helpText, true))
            magnets::writeSwitch(processor.parameters, "actionEnabled", actionButton.getToggleState());
    };
    pauseButton.onClick = [this] {
        if (!showsInfoInstead(pauseButton, "Pause", pauseButton.helpText, true))
            magnets::writeSwitch(processor.parameters, "magnetsPaused", pauseButton.getToggleState());
    };
    waveformSelector.onShapeChanged = [this](WaveformSelector::Shape shape) { oscillatorShapeChosen(shape); };

    // Brings the controls in line with the current selection before the first callback arrives.
    updateMagnetControlsVisibility();
}
