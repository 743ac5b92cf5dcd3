#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every host-visible parameter of the instrument, in the order hosts list them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
