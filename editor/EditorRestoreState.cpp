/*
 * Loads a complete saved state into the open editor. applyStateToEditor clears the modules, lets
 * the processor restore itself, and then brings magnets, modules, knobs, LFO strips and displays
 * into line with the result. Layout is suspended during this and a single resized at the end
 * catches up. mirrorMagnetButtons copies the processor's magnets to the eight buttons and repaints
 * a button only when a copied mark differs; it takes the cluster during a restore and the size
 * otherwise.
 */
#include "editor/VeskEditor.h"

#include "editor/ParameterAccess.h"
#include "engine/ExtraOscNode.h"
#include "engine/SynthVoice.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

using synctables::nearestInt;

using namespace params;

namespace
{
// Relaxed order makes the single read or write atomic but orders no other memory around it.
constexpr auto relaxed = std::memory_order_relaxed;

// Stores the value and reports whether it differed, so the caller can collect the results into one
// repaint decision.
template <typename T>
bool copyMark(T& mark, T value)
{
    if (mark == value)
        return false;
    mark = value;
    return true;
}
} // namespace

void VeskEditor::mirrorMagnetButtons(bool fromRestore)
{
    for (int i = 0; i < 8; ++i)
    {
        const auto& m = processor.magnets[i];
        auto& button = magnetSlots[i];
        bool changed = false;
        // The |= form evaluates each copy. A short-circuiting || would stop copying at the first
        // mark that changed.
        changed |= copyMark(button.occupied, static_cast<bool>(m.exists));
        changed |= copyMark(button.muted, static_cast<bool>(m.muted));
        changed |= copyMark(button.anchored, static_cast<bool>(m.anchored));
        changed |= copyMark(button.reversed, static_cast<bool>(m.reversed));
        changed |= copyMark(button.parked, static_cast<bool>(m.parked));
        if (fromRestore)
        {
            const int cluster = static_cast<int>(m.cluster);
            if (cluster != button.cluster)
            {
                if (DebugLog::wants("statedbg"))
                    DebugLog::getInstance().log(
                        "statedbg", ("CLUSTER_SYNC mag=" + juce::String(i) + " shared=" + juce::String(cluster) + " btn="
                                     + juce::String(button.cluster) + " apvts="
                                     + juce::String(static_cast<int>(rawValue(processor.parameters, "mag" + juce::String(i) + "_cluster"))))
                                        .toRawUTF8());
                button.cluster = cluster;
                changed = true;
            }
        }
        else
        {
            changed |= copyMark(button.size, static_cast<float>(m.size));
        }
        if (changed)
            button.repaint();
        // The polarity is passed on at each call, outside the changed test above.
        button.setPolarityColour(m.polarity);
        if (fromRestore)
        {
            button.modArcs = {};
            button.modArcs.count = 1;
        }
    }
}

void VeskEditor::applyStateToEditor(const juce::ValueTree& state)
{
    auto& tree = processor.parameters;
    layoutSuspended = true;
    // The modules must go before the processor restores: despawnSingle writes switches and reset
    // values into the parameters, which would otherwise overwrite the restored ones.
    despawnAllModules();
    processor.restoreFullState(state);

    for (int i = 0; i < 8; ++i)
        if (auto* polarity = dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter("magPolarity" + juce::String(i))))
        {
            // getValue is normalised, so it is first taken back to the parameter's own units.
            const float p = polarity->convertFrom0to1(juce::jlimit(0.0f, 1.0f, polarity->getValue()));
            // Maps -1..1 onto 0..1: a parameter value of -1 gives 0, 0 gives 0.5 and 1 gives 1.
            processor.magnets[i].polarity = (p + 1.0f) * 0.5f;
        }
    // Follows the polarity loop because the buttons take their colour from the magnets just
    // updated.
    mirrorMagnetButtons(true);

    const auto order = tree.state.getProperty("spawnOrder", juce::String()).toString();
    if (order.isNotEmpty())
        replaySpawnOrder(order, tree.state.getProperty("spawnExtraIdx", juce::String()).toString());

    stopAssignIndicators(modassign::wholeStateStops);

    loadColoursFromDisk();

    for (const auto& row : synctables::resyncRows())
    {
        // A slot that leads to no knob gives null and is skipped, but its row can still write the
        // log line below.
        if (auto* knob = resyncKnob(row.knob))
            syncKnobFromParameter(*knob, row.parameterId, ResyncVariant::restore);
        if (row.lfoStateLineAfter && DebugLog::wants("lfostate"))
            DebugLog::getInstance().log(
                "lfostate", ("RESTORE_SYNC lfo1Speed_raw=" + juce::String(rawValue(tree, "lfo1Speed"), 4) + " knobVal="
                             + juce::String(lfo1.speedKnob.getValue(), 4) + " lfo1Depth_raw=" + juce::String(rawValue(tree, "lfo1Depth"), 4)
                             + " depthKnobVal=" + juce::String(lfo1.depthKnob.getValue(), 4))
                                .toRawUTF8());
    }

    for (int n = 0; n < 8; ++n)
    {
        auto& strip = lfoStrip(n);
        // Parameter names count from one while strips count from zero, so strip 0 reads
        // "lfo1Waveform".
        const juce::String base = "lfo" + juce::String(n + 1);
        if (const auto* shape = tree.getRawParameterValue(base + "Waveform"))
        {
            // The limit keeps an out-of-range value within shapes 0 to 4 before the cast to the
            // enum.
            strip.display.shape = static_cast<LfoWaveform>(juce::jlimit(0, 4, static_cast<int>(shape->load(relaxed))));
            strip.display.repaint();
        }
        if (tree.getRawParameterValue(base + "Retrig") != nullptr)
            strip.buttonSlot.retrigButton.setToggleState(rawValue(tree, base + "Retrig") > 0.5f, juce::dontSendNotification);
        if (tree.getRawParameterValue(base + "PerVoice") != nullptr)
            strip.buttonSlot.perVoiceButton.setToggleState(rawValue(tree, base + "PerVoice") > 0.5f, juce::dontSendNotification);
        strip.buttonSlot.updateVisibility();
        // The division comes from the processor's LFO and not from a parameter.
        strip.setSyncDivision(processor.lfos[n].syncBeats);
    }

    octaveDisplay.setValue(nearestInt(rawValue(tree, "octaveShift")), false);
    // The limited value also indexes the name table: a stored 25 becomes 18, the last division
    // used here.
    const int division = juce::jlimit(0, 18, nearestInt(rawValue(tree, "delayTime")));
    delayTimeDisplay.setValue(division, false);
    delayTimeDisplay.setText(controls::delayDivisionNames[division]);
    delayTimeDisplay.repaint();

    // The knobs outside the rows show the restored routing too.
    for (auto& knob : selectedMagnetKnobs)
    {
        knob.face.sourceColourCount = 0;
        for (auto& arc : knob.face.arcs)
            arc.active = false;
        knob.refresh();
    }

    // Voice 0 alone supplies the shape and octave for the panels. The cast gives null if that
    // voice is missing or of another type, and the panels then stay as they are.
    if (auto* voice = dynamic_cast<SynthVoice*>(processor.synth.getVoice(0)))
        for (int e = 0; e < 5; ++e)
            if (auto* node = voice->extraOscs[e])
            {
                auto& panel = extraOscPanels[e];
                panel.waveformSelector.shape = node->shape;
                panel.waveformSelector.repaint();
                panel.octaveButton.setValue(node->octave, false);
            }

    mirrorRecorderPlayState();
    syncAll();
    selectMagnet(0);
    updateMagnetControlsVisibility();
    waveformScreen.repaint();
    // The suspension has to end before resized, so that this one call lays out everything replayed
    // above.
    layoutSuspended = false;
    processor.restoring.store(false, relaxed);
    resized();
    repaint();
}
