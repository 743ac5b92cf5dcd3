#pragma once

#include "editor/VeskEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

class KnobController;

namespace modules
{
constexpr int gridColumns = 25;
constexpr int fixedRows = 12;

// A parameter set from a plain value through its range.
struct PlainReset
{
    const char* id;
    float value;
};

// Source device i's code in the module order is sourceCodes[i]; its
// "spawned" parameter sourceSpawnedIds[i].
extern const char* const sourceCodes;
extern const char* const sourceSpawnedIds[4];

// The orders in which every module is removed, one code a kind ("S" the
// source devices): before a whole state is applied, and by "Load Init".
// Each kind loses its most recently spawned instance until none is left.
extern const char* const removalOrder;
extern const char* const loadInitOrder;
} // namespace modules

// One row per module kind: what differs between kinds, as data and as
// pointers into the editor. The "+" menu, the grid's layout, press and drag,
// the removal of every module, the quiet removal of a restore, "Load Init",
// the replay of a saved order and the saved counts all walk these rows, so a
// new kind is a row plus its controls (and its code in the removal orders).
struct VeskEditor::ModuleKind
{
    // Which press on a spawned module makes the move drag take it.
    enum class Grip : uint8_t
    {
        itself,        // a press on one of its controls
        inside,        // or inside one
        insideOrAround // or on a component holding one
    };
    // What the quiet removal of a restore does with the kind: hide every
    // instance and forget it, or despawn it as usual (the kinds whose
    // removal writes nothing into the state).
    enum class Quiet : uint8_t
    {
        hide,
        despawn
    };

    // Collects an instance's controls in placement order.
    struct Placement
    {
        ModulePart* parts;
        int count = 0;
        void add(juce::Component& c, int column, int span = 1, CellPart part = CellPart::whole, bool inDropSpan = true)
        {
            if (count < maxModuleParts)
                parts[count++] = ModulePart { &c, column, span, part, inDropSpan };
        }
    };

    using Spawn = void (*)(VeskEditor&, int index);
    using Instances = int (*)(const VeskEditor&, int* out);
    using Hook = void (*)(VeskEditor&);
    using Parts = void (*)(VeskEditor&, int index, Placement&);

    ModuleKind(char kindCode, const char* kindName, int instances, int cells)
        : code(kindCode), name(kindName), maximum(instances), widthUnits(cells)
    {
    }

    char code;
    const char* name;
    int maximum;    // instances at most
    int widthUnits; // grid cells an instance takes in its row (0: none, a window or a fixed control)
    // A kind whose instances carry codes of their own (the source devices).
    const char* instanceCodes = nullptr;

    // The "+" menu: its text (null: not offered), id and section.
    const char* menuText = nullptr;
    int menuId = 0;
    int menuSection = 0;

    // Shown and counted: a single kind's flag, or an indexed kind's count
    // and its shown instances in spawn order.
    uint8_t VeskEditor::*shown = nullptr;
    int VeskEditor::*count = nullptr;
    Instances instances = nullptr;
    // The root property that saves whether it is shown, or how many are.
    const char* savedAs = nullptr;

    // An indexed kind's spawn (index -1: the lowest free instance) and
    // despawn; the single kinds share one of each, driven by the fields
    // below.
    Spawn spawn = nullptr;
    Spawn despawn = nullptr;

    // What a single kind writes besides showing and hiding its controls.
    int effect = -1;               // EffectsChain enable index, -1: none
    const char* switchId = nullptr; // written 1 on spawn, 0 on removal
    bool knobsFromParameters = false; // spawn re-reads the module's knobs
    modules::PlainReset resets[8] {}; // on removal, in order; end at a null id
    Hook onSpawn = nullptr;        // after its controls are shown
    Hook onDespawn = nullptr;      // after the resets

    Parts parts = nullptr;
    Grip grip = Grip::inside;
    Quiet quiet = Quiet::hide;
    // The quiet removal's stop of an instance's assign indicator.
    void (*quietStop)(VeskEditor&, int index) = nullptr;

    ModuleKind& menu(const char* text, int id, int section)
    {
        menuText = text;
        menuId = id;
        menuSection = section;
        return *this;
    }
    ModuleKind& single(uint8_t VeskEditor::*flag)
    {
        shown = flag;
        return *this;
    }
    ModuleKind& indexed(int VeskEditor::*spawned, Instances shownInstances, Spawn spawnOne, Spawn despawnOne)
    {
        count = spawned;
        instances = shownInstances;
        spawn = spawnOne;
        despawn = despawnOne;
        return *this;
    }
    ModuleKind& codes(const char* perInstance)
    {
        instanceCodes = perInstance;
        return *this;
    }
    ModuleKind& handlers(Spawn spawnOne, Spawn despawnOne)
    {
        spawn = spawnOne;
        despawn = despawnOne;
        return *this;
    }
    ModuleKind& writes(int effectIndex, const char* switchParameter)
    {
        effect = effectIndex;
        switchId = switchParameter;
        return *this;
    }
    ModuleKind& rereadsKnobs()
    {
        knobsFromParameters = true;
        return *this;
    }
    ModuleKind& resetting(std::initializer_list<modules::PlainReset> values)
    {
        int i = 0;
        for (const auto& v : values)
            if (i < 8)
                resets[i++] = v;
        return *this;
    }
    ModuleKind& hooks(Hook afterShow, Hook afterResets)
    {
        onSpawn = afterShow;
        onDespawn = afterResets;
        return *this;
    }
    ModuleKind& placed(Parts controls, Grip press = Grip::inside)
    {
        parts = controls;
        grip = press;
        return *this;
    }
    ModuleKind& quietly(Quiet how, void (*stop)(VeskEditor&, int) = nullptr)
    {
        quiet = how;
        quietStop = stop;
        return *this;
    }
    ModuleKind& saved(const char* property)
    {
        savedAs = property;
        return *this;
    }
};

// Sets a knob from its parameter without notifying anyone. A knob holding a
// normalised value (range 0..1, as the binder leaves it) takes the range's
// own mapping, skew and custom mappings included, so the next drag starts
// where the parameter stands; any other knob maps the plain range linearly
// onto its own. A missing parameter changes nothing.
void setKnobFromParameter(KnobController& knob, juce::AudioProcessorValueTreeState& tree, const juce::String& id);

namespace modules
{
// Help texts the spawned LFO and envelope strips receive on every spawn:
// the four LFO knobs (speed, depth, phase, exponential) and the display;
// the five envelope knobs (attack, decay, sustain, release, depth) and the
// arrow.
extern const char* const spawnedLfoKnobHelp[4];
extern const char* const spawnedLfoDisplayHelp;
extern const char* const spawnedEnvKnobHelp[5];
extern const char* const spawnedEnvArrowHelp;
} // namespace modules
