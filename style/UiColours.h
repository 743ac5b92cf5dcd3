#pragma once

#include <juce_graphics/juce_graphics.h>

// Process-wide colours every widget paints with; one set per process, shared
// by every editor of every instance, set before any window exists.
extern juce::Colour stripTextColour;
extern juce::Colour backgroundColour;
extern juce::Colour buttonFillColour;
extern juce::Colour globalBlue;
extern juce::Colour globalRed;
extern juce::Colour magnetButtonFillColour;
extern juce::Colour magnetButtonHighlightColour;
