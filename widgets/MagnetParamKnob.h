#pragma once

#include "widgets/KnobController.h"

#include <juce_core/juce_core.h>

class VeskProcessor;

// One of the fourteen magnet macro knobs: the knob itself plus what the
// editor's magnet-macro binding keeps for it. A plain record; the editor
// binds it (processor, mirrored per-magnet knob, the knob's reset) and fills
// and clears its links.
struct MagnetParamKnob
{
    // One magnet the macro moves.
    struct MagnetLink
    {
        bool active = false;
        int magnet = -1;
        float amount = 1.0f;
        float base = 0.5f;
        int macroReference = 0;
        bool captured = false;

        // Dropping a link puts back exactly these defaults.
        void reset() noexcept { *this = MagnetLink {}; }
    };

    static constexpr int kNumLinks = 16;

    explicit MagnetParamKnob(const juce::String& caption) : knob(caption) {}

    // Drops one link; indices outside the sixteen are ignored.
    void resetLink(int index) noexcept
    {
        if (index >= 0 && index < kNumLinks)
            links[index].reset();
    }

    int macroIndex = -1;
    juce::String macroParameterId;
    // The editor's write-back bookkeeping for this macro (ticks since the
    // knob last moved, the value it last saw, -999 for none yet, and its
    // settle and write counters).
    int editorTicks = 0;
    KnobController knob;
    MagnetLink links[kNumLinks];
    juce::String parameterPrefix;
    VeskProcessor* boundProcessor = nullptr;
    KnobController* linkedKnob = nullptr;
    int seenTicks = 0;
    float lastSeenValue = -999.0f;
    int settleTicks = 0;
    int writeTicks = 0;
};
