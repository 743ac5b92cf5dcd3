#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every host-visible parameter of the instrument, in the order hosts list and
// index them. The order, IDs, ranges and defaults are part of every saved
// project and automation lane: never reorder or rename an entry.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The Cycle Skip control ("pfCycleSkip") spends the middle 90 % of its travel
// on -1 ... 1 and only the outer 5 % at each end on the magnitudes 1 ... 4.
// These are its range's three mapping functions; like every
// NormalisableRange function they receive the range's start and end, which
// they ignore.
float cycleSkipFromNormalised(float rangeStart, float rangeEnd, float proportion);
float cycleSkipToNormalised(float rangeStart, float rangeEnd, float value);
float cycleSkipSnapToLegal(float rangeStart, float rangeEnd, float value);
