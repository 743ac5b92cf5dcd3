#pragma once

#include "processor/VeskFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

juce::File getDefaultStartFile();
juce::File getBackgroundColourFile();

// Applies "default.start" to the processor that owns the tree; a missing,
// unparsable or foreign file changes nothing.
void loadStartupDefaults(juce::AudioProcessorValueTreeState& parameters);

// Reads "bgcolour" into the global background colour.
void loadBackgroundColour();

// Makes the colour the background, stores it and repaints every window.
void setBackgroundColour(juce::Colour colour);
