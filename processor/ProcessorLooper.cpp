// The magnet looper: records the magnets' positions and plays them back.
#include "processor/VeskProcessor.h"

void VeskProcessor::runMagnetLooper(int) {}

void VeskProcessor::retriggerLooper() {}
