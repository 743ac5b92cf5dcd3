#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VeskProcessor;

namespace vesk::test
{
// Sets a parameter by ID to a value in its own range, as the editor does.
void setParam(VeskProcessor& p, const juce::String& id, float value);
float rawParam(VeskProcessor& p, const juce::String& id);

// Makes a magnet exist (parameter and record) at a position.
void placeMagnet(VeskProcessor& p, int magnet, float x, float y);

// Fills a looper recording of n samples per placed magnet whose newest
// sample lies just before frozenHead; sample values depend on magnet and
// ring-order position only.
void fillLooper(VeskProcessor& p, int n, int frozenHead);
float looperSampleX(const VeskProcessor& p, int magnet, int ringOrderIndex);
float looperSampleY(const VeskProcessor& p, int magnet, int ringOrderIndex);

// A processor state touching every kind of saved key: parameters, magnets,
// mappings, position modulation, a looper of looperSamples samples, module
// order, preset identity and motion lanes.
void fillRichState(VeskProcessor& p, int looperSamples);

juce::MemoryBlock saveBlob(VeskProcessor& p);
void loadBlob(VeskProcessor& p, const juce::MemoryBlock& blob);

// Empty when both trees hold the same properties (numbers compared with a
// tolerance of one part in 1e5) and the same children (PARAM by "id",
// MotionCapture by "idx"); otherwise the first difference found.
juce::String differenceBetween(const juce::ValueTree& a, const juce::ValueTree& b);

// A copy of the state without the root properties an editor writes about
// its own layout each time it lays out (window size, the mono module's
// flag, the spawned-instance counts): an instance that never opened an
// editor has none of them.
juce::ValueTree withoutEditorLayout(const juce::ValueTree& state);
} // namespace vesk::test
