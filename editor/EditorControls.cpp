/*
 * Resolves entries of the control tables to the editor's own member components and prepares those
 * components for use. Table rows name a control by group or kind plus an index; knobFor and
 * componentFor turn that pair into a pointer, or null, and the binding, help and visibility passes
 * walk the rows through them. Controls with special needs are set up by hand in
 * buildFixedControls, which reads start values from the parameter tree and picks a parent for each
 * component. The pointers handed out refer to members of the editor, so callers must not delete
 * them or keep them beyond its lifetime.
 */
#include "editor/VeskEditor.h"

#include "editor/KnobBinding.h"
#include "editor/ParameterAccess.h"
#include "modulation/ModTargets.h"
#include "processor/VeskProcessor.h"
#include "style/UiColours.h"

#include <cmath>

using controls::Fixed;
using controls::KnobGroup;

using namespace params;

namespace
{
// N is deduced from the array itself, so the bound follows the declaration when a knob array grows
// or shrinks. It takes only true arrays; a pointer would not compile.
template <size_t N>
KnobController* at(KnobController (&knobs)[N], int index) noexcept
{
    // The index stays signed for the first test, so -1 is refused before it can be compared with
    // the size or used as an offset.
    return index >= 0 && index < static_cast<int>(N) ? &knobs[index] : nullptr;
}

// Same bounds rule as at(), but the element type is free and the result is widened to
// juce::Component, which lets one switch return many kinds of control.
template <typename T, size_t N>
juce::Component* componentAt(T (&items)[N], int index) noexcept
{
    return index >= 0 && index < static_cast<int>(N) ? &items[index] : nullptr;
}

// Reads a switch from a parameter's float value: above 0.5 is on, so exactly 0.5 counts as off.
// The fallback travels as 1 or 0 and passes through the same test.
bool switchOn(juce::AudioProcessorValueTreeState& tree, const char* id, bool fallback = false) noexcept
{
    return rawValue(tree, id, fallback ? 1.0f : 0.0f) > 0.5f;
}

// The start state is set without a notification, so an onClick that is already attached does not
// run and write the parameter back.
void makeToggle(juce::Button& button, bool on)
{
    button.setClickingTogglesState(true);
    button.setToggleState(on, juce::dontSendNotification);
}
} // namespace

// Returns null for an index outside the group, so a caller has to test the result. Groups that
// consist of a single knob accept index 0 only.
KnobController* VeskEditor::knobFor(KnobGroup group, int index) noexcept
{
    switch (group)
    {
        case KnobGroup::main: return at(mainKnobs, index);
        case KnobGroup::waveView: return at(waveViewKnobs, index);
        case KnobGroup::sub: return at(subKnobs, index);
        case KnobGroup::globalScale: return at(globalScaleKnobs, index);
        case KnobGroup::glide: return index == 0 ? &glideKnob : nullptr;
        case KnobGroup::preFilter: return at(preFilterKnobs, index);
        case KnobGroup::selectedMagnet: return at(selectedMagnetKnobs, index);
        case KnobGroup::chorus: return at(chorusKnobs, index);
        case KnobGroup::saturator: return at(saturatorKnobs, index);
        case KnobGroup::delay: return at(delayKnobs, index);
        case KnobGroup::reverb: return at(reverbKnobs, index);
        case KnobGroup::action: return at(actionKnobs, index);
        case KnobGroup::extraFilter: return at(extraFilterKnobs, index);
        case KnobGroup::mainVol: return index == 0 ? &mainVolKnob : nullptr;
        case KnobGroup::followerDepth: return at(followerDepthKnobs, index);
        case KnobGroup::followerSmooth: return at(followerSmoothKnobs, index);
        // These elements wrap their knob in a larger struct, so at() can't return them directly.
        // The bound 14 is a literal and has to change together with the length of allMagnetKnobs.
        case KnobGroup::allMagnets: return index >= 0 && index < 14 ? &allMagnetKnobs[index].knob : nullptr;
        case KnobGroup::magnetView: return at(magnetViewKnobs, index);
        case KnobGroup::octave: return at(octaveKnobs, index);
        case KnobGroup::sourceDepth: return at(sourceDepthKnobs, index);
        case KnobGroup::stepSeqSpeed: return at(stepSeqSpeedKnobs, index);
        case KnobGroup::stepSeqDepth: return at(stepSeqDepthKnobs, index);
        case KnobGroup::stepSeqSwing: return at(stepSeqSwingKnobs, index);
        case KnobGroup::stepSeqSmooth: return at(stepSeqSmoothKnobs, index);
        case KnobGroup::motionSpeed: return at(motionSpeedKnobs, index);
        case KnobGroup::motionDepth: return at(motionDepthKnobs, index);
        case KnobGroup::scrub: return index == 0 ? &scrubKnob : nullptr;
    }
    return nullptr;
}

// The index matters only for kinds that come in several copies, such as the magnet slots; for
// single controls it is ignored and any value gives the same component. Null means an index
// without a component.
juce::Component* VeskEditor::componentFor(Fixed control, int index) noexcept
{
    switch (control)
    {
        case Fixed::waveformSelector: return &waveformSelector;
        case Fixed::waveformScreen: return &waveformScreen;
        case Fixed::octaveDisplay: return &octaveDisplay;
        case Fixed::voicesDisplay: return &voicesDisplay;
        case Fixed::delayTimeDisplay: return &delayTimeDisplay;
        case Fixed::autoZoom: return &autoZoomButton;
        case Fixed::action: return &actionButton;
        case Fixed::pause: return &pauseButton;
        // Detune and spread are two kinds in the table but share one array, so their order here
        // must match the labels given in buildFixedControls: 0 is "Detune", 1 is "Spread".
        case Fixed::unisonDetune: return &unisonKnobs[0];
        case Fixed::unisonSpread: return &unisonKnobs[1];
        case Fixed::flipPan: return &flipPanKnob;
        case Fixed::macroKnob: return &macroKnob;
        case Fixed::macroArrow: return &macroArrow;
        case Fixed::settingsButton: return &settingsButton;
        case Fixed::saveLoadPanel: return &saveLoadPanel;
        case Fixed::setButton: return &setButton;
        case Fixed::saveButton: return &saveButton;
        case Fixed::plusButton: return &plusButton;
        case Fixed::minusButton: return &minusButton;
        case Fixed::magnetFx: return &magnetFxButton;
        case Fixed::magnetTravel: return magnetTravel.getButton(index);
        case Fixed::allMagnetFx: return &allMagnetFxButton;
        case Fixed::allMagnetTravel: return allMagnetTravel.getButton(index);
        case Fixed::autoDamp: return &autoDampButton;
        case Fixed::sameForm: return &sameFormButton;
        case Fixed::actionArrow: return &actionArrow;
        case Fixed::freeze: return &freezeButton;
        case Fixed::hardWall: return &hardWallButton;
        case Fixed::norm: return &normButton;
        case Fixed::mono: return &monoContainer;
        case Fixed::magnetSlot: return componentAt(magnetSlots, index);
        case Fixed::compactPresetBrowser: return &compactPresetBrowser;
        case Fixed::infoButton: return &infoButton;
        case Fixed::followerArrow: return componentAt(followerArrows, index);
        case Fixed::stepSeqDisplay: return componentAt(stepSeqDisplays, index);
        case Fixed::stepSeqArrow: return componentAt(stepSeqArrows, index);
        case Fixed::stepSeqButtons: return componentAt(stepSeqButtons, index);
        case Fixed::motionRec: return componentAt(motionRecButtons, index);
        case Fixed::recorderStrip: return &loopStrip;
        case Fixed::extraOsc: return componentAt(extraOscPanels, index);
        case Fixed::cpuMeter: return &cpuMeterView;
        case Fixed::stepSequencer: return &stepSequencerView;
    }
    return nullptr;
}

// Binds each knob row to its parameter, then applies exceptions to single knobs, then links the
// magnet macros. The exceptions must stay after the row loop, which would otherwise overwrite the
// caption of the main volume knob.
void VeskEditor::bindTableKnobs()
{
    const BindingContext context { *this, processor.builtinPalette.paletteIndex, processor.modRouter };
    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        auto* knob = knobFor(row.group, row.index);
        // A row that resolves to no knob is skipped, and the remaining rows are still bound.
        if (knob == nullptr)
            continue;
        bindKnobToParameter(context, *knob, row.parameterId, row.colour);
        knob->face.setLabelText(row.caption);
        knob->face.bipolar = row.centred;
        knob->helpText = row.help;
    }
    // The main volume knob binds as "Main Vol" and is shown as "Vol".
    mainVolKnob.face.setLabelText("Vol");
    // These two reset to the middle on a double-click.
    actionKnobs[3].defaultValue = 0.5;
    for (auto& knob : sourceDepthKnobs)
        knob.defaultValue = 0.5;

    // One macro knob and one edit knob per magnet macro of the target table.
    static_assert(sizeof(allMagnetKnobs) / sizeof(allMagnetKnobs[0]) == vesk::modtargets::numMagnetMacros);
    // The loop below indexes both arrays with the same i, so a macro added to the target table
    // stops the build until both arrays have grown with it.
    static_assert(sizeof(selectedMagnetKnobs) / sizeof(selectedMagnetKnobs[0]) == vesk::modtargets::numMagnetMacros);
    for (int i = 0; i < vesk::modtargets::numMagnetMacros; ++i)
    {
        auto& macro = allMagnetKnobs[i];
        macro.macroIndex = i;
        macro.macroParameterId = controls::knobRows[0].parameterId; // replaced below
        macro.boundProcessor = &processor;
        // Macro knob i and edit knob i are paired by position alone, so both arrays must keep the
        // order of the macro table.
        macro.linkedKnob = &selectedMagnetKnobs[i];
    }
    // A second pass, because the rows of this group can stand anywhere in the table. It replaces
    // the placeholder id only for macros that have a row.
    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        if (row.group != KnobGroup::allMagnets)
            continue;
        // The row's index is used directly, without the range check of knobFor, so rows of this
        // group must stay within 0 to 13. The same number also picks the entry in magnetMacros.
        auto& macro = allMagnetKnobs[row.index];
        macro.macroParameterId = row.parameterId;
        // "magMacroForce" drives "magForce0".."magForce7".
        macro.parameterPrefix = vesk::modtargets::magnetBase(vesk::modtargets::magnetMacros[row.index].param);
    }
}

// Start values come from the parameter tree, so the parameters must exist before this runs.
// Controls added with addChildComponent start hidden, and applyStartVisibility overrides that
// choice for those listed in its tables. JUCE places later children in front of earlier ones, so
// moving an add call can change what covers what.
void VeskEditor::buildFixedControls()
{
    auto& tree = processor.parameters;
    const auto green = juce::Colour(0xFF008916);
    const auto blue = juce::Colour(0xFF42A5F5);

    // Value displays.
    octaveDisplay.setRange(-3, 3, 0);
    octaveDisplay.captionColour = octaveDisplay.textColour = green;
    octaveDisplay.gesture.router = &processor.modRouter;
    octaveDisplay.gesture.target = knobTargetFor(processor, "octaveShift");
    octaveDisplay.setValue(juce::roundToInt(rawValue(tree, "octaveShift", 0.0f)), false);
    grid.addAndMakeVisible(octaveDisplay);

    // Rounded and limited once, then used for the box, the synth and the dimming, so all three
    // start from the same count. A stored 3.0 gives 3 voices and bright knobs; 1.0 gives one voice
    // and dims both.
    const int voices = juce::jlimit(1, 8, juce::roundToInt(rawValue(tree, "unisonVoices", 1.0f)));
    voicesDisplay.setRange(1, 8, 1);
    voicesDisplay.captionColour = voicesDisplay.textColour = green;
    voicesDisplay.setValue(voices, false);
    processor.synth.unisonVoiceCount.store(voices);
    for (auto& knob : unisonKnobs)
    {
        knob.setRange(0.0, 1.0, 0.0);
        // Detune and spread are dimmed below two voices; they are not disabled here.
        knob.face.dim = voices < 2;
        grid.addChildComponent(knob);
    }
    unisonKnobs[0].face.setLabelText("Detune");
    unisonKnobs[1].face.setLabelText("Spread");
    grid.addChildComponent(voicesDisplay);

    // The limit also guards the array access below: the names are indexed with this number, so the
    // table needs 19 entries, 0 to 18.
    const int division = juce::jlimit(0, 18, juce::roundToInt(rawValue(tree, "delayTime", 0.0f)));
    delayTimeDisplay.setRange(0, 18, 0);
    delayTimeDisplay.captionColour = delayTimeDisplay.textColour = blue;
    delayTimeDisplay.setValue(division, false);
    delayTimeDisplay.setText(controls::delayDivisionNames[division]);
    // Limits the value again because the formatter can be called with a number that never went
    // through the limit above.
    delayTimeDisplay.formatText = [](int v) { return juce::String(controls::delayDivisionNames[juce::jlimit(0, 18, v)]); };
    delayTimeDisplay.gesture.router = &processor.modRouter;
    delayTimeDisplay.gesture.target = knobTargetFor(processor, "delayTime");
    grid.addChildComponent(delayTimeDisplay);

    // Knobs wired by hand rather than by the binder.
    flipPanKnob.setRange(0.0, 1.0, 0.0);
    grid.addChildComponent(flipPanKnob);
    macroKnob.setRange(0.0, 1.0, 0.5);
    // The tree holds the value in the parameter's own units while the knob runs from 0 to 1, so it
    // is converted through the parameter's range first.
    macroKnob.setValue(tree.getParameterRange("macro1").convertTo0to1(rawValue(tree, "macro1", 0.0f)), false);
    macroKnob.face.bipolar = true;
    macroKnob.face.captionColour = paletteColour(processor.builtinPalette.paletteIndex, 3);
    macroKnob.gesture.router = &processor.modRouter;
    macroKnob.gesture.target = knobTargetFor(processor, "macro1");
    grid.addChildComponent(macroKnob);
    grid.addChildComponent(macroArrow);

    // Buttons.
    makeToggle(autoZoomButton, switchOn(tree, "autoZoomEnabled"));
    grid.addAndMakeVisible(autoZoomButton);
    processor.fullVoiceDisplay.store(true);

    // The three buttons are visible inside a container that itself starts hidden, so showing or
    // hiding the container switches them together.
    for (auto* b : { &monoButton, &monoLeftButton, &monoRightButton })
        monoContainer.addAndMakeVisible(*b);
    makeToggle(monoButton, switchOn(tree, "monoEnabled"));
    // The test is reversed compared with switchOn: a glideMode of 0 lights this button and 1
    // leaves it off.
    makeToggle(monoLeftButton, rawValue(tree, "glideMode", 0.0f) < 0.5f);
    makeToggle(monoRightButton, switchOn(tree, "monoRetrigger", true));
    grid.addChildComponent(monoContainer);

    for (int i = 0; i < 4; ++i)
    {
        // In the strip for the selected magnet the first button starts on; in the strip for all
        // magnets none does.
        if (auto* b = magnetTravel.getButton(i))
            makeToggle(*b, i == 0);
        if (auto* b = allMagnetTravel.getButton(i))
            makeToggle(*b, false);
    }
    plusButton.textColour = blue;
    minusButton.textColour = juce::Colour(0xFFEF5350);
    plusButton.useTextColour = minusButton.useTextColour = true;
    // The casts give every element of the braced list the same type, without which the loop's list
    // type could not be deduced.
    for (juce::Component* c : { static_cast<juce::Component*>(&magnetFxButton), static_cast<juce::Component*>(&magnetTravel),
                                static_cast<juce::Component*>(&plusButton), static_cast<juce::Component*>(&minusButton),
                                static_cast<juce::Component*>(&allMagnetFxButton),
                                static_cast<juce::Component*>(&allMagnetTravel), static_cast<juce::Component*>(&actionButton),
                                static_cast<juce::Component*>(&pauseButton) })
        grid.addAndMakeVisible(*c);
    for (auto& slot : magnetSlots)
        grid.addAndMakeVisible(slot);
    magnetSlots[0].setSelected(true);

    slotDropMarker.setJustificationType(juce::Justification::centred);
    slotDropMarker.setColour(juce::Label::textColourId, juce::Colours::white);
    slotDropMarker.setColour(juce::Label::backgroundColourId, juce::Colour(0xCC0A0A1E));
    slotDropMarker.setFont(juce::Font(28.0f));
    // The marker is laid over a slot, so it must let the mouse through or it would take events
    // meant for the slot below.
    slotDropMarker.setInterceptsMouseClicks(false, false);
    grid.addChildComponent(slotDropMarker);

    for (auto* b : { &setButton, &saveButton })
    {
        b->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF0A0A1E));
        b->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF0A0A1E));
        b->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
        // These two are children of the editor itself, not of the grid, so their bounds are in
        // editor coordinates.
        addAndMakeVisible(*b);
    }

    makeToggle(actionButton, switchOn(tree, "actionEnabled"));
    makeToggle(pauseButton, switchOn(tree, "magnetsPaused"));
    makeToggle(autoDampButton, switchOn(tree, "autoDampEnabled", true));
    makeToggle(sameFormButton, switchOn(tree, "sameFormEnabled"));
    makeToggle(hardWallButton, switchOn(tree, "hardWallEnabled"));
    makeToggle(normButton, switchOn(tree, "normalizeEnabled"));
    for (juce::Component* c : { static_cast<juce::Component*>(&actionArrow), static_cast<juce::Component*>(&autoDampButton),
                                static_cast<juce::Component*>(&sameFormButton), static_cast<juce::Component*>(&hardWallButton),
                                static_cast<juce::Component*>(&normButton) })
        grid.addChildComponent(*c);
    grid.addAndMakeVisible(freezeButton);

    for (auto& panel : extraOscPanels)
        grid.addChildComponent(panel);
    for (auto& arrow : followerArrows)
        grid.addChildComponent(arrow);
    for (int s = 0; s < 8; ++s)
    {
        grid.addChildComponent(stepSeqDisplays[s]);
        grid.addChildComponent(stepSeqArrows[s]);
        grid.addChildComponent(stepSeqButtons[s]);
    }
    for (int k = 0; k < 8; ++k)
    {
        auto& rec = motionRecButtons[k];
        rec.setButtonText("Rec");
        makeToggle(rec, false);
        // k is captured by value because the loop variable is gone by the time of a click. JUCE
        // flips the toggle before calling onClick, so getToggleState already gives the new state,
        // and the returned text becomes the button's caption.
        rec.onClick = [this, k] {
            auto& button = motionRecButtons[k];
            button.setButtonText(toggleMotionRecord(waveformScreen.motionRecordings, k, button.getToggleState()));
        };
        grid.addChildComponent(rec);
    }

    loopStrip.zoom = processor.looperStripZoom;
    loopStrip.zoomCentre = processor.looperStripZoomCenter;
    grid.addChildComponent(loopStrip);
    loopStrip.setStripVisible(false);
    recorderCommands.install();

    // The panel gets the address, not a copy, so it works on the processor's own value and must
    // not outlive the processor.
    settingsPanel.voiceCount = &processor.voiceLimit;

    grid.addAndMakeVisible(spawnSystem);
    grid.addAndMakeVisible(dropZone);
    // Keeps the drop zone in front of the grid's ordinary children, including those added after it
    // below.
    dropZone.setAlwaysOnTop(true);

    grid.addChildComponent(settingsButton);
    grid.addChildComponent(saveLoadPanel);
    addChildComponent(presetBrowser);
    addChildComponent(paletteBrowser);
    grid.addChildComponent(cpuMeterView);
    pluginWindow.addChildComponent(stepSequencerView);

    // Start colours of the modulation sources, then the arrows that show them.
    auto& router = processor.modRouter;
    for (int r = 0; r < controls::numSourceColourRows; ++r)
    {
        const auto& row = controls::sourceColourRows[r];
        // The last source is included. Each source is turned by hueStep times its distance from
        // the first, so the first keeps the row's plain colour and the others fan out from it.
        for (int s = row.first; s <= row.last; ++s)
            router.setSourceColour(s, juce::Colour(row.argb).withRotatedHue(row.hueStep * static_cast<float>(s - row.first)).getARGB());
    }
    // Four sources share one base green with hue offsets of 0, 0.07, 0.14 and 0.21 of a full turn.
    for (int d = 0; d < 4; ++d)
        router.setSourceColour(controls::sourceDeviceSources[d],
                               juce::Colour(0xFF66BB6A).withRotatedHue(0.07f * static_cast<float>(d)).getARGB());
}

// Brings the looper strip in line with the parameters without sending clicks, so nothing is
// written back while the state is being read.
void VeskEditor::setTogglesFromParameters()
{
    auto& tree = processor.parameters;
    auto& strip = loopStrip;
    const bool pingPong = switchOn(tree, "looperPingPong");
    const bool forward = switchOn(tree, "looperPlayDirFwd", true);
    strip.retrigButton.setToggleState(switchOn(tree, "looperNoteRetrig"), juce::dontSendNotification);
    // Ping-pong lights both direction buttons. Without it exactly one is lit: forward true gives
    // forward only, forward false gives backward only.
    strip.forwardButton.setToggleState(forward || pingPong, juce::dontSendNotification);
    strip.backwardButton.setToggleState(!forward || pingPong, juce::dontSendNotification);
    strip.lengthButton.setButtonText(controls::barLengthText(juce::roundToInt(rawValue(tree, "looperBarLength", 64.0f))));
}

// The help text is a separate member of each control class, so the concrete type has to be found
// by casting. The first matching cast wins, so a class derived from another in the chain must be
// tested before its base. A control of any other type is passed over silently and needs a branch
// of its own to get its text.
void VeskEditor::applyHelpTexts()
{
    for (int i = 0; i < controls::numFixedRows; ++i)
    {
        const auto& row = controls::fixedRows[i];
        // The table text is UTF-8; building a juce::String from a plain char pointer is meant for
        // ASCII and would spoil other characters.
        const juce::String help(juce::CharPointer_UTF8(row.help));
        auto* c = componentFor(row.control, row.index);
        // An empty text leaves whatever help the control already has.
        if (c == nullptr || help.isEmpty())
            continue;
        if (auto* knob = dynamic_cast<KnobController*>(c))
            knob->helpText = help;
        else if (auto* slot = dynamic_cast<SlotButton*>(c))
            slot->helpText = help;
        else if (auto* display = dynamic_cast<DisplayButton*>(c))
            display->helpText = help;
        else if (auto* arrow = dynamic_cast<ModArrowButton*>(c))
            arrow->helpText = help;
        else if (auto* strip = dynamic_cast<MagnetLooper::LoopStrip*>(c))
            strip->helpText = help;
        else if (auto* bars = dynamic_cast<StepSeqDisplay*>(c))
            bars->helpText = help;
        else if (auto* selector = dynamic_cast<WaveformSelector*>(c))
            selector->helpText = help;
        else if (auto* screen = dynamic_cast<WaveformScreen*>(c))
            screen->helpText = help;
        else if (auto* action = dynamic_cast<ActionButton*>(c))
            action->helpText = help;
        else if (auto* pause = dynamic_cast<PauseButton*>(c))
            pause->helpText = help;
    }
    // Slots have two texts, one for filled and one for empty. They are written after the table
    // loop, so these texts win over a row's.
    for (auto& slot : magnetSlots)
    {
        slot.helpText = juce::CharPointer_UTF8(controls::filledMagnetSlotHelp);
        slot.emptyHelpText = juce::CharPointer_UTF8(controls::emptyMagnetSlotHelp);
    }
    // The order must match recorderButtonHelp, since texts are assigned by position: entry 0 goes
    // to the camera button, entry 5 to the length button.
    juce::String* recorderHelp[] = { &loopStrip.cameraButton.helpText, &loopStrip.capRecButton.helpText,
                                     &loopStrip.forwardButton.helpText, &loopStrip.backwardButton.helpText,
                                     &loopStrip.retrigButton.helpText, &loopStrip.lengthButton.helpText };
    for (int i = 0; i < 6; ++i)
        *recorderHelp[i] = juce::CharPointer_UTF8(controls::recorderButtonHelp[i]);
    for (auto& strip : stepSeqButtons)
        for (int i = 0; i < 4; ++i)
            strip.buttons[i]->helpText = juce::CharPointer_UTF8(controls::stepSeqButtonHelp[i]);
}

// Shows the rows marked kShown and hides the rows of every other module, whatever visibility was
// set before. Controls without a row keep theirs.
void VeskEditor::applyStartVisibility()
{
    for (int i = 0; i < controls::numKnobRows; ++i)
    {
        const auto& row = controls::knobRows[i];
        if (auto* knob = knobFor(row.group, row.index))
            knob->setVisible(row.module == controls::kShown);
    }
    for (int i = 0; i < controls::numFixedRows; ++i)
    {
        const auto& row = controls::fixedRows[i];
        if (auto* c = componentFor(row.control, row.index))
            c->setVisible(row.module == controls::kShown);
    }
}
