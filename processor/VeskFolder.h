#pragma once

#include <juce_core/juce_core.h>

// The user's folder "VESK" in the application-data directory.
juce::File getVeskFolder();
