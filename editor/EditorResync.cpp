/*
 * Keeps knobs and display buttons in step with parameters and modulation. resyncKnob finds the
 * knob a table slot stands for, and syncKnobFromParameter positions it from the parameter's
 * current value, while setParameterToPlainValue writes in the other direction.
 * refreshDisplayButtonModulation works out a button's preview and range rows from the router's
 * slots. rewireModulationRoute attaches a knob to one magnet's parameter and replaces the
 * callbacks it had before.
 */
#include "editor/VeskEditor.h"

#include "editor/KnobBinding.h"
#include "editor/ParameterAccess.h"
#include "modulation/DebugLog.h"
#include "modulation/ModTargets.h"
#include "processor/VeskProcessor.h"

#include <cmath>

using synctables::Holder;

using namespace params;

namespace
{
// Changes only the stored face data; callers follow it with refresh.
void clearModulationDisplay(KnobController& knob)
{
    knob.face.sourceColourCount = 0;
    for (auto& arc : knob.face.arcs)
        arc.active = false;
}

} // namespace

// The part number is a position in the arrays below, so reordering one of them would send table
// rows to the wrong knobs. The result is null for a part or an extra oscillator index out of
// range, and callers have to test it.
KnobController* VeskEditor::resyncKnob(const synctables::KnobSlot& slot) noexcept
{
    switch (slot.holder)
    {
        case Holder::group: return knobFor(slot.group, slot.index);
        case Holder::lfo:
        {
            auto& strip = lfoStrip(slot.index);
            KnobController* parts[] = { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob, &strip.expKnob };
            return slot.part >= 0 && slot.part < 4 ? parts[slot.part] : nullptr;
        }
        case Holder::envelope:
        {
            auto* strip = envelopeStrip(slot.index);
            if (strip == nullptr)
                return nullptr;
            KnobController* parts[] = { &strip->attackKnob, &strip->decayKnob, &strip->sustainKnob,
                                        &strip->releaseKnob, &strip->depthKnob };
            return slot.part >= 0 && slot.part < 5 ? parts[slot.part] : nullptr;
        }
        case Holder::extraOsc:
        {
            if (slot.index < 0 || slot.index >= 5)
                return nullptr;
            auto& panel = extraOscPanels[slot.index];
            KnobController* parts[] = { &panel.oscVolKnob, &panel.detuneKnob, &panel.panKnob, &panel.fmKnob };
            return slot.part >= 0 && slot.part < 4 ? parts[slot.part] : nullptr;
        }
        case Holder::macro: return &macroKnob;
        case Holder::flipPan: return &flipPanKnob;
        // Any part other than 1 selects the first unison knob.
        case Holder::unison: return slot.part == 1 ? &unisonKnobs[1] : &unisonKnobs[0];
    }
    return nullptr;
}

// Reads the parameter in its own units and converts it to the knob's scale. If the parameter does
// not exist, a restore still clears the modulation display, while other variants leave the knob
// untouched.
void VeskEditor::syncKnobFromParameter(KnobController& knob, const juce::String& parameterId, ResyncVariant variant)
{
    auto& tree = processor.parameters;
    const auto* raw = tree.getRawParameterValue(parameterId);
    if (raw == nullptr)
    {
        if (variant == ResyncVariant::restore)
        {
            clearModulationDisplay(knob);
            knob.refresh();
        }
        return;
    }
    const auto range = tree.getParameterRange(parameterId);
    const float value = raw->load();
    // The minimum stands when the parameter's range is empty, which also avoids a division by zero
    // below.
    double v = knob.minimum;
    if (knob.minimum == 0.0 && knob.maximum == 1.0)
    {
        // A knob that holds the normalised value follows the range's own
        // mapping: a linear reading would misplace a skewed parameter and
        // make the next drag jump.
        v = static_cast<double>(range.convertTo0to1(juce::jlimit(range.start, range.end, value)));
    }
    else if (range.end != range.start)
    {
        // Linear mapping: value 1 in a range of 0 to 4 is a quarter of the way, so a knob running
        // from -12 to 12 is set to -6.
        v = knob.minimum + static_cast<double>((value - range.start) / (range.end - range.start)) * (knob.maximum - knob.minimum);
    }
    knob.setValue(v, false);
    clearModulationDisplay(knob);
    knob.refresh();
}

// Takes a value in the parameter's own units, normalises it and notifies the host. Returns false
// if there is no such parameter.
bool VeskEditor::setParameterToPlainValue(const juce::String& parameterId, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(parameterId);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost(processor.parameters.getParameterRange(parameterId).convertTo0to1(plainValue));
    return true;
}

juce::String VeskEditor::parameterIdForTarget(int target) const
{
    // The router's own numbering: a fixed list would drift from it.
    const char* id = vesk::modtargets::idForTarget(target);
    // A target without an id gives an empty string.
    return id != nullptr ? juce::String(id) : juce::String();
}

// Works on the normalised position of the button's value. For a button from 0 to 20 set to 10, the
// position is 0.5; a slot with amount 0.25 gives a range row from 5 to 15, and a source value of
// 0.4 shifts the position by 0.1, so the preview is 12.
void VeskEditor::refreshDisplayButtonModulation(DisplayButton& button, bool lightMode)
{
    // A negative target means the button is not routed, so the router is not asked.
    const auto* slots = button.gesture.target >= 0 ? processor.modRouter.getMappings(button.gesture.target) : nullptr;
    if (slots == nullptr)
    {
        button.previewValue = DisplayButton::kNoPreview;
        for (auto& row : button.rangeRows)
            row.active = false;
        return;
    }
    const int minimum = button.getMinimum();
    // The span is at least 1, so a button whose minimum equals its maximum causes no division by
    // zero.
    const float span = static_cast<float>(juce::jmax(1, button.getMaximum() - minimum));
    const float n = static_cast<float>(button.getValue() - minimum) / span;
    const auto toValue = [minimum, span](float t) { return minimum + synctables::nearestInt(clamp01(t) * span); };

    float sum = 0.0f;
    int arcs = 0;
    bool used = false;
    for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
    {
        if (!slots[s].isUsed())
            continue;
        used = true;
        const int source = slots[s].getSource();
        const float amount = slots[s].getAmount();
        sum += processor.modRouter.getSourceValue(source) * amount;
        // Only four rows can be drawn. A further used slot gets no row but has already been added
        // to the sum.
        if (arcs < 4)
            button.rangeRows[arcs++] = { true, juce::Colour(processor.modRouter.getSourceColour(source)),
                                         toValue(n - std::abs(amount)), toValue(n + std::abs(amount)) };
    }
    // Rows left over from an earlier, larger routing are switched off.
    for (int a = arcs; a < 4; ++a)
        button.rangeRows[a].active = false;

    // There are three outcomes: no used slot means no preview, a sum above 0.001 in size moves the
    // preview, and a smaller one shows the button's own value.
    if (!used)
        button.previewValue = DisplayButton::kNoPreview;
    else if (std::abs(sum) > 0.001f)
        button.previewValue = juce::jlimit(minimum, button.getMaximum(), toValue(n + sum));
    else
        button.previewValue = button.getValue();
    // Light mode updates the stored preview and rows but leaves the repaint out.
    if (!lightMode)
        button.repaintModulationIfChanged();
}

void VeskEditor::rewireModulationRoute(KnobController& knob, const char* base, int magnet)
{
    const juce::String id = juce::String(base) + juce::String(magnet);
    auto& tree = processor.parameters;
    auto* parameter = tree.getParameter(id);
    if (parameter == nullptr)
        return;
    // The knob receives the normalised value directly, so it is expected to run from 0 to 1.
    knob.setValue(static_cast<double>(parameter->getValue()), false);

    // Before the first prepare the registry's records carry no target yet:
    // the knob takes the fixed number the record will carry, as the binding does.
    if (processor.paramRegistry.findByName(id.toRawUTF8()) != nullptr)
        knob.gesture.target = knobTargetFor(processor, id.toRawUTF8());
    else if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", ("REWIRE_FAIL paramId=" + id + " cacheEntry=null").toRawUTF8());

    // The callbacks outlive this call, so they hold pointers to the tree and the knob and their
    // own copies of the id and base name.
    auto* tp = &tree;
    auto* kp = &knob;
    const juce::String baseName(base);
    // Assigning replaces the previous callback, so dragging the knob no longer writes to the
    // magnet it was attached to before.
    knob.onValueChange = [this, tp, kp, id, baseName] {
        auto* p = tp->getParameter(id);
        if (p == nullptr)
            return;
        const auto range = tp->getParameterRange(id);
        // Has to be read before the new value is written, or the difference would come out as
        // zero.
        const float before = p->getValue();
        const float after = range.convertTo0to1(range.convertFrom0to1(static_cast<float>(kp->getValue())));
        p->setValueNotifyingHost(after);
        // The other magnets are handed the change and not the value: moving from 0.40 to 0.45
        // passes on 0.05. Differences up to 0.0001 are not passed on.
        const float delta = after - before;
        if (std::abs(delta) > 0.0001f)
            applyToOtherMagnets(baseName, delta);
    };
    // A base value arrives already normalised and goes to this magnet's parameter alone, without
    // the step that moves the others.
    knob.gesture.onBaseValue = [tp, kp, id](float x) {
        kp->setValue(static_cast<double>(x), false);
        if (auto* p = tp->getParameter(id))
            p->setValueNotifyingHost(x);
    };
    knob.refresh();
}

// A hidden knob is left as it is and not counted, so counter grows only by the knobs actually
// cleared.
void VeskEditor::clearKnobModulationDisplay(KnobController& knob, int& counter)
{
    if (!knob.isVisible())
        return;
    clearModulationDisplay(knob);
    knob.face.liveValue = -1.0f;
    knob.refresh();
    knob.face.repaint();
    ++counter;
}

void VeskEditor::postDelayDisplayRecolour(juce::Colour colour)
{
    // The recolouring runs later on the message thread, when the editor may already be gone. The
    // safe pointer then gives null and nothing is done.
    juce::Component::SafePointer<VeskEditor> safe(this);
    juce::MessageManager::callAsync([safe, colour] {
        if (auto* editor = safe.getComponent())
        {
            auto& display = editor->delayTimeDisplay;
            display.captionColour = colour;
            display.repaint();
            display.textColour = colour;
            display.repaint();
        }
    });
}
