#pragma once

#include <juce_graphics/juce_graphics.h>

class KnobController;
class ModRouter;
class VeskEditor;

// What every knob binding needs, filled once by the editor's constructor.
struct BindingContext
{
    VeskEditor& editor;
    const int& paletteIndex;
    ModRouter& router;
};

// Ties a knob to one parameter: the knob shows the parameter's normalised
// value, writes it inside change gestures, colours its caption bar from the
// built-in palette and knows its router target. `parameterId` must outlive
// the knob (a literal). Nothing is sent to the host while binding.
void bindKnobToParameter(const BindingContext& context, KnobController& knob, const char* parameterId,
                         int colourIndex);

// The router target a knob bound to `parameterId` gets: the registry record's
// target, else (while the processor has not been prepared yet, or for an ID
// the registry does not find) the modulation target table's, else -1.
class VeskProcessor;
int knobTargetFor(VeskProcessor& processor, const char* parameterId) noexcept;

// Caption colour `colourIndex` (low three bits) of built-in palette
// `paletteIndex` (clamped).
juce::Colour paletteColour(int paletteIndex, int colourIndex) noexcept;
