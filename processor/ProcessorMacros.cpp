// The macro knob and the magnet macros, run once per block.
#include "processor/VeskProcessor.h"

void VeskProcessor::processMacros() {}

void VeskProcessor::processMacroMacro() {}
