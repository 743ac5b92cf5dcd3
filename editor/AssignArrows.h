#pragma once

#include "widgets/ModArrowButton.h"
#include "widgets/WaveFollowerDisplay.h"

// How the editor starts and stops an assign indicator's blink: an arrow
// starts from the first phase of its blink and is redrawn at rest when it
// stops (its fill goes back with the blink); a wave follower's display drops
// its assign flag the same way.
namespace modassign
{
inline void startArrow(ModArrowButton& arrow)
{
    arrow.blinkCounter = 0;
    arrow.startBlinking();
}

inline void stopArrow(ModArrowButton& arrow)
{
    arrow.stopBlinking();
    arrow.repaint();
}

inline void stopDisplay(WaveFollowerDisplay& display)
{
    display.blinking = false;
    display.blinkCounter = 0;
    display.repaint();
}
} // namespace modassign
