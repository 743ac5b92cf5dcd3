/*
 * Ties an editor knob to one plugin parameter in both directions and to the modulation router.
 * bindKnobToParameter works in the normalised 0..1 range: it seeds the knob from the parameter,
 * picks the caption colour, resolves the modulation target and installs the callbacks. These keep
 * the parameterId pointer rather than a copy, so the text must outlive the knob. A finished
 * assignment goes back to the editor before the knob redraws.
 */
#include "editor/KnobBinding.h"

#include "editor/VeskEditor.h"
#include "modulation/DebugLog.h"
#include "modulation/ModTargets.h"
#include "processor/VeskProcessor.h"
#include "style/Palettes.h"
#include "widgets/KnobController.h"


int knobTargetFor(VeskProcessor& processor, const char* parameterId) noexcept
{
    // The registry numbers its records when the processor is first prepared;
    // a window opened before that still gets the fixed number the record will
    // carry, so arcs and assignment work from the start.
    if (const auto* record = processor.paramRegistry.findByName(parameterId); record != nullptr && record->targetIndex >= 0)
        return record->targetIndex;
    return vesk::modtargets::targetForId(parameterId);
}

juce::Colour paletteColour(int paletteIndex, int colourIndex) noexcept
{
    // An out-of-range palette is clamped, while the colour index wraps within 0..7: 9 picks entry
    // 1 and -1 picks entry 7.
    const int palette = juce::jlimit(0, numPalettes - 1, paletteIndex);
    return juce::Colour(colourPalettes[palette * coloursPerPalette + (colourIndex & 7)]);
}

void bindKnobToParameter(const BindingContext& context, KnobController& knob, const char* parameterId,
                         int colourIndex)
{
    auto& editor = context.editor;
    auto& processor = editor.getProcessor();
    auto& tree = processor.parameters;
    auto* parameter = tree.getParameter(parameterId);

    knob.setRange(0.0, 1.0, parameter != nullptr ? static_cast<double>(parameter->getDefaultValue()) : 0.0);
    // The raw value is in the parameter's own units, so it is converted to 0..1 before it reaches
    // the knob.
    if (const auto* raw = tree.getRawParameterValue(parameterId))
        knob.setValue(static_cast<double>(tree.getParameterRange(parameterId).convertTo0to1(raw->load())), false);

    knob.face.captionColour = paletteColour(context.paletteIndex, colourIndex);
    knob.face.repaint();

    // Looked up once and kept by the drag-start callback, so the record must stay at this address
    // while the knob is in use. Null is allowed and skips the dirty mark.
    auto* record = processor.paramRegistry.findByName(parameterId);
    knob.gesture.router = &context.router;
    knob.gesture.target = knobTargetFor(processor, parameterId);

    // The parameter is looked up at every call: the tree outlives the knob,
    // but a missing ID must leave every callback harmless.
    auto* tp = &tree;
    auto* kp = &knob;
    knob.onValueChange = [tp, kp, parameterId] {
        if (auto* p = tp->getParameter(parameterId))
            p->setValueNotifyingHost(static_cast<float>(kp->getValue()));
    };
    // Begin and end bracket one drag, so the host can treat the value changes between them as one
    // gesture.
    knob.onDragStart = [tp, record, parameterId] {
        if (auto* p = tp->getParameter(parameterId))
            p->beginChangeGesture();
        if (record != nullptr)
            record->markDirty();
    };
    knob.onDragEnd = [tp, parameterId] {
        if (auto* p = tp->getParameter(parameterId))
            p->endChangeGesture();
    };
    knob.gesture.onBaseValue = [tp, kp, parameterId](float x) {
        kp->setValue(static_cast<double>(x), false);
        if (auto* p = tp->getParameter(parameterId))
            p->setValueNotifyingHost(x);
    };
    auto* ep = &editor;
    knob.gesture.onMappingChanged = [ep, kp](int target, int source, bool created) {
        // The line is built only when its category is wanted.
        if (DebugLog::wants("modassign"))
        {
            const auto line = "onMappingChanged pid=" + juce::String(target) + " srcIdx=" + juce::String(source)
                              + " created=" + juce::String(created ? 1 : 0);
            DebugLog::getInstance().log("modassign", line.toRawUTF8());
        }
        ep->finishAssignment();
        kp->refresh();
        kp->face.repaint();
    };

    editor.grid.addAndMakeVisible(knob);
}

void VeskEditor::finishAssignment()
{
    finishAssignment(modassign::Finish::boundKnob);
}
