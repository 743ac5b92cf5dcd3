/*
 * Builds the controls of one LFO, wires the knobs to the display and turns a choice from the
 * division menu into a period and a button label. The display reads the knobs' values through
 * pointers set in the constructor, so a knob move shows on its next tick with no callback. A
 * division arrives either from the menu, which stores the period and reports it, or through
 * setSyncDivision, which changes the button alone; both end in showSync. The button slot lays
 * itself out anew whenever the retrigger button shows or hides the per-voice one.
 */
#include "widgets/LfoStrip.h"

#include "widgets/ColourChoice.h"
#include "widgets/PopupMenus.h"

#include <cmath>

namespace
{
// The resting fill of the three buttons; showSync returns to it when no division is set.
const juce::Colour kButtonFill(0xFF0A0A1E);

juce::String noteSymbol()
{
    // The wrapper tells juce::String that the bytes are UTF-8; its plain `const char*` constructor
    // expects ASCII.
    return juce::String(juce::CharPointer_UTF8("\xe2\x99\xa9"));
}

juce::Rectangle<int> inset(juce::Rectangle<int> cell)
{
    // One pixel off each side. The limit keeps a cell narrower than two pixels at size zero
    // instead of negative.
    return { cell.getX() + 1, cell.getY() + 1, juce::jmax(0, cell.getWidth() - 2), juce::jmax(0, cell.getHeight() - 2) };
}

// Both toggle states get the colour, so the text keeps it when a button is switched on.
void setTextColours(juce::TextButton& b, juce::Colour c)
{
    b.setColour(juce::TextButton::textColourOffId, c);
    b.setColour(juce::TextButton::textColourOnId, c);
}
} // namespace

// Row i must carry id i + 1, since handleDivisionMenuResult finds its row by `result - 1`, and
// "Off" must stay first, since setSyncDivision starts at the second row. Lengths count a quarter
// note as 1: a dotted note is 1.5 times its plain length (1/8d is 0.75), a triplet two thirds of
// it (1/4t is 0.66667), rounded to five decimals.
const LfoDivision LfoStrip::divisions[LfoStrip::numDivisions] = {
    { 1, "Off", 0.0 },        { 2, "16B", 64.0 },         { 3, "8 Bar", 32.0 },     { 4, "4 Bar", 16.0 },
    { 5, "2 Bar", 8.0 },      { 6, "1 Bar", 4.0 },        { 7, "1/1d", 6.0 },       { 8, "1/1t", 2.66667 },
    { 9, "1/2", 2.0 },        { 10, "1/2d", 3.0 },        { 11, "1/2t", 1.33333 },  { 12, "1/4", 1.0 },
    { 13, "1/4d", 1.5 },      { 14, "1/4t", 0.66667 },    { 15, "1/8", 0.5 },       { 16, "1/8d", 0.75 },
    { 17, "1/8t", 0.33333 },  { 18, "1/16", 0.25 },       { 19, "1/16d", 0.375 },   { 20, "1/16t", 0.16667 },
    { 21, "1/32", 0.125 },    { 22, "1/32d", 0.1875 },    { 23, "1/32t", 0.08333 }, { 24, "1/64", 0.0625 },
    { 25, "1/128", 0.03125 }, { 26, "1/256", 0.015625 },  { 27, "1/512", 0.0078125 },
};

//==============================================================================
LfoStrip::ButtonSlot::ButtonSlot(juce::Colour displayColour)
{
    retrigButton.setClickingTogglesState(true);
    setTextColours(retrigButton, displayColour);
    retrigButton.setTooltip("Retrigger. When on, the LFO resets its phase on every note-on instead of running freely. "
                            "Enables the P (per-voice) button.");

    perVoiceButton.setClickingTogglesState(true);
    setTextColours(perVoiceButton, juce::Colour(0xFF77BBFF));
    perVoiceButton.setTooltip("Per Voice. Each voice gets its own independent LFO that resets on note-on. Without "
                              "this, all voices share one global LFO.");

    syncButton.setButtonText(noteSymbol());
    setTextColours(syncButton, displayColour);
    syncButton.textColour = displayColour;
    syncButton.useTextColour = true;
    syncButton.setTooltip("Time signature. Syncs the LFO speed to the host BPM. Click to choose a note value "
                          "(quarter, eighth, triplet, etc.). When active, the Speed knob is overridden by the "
                          "BPM-synced rate.");

    // The casts give the list one element type, as the buttons are of two classes. All are added
    // hidden; the per-voice button stays so until updateVisibility finds retrigger on.
    for (juce::TextButton* b : { static_cast<juce::TextButton*>(&retrigButton),
                                 static_cast<juce::TextButton*>(&perVoiceButton),
                                 static_cast<juce::TextButton*>(&syncButton) })
    {
        b->setColour(juce::TextButton::buttonColourId, kButtonFill);
        addChildComponent(*b);
    }
    // The time-signature button keeps a fill of its own beside the JUCE colour id, so the two are
    // set together here and in showDivision.
    syncButton.fillColour = kButtonFill;
    retrigButton.setVisible(true);
    syncButton.setVisible(true);

    // A right press on a button is the slot's, handled here once.
    const auto forward = [this](const juce::MouseEvent&) { openColourChoice(); };
    retrigButton.onRightPress = forward;
    perVoiceButton.onRightPress = forward;
    syncButton.onRightPress = forward;
}

LfoStrip::ButtonSlot::~ButtonSlot() = default;

void LfoStrip::ButtonSlot::resized()
{
    auto bottom = getLocalBounds();
    // The top half is rounded down, so with an odd height the extra row goes to the lower button:
    // 41 splits into 20 and 21.
    auto top = bottom.removeFromTop(getHeight() / 2);
    if (perVoiceButton.isVisible())
    {
        retrigButton.setBounds(inset(top.removeFromLeft(getWidth() / 2)));
        perVoiceButton.setBounds(inset(top));
    }
    else
    {
        retrigButton.setBounds(inset(top));
    }
    syncButton.setBounds(inset(bottom));
}

void LfoStrip::ButtonSlot::updateVisibility()
{
    // The slot's own size does not change here, so JUCE would not call resized(); the direct call
    // makes room for the per-voice button or gives its half back.
    perVoiceButton.setVisible(retrigButton.getToggleState());
    resized();
}

void LfoStrip::ButtonSlot::setButtonColour(juce::Colour c)
{
    setTextColours(retrigButton, c);
    setTextColours(perVoiceButton, c);
    setTextColours(syncButton, c);
    syncButton.textColour = c;
    repaint();
}

void LfoStrip::ButtonSlot::showDivision(const juce::String& label, juce::Colour fill)
{
    syncButton.setButtonText(label);
    syncButton.setColour(juce::TextButton::buttonColourId, fill);
    syncButton.fillColour = fill;
    syncButton.repaint();
}

// Gets the presses that land between the buttons; those on a button arrive through onRightPress.
void LfoStrip::ButtonSlot::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        openColourChoice();
}

void LfoStrip::ButtonSlot::openColourChoice()
{
    // The retrigger button's text colour serves as the slot's current colour; there is no separate
    // field for it.
    colourchoice::open(
        *this, retrigButton.findColour(juce::TextButton::textColourOffId), colourGroup.isNotEmpty() && onGroupColour,
        [](juce::Component& c, juce::Colour colour) {
            auto& self = static_cast<ButtonSlot&>(c);
            if (self.onGroupColour)
                self.onGroupColour(colour);
            // onColourChanged follows a group choice as well, after the group callback has had its
            // chance to recolour the slot.
            if (self.onColourChanged)
                self.onColourChanged();
        },
        [](juce::Component& c, juce::Colour colour) {
            auto& self = static_cast<ButtonSlot&>(c);
            self.setButtonColour(colour);
            if (self.onColourChanged)
                self.onColourChanged();
        });
}

//==============================================================================
LfoStrip::LfoStrip() : buttonSlot(juce::Colour(0xFF42A5F5))
{
    addAndMakeVisible(display);
    speedKnob.setRange(0.0, 1.0, 0.3);
    depthKnob.setRange(-1.0, 1.0, 0.0);
    phaseKnob.setRange(-0.5, 0.5, 0.0);
    expKnob.setRange(-1.0, 1.0, 0.0);
    // These three ranges run to both sides of zero; speed starts at zero and keeps the plain face.
    for (auto* k : { &depthKnob, &phaseKnob, &expKnob })
    {
        k->face.bipolar = true;
        k->face.repaint();
    }
    for (auto* k : { &speedKnob, &depthKnob, &phaseKnob, &expKnob })
        addAndMakeVisible(*k);
    addAndMakeVisible(buttonSlot);

    // A click has already flipped the toggle state when this runs. A state set with
    // dontSendNotification does not pass here, so updateVisibility must then be called by hand.
    buttonSlot.retrigButton.onClick = [this] { buttonSlot.updateVisibility(); };
    buttonSlot.syncButton.onClick = [this] { showDivisionMenu(); };
    buttonSlot.updateVisibility();

    // Knobs and display are members of one strip that cannot be copied, so these addresses hold
    // for the strip's life.
    display.speedValue = &speedKnob.value;
    display.depthValue = &depthKnob.value;
    display.expValue = &expKnob.value;
    display.phaseValue = &phaseKnob.value;
}

LfoStrip::~LfoStrip() = default;

void LfoStrip::setLabelHeight(int height)
{
    for (auto* k : { &speedKnob, &depthKnob, &phaseKnob, &expKnob })
    {
        k->face.captionHeight = height;
        k->face.repaint();
    }
}

void LfoStrip::showSync(double beats, const juce::String& label)
{
    if (beats <= 0.0)
        buttonSlot.showDivision(noteSymbol(), kButtonFill);
    else
        buttonSlot.showDivision(label, display.colour.withAlpha(0.4f));
}

// Shows a stored division without touching syncPeriodMs or calling onSyncChanged, so restoring a
// state does not report it as a new choice. A length missing from the table is labelled "?"; for
// zero or less the label is ignored.
void LfoStrip::setSyncDivision(double beats)
{
    juce::String label = "?";
    for (int i = 1; i < numDivisions; ++i)
        if (std::abs(divisions[i].beats - beats) < 0.001)
        {
            label = divisions[i].label;
            break;
        }
    showSync(beats, label);
}

void LfoStrip::showDivisionMenu()
{
    juce::PopupMenu menu;
    for (const auto& d : divisions)
        menu.addItem(d.id, d.label);
    // The strip may be gone by the time the menu answers.
    juce::Component::SafePointer<LfoStrip> safe(this);
    PopupMenus::show(menu, juce::PopupMenu::Options().withTargetComponent(&buttonSlot.syncButton), [safe](int result) {
        if (safe != nullptr)
            safe->handleDivisionMenuResult(result);
    });
}

void LfoStrip::handleDivisionMenuResult(int result)
{
    if (result < 1 || result > numDivisions)
        return;
    const auto& d = divisions[result - 1];
    // One beat counts as 500 ms, its length at 120 BPM: 1/8d gives 375. The beats are reported
    // beside the period for a listener that follows another tempo.
    syncPeriodMs = d.beats <= 0.0 ? 0.0 : d.beats * 500.0;
    showSync(d.beats, d.label);
    if (onSyncChanged)
        onSyncChanged(syncPeriodMs, d.beats);
}
