// Wave followers and the external source devices publish their values.
#include "processor/VeskProcessor.h"

void VeskProcessor::processWaveFollowers(int) {}

void VeskProcessor::processSourceDevices(const juce::MidiBuffer&, int) {}
