/*
 * Connects an envelope strip's knobs and curve dots to the modulation router and the parameters.
 * Strips from index 2 up get their knob bindings and a shared colour group here, while the curve
 * dots are wired for all strips. The strip table supplies target and parameter id for each
 * control, and a finished assignment is reported back through finishAssignment.
 */
#include "editor/VeskEditor.h"

#include "editor/StripTables.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

namespace
{
// A control without a table row yields -1 in place of a target.
int envelopeTarget(int index, int control)
{
    const auto* row = strips::targetRow(strips::StripKind::envelope, index, control);
    return row != nullptr ? row->target : -1;
}

float& graphCurve(EnvGraph& graph, int dot)
{
    return dot == 0 ? graph.attackCurve : (dot == 1 ? graph.decayCurve : graph.releaseCurve);
}
} // namespace

void VeskEditor::wireEnvelopeStrip(int index)
{
    auto* strip = envelopeStrip(index);
    if (strip == nullptr)
        return;
    auto& router = processor.modRouter;

    // The fixed two were bound when the strips were built.
    if (index >= 2)
    {
        strip->bindModulation(&router, envelopeTarget(index, 0), envelopeTarget(index, 1), envelopeTarget(index, 2),
                              envelopeTarget(index, 3), envelopeTarget(index, 4),
                              [this](int, int, bool) { finishAssignment(modassign::Finish::envelopeKnobs); });

        KnobController* knobs[strips::numEnvelopeKnobs] = { &strip->attackKnob, &strip->decayKnob, &strip->sustainKnob,
                                                            &strip->releaseKnob, &strip->depthKnob };
        const juce::String group = "ENV " + juce::String(index + 1);
        // Captures the array of pointers by value, because the callback is kept by the widgets and
        // runs after this local array is gone.
        const auto recolour = [knobs](juce::Colour c) {
            for (auto* knob : knobs)
            {
                knob->face.captionColour = c;
                knob->face.repaint();
            }
        };
        for (auto* knob : knobs)
        {
            knob->colourGroup = group;
            knob->onGroupColour = recolour;
        }
        strip->graph.colourGroup = group;
        strip->graph.onGroupColour = recolour;
        strip->arrowButton.colourGroup = group;
        strip->arrowButton.onGroupColour = recolour;
    }

    auto* graph = &strip->graph;
    for (int dot = 0; dot < 3; ++dot)
    {
        // The table lists the curve dots straight after the knobs, so dot 0 is control
        // numEnvelopeKnobs. The row is used without a null test below, so all three must exist for
        // each strip wired.
        const auto* row = strips::targetRow(strips::StripKind::envelope, index, strips::numEnvelopeKnobs + dot);
        auto& gesture = graph->dotGestures[dot];
        gesture.router = &router;
        gesture.target = row->target;
        const juce::String id = row->parameterId;
        gesture.onBaseValue = [this, graph, dot, id](float x) {
            // Spreads x from 0..1 over a curve of 0.1 to 4.0, so 0.5 gives 2.05. The parameter
            // receives x itself, not the curve value.
            graphCurve(*graph, dot) = 0.1f + 3.9f * x;
            if (auto* p = processor.parameters.getParameter(id))
                p->setValueNotifyingHost(x);
            graph->repaint();
        };
        const auto finish = index < 2 ? modassign::Finish::fixedCurveDots : modassign::Finish::spawnedCurveDots;
        gesture.onMappingChanged = [this, finish](int, int, bool) { finishAssignment(finish); };
    }
}
