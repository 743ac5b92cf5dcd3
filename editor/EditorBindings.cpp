#include "editor/KnobBinding.h"

#include "editor/VeskEditor.h"
#include "modulation/DebugLog.h"
#include "modulation/ModTargets.h"
#include "processor/VeskProcessor.h"
#include "style/Palettes.h"
#include "widgets/KnobController.h"

#include <cstring>

const ParamTargetRow paramTargetTable[] = {
    { "pitch", 0 },
    { "gain", 1 },
    { "attack", 2 },
    { "decay", 3 },
    { "sustain", 4 },
    { "release", 5 },
    { "envDepth", 6 },
    { "filterCutoff", 7 },
    { "filterReso", 8 },
    { "filterDrive", 9 },
    { "filterMorph", 10 },
    { "filterSlope", 11 },
    { "filterDryWet", 12 },
    { "chorusAmt", 13 },
    { "chorusDetune", 14 },
    { "chorusRate", 15 },
    { "chorusFilter", 16 },
    { "pfCycleSkip", 17 },
    { "pfCurvature", 18 },
    { "pfCutoff", 19 },
    { "pfReso", 20 },
    { "pfDryWet", 21 },
    { "attack2", 22 },
    { "decay2", 23 },
    { "sustain2", 24 },
    { "release2", 25 },
    { "envDepth2", 26 },
    { "lfo1Speed", 27 },
    { "lfo1Depth", 28 },
    { "lfo1Phase", 29 },
    { "lfo1Exp", 30 },
    { "lfo2Speed", 31 },
    { "lfo2Depth", 32 },
    { "lfo2Phase", 33 },
    { "lfo2Exp", 34 },
    { "lfo3Speed", 35 },
    { "lfo3Depth", 36 },
    { "lfo3Phase", 37 },
    { "lfo3Exp", 38 },
    { "lfo4Speed", 39 },
    { "lfo4Depth", 40 },
    { "lfo4Phase", 41 },
    { "lfo4Exp", 42 },
    { "lfo5Speed", 43 },
    { "lfo5Depth", 44 },
    { "lfo5Phase", 45 },
    { "lfo5Exp", 46 },
    { "lfo6Speed", 47 },
    { "lfo6Depth", 48 },
    { "lfo6Phase", 49 },
    { "lfo6Exp", 50 },
    { "lfo7Speed", 51 },
    { "lfo7Depth", 52 },
    { "lfo7Phase", 53 },
    { "lfo7Exp", 54 },
    { "lfo8Speed", 55 },
    { "lfo8Depth", 56 },
    { "lfo8Phase", 57 },
    { "lfo8Exp", 58 },
    { "macro1", 59 },
    { "delayTime", 60 },
    { "delayFeedback", 61 },
    { "delayMix", 62 },
    { "delayMs", 63 },
    { "delayPingPong", 64 },
    { "delayWidth", 65 },
    { "delayFilter", 66 },
    { "reverbSize", 67 },
    { "reverbDamping", 68 },
    { "reverbMix", 69 },
    { "reverbPreDelay", 70 },
    { "octaveShift", 72 },
    { "lfoSpeedScale", 73 },
    { "lfoDepthScale", 74 },
    { "envSpeedScale", 75 },
    { "envDepthScale", 76 },
    { "allSpeed", 77 },
    { "allDepth", 78 },
    { "glideTime", 79 },
    { "attackCurve", 80 },
    { "decayCurve", 81 },
    { "releaseCurve", 82 },
    { "attackCurve2", 83 },
    { "decayCurve2", 84 },
    { "releaseCurve2", 85 },
    { "extraOsc1Blend", 86 },
    { "extraOsc1Detune", 87 },
    { "extraOsc1Pan", 88 },
    { "extraOsc1MainVoice", 89 },
    { "extraOsc2Blend", 90 },
    { "extraOsc2Detune", 91 },
    { "extraOsc2Pan", 92 },
    { "extraOsc2MainVoice", 93 },
    { "extraOsc3Blend", 94 },
    { "extraOsc3Detune", 95 },
    { "extraOsc3Pan", 96 },
    { "extraOsc3MainVoice", 97 },
    { "extraOsc4Blend", 98 },
    { "extraOsc4Detune", 99 },
    { "extraOsc4Pan", 100 },
    { "extraOsc4MainVoice", 101 },
    { "extraOsc5Blend", 102 },
    { "extraOsc5Detune", 103 },
    { "extraOsc5Pan", 104 },
    { "extraOsc5MainVoice", 105 },
    { "efCutoff", 106 },
    { "efReso", 107 },
    { "efDrive", 108 },
    { "efMorph", 109 },
    { "efSlope", 110 },
    { "efDryWet", 111 },
    { "stepSeqSpeed", 112 },
    { "stepSeqDepth", 113 },
    { "stepSeq1Speed", 114 },
    { "stepSeq1Depth", 115 },
    { "stepSeq2Speed", 116 },
    { "stepSeq2Depth", 117 },
    { "stepSeq3Speed", 118 },
    { "stepSeq3Depth", 119 },
    { "stepSeq4Speed", 120 },
    { "stepSeq4Depth", 121 },
    { "stepSeq5Speed", 122 },
    { "stepSeq5Depth", 123 },
    { "stepSeq6Speed", 124 },
    { "stepSeq6Depth", 125 },
    { "stepSeq7Speed", 126 },
    { "stepSeq7Depth", 127 },
};
const int numParamTargetRows = static_cast<int>(sizeof(paramTargetTable) / sizeof(paramTargetTable[0]));

int lookupParamTarget(const char* parameterId) noexcept
{
    if (parameterId == nullptr)
        return -1;
    for (const auto& row : paramTargetTable)
        if (std::strcmp(row.parameterId, parameterId) == 0)
            return row.target;
    return -1;
}

int knobTargetFor(VeskProcessor& processor, const char* parameterId) noexcept
{
    if (const auto* record = processor.paramRegistry.findByName(parameterId))
    {
        // The registry numbers its records when the processor is first
        // prepared; a window opened before that still gets the fixed number
        // the record will carry, so arcs and assignment work from the start.
        if (record->targetIndex >= 0)
            return record->targetIndex;
        return vesk::modtargets::targetForId(parameterId);
    }
    // The fallback table numbers everything after "reverbPreDelay" one
    // higher than the processor's target table; a mapping made there would
    // drive the neighbouring parameter. The processor's numbers win.
    const int fixed = vesk::modtargets::targetForId(parameterId);
    return fixed >= 0 ? fixed : lookupParamTarget(parameterId);
}

juce::Colour paletteColour(int paletteIndex, int colourIndex) noexcept
{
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
    if (const auto* raw = tree.getRawParameterValue(parameterId))
        knob.setValue(static_cast<double>(tree.getParameterRange(parameterId).convertTo0to1(raw->load())), false);

    knob.face.captionColour = paletteColour(context.paletteIndex, colourIndex);
    knob.face.repaint();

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
    processor.modRouter.exitAssignMode();
    envStrip1.arrowButton.stopBlinking();
    envStrip2.arrowButton.stopBlinking();
    for (auto* lfo : { &lfo1, &lfo2 })
        lfo->display.setBlinking(false);
    for (auto& lfo : lfoStrips)
        lfo.display.setBlinking(false);
    for (auto& strip : envStrips)
        if (strip != nullptr)
        {
            strip->arrowButton.stopBlinking();
            strip->arrowButton.repaint();
        }
    for (auto& device : sourceDevices)
    {
        device.arrowButton.stopBlinking();
        device.arrowButton.repaint();
    }
    for (auto& display : followerDisplays)
        if (display != nullptr)
        {
            display->blinking = false;
            display->blinkCounter = 0;
            display->repaint();
        }
    macroArrow.stopBlinking();
    actionArrow.stopBlinking();
    for (auto& arrow : stepSeqArrows)
        arrow.stopBlinking();
    for (auto& arrow : followerArrows)
        arrow.stopBlinking();
    for (auto* arrow : { &macroArrow, &actionArrow })
        arrow->repaint();
    for (auto& arrow : stepSeqArrows)
        arrow.repaint();
    for (auto& arrow : followerArrows)
        arrow.repaint();
}
