/*
 * Turns one-character module codes into visible parts, list entries and spawn or despawn calls.
 * The kind that kindFor returns drives the work: moduleParts gathers its components, spawnKind and
 * despawnKind choose between its own function and the single-module path, and removeEvery repeats
 * the despawn until nothing is left. spawnOrder holds codes and indices in two parallel arrays,
 * and pushEffectOrder hands the codes to the effects chain, so the list has to be changed before
 * it is pushed. wireModules moves some parts into the grid and connects the spawn and drop
 * callbacks.
 */
#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "processor/VeskProcessor.h"

#include <cstring>

using namespace params;

namespace
{
void addHiddenToGrid(SlotGrid& grid, juce::Component& c)
{
    grid.addChildComponent(c);
    // addChildComponent leaves the visible flag as it is, so a part that was already visible has
    // to be hidden explicitly.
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
    // The drop zone is active only while move mode is on.
    spawnSystem.onMoveModeChanged = [this](bool on) { dropZone.active = on; };
    dropZone.passThrough = &spawnSystem;
    dropZone.onDrop = [this](int from, int to) { moveSpawnedModule(from, to); };
}

// Returns how many entries of parts were filled, which is 0 for an unknown code or a kind without
// a parts function. With instanceCodes the position of the code replaces n: in a list "abc", code
// 'b' gives instance 1 whatever the caller passed. The range check applies only to kinds with a
// maximum above 1, so a single kind may be asked for with -1.
int VeskEditor::moduleParts(char code, int n, ModulePart (&parts)[maxModuleParts]) noexcept
{
    const auto* kind = kindFor(code);
    if (kind == nullptr || kind->parts == nullptr)
        return 0;
    // A device's own code names its instance.
    if (kind->instanceCodes != nullptr)
        n = static_cast<int>(std::strchr(kind->instanceCodes, code) - kind->instanceCodes);
    else if (kind->maximum > 1 && (n < 0 || n >= kind->maximum))
        return 0;
    // The placement wraps the caller's array, so the parts function writes straight into it and
    // only the count has to be returned.
    ModuleKind::Placement placement { parts };
    kind->parts(*this, n, placement);
    return placement.count;
}

void VeskEditor::appendModule(char code, int index)
{
    // A full list drops the entry without telling the caller.
    if (spawnOrder.count >= controls::SpawnOrder::capacity)
        return;
    spawnOrder.codes[spawnOrder.count] = code;
    spawnOrder.indices[spawnOrder.count] = index;
    ++spawnOrder.count;
}

// Searches from the end, so the newest match goes, and a negative index matches any instance. With
// C, D, C in the list, removing C with -1 leaves C, D.
void VeskEditor::removeModule(char code, int index)
{
    for (int i = spawnOrder.count; --i >= 0;)
    {
        if (spawnOrder.codes[i] != code || (index >= 0 && spawnOrder.indices[i] != index))
            continue;
        // Both arrays shift together, which keeps each code beside its index and the remaining
        // entries in order.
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
    // The whole list is passed, including codes of modules that are not effects.
    processor.effectsChain.setOrder(spawnOrder.codes, spawnOrder.count);
}

void VeskEditor::showModuleParts(char code, int index, bool visible)
{
    ModulePart parts[maxModuleParts];
    const int n = moduleParts(code, index, parts);
    for (int k = 0; k < n; ++k)
        parts[k].component->setVisible(visible);
}

bool VeskEditor::isSingleModuleShown(char code) const noexcept
{
    const auto* kind = kindFor(code);
    // shown is a pointer to a member of the editor and is tested for null before it is applied to
    // this.
    return kind != nullptr && kind->shown != nullptr && this->*kind->shown != 0;
}

// Returns the number of instances and writes their indices to out. A kind without its own
// instances function has at most one, reported as index 0 when its shown flag is set.
int VeskEditor::spawnedInstances(const ModuleKind& kind, int (&out)[maxInstances]) const noexcept
{
    if (kind.instances != nullptr)
        return kind.instances(*this, out);
    if (kind.shown == nullptr || this->*kind.shown == 0)
        return 0;
    out[0] = 0;
    return 1;
}

void VeskEditor::spawnKind(const ModuleKind& kind, int index)
{
    if (kind.spawn != nullptr)
        kind.spawn(*this, index);
    else
        spawnSingle(kind.code);
}

void VeskEditor::despawnKind(const ModuleKind& kind, int index)
{
    if (kind.despawn != nullptr)
        kind.despawn(*this, index);
    else
        despawnSingle(kind.code);
}

void VeskEditor::removeEvery(const ModuleKind& kind)
{
    // The most recent instance first; a despawn that leaves its instance in
    // place ends the loop rather than spinning on it.
    for (int guard = 0; guard < kind.maximum; ++guard)
    {
        int shown[maxInstances];
        const int before = spawnedInstances(kind, shown);
        if (before == 0)
            return;
        // The last index reported counts as the most recent. If three were shown and three remain
        // afterwards, the check below stops the loop.
        despawnKind(kind, shown[before - 1]);
        if (spawnedInstances(kind, shown) >= before)
            return;
    }
}

void VeskEditor::removeKinds(const char* order)
{
    // Kinds are removed in the order of the characters, and a code without a kind is skipped.
    for (const char* c = order; *c != 0; ++c)
        if (const auto* kind = kindFor(*c))
            removeEvery(*kind);
}

void VeskEditor::refreshKnobsFromBindings(char code)
{
    ModulePart parts[maxModuleParts];
    const int n = moduleParts(code, 0, parts);
    for (int k = 0; k < n; ++k)
    {
        // Parts that are not knobs give null here and are passed over.
        auto* knob = dynamic_cast<KnobController*>(parts[k].component);
        if (knob == nullptr)
            continue;
        // The row is found by comparing knob addresses, and the first row that leads to this knob
        // decides its parameter.
        for (int r = 0; r < controls::numKnobRows; ++r)
            if (knobFor(controls::knobRows[r].group, controls::knobRows[r].index) == knob)
            {
                setKnobFromParameter(*knob, processor.parameters, controls::knobRows[r].parameterId);
                break;
            }
    }
}
