#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The help cursor ("i") that controls carrying a help text show while info
// mode is on.
juce::MouseCursor createInfoCursor();
