#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "processor/VeskProcessor.h"

using namespace params;

namespace
{
void addHiddenToGrid(SlotGrid& grid, juce::Component& c)
{
    grid.addChildComponent(c);
    c.setVisible(false);
}
} // namespace

void VeskEditor::wireModules()
{
    // The layout places these parts into cells of their own, so they live in
    // the grid rather than inside their panels.
    for (auto& panel : extraOscPanels)
        for (juce::Component* c : { static_cast<juce::Component*>(&panel.waveformSelector),
                                    static_cast<juce::Component*>(&panel.oscVolKnob),
                                    static_cast<juce::Component*>(&panel.detuneKnob),
                                    static_cast<juce::Component*>(&panel.panKnob),
                                    static_cast<juce::Component*>(&panel.fmKnob),
                                    static_cast<juce::Component*>(&panel.mainVolKnob),
                                    static_cast<juce::Component*>(&panel.octaveButton) })
            addHiddenToGrid(grid, *c);
    for (auto& device : sourceDevices)
        addHiddenToGrid(grid, device.arrowButton);
    for (juce::Component* c : { static_cast<juce::Component*>(&loopStrip.cameraButton),
                                static_cast<juce::Component*>(&loopStrip.capRecButton),
                                static_cast<juce::Component*>(&loopStrip.forwardButton),
                                static_cast<juce::Component*>(&loopStrip.backwardButton),
                                static_cast<juce::Component*>(&loopStrip.retrigButton),
                                static_cast<juce::Component*>(&loopStrip.lengthButton) })
        addHiddenToGrid(grid, *c);

    spawnSystem.onPlus = [this] { showModuleMenu(); };
    spawnSystem.onRemoveModeChanged = [](bool) {};
    spawnSystem.onMoveModeChanged = [this](bool on) { dropZone.active = on; };
    dropZone.passThrough = &spawnSystem;
    dropZone.onDrop = [this](int from, int to) { moveSpawnedModule(from, to); };
}

int VeskEditor::moduleParts(char code, int n, ModulePart (&parts)[maxModuleParts]) noexcept
{
    int count = 0;
    const auto add = [&](juce::Component& c, int column, int span = 1, CellPart part = CellPart::whole, bool inDrop = true) {
        if (count < maxModuleParts)
            parts[count++] = ModulePart { &c, column, span, part, inDrop };
    };
    const auto inRange = [n](int size) { return n >= 0 && n < size; };

    switch (code)
    {
        case '2': add(magnetViewKnobs[0], 0); break;
        case '3': add(saturatorKnobs[0], 0); add(saturatorKnobs[1], 1); break;
        case '4': add(magnetViewKnobs[3], 0); break;
        case '5': add(normButton, 0); break;
        case 'S': case '6': case '7': case '8':
        {
            const int d = modules::sourceDeviceFor(code);
            add(sourceDevices[d], 0);
            add(sourceDepthKnobs[d], 1);
            add(sourceDevices[d].arrowButton, 2);
            break;
        }
        case 'A':
            add(autoDampButton, 0);
            add(sameFormButton, 1);
            for (int k = 0; k < 5; ++k)
                add(actionKnobs[k], 2 + k);
            // The drop geometry ends at "Smooth".
            add(actionArrow, 7, 1, CellPart::whole, false);
            break;
        case 'B':
            add(loopStrip, 0, 5);
            add(loopStrip.cameraButton, 5, 1, CellPart::topHalf);
            add(loopStrip.capRecButton, 5, 1, CellPart::bottomHalf);
            add(scrubKnob, 6);
            add(loopStrip.forwardButton, 7, 1, CellPart::topLeft);
            add(loopStrip.backwardButton, 7, 1, CellPart::topRight);
            add(loopStrip.retrigButton, 7, 1, CellPart::bottomLeft);
            add(loopStrip.lengthButton, 7, 1, CellPart::bottomRight);
            break;
        case 'C':
            for (int k = 0; k < 4; ++k)
                add(chorusKnobs[k], k);
            break;
        case 'D':
        {
            // Milliseconds, Feedback, PingPong, Filter, PhaseInv, Mix.
            static constexpr int order[6] = { 2, 0, 3, 5, 4, 1 };
            add(delayTimeDisplay, 0);
            for (int k = 0; k < 6; ++k)
                add(delayKnobs[order[k]], 1 + k);
            break;
        }
        case 'E':
            if (!inRange(5))
                break;
            add(extraOscPanels[n].waveformSelector, 0);
            add(extraOscPanels[n].oscVolKnob, 1);
            add(extraOscPanels[n].detuneKnob, 2);
            add(extraOscPanels[n].panKnob, 3);
            add(extraOscPanels[n].fmKnob, 4);
            add(extraOscPanels[n].octaveButton, 5);
            break;
        case 'F':
        {
            // Cutoff, Resonance, Drive, LP/BP/HP, Slope, Vowel, Formant, Dry/Wet.
            static constexpr int order[8] = { 0, 1, 2, 3, 4, 6, 7, 5 };
            for (int k = 0; k < 8; ++k)
                add(extraFilterKnobs[order[k]], k);
            break;
        }
        case 'G': add(mainVolKnob, 0); break;
        case 'H':
            if (!inRange(3) || followerDisplays[n] == nullptr)
                break;
            add(*followerDisplays[n], 0);
            add(followerDepthKnobs[n], 1);
            add(followerSmoothKnobs[n], 2);
            break;
        case 'J': add(magnetViewKnobs[2], 0); break;
        case 'K': add(macroKnob, 0); add(macroArrow, 1); break;
        case 'L':
            if (!inRange(6))
                break;
            add(lfoStrips[n].display, 0);
            add(lfoStrips[n].speedKnob, 1);
            add(lfoStrips[n].depthKnob, 2);
            add(lfoStrips[n].phaseKnob, 3);
            add(lfoStrips[n].expKnob, 4);
            add(lfoStrips[n].buttonSlot, 5);
            break;
        case 'M': add(monoContainer, 0); add(glideKnob, 1); break;
        case 'N':
        {
            if (!inRange(6) || envStrips[n] == nullptr)
                break;
            auto& env = *envStrips[n];
            add(env.attackKnob, 0);
            add(env.decayKnob, 1);
            add(env.sustainKnob, 2);
            add(env.releaseKnob, 3);
            add(env.depthKnob, 4);
            add(env.graph, 5, 4);
            add(env.arrowButton, 9);
            break;
        }
        case 'P': add(saveLoadPanel, 0); break;
        case 'Q':
            if (!inRange(8))
                break;
            add(stepSeqButtons[n], 0);
            add(stepSeqSpeedKnobs[n], 1);
            add(stepSeqSwingKnobs[n], 2);
            add(stepSeqSmoothKnobs[n], 3);
            add(stepSeqDepthKnobs[n], 4);
            add(stepSeqDisplays[n], 5, 4);
            add(stepSeqArrows[n], 9);
            break;
        case 'R':
            for (int k = 0; k < 4; ++k)
                add(reverbKnobs[k], k);
            break;
        case 'T': add(settingsButton, 0); break;
        case 'U': add(cpuMeterView, 0); break;
        case 'W': add(voicesDisplay, 0); add(unisonKnobs[0], 1); add(unisonKnobs[1], 2); break;
        case 'X': add(hardWallButton, 0); break;
        case 'Y':
            if (!inRange(8))
                break;
            add(motionRecButtons[n], 0);
            add(motionSpeedKnobs[n], 1);
            add(motionDepthKnobs[n], 2);
            break;
        default: break;
    }
    return count;
}

void VeskEditor::appendModule(char code, int index)
{
    if (spawnOrder.count >= controls::SpawnOrder::capacity)
        return;
    spawnOrder.codes[spawnOrder.count] = code;
    spawnOrder.indices[spawnOrder.count] = index;
    ++spawnOrder.count;
}

void VeskEditor::removeModule(char code, int index)
{
    for (int i = spawnOrder.count; --i >= 0;)
    {
        if (spawnOrder.codes[i] != code || (index >= 0 && spawnOrder.indices[i] != index))
            continue;
        for (int k = i; k + 1 < spawnOrder.count; ++k)
        {
            spawnOrder.codes[k] = spawnOrder.codes[k + 1];
            spawnOrder.indices[k] = spawnOrder.indices[k + 1];
        }
        --spawnOrder.count;
        return;
    }
}

void VeskEditor::pushEffectOrder()
{
    processor.effectsChain.setOrder(spawnOrder.codes, spawnOrder.count);
}

void VeskEditor::showModuleParts(char code, int index, bool visible)
{
    ModulePart parts[maxModuleParts];
    const int n = moduleParts(code, index, parts);
    for (int k = 0; k < n; ++k)
        parts[k].component->setVisible(visible);
}

uint8_t* VeskEditor::singleShownFlag(char code) noexcept
{
    switch (code)
    {
        case 'C': return &chorusShown;
        case '3': return &saturatorShown;
        case 'D': return &delayShown;
        case 'R': return &reverbShown;
        case 'F': return &extraFilterShown;
        case 'G': return &mainVolShown;
        case 'A': return &actionShown;
        case 'B': return &recorderShown;
        case 'K': return &macroShown;
        case 'M': return &monoShown;
        case 'J': return &magAbsoluteShown;
        case '2': return &magZoomShown;
        case '4': return &macroMacroShown;
        case 'X': return &hardWallShown;
        case '5': return &normShown;
        case 'W': return &unisonShown;
        case 'T': return &settingsShown;
        case 'P': return &saveLoadShown;
        case 'U': return &cpuMeterShown;
        case 'O': return &scopeShown;
        case 'Z': return &freezeShown;
        default: return nullptr;
    }
}

bool VeskEditor::isSingleModuleShown(char code) const noexcept
{
    auto* flag = const_cast<VeskEditor*>(this)->singleShownFlag(code);
    return flag != nullptr && *flag != 0;
}

void VeskEditor::refreshKnobsFromBindings(char code)
{
    ModulePart parts[maxModuleParts];
    const int n = moduleParts(code, 0, parts);
    for (int k = 0; k < n; ++k)
    {
        auto* knob = dynamic_cast<KnobController*>(parts[k].component);
        if (knob == nullptr)
            continue;
        for (int r = 0; r < controls::numKnobRows; ++r)
            if (knobFor(controls::knobRows[r].group, controls::knobRows[r].index) == knob)
            {
                setKnobFromParameter(*knob, processor.parameters, controls::knobRows[r].parameterId);
                break;
            }
    }
}
