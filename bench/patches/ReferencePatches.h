#pragma once

// The reference patches the benchmarks, the render tool and the robustness
// tests play. Each is a list of parameter settings in the parameters' own
// units, applied through the parameter tree as a host or the editor would,
// plus the modulation routes and shown modules the editor would create.
#include <juce_core/juce_core.h>

#include <vector>

class VeskProcessor;

namespace vesk::patches
{
struct Setting
{
    juce::String id;
    float value; // in the parameter's own range, not normalised
};

struct Route
{
    int source;       // router source number
    const char* target; // parameter ID of the target
    float amount;
};

struct ReferencePatch
{
    const char* name;
    std::vector<Setting> settings;
    std::vector<Route> routes;
    // The editor's module order ("spawnOrder": comma-separated module codes),
    // which decides the shown modules and switches the effects on.
    const char* moduleOrder = "";
};

// "init", "rich" and "heavy", in that order.
const std::vector<ReferencePatch>& referencePatches();
// "plain": a saw and nothing else, the defaults without the magnet; the
// floor a voice costs. Found by name, not one of the three above.
const ReferencePatch& plainPatch();
const ReferencePatch* findReferencePatch(const juce::String& name);

// Sets every listed parameter (notifying the host), adds the routes and the
// module order as the editor would leave them, then prepares the processor
// again so the module switches follow. Returns an error text naming the first unknown ID, or empty.
juce::String applyReferencePatch(VeskProcessor& processor, const ReferencePatch& patch, double sampleRate, int blockSize);

// The held-note chord the benchmarks play: note i of `count`.
int chordNote(int i);
} // namespace vesk::patches
