/*
 * Looks up the button and panel afresh at each query, so a widget moved to another parent finds
 * its new host.
 */
#include "widgets/InfoLink.h"

#include "widgets/InfoButton.h"
#include "widgets/InfoHost.h"
#include "widgets/InfoPanel.h"

InfoLink::Resolved InfoLink::resolve(const juce::Component& widget) const
{
    Resolved r { button, panel };
    // Each pointer falls back on its own: a link given only a button still takes its panel from
    // the host.
    if (r.button == nullptr || r.panel == nullptr)
        if (auto* host = widget.findParentComponentOfClass<InfoHost>())
        {
            if (r.button == nullptr)
                r.button = host->getInfoButton();
            if (r.panel == nullptr)
                r.panel = host->getInfoPanel();
        }
    return r;
}

bool InfoLink::isOn(const juce::Component& widget) const
{
    const auto r = resolve(widget);
    return r.button != nullptr && r.button->isOn && r.panel != nullptr;
}

bool InfoLink::offerPress(juce::Component& widget, const juce::String& title, const juce::String& help,
                          KnobController* knob) const
{
    // Tested before the mode, so a control without help keeps working normally while info mode is
    // on.
    if (help.isEmpty())
        return false;
    const auto r = resolve(widget);
    if (r.button == nullptr || !r.button->isOn || r.panel == nullptr)
        return false;
    r.panel->toggleForComponent(title, help, &widget, knob);
    return true;
}
