/*
 * Turns mouse input into value changes and redraws the face from the value and the router's
 * mappings. A press is offered in turn to info mode, the right-click actions and the assign
 * gesture, and only one that all of them decline starts a value drag. Changes made here pass
 * through refresh before onValueChange runs, so a callback sees a face that is up to date. The
 * value is kept in its own units and normalised to 0..1 for drawing.
 */
#include "widgets/KnobController.h"

#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "widgets/ColourPicker.h"
#include "widgets/ModSourceKind.h"

#include <algorithm>
#include <cmath>

namespace
{
// Arc record filled by the n-th used slot: the first two go outside the
// track (the first one outermost), the next two inside.
constexpr int arcOrder[MiniKnob::numArcs] = { 1, 0, 2, 3 };
} // namespace

KnobController::KnobController() : KnobController(juce::String())
{
}

KnobController::KnobController(const juce::String& name) : face(name)
{
    setName(name);
    // The face covers the whole knob, so it must let presses through to this component.
    face.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(face);
}

KnobController::~KnobController() = default;

void KnobController::setRange(double newMinimum, double newMaximum, double newDefault)
{
    minimum = newMinimum;
    maximum = newMaximum;
    defaultValue = newDefault;
    // Sets the value to the new default without calling onValueChange, so binding a knob does not
    // look like an edit.
    value = newDefault;
    refresh();
}

void KnobController::setValue(double v, bool notify)
{
    v = juce::jlimit(minimum, maximum, v);
    // An unchanged value ends here, so a callback that sets the same value again does not loop.
    if (v == value)
        return;
    value = v;
    refresh();
    if (notify && onValueChange)
        onValueChange();
}

float KnobController::getNormalisedValue() const noexcept
{
    // An empty range reads as 0 instead of dividing by zero.
    return maximum == minimum ? 0.0f : (float) ((value - minimum) / (maximum - minimum));
}

void KnobController::refresh()
{
    const float c = getNormalisedValue();
    face.setDisplayValue(c);

    auto* router = gesture.router;
    const ModMapping* slots = router != nullptr && gesture.target >= 0 ? router->getMappings(gesture.target) : nullptr;
    if (slots == nullptr)
        return;

    int used = 0, colours = 0;
    bool filled[MiniKnob::numArcs] = {};
    for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
    {
        const auto& slot = slots[i];
        if (!slot.isUsed())
            continue;
        const int s = slot.getSource();
        if (s < 0 || s >= ModRouter::numSources)
            continue; // a slot being freed
        const float a = slot.getAmount();

        // The reach of the modulation around the value c. A lo of -1 lies outside 0..1, so it
        // cannot be mistaken for a position.
        float hi = 0.0f, lo = -1.0f;
        switch (modSourceKind(s))
        {
            case ModSourceKind::macro:
                // The sign is kept: with c 0.5 and a -0.2, hi is 0.3 and lo is 0.7.
                hi = juce::jlimit(0.0f, 1.0f, c + a);
                lo = juce::jlimit(0.0f, 1.0f, c - a);
                break;
            case ModSourceKind::stepSequencer:
                // The amount's sign is dropped, so hi is never below lo.
                hi = juce::jlimit(0.0f, 1.0f, c + std::abs(a));
                lo = juce::jlimit(0.0f, 1.0f, c - std::abs(a));
                break;
            case ModSourceKind::envelope:
                hi = juce::jlimit(0.0f, 1.0f, c + a);
                lo = -1.0f;
                break;
            case ModSourceKind::bipolar:
            {
                // Shortened to the nearer end of the range so that both sides stay equal: c 0.8
                // with a 0.5 leaves 0.2, an arc from 0.6 to 1.0.
                const float l = std::min({ c, 1.0f - c, std::abs(a) });
                hi = c + l;
                lo = c - l;
                break;
            }
        }

        const uint32_t colour = router->getSourceColour(s);
        // Colours and arcs have separate limits, so a mapping beyond the last arc can still add
        // its colour to the ring.
        if (colours < MiniKnob::maxSourceColours)
            face.sourceColours[colours++] = colour;
        if (used < MiniKnob::numArcs)
        {
            auto& arc = face.arcs[arcOrder[used]];
            arc.active = true;
            arc.hi = hi;
            arc.lo = lo;
            arc.colour = juce::Colour(colour);
            filled[arcOrder[used]] = true;
        }
        ++used;
    }
    face.sourceColourCount = colours;
    // Switches off arcs left from an earlier refresh whose mappings are gone.
    for (int i = 0; i < MiniKnob::numArcs; ++i)
        if (!filled[i])
            face.arcs[i].active = false;
    face.repaint();
}

juce::String KnobController::getTitle() const
{
    return face.caption.isNotEmpty() ? face.caption : face.getName();
}

void KnobController::resized()
{
    face.setBounds(getLocalBounds());
}

bool KnobController::inCaptionStrip(juce::Point<int> p) const
{
    // The caption may be higher than a small knob, so the strip is held to the knob's height.
    const int strip = std::min(face.captionHeight, getHeight());
    return getLocalBounds().removeFromBottom(strip).contains(p);
}

void KnobController::openCaptionPicker()
{
    const int strip = std::min(face.captionHeight, getHeight());
    const auto area = localAreaToGlobal(getLocalBounds().removeFromBottom(strip));
    // The picker's callbacks can run after the knob has been destroyed; through this pointer they
    // then do nothing.
    juce::Component::SafePointer<KnobController> self(this);
    auto* top = getTopLevelComponent();

    if (colourGroup.isNotEmpty() && onGroupColour)
    {
        ColourPicker::showGroupPanel(
            top, area, face.captionColour, "Group", "Individual",
            [self](juce::Colour c) {
                if (self == nullptr)
                    return;
                if (self->onGroupColour)
                    self->onGroupColour(c);
                // Tested again because the group handler may have destroyed this knob.
                if (self != nullptr && self->onColourChanged)
                    self->onColourChanged();
            },
            [self](juce::Colour c) {
                if (self == nullptr)
                    return;
                self->face.captionColour = c;
                self->face.repaint();
                if (self->onColourChanged)
                    self->onColourChanged();
            });
    }
    else
    {
        ColourPicker::show(top, area, face.captionColour, [self](juce::Colour c) {
            if (self == nullptr)
                return;
            self->face.captionColour = c;
            self->face.repaint();
        });
    }
}

void KnobController::applyDrag(const juce::MouseEvent& e)
{
    const double dy = (double) (e.position.y - e.mouseDownPosition.y);
    // Measured from the press rather than the last event, so rounding does not add up. Moving up
    // raises the value: from 2 in a range of 0..10, 50 px up adds 10 * 50 / 200 and gives 4.5.
    const double v = juce::jlimit(minimum, maximum, dragStartValue + (maximum - minimum) * (-dy / pixelsPerRange));
    if (v == value)
        return;
    value = v;
    refresh();
    if (onValueChange)
        onValueChange();
}

void KnobController::mouseDown(const juce::MouseEvent& e)
{
    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", ("KNOB_MOUSEDOWN name=" + face.getName() + " paramId="
                                                 + juce::String(gesture.target) + " assignActive="
                                                 + juce::String(gesture.isAssigning() ? 1 : 0))
                                                    .toRawUTF8());

    // Comes first, so that in info mode a press neither changes the knob nor opens a picker.
    if (info.offerPress(*this, getTitle(), helpText, this))
        return;

    if (e.mods.isRightButtonDown() && !gesture.active)
    {
        if (inCaptionStrip(e.getPosition()))
        {
            openCaptionPicker();
            return;
        }
        // When this returns false, the right press carries on below like any other.
        if (gesture.clearTargetModulation())
        {
            refresh();
            repaint();
            return;
        }
    }

    // Set before the gesture is asked, because a press it takes can still move the value through
    // applyDrag in mouseDrag, and that path returns before the assignment further down.
    dragStartValue = value;
    if (gesture.mouseDown(e, getNormalisedValue(), (float) getWidth() / 2.0f, &face.preview, face.captionHeight,
                          (float) getHeight()))
    {
        repaint();
        face.repaint();
        return;
    }
    dragging = true;
    dragStartValue = value;
    if (onDragStart)
        onDragStart();
}

void KnobController::mouseDrag(const juce::MouseEvent& e)
{
    if (gesture.mouseDrag(e, &face.preview))
    {
        // The gesture owns this drag, yet one that began in its centre zone also turns the knob,
        // without onDragStart or onDragEnd.
        if (gesture.active && gesture.centreZone)
            applyDrag(e);
        repaint();
        face.repaint();
        return;
    }
    if (dragging)
        applyDrag(e);
}

void KnobController::mouseUp(const juce::MouseEvent& e)
{
    if (gesture.mouseUp(e, getNormalisedValue(), &face.preview))
    {
        repaint();
        face.repaint();
        return;
    }
    // Only a press that opened a drag gesture closes one: info-mode presses,
    // right-click clears and picker openings never sent onDragStart.
    if (!dragging)
        return;
    dragging = false;
    if (onDragEnd)
        onDragEnd();
}

void KnobController::mouseDoubleClick(const juce::MouseEvent&)
{
    // Notifies even if the value was already the default, and calls onValueChange before onReset.
    value = defaultValue;
    refresh();
    if (onValueChange)
        onValueChange();
    if (onReset)
        onReset();
}

void KnobController::mouseEnter(const juce::MouseEvent&)
{
    if (gesture.isAssigning())
    {
        face.highlight = true;
        face.repaint();
    }
}

void KnobController::mouseExit(const juce::MouseEvent&)
{
    // Tests the highlight and not the gesture, since assigning may have ended while the pointer
    // was over the knob.
    if (face.highlight)
    {
        face.highlight = false;
        face.repaint();
    }
}
