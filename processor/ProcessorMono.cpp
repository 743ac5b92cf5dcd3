// Mono mode: the block's notes rewritten through a held-note stack.
#include "processor/VeskProcessor.h"

void VeskProcessor::processMono(juce::MidiBuffer&, int) {}
