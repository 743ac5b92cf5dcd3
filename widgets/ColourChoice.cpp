/*
 * Ties both handlers to the widget's lifetime, then opens either the two-way panel or the single
 * picker.
 */
#include "widgets/ColourChoice.h"

#include "widgets/ColourPicker.h"

namespace colourchoice
{
namespace
{
ColourPicker::ColourCallback guarded(juce::Component& widget, Handler handler)
{
    // Taken while the widget is certainly alive; a captured plain reference would dangle if the
    // widget were deleted with the picker still open.
    juce::Component::SafePointer<juce::Component> safe(&widget);
    return [safe, handler](juce::Colour c) {
        if (safe != nullptr && handler)
            handler(*safe, c);
    };
}
} // namespace

void open(juce::Component& widget, juce::Colour initial, bool offerGroup, Handler onGroup, Handler onIndividual)
{
    auto* parent = widget.getTopLevelComponent();
    const auto area = widget.localAreaToGlobal(widget.getLocalBounds());
    // Without a group, onGroup is simply dropped.
    if (offerGroup)
        ColourPicker::showGroupPanel(parent, area, initial, "Group", "Individual", guarded(widget, std::move(onGroup)),
                                     guarded(widget, std::move(onIndividual)));
    else
        ColourPicker::show(parent, area, initial, guarded(widget, std::move(onIndividual)));
}
} // namespace colourchoice
