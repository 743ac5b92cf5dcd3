/*
 * Connects the step sequencers' buttons, step displays and knobs to the processor's parameters.
 * Clicks go outward: a handler writes a normalised parameter and updates its own controls through
 * the show helpers. setStepSeqFromParameters goes the other way, reading the parameters and
 * redrawing the same controls without firing the handlers. Menu answers arrive later through the
 * two choose methods, which check the range of what they are given. wireStepSequencer has to run
 * first, and its lambdas keep pointers into the editor's members.
 */
#include "editor/VeskEditor.h"

#include "editor/ParameterAccess.h"
#include "editor/StripTables.h"
#include "processor/VeskProcessor.h"
#include "widgets/PopupMenus.h"

using strips::StepRole;

using namespace params;

namespace
{
juce::String noteSymbol()
{
    return juce::String(juce::CharPointer_UTF8("\xe2\x99\xa9"));
}

// The flat buttons paint their fill colour; the button colour goes along
// for anything that reads it.
void setFill(SlotButton& button, juce::Colour colour)
{
    button.fillColour = colour;
    button.setColour(juce::TextButton::buttonColourId, colour);
    button.repaint();
}

const std::atomic<float>* raw(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue(id);
}

// The value comes back in the parameter's own range rather than 0 to 1, so a step count arrives as
// 16.0. The fallback covers an id the tree does not hold.
float rawOr(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback)
{
    const auto* r = raw(tree, id);
    return r != nullptr ? r->load() : fallback;
}

// Retrigger decides whether the per-note button shows, and resized() lays the strip out again for
// the change. With perNoteFollows false, the fill changes and the layout is left alone.
void showRetrig(StepSeqButtons& strip, bool on, bool perNoteFollows = true)
{
    setFill(strip.retrigButton, on ? strips::retrigOnColour : strips::buttonOffColour);
    if (!perNoteFollows)
        return;
    strip.perNoteButton.setVisible(on);
    strip.resized();
}

void showPerNote(StepSeqButtons& strip, KnobController& speed, bool on)
{
    setFill(strip.perNoteButton, on ? strips::perNoteOnColour : strips::buttonOffColour);
    speed.setAlpha(on ? 0.3f : 1.0f);
}

// A chosen division takes over from the speed knob, which is disabled and dimmed to 0.4. This
// overwrites the alpha set by showPerNote, so offAlpha lets a caller keep that dimming when no
// division is on.
void showDivision(StepSeqButtons& strip, KnobController& speed, const juce::String& label, bool on, float offAlpha)
{
    strip.noteValueButton.setButtonText(on ? label : noteSymbol());
    setFill(strip.noteValueButton, on ? strips::perNoteOnColour : strips::buttonOffColour);
    speed.setEnabled(!on);
    speed.setAlpha(on ? 0.4f : offAlpha);
}
} // namespace

void VeskEditor::wireStepSequencer(int k)
{
    auto& display = stepSeqDisplays[k];
    auto& strip = stepSeqButtons[k];

    display.values = processor.stepSeqSources[k].steps;
    display.onStepChanged = [this, k](int step, float value) {
        writeNormalised(processor.parameters, strips::stepValueId(k, step), value);
    };

    for (auto* button : strip.buttons)
        strip.addAndMakeVisible(*button);
    // JUCE flips the toggle state before calling onClick, so the handlers below read the state
    // after the click.
    strip.retrigButton.setClickingTogglesState(true);
    strip.perNoteButton.setClickingTogglesState(true);
    strip.noteValueButton.setButtonText(noteSymbol());
    strip.stepCountButton.setButtonText("*");

    const auto retrigId = strips::stepSeqId(k, StepRole::retrig);
    const auto perNoteId = strips::stepSeqId(k, StepRole::perNote);
    auto* sp = &strip;
    auto* speed = &stepSeqSpeedKnobs[k];
    strip.retrigButton.onClick = [this, sp, retrigId] {
        const bool on = sp->retrigButton.getToggleState();
        writeNormalised(processor.parameters, retrigId, on ? 1.0f : 0.0f);
        showRetrig(*sp, on);
    };
    strip.perNoteButton.onClick = [this, sp, speed, perNoteId] {
        const bool on = sp->perNoteButton.getToggleState();
        writeNormalised(processor.parameters, perNoteId, on ? 1.0f : 0.0f);
        showPerNote(*sp, *speed, on);
    };

    // A menu answer can arrive after the editor has been deleted; the SafePointer is null by then
    // and the choice is dropped.
    juce::Component::SafePointer<VeskEditor> safe(this);
    strip.noteValueButton.onClick = [safe, sp, k] {
        juce::PopupMenu menu;
        for (const auto& row : strips::syncDivisionTable)
            menu.addItem(row.id, row.label);
        PopupMenus::show(menu, juce::PopupMenu::Options().withTargetComponent(&sp->noteValueButton), [safe, k](int id) {
            if (safe != nullptr)
                safe->chooseStepSeqDivision(k, id);
        });
    };
    strip.stepCountButton.onClick = [safe, sp, k] {
        juce::PopupMenu menu;
        for (int n = 1; n <= 16; ++n)
            menu.addItem(n, juce::String(n));
        PopupMenus::show(menu, juce::PopupMenu::Options().withTargetComponent(&sp->stepCountButton), [safe, k](int n) {
            if (safe != nullptr)
                safe->chooseStepSeqCount(k, n);
        });
    };

    // One colour for the whole sequencer, from any of its parts.
    KnobController* knobs[4] = { &stepSeqSpeedKnobs[k], &stepSeqDepthKnobs[k], &stepSeqSwingKnobs[k],
                                 &stepSeqSmoothKnobs[k] };
    auto* dp = &display;
    // The knob pointers are copied into the lambda because the parts below store it beyond the
    // life of this local array.
    const auto recolour = [dp, sp, knobs](juce::Colour c) {
        dp->barColour = c;
        dp->activeColour = c.brighter(0.5f);
        dp->repaint();
        for (auto* knob : knobs)
        {
            knob->face.captionColour = c;
            knob->face.repaint();
        }
        sp->setButtonColour(c);
    };
    const juce::String group = "StepSeq" + juce::String(k);
    display.colourGroup = group;
    display.onGroupColour = recolour;
    for (auto* knob : knobs)
    {
        knob->colourGroup = group;
        knob->onGroupColour = recolour;
    }
    strip.colourGroup = group;
    strip.onGroupColour = recolour;
    stepSeqArrows[k].colourGroup = group;
    stepSeqArrows[k].onGroupColour = recolour;
}

void VeskEditor::setStepSeqFromParameters(int k, bool perNoteFollowsRetrig)
{
    auto& tree = processor.parameters;
    if (k < 0 || k >= 8 || raw(tree, strips::stepSeqId(k, StepRole::retrig)) == nullptr)
        return;
    auto& strip = stepSeqButtons[k];
    auto& speed = stepSeqSpeedKnobs[k];

    const bool retrig = rawOr(tree, strips::stepSeqId(k, StepRole::retrig), 0.0f) > 0.5f;
    // With a notification the click handler would run and write the parameter back while it is
    // being read.
    strip.retrigButton.setToggleState(retrig, juce::dontSendNotification);
    showRetrig(strip, retrig, perNoteFollowsRetrig);

    const bool perNote = rawOr(tree, strips::stepSeqId(k, StepRole::perNote), 0.0f) > 0.5f;
    strip.perNoteButton.setToggleState(perNote, juce::dontSendNotification);
    showPerNote(strip, speed, perNote);

    // The label is used only above 0.001 beats, and "?" marks a length with no table row. The last
    // argument repeats the 0.3 of per-note mode, which showDivision would otherwise reset to full.
    const float beats = rawOr(tree, strips::stepSeqId(k, StepRole::noteSyncBeat), 0.0f);
    const auto* division = strips::divisionForQuarterNotes(beats);
    showDivision(strip, speed, division != nullptr ? division->label : "?", beats > 0.001f, perNote ? 0.3f : 1.0f);

    const int count = juce::jlimit(1, 16, static_cast<int>(rawOr(tree, strips::stepSeqId(k, StepRole::stepCount), 16.0f)));
    auto& display = stepSeqDisplays[k];
    display.stepCount = count;
    strip.stepCountButton.setButtonText(count == 16 ? juce::String("*") : "*" + juce::String(count));
    display.repaint();
}

void VeskEditor::chooseStepSeqDivision(int k, int id)
{
    // Menu ids count from 1, as JUCE keeps 0 for a menu closed without a choice. The lookup needs
    // the table's ids to follow its order: id 3 reads row 2.
    if (k < 0 || k >= 8 || id < 1 || id > strips::numSyncDivisions)
        return;
    const auto& row = strips::syncDivisionTable[id - 1];
    const bool on = row.quarterNotes > 0.0;
    // The length is scaled by 1/16 for the normalised write, so 4 quarter notes go out as 0.25. A
    // row of zero length turns the sync off.
    writeNormalised(processor.parameters, strips::stepSeqId(k, StepRole::noteSyncBeat),
                    on ? static_cast<float>(row.quarterNotes * 0.0625) : 0.0f);
    showDivision(stepSeqButtons[k], stepSeqSpeedKnobs[k], row.label, on, 1.0f);
}

void VeskEditor::chooseStepSeqCount(int k, int count)
{
    if (k < 0 || k >= 8 || count < 1 || count > 16)
        return;
    auto& display = stepSeqDisplays[k];
    display.stepCount = count;
    stepSeqButtons[k].stepCountButton.setButtonText("*" + juce::String(count));
    // The count is turned into 0 to 1 by the parameter's own range. If the parameter is missing,
    // the display and button still change.
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*>(
            processor.parameters.getParameter(strips::stepSeqId(k, StepRole::stepCount))))
        p->setValueNotifyingHost(p->convertTo0to1(static_cast<float>(count)));
    display.repaint();
}
