/*
 * Lets a press on the colour strip close the surrounding call-out box, through a mouse listener
 * attached once the selector's parent hierarchy changes.
 */
#include "widgets/DismissableColourSelector.h"

DismissableColourSelector::DismissableColourSelector()
    : juce::ColourSelector(juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                               | juce::ColourSelector::showColourspace,
                           4, 7)
{
}

DismissableColourSelector::~DismissableColourSelector()
{
    // The dismisser is a member and so is destroyed before the Component base; it has to be
    // unhooked here, while both still exist.
    if (dismisserAttached)
        removeMouseListener(&dismisser);
}

void DismissableColourSelector::parentHierarchyChanged()
{
    juce::ColourSelector::parentHierarchyChanged();
    if (!dismisserAttached)
    {
        addMouseListener(&dismisser, true);
        dismisserAttached = true;
    }
}

void DismissableColourSelector::Dismisser::mouseDown(const juce::MouseEvent& e)
{
    auto* origin = e.originalComponent;
    if (origin == nullptr)
        return;
    auto* selector = origin->findParentComponentOfClass<DismissableColourSelector>();
    if (selector == nullptr)
        selector = dynamic_cast<DismissableColourSelector*>(origin);
    if (selector == nullptr)
        return;

    // The event's position is relative to the pressed child, so it is converted first: y 29 in the
    // selector dismisses, y 30 does not.
    if (e.getEventRelativeTo(selector).position.y < (float) dismissStripHeight)
        if (auto* box = selector->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}
