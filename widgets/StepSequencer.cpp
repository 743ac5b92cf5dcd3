#include "widgets/StepSequencer.h"

StepSequencer::StepSequencer(StepSequencerCore& sequencerCore) : core(sequencerCore)
{
    startTimerHz(30);
}

StepSequencer::~StepSequencer()
{
    stopTimer();
}

void StepSequencer::timerCallback()
{
    if (core.playing.load(std::memory_order_relaxed))
        repaint();
}

bool StepSequencer::recallSlot(int slot)
{
    if (!core.recallSlot(slot))
        return false;
    repaint();
    return true;
}
