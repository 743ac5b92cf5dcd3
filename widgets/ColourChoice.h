#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The right-click colour choice shared by the strips and displays: the group
// panel ("Group" / "Individual") when the widget belongs to a colour group
// and its group callback is set, else the single picker whose choice counts
// as "Individual". The box points at the widget's screen rectangle inside
// its top-level component. The callbacks run after the widget may be gone:
// each is handed a SafePointer's target and skipped when it is null.
namespace colourchoice
{
using Handler = std::function<void(juce::Component&, juce::Colour)>;

void open(juce::Component& widget, juce::Colour initial, bool offerGroup, Handler onGroup, Handler onIndividual);
} // namespace colourchoice
