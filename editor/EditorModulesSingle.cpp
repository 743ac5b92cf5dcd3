/*
 * Switches modules that can be shown only once on and off. spawnSingle and despawnSingle look up
 * the kind by its code and use its shown flag as a guard, so a repeated call changes nothing; the
 * short named methods each supply one code. Both update the engine flag, the switch parameter, the
 * parts and the spawn list, then push the effect order if needed and finish with resized. Freeze
 * has a pair of its own that leaves the list and the layout alone.
 */
#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "processor/VeskProcessor.h"

using namespace params;

void VeskEditor::spawnSingle(char code)
{
    const auto* kind = kindFor(code);
    if (kind == nullptr || kind->shown == nullptr || this->*kind->shown != 0)
        return;

    // Setting the flag before the hook runs means that a nested spawn of the same code returns at
    // the guard above.
    this->*kind->shown = 1;
    // A negative effect number marks a module without a slot in the effects chain, so it must not
    // be used as an index.
    if (kind->effect >= 0)
        processor.effectsChain.enabled[kind->effect].store(true);
    if (kind->switchId != nullptr)
        writeSwitch(processor.parameters, kind->switchId, true);
    // The index -1 is accepted because moduleParts checks the range only for kinds that can have
    // several instances.
    showModuleParts(code, -1, true);
    if (kind->onSpawn != nullptr)
        kind->onSpawn(*this);
    // The knobs are read after onSpawn, so they show the parameter values as that hook left them.
    if (kind->knobsFromParameters)
        refreshKnobsFromBindings(code);

    // No reader takes a single kind's index; 0 keeps a saved order the same
    // as one written by a fresh editor.
    appendModule(code, 0);
    // The chain must see the new entry, so the order follows the append.
    if (kind->effect >= 0)
        pushEffectOrder();
    // The layout comes last, when flag, parts and list already agree.
    resized();
}

void VeskEditor::despawnSingle(char code)
{
    const auto* kind = kindFor(code);
    // Removing a module that is not shown would reset settings nobody touched.
    if (kind == nullptr || kind->shown == nullptr || this->*kind->shown == 0)
        return;

    showModuleParts(code, -1, false);
    this->*kind->shown = 0;
    if (kind->effect >= 0)
        processor.effectsChain.enabled[kind->effect].store(false);
    if (kind->switchId != nullptr)
        writeSwitch(processor.parameters, kind->switchId, false);
    // Entries of the reset table without an id are unused. The values are in the parameter's own
    // units and are normalised by setParameterToPlainValue.
    for (const auto& reset : kind->resets)
        if (reset.id != nullptr)
            setParameterToPlainValue(reset.id, reset.value);
    // The hook runs with the shown flag already cleared but with the module's entry still in the
    // list.
    if (kind->onDespawn != nullptr)
        kind->onDespawn(*this);

    // Here -1 matches any stored index, so the entry goes whatever index it was appended with.
    removeModule(code, -1);
    // The chain is told only after the entry has gone; pushed earlier, the order would still
    // contain the removed effect.
    if (kind->effect >= 0)
        pushEffectOrder();
    resized();
}

void VeskEditor::spawnFreeze()
{
    // The freeze button sits in the fixed area: no entry, no relayout.
    if (freezeShown != 0)
        return;
    freezeShown = 1;
    processor.effectsChain.enabled[EffectsChain::freezeEffect].store(true);
    writeSwitch(processor.parameters, "freezeEnabled", true);
}

// Unlike spawnFreeze this has no guard, so it clears the flags and parameters even when freeze is
// not shown.
void VeskEditor::despawnFreeze()
{
    freezeShown = 0;
    processor.effectsChain.enabled[EffectsChain::freezeEffect].store(false);
    writeSwitch(processor.parameters, "freezeEnabled", false);
    // Two parameters are involved: spawning sets only freezeEnabled, while removal also ends an
    // active freeze.
    writeSwitch(processor.parameters, "freezeActive", false);
    // The button is changed without a notification, so its click handlers do not run in response.
    freezeButton.setToggleState(false, juce::dontSendNotification);
}

// The character is the link to the kind table: it must match the code in the despawn counterpart
// below, or the module could be shown but not removed by name.
void VeskEditor::spawnChorus() { spawnSingle('C'); }
void VeskEditor::spawnSaturator() { spawnSingle('3'); }
void VeskEditor::spawnDelay() { spawnSingle('D'); }
void VeskEditor::spawnReverb() { spawnSingle('R'); }
void VeskEditor::spawnExtraFilter() { spawnSingle('F'); }
void VeskEditor::spawnMainVol() { spawnSingle('G'); }
void VeskEditor::spawnActionFormula() { spawnSingle('A'); }
void VeskEditor::spawnRecorder() { spawnSingle('B'); }
void VeskEditor::spawnMacro() { spawnSingle('K'); }
void VeskEditor::spawnMono() { spawnSingle('M'); }
void VeskEditor::spawnMagAbsolute() { spawnSingle('J'); }
void VeskEditor::spawnMagZoom() { spawnSingle('2'); }
void VeskEditor::spawnMacroMacro() { spawnSingle('4'); }
void VeskEditor::spawnHardWall() { spawnSingle('X'); }
void VeskEditor::spawnNormalize() { spawnSingle('5'); }
void VeskEditor::spawnUnison() { spawnSingle('W'); }
void VeskEditor::spawnSettingsButton() { spawnSingle('T'); }
void VeskEditor::spawnSaveLoadPanel() { spawnSingle('P'); }
void VeskEditor::spawnCpuMeter() { spawnSingle('U'); }
void VeskEditor::spawnOscilloscope() { spawnSingle('O'); }

void VeskEditor::despawnChorus() { despawnSingle('C'); }
void VeskEditor::despawnSaturator() { despawnSingle('3'); }
void VeskEditor::despawnDelay() { despawnSingle('D'); }
void VeskEditor::despawnReverb() { despawnSingle('R'); }
void VeskEditor::despawnExtraFilter() { despawnSingle('F'); }
void VeskEditor::despawnMainVol() { despawnSingle('G'); }
void VeskEditor::despawnActionFormula() { despawnSingle('A'); }
void VeskEditor::despawnRecorder() { despawnSingle('B'); }
void VeskEditor::despawnMacro() { despawnSingle('K'); }
void VeskEditor::despawnMono() { despawnSingle('M'); }
void VeskEditor::despawnMagAbsolute() { despawnSingle('J'); }
void VeskEditor::despawnMagZoom() { despawnSingle('2'); }
void VeskEditor::despawnMacroMacro() { despawnSingle('4'); }
void VeskEditor::despawnHardWall() { despawnSingle('X'); }
void VeskEditor::despawnNormalize() { despawnSingle('5'); }
void VeskEditor::despawnUnison() { despawnSingle('W'); }
void VeskEditor::despawnSettingsButton() { despawnSingle('T'); }
void VeskEditor::despawnSaveLoadPanel() { despawnSingle('P'); }
void VeskEditor::despawnCpuMeter() { despawnSingle('U'); }
void VeskEditor::despawnOscilloscope() { despawnSingle('O'); }
