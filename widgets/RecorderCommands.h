#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VeskProcessor;

namespace MagnetLooper
{
class LoopStrip;

// One row of the loop-length menu.
struct LoopLength
{
    int menuId;
    const char* menuText;
    int sixteenths;
    const char* label;
};
extern const LoopLength loopLengthTable[7];

// What the recorder strip's six buttons do to the processor's magnet looper,
// its looper parameters and the strip (message thread). The object belongs
// to whoever builds the strip; `install` makes the commands the buttons'
// click callbacks.
class RecorderCommands
{
public:
    RecorderCommands(VeskProcessor& processor, LoopStrip& strip);

    void install();

    void resumeRecording();
    void captureLoop();
    void setForwardDirection();
    void setBackwardDirection();
    void setNoteRetrigger();
    void showLoopLengthMenu();
    void setLoopLength(int menuId);

    // The choice of a loop length for a strip that may be gone by the time
    // the menu answers: ignored then, and for ids outside the table.
    static void applyLoopLength(VeskProcessor& processor, juce::Component::SafePointer<LoopStrip> strip, int menuId);

    juce::PopupMenu buildLoopLengthMenu() const;

private:
    void setDirection(int dir, bool forwardFlag);

    VeskProcessor& processor;
    LoopStrip& strip;
};
} // namespace MagnetLooper
