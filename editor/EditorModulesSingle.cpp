#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "processor/VeskProcessor.h"

using namespace params;

namespace
{
// The processor's option mirrors follow these parameters at every block;
// the message thread reads the parameters rather than the audio thread's copies.
bool optionOn(juce::AudioProcessorValueTreeState& tree, const char* id, bool fallback)
{
    const auto* raw = tree.getRawParameterValue(id);
    return raw != nullptr ? raw->load() > 0.5f : fallback;
}
} // namespace

void VeskEditor::spawnSingle(char code)
{
    auto* flag = singleShownFlag(code);
    const auto* row = modules::singleKindFor(code);
    if (flag == nullptr || row == nullptr || *flag != 0)
        return;
    auto& tree = processor.parameters;

    *flag = 1;
    if (row->effect >= 0)
        processor.effectsChain.enabled[row->effect].store(true);
    if (row->switchId != nullptr)
        writeSwitch(tree, row->switchId, true);

    switch (code)
    {
        case 'M': processor.monoShown.store(true); break;
        case 'U': processor.cpuMeter.profilingEnabled.store(true); break;
        case 'O':
            processor.scopeOpen.store(true);
            if (oscilloscopeWindow == nullptr)
            {
                oscilloscopeWindow = std::make_unique<OscilloscopeWindow>(processor);
                oscilloscopeWindow->onClose = [this] { despawnOscilloscope(); };
            }
            oscilloscopeWindow->setVisible(true);
            break;
        default: break;
    }

    showModuleParts(code, -1, true);

    switch (code)
    {
        case 'A':
            autoDampButton.setToggleState(optionOn(tree, "autoDampEnabled", true), juce::dontSendNotification);
            sameFormButton.setToggleState(optionOn(tree, "sameFormEnabled", false), juce::dontSendNotification);
            break;
        case 'X': hardWallButton.setToggleState(optionOn(tree, "hardWallEnabled", false), juce::dontSendNotification); break;
        case '5': normButton.setToggleState(optionOn(tree, "normalizeEnabled", false), juce::dontSendNotification); break;
        default: break;
    }
    if (row->knobsFromParameters)
        refreshKnobsFromBindings(code);

    // No reader takes a single kind's index; 0 keeps a saved order the same
    // as one written by a fresh editor.
    appendModule(code, 0);

    if (code == 'B' && !processor.looperPlayingFlag.load())
    {
        loopStrip.live = true;
        processor.looperRecording.store(true);
    }
    // The chain must see the new entry, so the order follows the append.
    if (row->effect >= 0)
        pushEffectOrder();
    resized();
}

void VeskEditor::despawnSingle(char code)
{
    auto* flag = singleShownFlag(code);
    const auto* row = modules::singleKindFor(code);
    // Removing a module that is not shown would reset settings nobody touched.
    if (flag == nullptr || row == nullptr || *flag == 0)
        return;
    auto& tree = processor.parameters;

    showModuleParts(code, -1, false);
    *flag = 0;
    if (row->effect >= 0)
        processor.effectsChain.enabled[row->effect].store(false);
    if (row->switchId != nullptr)
        writeSwitch(tree, row->switchId, false);
    for (const auto& reset : row->resets)
        if (reset.id != nullptr)
            setParameterToPlainValue(reset.id, reset.value);

    switch (code)
    {
        case 'G':
            if (auto* p = tree.getParameter("mainVol"))
                p->setValueNotifyingHost(p->getDefaultValue());
            break;
        case 'A':
            writeSwitch(tree, "sameFormEnabled", false);
            sameFormButton.setToggleState(false, juce::dontSendNotification);
            // The Action toggle stays visible: it must not show a feature on
            // that the reset above has switched off.
            actionButton.setToggleState(false, juce::dontSendNotification);
            break;
        case 'B':
            loopStrip.zoom = 1.0f;
            loopStrip.zoomCentre = 0.5f;
            loopStrip.live = false;
            loopStrip.frozen = false;
            loopStrip.dirty = true;
            processor.looperStripZoom = 1.0f;
            processor.looperStripZoomCenter = 0.5f;
            writeSwitch(tree, "looperLoopStart", false);
            writeSwitch(tree, "looperLoopEnd", false);
            break;
        case 'M':
            processor.monoShown.store(false);
            monoButton.setToggleState(false, juce::dontSendNotification);
            break;
        case 'X':
            writeSwitch(tree, "hardWallEnabled", false);
            hardWallButton.setToggleState(false, juce::dontSendNotification);
            break;
        case '5':
            writeSwitch(tree, "normalizeEnabled", false);
            normButton.setToggleState(false, juce::dontSendNotification);
            break;
        case 'U':
            processor.cpuMeter.profilingEnabled.store(false);
            cpuMeterView.closeDetailWindow();
            break;
        case 'O':
            processor.scopeOpen.store(false);
            if (oscilloscopeWindow != nullptr)
                oscilloscopeWindow->setVisible(false);
            break;
        default: break;
    }

    removeModule(code, -1);
    if (row->effect >= 0)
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

void VeskEditor::despawnFreeze()
{
    freezeShown = 0;
    processor.effectsChain.enabled[EffectsChain::freezeEffect].store(false);
    writeSwitch(processor.parameters, "freezeEnabled", false);
    writeSwitch(processor.parameters, "freezeActive", false);
    freezeButton.setToggleState(false, juce::dontSendNotification);
}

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
