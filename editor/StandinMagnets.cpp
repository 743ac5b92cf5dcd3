/*
 * Binds a knob to the parameter of the magnet that is selected at the time of the call, and writes
 * an empty colours file. The parameter ID is the base name plus the magnet number and is captured
 * by value, so after selectedMagnet changes a knob keeps driving the earlier magnet until it is
 * wired again.
 */
#include "editor/VeskEditor.h"

#include "modulation/DebugLog.h"
#include "processor/VeskFolder.h"
#include "processor/VeskProcessor.h"

// stand-in until the sync lands
void VeskEditor::rewireModulationRoute(KnobController& knob, const juce::String& base)
{
    const auto id = base + juce::String(selectedMagnet);
    auto& tree = processor.parameters;
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter(id));
    if (parameter == nullptr)
        return;
    knob.setValue(static_cast<double>(parameter->getValue()), false);
    if (const auto* record = processor.paramRegistry.findByName(id.toRawUTF8()))
        knob.gesture.target = record->targetIndex;
    else if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", "REWIRE_FAIL paramId=" + id + " cacheEntry=null");

    auto* kp = &knob;
    knob.onValueChange = [this, kp, id, base] {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(processor.parameters.getParameter(id));
        if (p == nullptr)
            return;
        // Read before the write, because the other magnets receive the difference and not the
        // value: a move from 0.50 to 0.75 passes on 0.25.
        const float old = p->getValue();
        const auto& range = p->getNormalisableRange();
        const float next = range.convertTo0to1(range.convertFrom0to1(static_cast<float>(kp->getValue())));
        p->setValueNotifyingHost(next);
        if (std::abs(next - old) > 0.0001f)
            applyToOtherMagnets(base, next - old);
    };
    // Writes this magnet's parameter alone; nothing is passed on to the others.
    knob.gesture.onBaseValue = [this, kp, id](float x) {
        kp->setValue(static_cast<double>(x), false);
        if (auto* p = processor.parameters.getParameter(id))
            p->setValueNotifyingHost(x);
    };
    knob.refresh();
}

// stand-in until the effects lands
void VeskEditor::saveColoursToDisk()
{
    auto folder = getVeskFolder();
    folder.createDirectory();
    folder.getChildFile("colours.start").replaceWithText("");
}
