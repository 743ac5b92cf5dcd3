/*
 * Brings the editor's widgets back in line with the parameters and the processor's recorder state.
 * syncAll goes through the widgets in a fixed sequence, and the order matters for the recorder:
 * mirrorRecorderPlayState first works from the processor's loop bounds, then
 * takeLoopPillFromParameters rewrites the same pill from the parameter tree. The traffic is not
 * purely towards the screen, because the oscillator shape is passed on to the voices, magnets can
 * be marked as playing back and recording can be switched on. selectMagnet runs last, when the
 * other widgets already show their new values.
 */
#include "editor/VeskEditor.h"

#include "editor/ParameterAccess.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

using synctables::nearestInt;

using namespace params;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Gives null for an id the tree does not hold, so a caller can tell a missing parameter from one
// that stands at zero.
const std::atomic<float>* rawOf(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue(id);
}

// Reads a switch parameter with the threshold at one half: 0.5 itself still counts as off, 0.51 as
// on.
bool on(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return rawValue(tree, id) > 0.5f;
}

// Without a notification the button's own handlers stay quiet, so showing a parameter cannot set
// off the action a click would.
void setToggle(juce::Button& button, bool state)
{
    button.setToggleState(state, juce::dontSendNotification);
}

juce::String four(double v)
{
    return juce::String(v, 4);
}
} // namespace

void VeskEditor::syncAll()
{
    auto& tree = processor.parameters;

    // 1-2: every knob row, then the LFO1 line.
    for (const auto& row : synctables::resyncRows())
    {
        // Leaving here also passes over the log line below, so lfoStateLineAfter has no effect on
        // a row marked restoreOnly.
        if (row.restoreOnly)
            continue;
        if (auto* knob = resyncKnob(row.knob))
            syncKnobFromParameter(*knob, row.parameterId, ResyncVariant::fullResync);
        // The channel is asked first so that the four values are formatted only when somebody
        // wants the line.
        if (row.lfoStateLineAfter && DebugLog::wants("lfostate"))
            DebugLog::getInstance().log(
                "lfostate", ("SYNC_ALL lfo1Speed_raw=" + four(rawValue(tree, "lfo1Speed")) + " knobVal=" + four(lfo1.speedKnob.getValue())
                             + " lfo1Depth_raw=" + four(rawValue(tree, "lfo1Depth")) + " depthKnobVal=" + four(lfo1.depthKnob.getValue()))
                                .toRawUTF8());
    }

    // 3: LFO shapes.
    for (int n = 0; n < 8; ++n)
    {
        // The parameter ids count from one while lfoStrip counts from zero: n = 0 pairs
        // "lfo1Waveform" with the first strip.
        const auto* shape = rawOf(tree, "lfo" + juce::String(n + 1) + "Waveform");
        if (shape == nullptr)
            continue;
        auto& display = lfoStrip(n).display;
        // Truncates, then clamps to the five shapes 0 to 4, so 2.9 becomes 2 and 7 becomes 4.
        display.shape = static_cast<LfoWaveform>(juce::jlimit(0, 4, static_cast<int>(shape->load(relaxed))));
        display.repaint();
    }

    // 4-5: the two integer displays.
    octaveDisplay.setValue(nearestInt(rawValue(tree, "octaveShift")), false);
    // Rounds before clamping, and the clamp must stay because the result indexes the division
    // names below: 18.6 rounds to 19 and is held at 18.
    const int division = juce::jlimit(0, 18, nearestInt(rawValue(tree, "delayTime")));
    delayTimeDisplay.setValue(division, false);
    delayTimeDisplay.setText(controls::delayDivisionNames[division]);
    delayTimeDisplay.repaint();

    // 6: LFO toggles; the slots keep their own visibility here.
    for (int n = 0; n < 8; ++n)
    {
        auto& slot = lfoStrip(n).buttonSlot;
        const juce::String base = "lfo" + juce::String(n + 1);
        // The null tests leave a button as it stands when the tree has no such parameter, instead
        // of switching it off.
        if (rawOf(tree, base + "Retrig") != nullptr)
            setToggle(slot.retrigButton, on(tree, base + "Retrig"));
        if (rawOf(tree, base + "PerVoice") != nullptr)
            setToggle(slot.perVoiceButton, on(tree, base + "PerVoice"));
    }

    // 7: recorder play state.
    mirrorRecorderPlayState();

    // 8: main oscillator shape, handed to the voices too.
    const int shape = static_cast<int>(rawValue(tree, "oscShape"));
    waveformSelector.shape = shape;
    waveformSelector.repaint();
    processor.wireVoiceOscillators(shape);

    // 9: step sequencer button rows, through the same routine as the
    // constructor's, so the fills the buttons paint follow too.
    for (int k = 0; k < 8; ++k)
        setStepSeqFromParameters(k, false);

    // 10-12: switches and the recorder's buttons.
    setToggle(autoZoomButton, on(tree, "autoZoomEnabled"));
    setToggle(autoDampButton, on(tree, "autoDampEnabled"));
    setToggle(sameFormButton, on(tree, "sameFormEnabled"));
    setToggle(hardWallButton, on(tree, "hardWallEnabled"));
    setToggle(normButton, on(tree, "normalizeEnabled"));
    setToggle(pauseButton, on(tree, "magnetsPaused"));
    setToggle(freezeButton, on(tree, "freezeActive"));
    setToggle(actionButton, on(tree, "actionEnabled"));
    setToggle(loopStrip.retrigButton, on(tree, "looperNoteRetrig"));
    const bool forward = on(tree, "looperPlayDirFwd"), pingPong = on(tree, "looperPingPong");
    // Ping-pong lights both direction buttons whatever the direction says; otherwise exactly one
    // is lit, forward when looperPlayDirFwd is on and backward when it is off.
    setToggle(loopStrip.forwardButton, forward || pingPong);
    setToggle(loopStrip.backwardButton, !forward || pingPong);
    const float bars = rawValue(tree, "looperBarLength", 64.0f);
    // The range is tested before the cast because converting a float that does not fit an int is
    // undefined. A NaN fails both comparisons and ends up at 64 like any other value out of range;
    // 16.7 gives 16.
    loopStrip.lengthButton.setButtonText(controls::barLengthText(bars >= 0.0f && bars < 1000.0f ? static_cast<int>(bars) : 64));

    // 13: the loop pill from the parameters replaces the one above.
    takeLoopPillFromParameters();

    // 14: cluster colours from the first two slot buttons.
    waveformScreen.clusterColours[0] = magnetSlots[0].hasOwnColours ? magnetSlots[0].ownPlus : juce::Colour(0xFFBB77FF);
    waveformScreen.clusterColours[1] = magnetSlots[1].hasOwnColours ? magnetSlots[1].ownPlus : juce::Colour(0xFFFF8833);

    // 15: the magnet knobs follow the edited magnet again.
    selectMagnet(selectedMagnet);
}

// Carries the processor's loop bounds and the looperPlaying parameter over to the strip. When
// nothing plays but the recorder is shown, it also starts recording in the processor, so a call is
// more than a redraw.
void VeskEditor::mirrorRecorderPlayState()
{
    auto& strip = loopStrip;
    const float s = processor.loopStart.load(relaxed), e = processor.loopEnd.load(relaxed);
    // A loop of 0.001 or shorter leaves pill 0 as it was; it does not clear it.
    if (e - s > 0.001f)
        strip.pills[0] = { s, e, true };
    if (on(processor.parameters, "looperPlaying"))
    {
        strip.frozen = true;
        strip.live = false;
        strip.cameraButton.repaint();
        // Asks the pill and not the bounds, so one left active from before counts even if the test
        // above did not renew it.
        if (strip.pills[0].active)
        {
            strip.selectedPill = 0;
            strip.playPos = 0;
            const int n = juce::jlimit(0, MagnetLooper::LoopStrip::kMaxColumns, strip.filledColumns);
            const float a = static_cast<float>(n - 1);
            // Counts the columns between the pill's ends, each end truncated to a column first.
            // With 9 filled columns a is 8, and a pill from 0.25 to 0.75 gives 6 - 2 = 4. The
            // floor of 1 also covers an empty strip, where a is -1.
            strip.playPosScale = juce::jmax(1, static_cast<int>(a * strip.pills[0].end) - static_cast<int>(a * strip.pills[0].start));
        }
        const int bars = juce::jmax(1, static_cast<int>(processor.looperBars.load(relaxed)));
        // Compares the start with that of a loop filling the last bars of 64: 16 bars are expected
        // at 1 - 16/64 = 0.75, so a start of 0.5 counts as moved and 0.755 does not.
        if (std::abs(s - (1.0f - static_cast<float>(bars) / 64.0f)) > 0.01f)
            strip.pillMoved = true;
        for (auto& m : processor.magnets)
            if (m.exists)
                m.looperPlayback = true;
    }
    else
    {
        strip.frozen = false;
        if (recorderShown != 0)
        {
            strip.live = true;
            strip.cameraButton.repaint();
            processor.looperRecording.store(true, relaxed);
        }
        else
        {
            strip.live = false;
        }
    }
    strip.repaint();
}

// Clears pill 0 before reading the parameters, so a loop of 0.001 or shorter ends with no active
// pill and a selection of -1. The zoom comes from the processor's own fields, not from parameters.
void VeskEditor::takeLoopPillFromParameters()
{
    auto& tree = processor.parameters;
    loopStrip.zoom = processor.looperStripZoom;
    loopStrip.zoomCentre = processor.looperStripZoomCenter;
    loopStrip.pills[0] = { 0.0f, 0.0f, false };
    const float start = rawValue(tree, "looperLoopStart"), end = rawValue(tree, "looperLoopEnd");
    if (end - start > 0.001f)
    {
        loopStrip.pills[0] = { start, end, true };
        loopStrip.selectedPill = 0;
    }
    else
    {
        loopStrip.selectedPill = -1;
    }
    loopStrip.dirty = true;
}
