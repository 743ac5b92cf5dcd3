#include "widgets/StepSequencer.h"

StepSequencer::StepSequencer()
{
    startTimerHz(30);
}

StepSequencer::~StepSequencer()
{
    stopTimer();
}
