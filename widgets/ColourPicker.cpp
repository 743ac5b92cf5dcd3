/*
 * Builds the content of a colour picker, converts the target rectangle into the parent's
 * coordinates and passes both to a replaceable launcher. The two panels take their callbacks
 * directly, while the single picker needs a heap-allocated listener to turn change messages into
 * colour callbacks. That listener is tied to the selector's deletion, so whoever ends up owning
 * the content also decides when the callback is freed.
 */
#include "widgets/ColourPicker.h"

#include "style/OwningCallOutBox.h"

#include "widgets/DismissableColourSelector.h"
#include "widgets/GroupColourPickerPanel.h"
#include "widgets/PolarityColourPickerPanel.h"

namespace
{
// Reports every change of the single picker's selector.
struct PickerListener : juce::ChangeListener
{
    PickerListener(DismissableColourSelector* s, ColourPicker::ColourCallback callback)
        : selector(s), onChange(std::move(callback))
    {
    }
    ~PickerListener() override = default;

    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        if (onChange)
            onChange(selector->getCurrentColour());
    }

    // Not owned. It can't dangle in the callback, because Cleanup deletes this listener while the
    // selector is being destroyed.
    DismissableColourSelector* selector;
    ColourPicker::ColourCallback onChange;
};

// Frees the listener (and with it the callback) when the box deletes the
// selector, then itself.
struct Cleanup : juce::ComponentListener
{
    // Must be created with new and registered on one component only, since it takes over the
    // listener and deletes itself.
    explicit Cleanup(PickerListener* l) : listener(l) {}
    ~Cleanup() override { delete listener; }

    // Called from the component's destructor: the selector's own parts are
    // gone already (its broadcaster with them), so only our own objects go.
    void componentBeingDeleted(juce::Component&) override { delete this; }

    PickerListener* listener;
};
} // namespace

juce::Rectangle<int> ColourPicker::areaInParent(juce::Component* parent, juce::Rectangle<int> screenArea)
{
    // A null source means screen coordinates: with an unscaled parent at (100, 50), a screen
    // position of (130, 90) becomes (30, 40).
    return parent != nullptr ? parent->getLocalArea(nullptr, screenArea) : screenArea;
}

void ColourPicker::launchInCallOutBox(std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                      juce::Component* parent)
{
    // One heap object, so the opener may also close it by deleting it.
    new OwningCallOutBox(std::move(content), area, parent);
}

ColourPicker::Launcher& ColourPicker::launcher()
{
    // Built on first use and returned by reference, so an assignment to the result replaces the
    // launcher for later pickers.
    static Launcher launch = &ColourPicker::launchInCallOutBox;
    return launch;
}

namespace
{
void launch(std::unique_ptr<juce::Component> content, juce::Component* parent, juce::Rectangle<int> screenArea)
{
    const auto area = ColourPicker::areaInParent(parent, screenArea);
    auto& launcher = ColourPicker::launcher();
    // Calling an empty std::function throws, so a launcher that was cleared falls back to the
    // call-out box.
    if (launcher)
        launcher(std::move(content), area, parent);
    else
        ColourPicker::launchInCallOutBox(std::move(content), area, parent);
}
} // namespace

juce::Component* ColourPicker::show(juce::Component* parent, juce::Rectangle<int> screenArea, juce::Colour initial,
                                    ColourCallback onChange)
{
    auto selector = std::make_unique<DismissableColourSelector>();
    // No listener exists yet, so the start colour reports nothing.
    selector->setCurrentColour(initial, juce::sendNotification);
    selector->setSize(300, 400);

    // The selector doesn't own its listeners. Cleanup must be attached before the launch, or the
    // listener and its callback would leak when the box deletes the selector.
    auto* listener = new PickerListener(selector.get(), std::move(onChange));
    selector->addChangeListener(listener);
    selector->addComponentListener(new Cleanup(listener));
    // Taken before the move, because the launcher may delete the content straight away; the
    // pointer then reads null and so does the result.
    juce::Component::SafePointer<juce::Component> content(selector.get());
    launch(std::move(selector), parent, screenArea);
    return content != nullptr ? content->getParentComponent() : nullptr;
}

void ColourPicker::showGroupPanel(juce::Component* parent, juce::Rectangle<int> screenArea, juce::Colour initial,
                                  const juce::String& groupText, const juce::String& individualText,
                                  ColourCallback onGroupColour, ColourCallback onIndividualColour)
{
    launch(std::make_unique<GroupColourPickerPanel>(initial, groupText, individualText, std::move(onGroupColour),
                                                    std::move(onIndividualColour)),
           parent, screenArea);
}

void ColourPicker::showPolarityPanel(juce::Component* parent, juce::Rectangle<int> screenArea, juce::Colour initial,
                                     juce::Colour plusColour, juce::Colour minusColour,
                                     const juce::String& firstScopeText, const juce::String& secondScopeText,
                                     PairCallback onFirstScope, PairCallback onSecondScope)
{
    launch(std::make_unique<PolarityColourPickerPanel>(initial, plusColour, minusColour, firstScopeText,
                                                       secondScopeText, std::move(onFirstScope),
                                                       std::move(onSecondScope)),
           parent, screenArea);
}
