#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

class ModRouter;

// "colours.start" in the user's "VESK" folder.
juce::File getColourSchemeFile();

// One colour the user can change, as a line of the colour scheme file:
// prefix ("S:", "K:", "D:", "E:", "B:", "P:"), key, "=" and the ARGB word
// as a signed decimal.
struct ColourSchemeRow
{
    juce::String prefix;
    juce::String key;
    std::function<juce::Colour()> get;
    std::function<void(juce::Colour)> set;
    // Empty: always. Otherwise the row is written, or loaded, only while
    // this says so (widgets that exist only once spawned: both; magnets'
    // own colours: written only while the magnet has them, loaded always).
    std::function<bool()> writtenIf;
    std::function<bool()> loadedIf;
};

// The one table of the editor's user colours. The writer and the loader walk
// the same rows, so a colour added here is saved and loaded alike; the rows
// are in file order:
//   addSourceColourRows;
//   "K:" fixedKnobKeys, then stepSequencerKnobKeys 1..8, waveFollowerKnobKeys 1..3;
//   "D:" octave, octaveVal, voices, voicesVal, delayTime, delayTimeVal;
//   "E:" env1Graph, env2Graph; "K:" envelopeKnobKeys 1 and 2;
//   for envelope strips 3..8, present only while the strip exists:
//     "K:" envelopeKnobKeys n, "E:" "env" n "Graph";
//   "K:" lfoKnobKeys 1..8, extraOscKnobKeys 1..5;
//   "B:" "lfo" n "Btn" (1..8), "eo" n "Oct" / "eo" n "OctVal" (1..5),
//        "ss" n "Btn" / "ss" n "Bar" (1..8);
//   addGlobalPolarityRows;
//   "P:" "m" i "b" / "m" i "r" (0..7), written only while that magnet has
//        its own colours, loaded always (a line switches them on).
// Knobs that share a key each get a row. Colours derived from loaded ones
// (the source colours pushed into arrows, displays and the source devices'
// knobs; the magnet buttons recoloured) go in addAfterLoad, the magnet
// buttons' own colours back to their defaults in addReset.
class ColourScheme
{
public:
    void add(ColourSchemeRow row) { rows.push_back(std::move(row)); }
    // `present` (empty: always) gates writing and loading alike.
    void add(const juce::String& prefix, const juce::String& key, std::function<juce::Colour()> get,
             std::function<void(juce::Colour)> set, std::function<bool()> present = {});
    // A row over a plain colour field; `changed` runs after a load set it.
    void addField(const juce::String& prefix, const juce::String& key, juce::Colour& field,
                  std::function<void()> changed = {}, std::function<bool()> present = {});

    // Run at the start of every load, before the lines are applied (colours
    // a file only ever adds to, such as magnets' own colours, start clean).
    void addReset(std::function<void()> reset) { resets.push_back(std::move(reset)); }
    // Run at the end of every load (colours derived from the loaded ones).
    void addAfterLoad(std::function<void()> push) { afterLoads.push_back(std::move(push)); }

    juce::StringArray lines() const;
    // The file's text: lines joined with line feeds, no final line end.
    juce::String text() const;
    // Replaces "colours.start" (lines separated by CR LF); false when nothing was written.
    bool saveToDisk() const;

    // Applies a scheme text: resets, then every well-formed line (a later
    // line for the same key wins), then the after-load steps.
    void apply(const juce::String& schemeText) const;
    // Reads "colours.start", seeding it first from the default palette when
    // it does not exist; without either nothing at all changes.
    void loadFromDisk() const;

    std::vector<ColourSchemeRow> rows;

private:
    std::vector<std::function<void()>> resets, afterLoads;
};

// Rows of what exists below the editor: the router's 43 source colours, and
// the global polarity pair (with its reset to the initial colours).
void addSourceColourRows(ColourScheme& scheme, ModRouter& router);
void addGlobalPolarityRows(ColourScheme& scheme);

// The knob keys, in file order, for the editor's rows.
namespace colourkeys
{
// The fixed knobs before the sequencers ("pitch" ... "looperScrub"); "magForce"
// and "magDelay" twice.
const juce::StringArray& fixedKnobKeys();
juce::StringArray stepSequencerKnobKeys(int sequencer);  // 1..8: Speed, Depth, Swing, Smooth
juce::StringArray waveFollowerKnobKeys(int follower);    // 1..3: Depth, Smooth
juce::StringArray envelopeKnobKeys(int envelope);        // 1..8: Attack, Decay, Sustain, Release, Depth
juce::StringArray lfoKnobKeys(int lfo);                  // 1..8: Speed, Depth, Phase, Exp
juce::StringArray extraOscKnobKeys(int osc);             // 1..5: Blend, Detune, Pan, MainVoice
} // namespace colourkeys
