#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MagnetLooper
{
// In info mode a recorder control with help text shows that help instead of
// acting; true when it did.
bool showRecorderHelp(juce::Component& control, const juce::String& title, const juce::String& helpText);
} // namespace MagnetLooper
