/*
 * Gives the shared colours their starting values, all opaque except the magnet highlight, white at
 * 0x33 alpha.
 */
#include "style/UiColours.h"

juce::Colour stripTextColour { 0xFFFFFFFFu };
juce::Colour backgroundColour { 0xFF1A1A2Eu };
juce::Colour buttonFillColour { 0xFF0A0A1Eu };
juce::Colour globalBlue { 0xFF42A5F5u };
juce::Colour globalRed { 0xFFFF5252u };
juce::Colour magnetButtonFillColour { 0xFF0A0A1Eu };
juce::Colour magnetButtonHighlightColour { 0x33FFFFFFu };
