/*
 * Runs the assignment of modulation sources to their targets. A click on a source's arrow arms it
 * in the router through assignToggle; a gesture on a knob, display or envelope graph then adds or
 * removes the mapping, and finishAssignment leaves assign mode and stops the indicators. The
 * router's assignSource is the shared record of what is armed. Separately, buildArcKnobList
 * collects the knobs that show modulation arcs, and refreshAllModArcs walks that list to redraw
 * them. Source colours and types are stored here as well.
 */
#include "editor/VeskEditor.h"

#include "editor/AssignArrows.h"

#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

using modassign::Arming;
using modassign::Finish;

using modassign::startArrow;
using modassign::stopArrow;

namespace
{
void logMappingChanged(int target, int source, bool created)
{
    // Checked first, so the strings are not built when this log channel is off.
    if (!DebugLog::wants("modassign"))
        return;
    const auto line = "onMappingChanged pid=" + juce::String(target) + " srcIdx=" + juce::String(source)
                      + " created=" + juce::String(created ? 1 : 0);
    DebugLog::getInstance().log("modassign", line.toRawUTF8());
}
} // namespace

void VeskEditor::wireModulation()
{
    wireSourceIndicators();
    wireMainControls();
    buildArcKnobList();
}

void VeskEditor::wireSourceIndicators()
{
    auto& router = processor.modRouter;

    // The envelopes' arrows and graphs.
    EnvStrip* fixedEnvelopes[2] = { &envStrip1, &envStrip2 };
    for (int e = 0; e < 2; ++e)
    {
        auto& strip = *fixedEnvelopes[e];
        // The two fixed envelopes are sources 0 and 1 in the router, so the loop index serves as
        // the source number.
        const int source = e;
        // Capturing the reference refers to the strip itself, not to the loop's local name, so it
        // stays valid after the loop ends.
        strip.arrowButton.onClick = [this, &strip, source] { assignToggle(Arming::fixedEnvelope, source, strip.arrowButton); };
        strip.arrowButton.onColourChange = [this, source](juce::Colour c) { sourceColourChanged(source, c); };
        strip.graph.onAdsrAssign = [this, e](int armed, const float* start, const float* end) {
            envelopeGraphAssign(e, armed, start, end);
        };
        // The dots on the curve are targets too: they need the router to make a mapping, and each
        // finished mapping ends assign mode just as a knob's does.
        for (auto& dot : strip.graph.dotGestures)
        {
            dot.router = &router;
            dot.onMappingChanged = [this](int target, int source, bool created) {
                logMappingChanged(target, source, created);
                finishAssignment(Finish::fixedCurveDots);
            };
        }
    }
    for (int i = 0; i < 6; ++i)
    {
        // Only strips that exist at this moment are wired. One created later has no arrow
        // callbacks until they are set for it.
        if (envStrips[i] == nullptr)
            continue;
        auto& arrow = envStrips[i]->arrowButton;
        // Spawned envelopes have consecutive source numbers from env3, so slot 2 is env3 + 2.
        const int source = ModRouter::env3 + i;
        arrow.onClick = [this, &arrow, source] { assignToggle(Arming::spawnedEnvelope, source, arrow); };
        arrow.onColourChange = [this, source](juce::Colour c) { sourceColourChanged(source, c); };
    }

    macroArrow.onClick = [this] { assignToggle(Arming::macro, ModRouter::macro, macroArrow); };
    macroArrow.onColourChange = [this](juce::Colour c) { sourceColourChanged(ModRouter::macro, c); };

    for (int d = 0; d < 4; ++d)
    {
        auto& device = sourceDevices[d];
        // A device's source number comes from a table rather than from its position;
        // sourceColourChanged searches the same table to get back to the device.
        const int source = controls::sourceDeviceSources[d];
        device.arrowButton.onClick = [this, &device, source] { assignToggle(Arming::sourceDevice, source, device.arrowButton); };
        device.arrowButton.onColourChange = [this, source](juce::Colour c) { sourceColourChanged(source, c); };
        device.onSourceChanged = [this, d](ExtSource type) { sourceTypeChanged(d, type); };
    }

    for (int s = 0; s < 8; ++s)
    {
        auto& arrow = stepSeqArrows[s];
        const int source = ModRouter::firstStepSeq + s;
        arrow.onClick = [this, &arrow, source] { assignToggle(Arming::stepSequencer, source, arrow); };
        arrow.onColourChange = [this, source](juce::Colour c) { sourceColourChanged(source, c); };
    }

    // The Macro knob, wired by hand: it shows "macro1" (-1..1) normalised.
    macroKnob.onValueChange = [this] {
        // The knob already holds the normalised value, so it goes to the parameter without
        // conversion.
        if (auto* p = processor.parameters.getParameter("macro1"))
            p->setValueNotifyingHost(static_cast<float>(macroKnob.getValue()));
    };
    // The begin and end calls bracket the whole drag, so the host can treat it as one change when
    // recording automation. They must stay paired.
    macroKnob.onDragStart = [this] {
        if (auto* p = processor.parameters.getParameter("macro1"))
            p->beginChangeGesture();
    };
    macroKnob.onDragEnd = [this] {
        if (auto* p = processor.parameters.getParameter("macro1"))
            p->endChangeGesture();
    };
    macroKnob.gesture.onBaseValue = [this](float x) {
        macroKnob.setValue(static_cast<double>(x), false);
        if (auto* p = processor.parameters.getParameter("macro1"))
            p->setValueNotifyingHost(x);
    };
    // The mapping exists by now, so the refresh after leaving assign mode lets the knob show its
    // new arc.
    macroKnob.gesture.onMappingChanged = [this](int target, int source, bool created) {
        logMappingChanged(target, source, created);
        finishAssignment(Finish::macroKnob);
        macroKnob.refresh();
        macroKnob.face.repaint();
    };
}

void VeskEditor::finishAssignment(Finish handler)
{
    // The router leaves assign mode whatever the handler; the handler only decides which groups of
    // indicators are stopped.
    processor.modRouter.exitAssignMode();
    stopAssignIndicators(modassign::stopsFor(handler));
}

// The set is a bit mask and each group is tested on its own, so one call can stop several. Groups
// outside the set keep their present state.
void VeskEditor::stopAssignIndicators(modassign::GroupSet groups)
{
    if ((groups & modassign::core) != 0)
    {
        stopArrow(envStrip1.arrowButton);
        stopArrow(envStrip2.arrowButton);
        lfo1.display.setBlinking(false);
        stopArrow(macroArrow);
        for (auto& device : sourceDevices)
            stopArrow(device.arrowButton);
    }
    // The two fixed LFOs are split: the first stops with the core group, the second only here
    // together with the spawned ones.
    if ((groups & modassign::lfos) != 0)
    {
        lfo2.display.setBlinking(false);
        for (auto& strip : lfoStrips)
            strip.display.setBlinking(false);
    }
    if ((groups & modassign::envelopeStrips) != 0)
        for (auto& strip : envStrips)
            if (strip != nullptr)
                stopArrow(strip->arrowButton);
    if ((groups & modassign::steps) != 0)
        for (auto& arrow : stepSeqArrows)
            stopArrow(arrow);
    if ((groups & modassign::action) != 0)
        stopArrow(actionArrow);
    if ((groups & modassign::followerArrows) != 0)
        for (auto& arrow : followerArrows)
            stopArrow(arrow);
    if ((groups & modassign::followerDisplays) != 0)
        for (auto& display : followerDisplays)
            if (display != nullptr)
                modassign::stopDisplay(*display);
}

void VeskEditor::assignToggle(Arming kind, int source, ModArrowButton& arrow)
{
    // Arrows do nothing in info mode, so an assignment that is already armed stays armed.
    if (infoButton.isOn)
        return;
    auto& router = processor.modRouter;
    // Clicking the arrow of the armed source again cancels the assignment. Only this one arrow has
    // to stop.
    if (router.assignSource.load(std::memory_order_relaxed) == source)
    {
        router.exitAssignMode();
        stopArrow(arrow);
        return;
    }
    // Order matters: the old source is disarmed and its indicators stopped before the new one is
    // armed. The clicked arrow starts last because the groups being stopped may include its own.
    router.exitAssignMode();
    stopAssignIndicators(modassign::stopsFor(kind));
    router.enterAssignMode(source);
    startArrow(arrow);
}

// Takes the curve before and after the drag, four values each in the parameters' own units,
// ordered attack, decay, sustain, release. The ids, knobs and targets must keep that order, since
// one index runs through them all.
void VeskEditor::envelopeGraphAssign(int envelope, int source, const float* startValues, const float* endValues)
{
    if (envelope < 0 || envelope > 1 || startValues == nullptr || endValues == nullptr)
        return;
    static const char* const ids[2][4] = { { "attack", "decay", "sustain", "release" },
                                           { "attack2", "decay2", "sustain2", "release2" } };
    auto& strip = envelope == 0 ? envStrip1 : envStrip2;
    KnobController* knobs[4] = { &strip.attackKnob, &strip.decayKnob, &strip.sustainKnob, &strip.releaseKnob };
    const int* targets = controls::envelopeTargets[envelope];
    auto& router = processor.modRouter;

    // Dragging again with a source that already modulates any of the four
    // takes it off all four.
    bool present = false;
    // Both loops end at the first hit. A target without a slot table is passed over.
    for (int k = 0; k < 4 && !present; ++k)
        if (const auto* slots = router.getMappings(targets[k]))
            for (int i = 0; i < ModRouter::slotsPerTarget && !present; ++i)
                present = slots[i].isUsed() && slots[i].getSource() == source;

    if (present)
    {
        // Removal is tried on all four, including those the source does not modulate.
        for (int k = 0; k < 4; ++k)
            router.removeMapping(source, targets[k]);
    }
    else
    {
        for (int k = 0; k < 4; ++k)
        {
            // The amount is how far the stage moved on the normalised scale. On a linear 0..1
            // range, going from 0.2 to 0.7 gives 0.5, and so does going from 0.7 to 0.2, because
            // the sign is dropped. The clamps keep either end from leaving the range, and a move
            // of 0.01 or less is taken as no move, so stages the user left alone get no mapping.
            const auto range = processor.parameters.getParameterRange(ids[envelope][k]);
            const float amount = std::abs(range.convertTo0to1(juce::jlimit(range.start, range.end, endValues[k]))
                                          - range.convertTo0to1(juce::jlimit(range.start, range.end, startValues[k])));
            // A full target keeps what it has.
            if (amount > 0.01f)
                router.addMapping(source, targets[k], amount);
        }
    }

    // Done for adding and removing alike, so arcs appear or vanish on all four knobs.
    for (auto* knob : knobs)
    {
        knob->refresh();
        knob->face.repaint();
    }
    // Assign mode ends even if the drag was too small to add anything.
    finishAssignment(Finish::envelopeGraph);
}

void VeskEditor::sourceColourChanged(int source, juce::Colour colour)
{
    // The router gets the colour first, then the matching device's depth knob takes it as its
    // caption colour. Sources that are not devices match nothing in the loop.
    processor.modRouter.setSourceColour(source, colour.getARGB());
    for (int d = 0; d < 4; ++d)
        if (controls::sourceDeviceSources[d] == source)
        {
            sourceDepthKnobs[d].face.captionColour = colour;
            sourceDepthKnobs[d].face.repaint();
        }
    // Stored as a signed int with the same bits, so an opaque colour becomes negative: 0xFFCCCCCC
    // is saved as -3355444. Code reading it must cast back to unsigned. The null undo manager
    // keeps the change out of undo.
    processor.parameters.state.setProperty("sourceColour_" + juce::String(source),
                                           static_cast<int>(static_cast<int32_t>(colour.getARGB())), nullptr);
    saveColoursToDisk();
}

void VeskEditor::sourceTypeChanged(int device, ExtSource type)
{
    if (device < 0 || device > 3)
        return;
    // Devices count from 0 but their parameter ids from 1, so device 2 writes "sourceType3".
    auto* p = dynamic_cast<juce::RangedAudioParameter*>(
        processor.parameters.getParameter("sourceType" + juce::String(device + 1)));
    if (p != nullptr)
        p->setValueNotifyingHost(p->convertTo0to1(static_cast<float>(type)));
}

void VeskEditor::buildArcKnobList()
{
    // Starting from zero makes this a full rebuild. The list holds plain pointers, so it has to be
    // built again after a spawned strip is created or destroyed and before the arcs are next
    // refreshed.
    arcKnobCount = 0;
    // Null knobs are skipped, and knobs past maxArcKnobs are left out rather than written beyond
    // the array.
    const auto add = [this](KnobController* knob) {
        if (knob != nullptr && arcKnobCount < modassign::maxArcKnobs)
            arcKnobs[arcKnobCount++] = knob;
    };
    const auto addEnvelope = [&add](EnvStrip& strip, bool withDepth) {
        for (auto* k : { &strip.attackKnob, &strip.decayKnob, &strip.sustainKnob, &strip.releaseKnob })
            add(k);
        if (withDepth)
            add(&strip.depthKnob);
    };
    const auto addLfo = [&add](LfoStrip& strip) {
        for (auto* k : { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob, &strip.expKnob })
            add(k);
    };

    // The table decides both which knobs take part and their order in the list.
    for (int r = 0; r < modassign::numArcRows; ++r)
    {
        const auto& row = modassign::arcRows[r];
        switch (row.kind)
        {
            case modassign::ArcKnobs::bound:
                // Ids are compared as text, not by address. The first matching row supplies the
                // knob; the inner break leaves only this search, and the next one leaves the
                // switch.
                for (int i = 0; i < controls::numKnobRows; ++i)
                    if (juce::String(controls::knobRows[i].parameterId) == row.parameterId)
                    {
                        add(knobFor(controls::knobRows[i].group, controls::knobRows[i].index));
                        break;
                    }
                break;
            case modassign::ArcKnobs::fixedEnvelopes:
                addEnvelope(envStrip1, false);
                addEnvelope(envStrip2, false);
                break;
            case modassign::ArcKnobs::fixedLfos:
                addLfo(lfo1);
                addLfo(lfo2);
                break;
            case modassign::ArcKnobs::spawnedLfos:
                // These strips are held by value and are added whether in use or not; the envelope
                // strips further down are pointers and may be null.
                for (auto& strip : lfoStrips)
                    addLfo(strip);
                break;
            case modassign::ArcKnobs::spawnedEnvelopes:
                for (auto& strip : envStrips)
                    if (strip != nullptr)
                        addEnvelope(*strip, true);
                break;
        }
    }
}

void VeskEditor::refreshAllModArcs()
{
    const bool logging = DebugLog::wants("statedbg");
    if (logging)
        DebugLog::getInstance().log("statedbg", "refreshAllModArcs CALLED");
    int refreshed = 0;
    for (int i = 0; i < arcKnobCount; ++i)
    {
        auto& knob = *arcKnobs[i];
        // A hidden knob is skipped and keeps its old arcs, so it needs a refresh of its own when
        // it is shown again.
        if (!knob.isVisible())
            continue;
        // Cleared first: a knob without a router or slot table keeps what
        // refresh finds, and that must not be a removed source's arc.
        knob.face.sourceColourCount = 0;
        for (auto& arc : knob.face.arcs)
            arc.active = false;
        knob.face.liveValue = -1.0f;
        knob.refresh();
        knob.face.repaint();
        ++refreshed;
    }
    if (logging)
        DebugLog::getInstance().log("statedbg", ("refreshAllModArcs DONE refreshed=" + juce::String(refreshed)).toRawUTF8());
}
