/*
 * Runs the editor's periodic tick, which copies the processor's state into the controls and hands
 * a few editor facts back, such as the knob being dragged. runTick rebuilds the modules after a
 * state restore, then mirrorProcessorState goes through its steps in a fixed order while
 * SectionClock times them. Several steps walk the cached list from modulatedKnobs and compare old
 * and new values to avoid needless repaints. The duration of one tick decides whether the next
 * leaves out part of the work.
 */
#include "editor/VeskEditor.h"

#include "editor/ParameterAccess.h"
#include "engine/MagnetEngine.h"
#include "engine/SynthVoice.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

#include <cmath>

using synctables::nearestInt;

using namespace params;

namespace
{
// Relaxed access makes a single load or store atomic but does not order it against other memory,
// so no code here may count on two such values changing together.
constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kMacroSource = 12;

// Process-wide, as every editor shares one log cadence.
int ticksSinceTickLog = 0;
int ticksSinceIdleLog = 0;
// The slowest tick since the last "wf" interval ended; it goes back to zero every 30 ticks,
// whether or not a line was logged.
double peakTickMs = 0.0;

// Sources whose 0 to 1 value is treated as a swing around the middle, so that 0.5 means no
// modulation.
bool isSourceDevice(int source) noexcept
{
    return source == 13 || source == 40 || source == 41 || source == 42;
}

// Records how long each named part of the tick took into the meter's table.
class SectionClock
{
public:
    // Clearing the count starts a new table, so one clock is made per tick and the entries of the
    // last tick are overwritten.
    explicit SectionClock(CpuMeterCore& meterCore) : core(meterCore), last(juce::Time::getMillisecondCounterHiRes())
    {
        core.guiSectionCount = 0;
    }

    // A section lasts from the previous mark, or from construction, to this one. Milliseconds
    // become microseconds: 0.25 ms is stored as 250. When the table is full the entry is dropped,
    // but the start time still moves on.
    void mark(const char* name)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (core.guiSectionCount < CpuMeterCore::kMaxGuiSections)
            core.guiSections[core.guiSectionCount++] = { name, static_cast<float>((now - last) * 1000.0) };
        last = now;
    }

    // Adds up the entries recorded so far, so it belongs after the last mark. Sections dropped
    // from a full table are not in the total.
    void publishTotal()
    {
        float total = 0.0f;
        for (int i = 0; i < core.guiSectionCount; ++i)
            total += core.guiSections[i].micros;
        core.guiTotalMicros = total;
    }

private:
    CpuMeterCore& core;
    double last;
};

// Arc of `knob` drawn in `colour`, looked for in the order 2, 3, 0, 1.
MiniKnob::ModArc* arcOfColour(KnobController& knob, juce::Colour colour)
{
    // Colour is all that identifies an arc here; the active flag is not looked at. If two sources
    // share a colour, the first arc in this order is taken, and null means that none matched.
    for (int a : { 2, 3, 0, 1 })
        if (knob.face.arcs[a].colour == colour)
            return &knob.face.arcs[a];
    return nullptr;
}

juce::String four(double v)
{
    return juce::String(v, 4);
}
} // namespace

// Built on the first call and kept from then on. Envelope strips that are still null at that
// moment are left out for good, so the strips have to exist before the first call. The list holds
// raw pointers and does not own the knobs. Its order matters too, since searches through it stop
// at the first match.
const std::vector<KnobController*>& VeskEditor::modulatedKnobs()
{
    if (!modulatedKnobList.empty())
        return modulatedKnobList;
    auto& list = modulatedKnobList;
    const auto addAll = [&list](auto& knobs) {
        for (auto& k : knobs)
            list.push_back(&k);
    };
    addAll(mainKnobs);
    addAll(preFilterKnobs);
    addAll(chorusKnobs);
    for (auto* strip : { &envStrip1, &envStrip2 })
        for (auto* k : { &strip->attackKnob, &strip->decayKnob, &strip->sustainKnob, &strip->releaseKnob, &strip->depthKnob })
            list.push_back(k);
    for (int n = 0; n < 8; ++n)
    {
        auto& strip = lfoStrip(n);
        for (auto* k : { &strip.speedKnob, &strip.depthKnob, &strip.phaseKnob, &strip.expKnob })
            list.push_back(k);
    }
    list.push_back(&macroKnob);
    for (auto& macro : allMagnetKnobs)
        list.push_back(&macro.knob);
    addAll(magnetViewKnobs);
    addAll(octaveKnobs);
    addAll(subKnobs);
    addAll(delayKnobs);
    addAll(reverbKnobs);
    addAll(saturatorKnobs);
    addAll(extraFilterKnobs);
    for (int k = 0; k < 8; ++k)
        for (auto* knob : { &stepSeqSpeedKnobs[k], &stepSeqDepthKnobs[k], &stepSeqSwingKnobs[k], &stepSeqSmoothKnobs[k] })
            list.push_back(knob);
    addAll(globalScaleKnobs);
    list.push_back(&glideKnob);
    for (auto& panel : extraOscPanels)
        for (auto* k : { &panel.oscVolKnob, &panel.detuneKnob, &panel.panKnob, &panel.fmKnob })
            list.push_back(k);
    for (auto& strip : envStrips)
        if (strip != nullptr)
            for (auto* k : { &strip->attackKnob, &strip->decayKnob, &strip->sustainKnob, &strip->releaseKnob, &strip->depthKnob })
                list.push_back(k);
    addAll(selectedMagnetKnobs);
    addAll(waveViewKnobs);
    list.push_back(&mainVolKnob);
    list.push_back(&scrubKnob);
    for (int n = 0; n < 3; ++n)
    {
        list.push_back(&followerDepthKnobs[n]);
        list.push_back(&followerSmoothKnobs[n]);
    }
    return list;
}

// A linear search in list order: if two knobs share a target, the one added earlier is returned.
// Callers have to handle null for a target without a knob.
KnobController* VeskEditor::knobForTarget(int target)
{
    for (auto* knob : modulatedKnobs())
        if (knob->gesture.target == target)
            return knob;
    return nullptr;
}

void VeskEditor::timerCallback()
{
    // A restored state waits until the window is showing.
    if (!isShowing())
        return;
    runTick();
}

void VeskEditor::runTick()
{
    // exchange reads and clears the flag in one step, so a restore that arrives during the rebuild
    // sets it again and is handled on the next tick. The rebuild comes first so that the mirroring
    // works on the restored modules.
    if (processor.stateRestored.exchange(false))
        rebuildModulesFromProcessor();
    mirrorProcessorState();
}

void VeskEditor::mirrorProcessorState()
{
    const double tickStart = juce::Time::getMillisecondCounterHiRes();
    // This tick's cost is not known yet, so the last one decides. After a 12 ms tick the source 13
    // pass and the display button refresh are left out; if that brings the time to 10 ms or less,
    // they return on the following tick.
    const bool light = lastTickMs > 10.0;
    SectionClock clock(processor.cpuMeter);
    auto& tree = processor.parameters;

    // The edited magnet's position, which the magnet itself moves.
    auto& position = mirroredPosition;
    // Building the ids and looking them up by string is done only when another magnet is selected.
    // The range is fetched only for a parameter that exists, and the loop below uses it under the
    // same condition.
    if (position.magnet != selectedMagnet)
    {
        const juce::String magnet(selectedMagnet);
        for (int i : { 0, 1 })
        {
            const auto id = (i == 0 ? "magLeftRight" : "magUpDown") + magnet;
            position.raw[i] = tree.getRawParameterValue(id);
            if (position.raw[i] != nullptr)
                position.range[i] = tree.getParameterRange(id);
        }
        position.magnet = selectedMagnet;
    }
    // The knobs take 0 to 1, so the raw value goes through the parameter's range. Left-right feeds
    // knob 3 and up-down knob 2, the reverse of the index order.
    for (int i : { 0, 1 })
        if (const auto* raw = position.raw[i])
            selectedMagnetKnobs[i == 0 ? 3 : 2].setValue(position.range[i].convertTo0to1(raw->load(relaxed)), false);

    if (const auto* raw = tree.getRawParameterValue("delayTime"))
    {
        // The raw value is a float, so it is rounded to the nearest whole number, then limited to
        // 0 to 18 to stay within the names indexed below.
        const int division = juce::jlimit(0, 18, nearestInt(raw->load(relaxed)));
        if (division != delayTimeDisplay.getValue())
        {
            delayTimeDisplay.setValue(division, false);
            delayTimeDisplay.setText(controls::delayDivisionNames[division]);
            delayTimeDisplay.repaint();
        }
    }
    clock.mark("Params");

    markLiveModulation();
    clock.mark("ModArcs");

    // -1 tells the processor that no knob is being dragged. The search stops at the first dragged
    // knob, and a knob without a target publishes its own negative value.
    int dragged = -1;
    for (auto* knob : modulatedKnobs())
        if (knob->dragging)
        {
            dragged = knob->gesture.target;
            break;
        }
    processor.draggedTarget.store(dragged, relaxed);
    processor.draggedMagnet.store(waveformScreen.grabbedMagnet, relaxed);
    processor.looperStripZoom = loopStrip.zoom;
    processor.looperStripZoomCenter = loopStrip.zoomCentre;

    showMacroTargets();
    clock.mark("Macro");

    writeBackMagnetMacros();
    processor.macroKnobDragMask.store(static_cast<int32_t>(macroKnobDragMask), relaxed);

    if (!light)
        markSourceOneModulation();
    clock.mark("Source");

    if (!light)
    {
        if (delayShown != 0)
            refreshDisplayButtonModulation(delayTimeDisplay, light);
        refreshDisplayButtonModulation(octaveDisplay, light);
    }
    // The counter is shared, so two open editors ticking at the same rate reach 150 after 75 ticks
    // each. It is reset even when the channel is off.
    if (++ticksSinceIdleLog >= 150)
    {
        ticksSinceIdleLog = 0;
        if (DebugLog::wants("filtcpu"))
        {
            juce::String line = "IDLE STATUS:";
            const std::pair<const char*, const char*> watched[] = {
                { "cutoff", "filterCutoff" }, { "reso", "filterReso" }, { "drive", "filterDrive" },
                { "morph", "filterMorph" },   { "slope", "filterSlope" }, { "dw", "filterDryWet" },
                { "depth2", "envDepth2" },    { "lfoSpd", "lfo1Speed" }, { "lfoDep", "lfo1Depth" },
            };
            for (const auto& [label, id] : watched)
            {
                const auto* record = processor.paramRegistry.findByName(id);
                // A name missing from the registry is logged as idle, the same as a parameter
                // without modulation.
                line << " " << label << "=" << (record != nullptr && record->isModulated() ? "ACTIVE" : "idle");
            }
            DebugLog::getInstance().log("filtcpu", line.toRawUTF8());
        }
    }
    clock.mark("Buttons");

    mirrorSequencersAndFollowers();
    if (recorderShown != 0)
        loopStrip.refresh(processor);
    mirrorMagnetButtons(false);

    const bool frozen = processor.freezeActiveMirror.load(relaxed);
    // The processor is the source of this state, so the button is set without a notification that
    // would count as a click.
    freezeButton.setToggleState(frozen, juce::dontSendNotification);
    waveformScreen.frozen = frozen;
    freezeButton.repaintPlayFillIfChanged();

    mirrorPositionModulation();

    // Taken before the log code below, so the cost of writing the log line does not influence the
    // next tick's choice of lighter work.
    lastTickMs = juce::Time::getMillisecondCounterHiRes() - tickStart;
    clock.mark("Misc");
    clock.publishTotal();

    peakTickMs = juce::jmax(peakTickMs, lastTickMs);
    if (++ticksSinceTickLog >= 30)
    {
        if (DebugLog::wants("wf"))
            DebugLog::getInstance().log("wf", ("TIMER tick=" + juce::String(lastTickMs, 2) + "ms peak=" + juce::String(peakTickMs, 2)
                                               + "ms light=" + juce::String(light ? 1 : 0))
                                                  .toRawUTF8());
        ticksSinceTickLog = 0;
        peakTickMs = 0.0;
    }
}

// Puts a live marker on visible knobs that have a target, at the knob's displayed value plus the
// sum of its sources' contributions, limited to 0 to 1. A negative liveValue stands for no marker.
// The Macro source is left out of the sum because showMacroTargets shows its effect by moving the
// displayed value itself.
void VeskEditor::markLiveModulation()
{
    auto& router = processor.modRouter;
    for (auto* knob : modulatedKnobs())
    {
        const int target = knob->gesture.target;
        if (target < 0 || !knob->isVisible())
            continue;
        auto& face = knob->face;
        const auto* slots = router.getMappings(target);
        if (slots == nullptr)
        {
            face.liveValue = -1.0f;
            continue;
        }
        float sum = 0.0f;
        bool contributed = false, macroSlot = false;
        for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
        {
            if (!slots[s].isUsed())
                continue;
            const int source = slots[s].getSource();
            const float amount = slots[s].getAmount();
            if (source == kMacroSource)
            {
                // Noting the macro slot keeps the clearing branch below from switching off the
                // arcs of a knob that has a macro link and no other source.
                macroSlot = true;
                continue;
            }
            const float v = router.getSourceValue(source);
            // With a value of 0.75 and an amount of 0.4, a source device adds (1.5 - 1) * 0.4 =
            // 0.2, while another source adds 0.75 * 0.4 = 0.3.
            sum += isSourceDevice(source) ? (2.0f * v - 1.0f) * amount : v * amount;
            contributed = true;
            if (source == 13 && DebugLog::wants("source1dbg"))
                DebugLog::getInstance().log("source1dbg", ("LOOP1 pid=" + juce::String(target) + " srcPos=" + four(v) + " amount="
                                                           + four(amount) + " modTotal=" + four(sum) + " knobDisp=" + four(face.value))
                                                              .toRawUTF8());
            if (target == 7 && DebugLog::wants("macrodbg"))
                DebugLog::getInstance().log("macrodbg", ("TIMER pid=7 srcIdx=" + juce::String(source) + " srcPos=" + four(v)
                                                         + " amount=" + four(amount) + " modTotal=" + four(sum))
                                                            .toRawUTF8());
        }
        if (contributed)
        {
            const float marker = clamp01(face.value + sum);
            // liveValue keeps the last drawn position while the change is too small, so slow drift
            // still adds up. In steps of 0.0002 the first two are passed over and the third,
            // 0.0006 away, is drawn.
            if (std::abs(marker - face.liveValue) > 0.0005f)
            {
                if (face.logDisplayChanges && std::abs(marker - face.liveValue) > 0.001f && DebugLog::wants("macrodbg"))
                    DebugLog::getInstance().log("macrodbg", ("LOOP1 pid=" + juce::String(target) + " modDisp " + four(face.liveValue)
                                                             + " -> " + four(marker) + " (knobNorm=" + four(face.value)
                                                             + " modTotal=" + four(sum) + ")")
                                                                .toRawUTF8());
                face.liveValue = marker;
                face.repaint();
            }
        }
        else if (!macroSlot && (face.liveValue >= 0.0f || face.sourceColourCount > 0))
        {
            // After this reset the condition above no longer holds, so an unmodulated knob is
            // repainted once and not on every tick.
            face.liveValue = -1.0f;
            face.sourceColourCount = 0;
            for (auto& arc : face.arcs)
                arc.active = false;
            face.repaint();
        }
    }
}

// A macro link changes the parameter, so the knob shows the parameter's present value while the
// arc shows the reach around the link's base. With a base of 0.8 and an amount of 0.3 the arc runs
// from 0.5 to 1.0, the upper end being cut from 1.1. Links whose knob, id or parameter cannot be
// found are skipped.
void VeskEditor::showMacroTargets()
{
    // The arc a macro link draws carries the Macro source's colour.
    const juce::Colour macroColour(processor.modRouter.getSourceColour(kMacroSource));
    for (const auto& link : processor.macroTargets)
    {
        if (!link.used || !link.engaged)
            continue;
        auto* knob = knobForTarget(link.target);
        const auto id = parameterIdForTarget(link.target);
        if (knob == nullptr || id.isEmpty())
            continue;
        auto* parameter = processor.parameters.getParameter(id);
        if (parameter == nullptr)
            continue;
        // Kept to tell whether the value moved. The explicit repaint further down is for the case
        // where the arc changed but the displayed value did not.
        const float before = knob->face.value;
        knob->face.setDisplayValue(clamp01(parameter->getValue()));
        if (auto* arc = arcOfColour(*knob, macroColour))
        {
            const float lo = clamp01(link.base - link.amount), hi = clamp01(link.base + link.amount);
            const bool arcChanged = arc->lo != lo || arc->hi != hi;
            arc->lo = lo;
            arc->hi = hi;
            if (arcChanged && knob->face.value == before)
                knob->face.repaint();
        }
    }
}

// Handles source 13 separately, reading its value and colour once for the whole pass. It runs
// after markLiveModulation and writes to the same liveValue field, so a change to either method
// has to take the other into account.
void VeskEditor::markSourceOneModulation()
{
    auto& router = processor.modRouter;
    const float s = router.getSourceValue(13);
    // Without a type on the first device the marker is left alone, though the arc is still kept up
    // to date.
    const bool typed = processor.sourceDevices[0].type != 0;
    const juce::Colour colour(router.getSourceColour(13));
    for (auto* knob : modulatedKnobs())
    {
        const int target = knob->gesture.target;
        if (target < 0 || !knob->isVisible())
            continue;
        const auto* slots = router.getMappings(target);
        if (slots == nullptr)
            continue;
        for (int slot = 0; slot < ModRouter::slotsPerTarget; ++slot)
        {
            if (!slots[slot].isUsed() || slots[slot].getSource() != 13)
                continue;
            const float a = slots[slot].getAmount();
            // The knob's own value is the centre here, not the displayed one that
            // markLiveModulation uses. With a value of 0.5, an amount of 0.2 and the source at 1,
            // the marker stands at 0.7 and the arc spans 0.3 to 0.7.
            const float v = static_cast<float>(knob->getValue());
            auto& face = knob->face;
            bool changed = false;
            // Collects changes over up to three fields, so the face is repainted once at most for
            // a knob.
            const auto update = [&changed](float& field, float to) {
                changed = changed || field != to;
                field = to;
            };
            if (typed)
                update(face.liveValue, clamp01(v + (2.0f * s - 1.0f) * a));
            if (auto* arc = arcOfColour(*knob, colour))
            {
                update(arc->lo, clamp01(v - a));
                update(arc->hi, clamp01(v + a));
            }
            if (changed)
                face.repaint();
            // The first slot holding source 13 settles the knob; later slots are not looked at.
            break;
        }
    }
}

void VeskEditor::mirrorSequencersAndFollowers()
{
    // Only the instances shown: any of the eight may be shown alone.
    for (int i = 0; i < spawnedStepSeqCount; ++i)
    {
        // The list holds instance numbers, so the entry and not the loop index selects the display
        // and its source. The range check comes before that number is used as an index.
        const int n = spawnedStepSeqs[i];
        if (n < 0 || n >= 8 || !stepSeqDisplays[n].isVisible())
            continue;
        auto& display = stepSeqDisplays[n];
        bool changed = false;
        const int step = processor.stepSeqSources[n].currentStep;
        if (step != display.activeStep)
        {
            display.activeStep = step;
            changed = true;
        }
        // Swing has a tolerance so that tiny changes cause no repaint, while the step above is a
        // whole number and is compared exactly.
        const float swing = processor.paramRegistry.stepSeqSwing[n].value;
        if (std::abs(swing - display.swing) > 0.001f)
        {
            display.swing = swing;
            changed = true;
        }
        if (changed)
            display.repaint();
    }
    for (int i = 0; i < spawnedWaveFollowerCount; ++i)
    {
        const int n = spawnedWaveFollowers[i];
        if (n < 0 || n >= 3 || followerDisplays[n] == nullptr || !followerDisplays[n]->isVisible())
            continue;
        auto& display = *followerDisplays[n];
        const auto& follower = processor.waveFollowers[n];
        // Both levels are copied as soon as one has moved by more than 0.001, so the two drawn
        // values come from the same tick.
        if (std::abs(follower.target - display.firstLevel) > 0.001f || std::abs(follower.state - display.secondLevel) > 0.001f)
        {
            display.firstLevel = follower.target;
            display.secondLevel = follower.state;
            display.repaint();
        }
    }
}

// Shows on the magnet buttons which sources move a magnet and in what direction, with the offsets
// taken from the first voice's engine. A fresh set of arcs is built, compared with the one on the
// button, and then stored.
void VeskEditor::mirrorPositionModulation()
{
    auto* voice = dynamic_cast<SynthVoice*>(processor.synth.getVoice(0));
    auto* engine = voice != nullptr ? voice->magnetEngine : nullptr;
    for (int i = 0; i < 8; ++i)
    {
        auto& button = magnetSlots[i];
        MagnetNumberButton::ModArcs arcs;
        // At most four arcs fit, so active slots after the fourth are not shown. Without an engine
        // there are no offsets to read and the button gets no source arcs.
        if (processor.magnets[i].exists && engine != nullptr)
            for (int k = 0; k < kPosModSlotsPerMagnet && arcs.count < 4; ++k)
            {
                const auto& slot = processor.posModSlots[i][k];
                if (!slot.active || slot.source < 0)
                    continue;
                arcs.colours[arcs.count] = juce::Colour(processor.modRouter.getSourceColour(slot.source));
                arcs.directions[arcs.count] = { engine->posModDisplayX[i][k], engine->posModDisplayY[i][k] };
                ++arcs.count;
            }
        // The count stays at least one, so a button without modulation holds a single arc in its
        // default state.
        if (arcs.count == 0)
            arcs.count = 1;
        // The counts are compared first, so the colours and directions are read only up to a
        // length both sets share.
        const bool same = arcs.count == button.modArcs.count
                          && std::equal(std::begin(arcs.colours), std::begin(arcs.colours) + arcs.count, std::begin(button.modArcs.colours))
                          && [&] {
                                 for (int k = 0; k < arcs.count; ++k)
                                     if (arcs.directions[k].dx != button.modArcs.directions[k].dx
                                         || arcs.directions[k].dy != button.modArcs.directions[k].dy)
                                         return false;
                                 return true;
                             }();
        // Stored even when nothing is repainted, so a button whose magnet does not exist still
        // drops its old arcs.
        button.modArcs = arcs;
        if (!same && processor.magnets[i].exists)
            button.repaint();
    }
}
