/*
 * Draws one numbered slot button and turns mouse presses on it into state changes and callbacks.
 * One table of six toggle boxes drives both the drawing and the hit test, so what is seen and what
 * is clicked share the same geometry. A press passes through the size check, the info offer, the
 * empty-slot case and the right-button colour picker before it reaches a toggle or selection.
 * Drags are followed from mouseDown through mouseDrag to mouseUp with two flags, and the drop slot
 * is found among the sibling buttons of the same parent.
 */
#include "widgets/MagnetNumberButton.h"

#include "style/UiColours.h"
#include "widgets/BoxSize.h"
#include "widgets/ColourPicker.h"

#include <cmath>

namespace
{
struct BoxPlace
{
    MagnetNumberButton::Box box;
    const char* label;
    bool right;
    int row; // 0 top, 1 middle, 2 bottom
};

// Paint order and positions of the six toggle boxes.
constexpr BoxPlace kBoxes[] = {
    { MagnetNumberButton::Box::cluster1, "1", false, 0 }, { MagnetNumberButton::Box::cluster2, "2", true, 0 },
    { MagnetNumberButton::Box::anchor, "A", false, 1 },   { MagnetNumberButton::Box::reverse, "R", true, 1 },
    { MagnetNumberButton::Box::mute, "M", false, 2 },     { MagnetNumberButton::Box::park, "P", true, 2 },
};

// Half a pixel of inset, paired with the width and height minus one used below, puts one-pixel
// strokes on pixel centres and keeps the last edge inside the component.
constexpr float kX0 = 0.5f;
constexpr float kY0 = 0.5f;
} // namespace

MagnetNumberButton::MagnetNumberButton(int slot) : slotIndex(slot) {}

void MagnetNumberButton::setSelected(bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

// The shared colour applies until this button is given its own pair in the colour picker.
juce::Colour MagnetNumberButton::plusColour() const
{
    return hasOwnColours ? ownPlus : globalBlue;
}

juce::Colour MagnetNumberButton::minusColour() const
{
    return hasOwnColours ? ownMinus : globalRed;
}

void MagnetNumberButton::setPolarityColour(float polarity)
{
    // A NaN or infinite polarity is shown as the neutral middle, white. Below 0.5 the colour leans
    // to plus, above it to minus: 0.25 gives (0.5 - 0.25) * 2 = 0.5, halfway from white to the
    // plus colour, and 1 gives the full minus colour.
    const float x = std::isfinite(polarity) ? juce::jlimit(0.0f, 1.0f, polarity) : 0.5f;
    const auto colour = x <= 0.5f ? juce::Colours::white.interpolatedWith(plusColour(), (0.5f - x) * 2.0f)
                                  : juce::Colours::white.interpolatedWith(minusColour(), (x - 0.5f) * 2.0f);
    // An unchanged colour stops here, so repeated calls with a steady polarity cause no repaints.
    if (colour == faceColour)
        return;
    faceColour = colour;
    repaint();
}

// Boxes scale with the button but keep a two-pixel margin. A 101 by 101 button has w = h = 100, so
// boxes are 20 by 29, left ones start at x 2.5, right ones at 78.5, and the rows start at y 2.5,
// 36 and 69.5. Box::none has no table entry and gets an empty rectangle.
juce::Rectangle<float> MagnetNumberButton::boxBounds(Box box) const
{
    const float w = static_cast<float>(juce::jmax(0, getWidth() - 1));
    const float h = static_cast<float>(juce::jmax(0, getHeight() - 1));
    const float bw = 0.2f * w;
    const float bh = 0.29f * h;
    for (const auto& place : kBoxes)
    {
        if (place.box != box)
            continue;
        const float x = place.right ? kX0 + w - bw - 2.0f : kX0 + 2.0f;
        const float y = place.row == 0 ? kY0 + 2.0f : (place.row == 1 ? kY0 + (h - bh) / 2.0f : kY0 + h - bh - 2.0f);
        return { x, y, bw, bh };
    }
    return {};
}

MagnetNumberButton::Box MagnetNumberButton::boxAt(juce::Point<float> p) const
{
    for (const auto& place : kBoxes)
    {
        const auto r = boxBounds(place.box);
        // The left and top edges count as inside, the right and bottom ones do not.
        if (r.getX() <= p.x && p.x < r.getRight() && r.getY() <= p.y && p.y < r.getBottom())
            return place.box;
    }
    return Box::none;
}

juce::Point<float> MagnetNumberButton::discCentre() const
{
    const float w = static_cast<float>(juce::jmax(0, getWidth() - 1));
    const float h = static_cast<float>(juce::jmax(0, getHeight() - 1));
    // Three pixels are kept free on each side; the clamp stops a tiny button from producing a
    // negative extent.
    return { kX0 + 3.0f + juce::jmax(0.0f, w - 6.0f) / 2.0f, kY0 + 3.0f + juce::jmax(0.0f, h - 6.0f) / 2.0f };
}

float MagnetNumberButton::discRadius() const
{
    const float w = static_cast<float>(juce::jmax(0, getWidth() - 1));
    const float half = juce::jmax(0.0f, w - 6.0f) / 2.0f;
    // The radius grows from 30% of the available half width at size 0 to all of it at size 0.5,
    // and stays there for larger sizes. With w = 100, half is 47, so size 0.25 gives 14.1 + 16.45
    // = 30.55.
    return 0.3f * half + 0.7f * half * juce::jmin(1.0f, 2.0f * size);
}

void MagnetNumberButton::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(juce::jmax(0, getWidth() - 1));
    const float h = static_cast<float>(juce::jmax(0, getHeight() - 1));
    const juce::Rectangle<float> r(kX0, kY0, w, h);

    // Below the usable size only a flat fill is drawn; the mouse handlers test the same condition,
    // so such a button does not react either.
    if (isTooSmallToUse(getWidth(), getHeight()))
    {
        g.setColour(occupied ? magnetButtonFillColour : juce::Colour(0xFF0A0A1E));
        g.fillRect(getLocalBounds());
        return;
    }

    if (! occupied)
    {
        g.setColour(juce::Colour(0xFF0A0A1E));
        g.fillRoundedRectangle(r, 4.0f);
        return;
    }

    const bool lit = selected || grouped;
    g.setColour(lit ? magnetButtonFillColour.brighter(0.1f) : magnetButtonFillColour);
    g.fillRoundedRectangle(r, 4.0f);
    if (lit)
    {
        g.setColour(magnetButtonHighlightColour);
        g.fillRoundedRectangle(r, 4.0f);
    }

    const auto centre = discCentre();
    const float radius = discRadius();
    g.setColour(faceColour);
    g.drawEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, 1.0f);

    const juce::PathStrokeType outer(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType inner(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The count is clamped to 0 to 4 before it is used to index the directions and colours.
    for (int i = 0; i < juce::jlimit(0, 4, modArcs.count); ++i)
    {
        const auto d = modArcs.directions[i];
        const float len = std::sqrt(d.dx * d.dx + d.dy * d.dy);
        // Written as a negated comparison so that a NaN length is skipped along with the very
        // short ones.
        if (! (len >= 0.002f))
            continue;
        // The minus sign on dy matches the one in the point formula below: screen y grows
        // downwards, and together they centre the arc on the side the direction points to.
        const float a0 = std::atan2(-d.dy, d.dx);
        // Longer directions give wider arcs, up to a half circle: length 0.1 spans 1.2 radians,
        // and the cap is reached at about 0.26.
        const float span = juce::jmin(12.0f * len, juce::MathConstants<float>::pi);
        juce::Path arc;
        for (int j = 0; j <= 16; ++j)
        {
            const float a = a0 - span / 2.0f + span * static_cast<float>(j) / 16.0f;
            const juce::Point<float> p(centre.x + radius * std::cos(a), centre.y - radius * std::sin(a));
            if (j == 0)
                arc.startNewSubPath(p);
            else
                arc.lineTo(p);
        }
        // The white stroke is four wide and the coloured one over it two, which leaves a one-pixel
        // white rim on either side.
        g.setColour(juce::Colours::white);
        g.strokePath(arc, outer);
        g.setColour(modArcs.colours[i]);
        g.strokePath(arc, inner);
    }

    g.setColour(faceColour);
    g.setFont(juce::Font(juce::jmax(7.0f, 0.35f * juce::jmin(w, h))));
    g.drawText(juce::String(slotIndex + 1), r, juce::Justification::centred, false);

    // The 0.29 is the box height fraction from boxBounds, so labels take 55% of a box; change the
    // two together.
    const float labelHeight = juce::jmax(5.0f, 0.55f * 0.29f * h);
    for (const auto& place : kBoxes)
    {
        const auto box = boxBounds(place.box);
        bool on = false;
        juce::Colour fill(0xFF1A1A30);
        switch (place.box)
        {
            case Box::mute: on = muted; if (on) fill = juce::Colour(0xFFFF5252); break;
            case Box::anchor: on = anchored; if (on) fill = juce::Colour(0xFF00E676); break;
            case Box::reverse: on = reversed; if (on) fill = juce::Colour(0xFF42A5F5); break;
            case Box::park: on = parked; break;
            // The cluster boxes change only their fill; `on` stays false, so their labels keep the
            // dimmer white even when chosen.
            case Box::cluster1: if (cluster == 0) fill = clusterColours[0]; break;
            case Box::cluster2: if (cluster == 1) fill = clusterColours[1]; break;
            case Box::none: break;
        }
        g.setColour(fill);
        g.fillRoundedRectangle(box, 2.0f);
        g.setColour(juce::Colour(0xFF4A4A4A));
        g.drawRoundedRectangle(box, 2.0f, 0.5f);
        // Park is filled after the outline, so its active colour covers the border too, unlike the
        // other boxes.
        if (place.box == Box::park && parked)
        {
            g.setColour(juce::Colour(0xFFFFA726));
            g.fillRoundedRectangle(box, 2.0f);
        }
        g.setColour(on ? juce::Colours::white : juce::Colours::white.withAlpha(0.7f));
        g.setFont(juce::Font(labelHeight));
        g.drawText(place.label, box, juce::Justification::centred, false);
    }
}

// Looks only at direct children of the same parent and returns the first match in child order,
// never this button itself.
MagnetNumberButton* MagnetNumberButton::siblingUnder(juce::Point<int> screenPosition, bool emptyOnly) const
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildren())
    {
        auto* other = dynamic_cast<MagnetNumberButton*>(child);
        if (other == nullptr || other == this || (emptyOnly && other->occupied))
            continue;
        if (other->getScreenBounds().contains(screenPosition))
            return other;
    }
    return nullptr;
}

void MagnetNumberButton::openColourPicker(Box box)
{
    auto* parent = getTopLevelComponent();
    const auto area = getScreenBounds();
    // The picker's callbacks can outlive this button, so they hold a safe pointer, which turns
    // null when the button is deleted, and not a bare `this`.
    juce::Component::SafePointer<MagnetNumberButton> safe(this);

    // A cluster box opens its own picker only when a cluster colour handler is set; otherwise it
    // falls through to the polarity panel like the rest of the button.
    if (onClusterColour && (box == Box::cluster1 || box == Box::cluster2))
    {
        const int index = box == Box::cluster1 ? 0 : 1;
        ColourPicker::show(parent, area, clusterColours[index], [safe, index](juce::Colour c) {
            if (safe == nullptr)
                return;
            safe->clusterColours[index] = c;
            if (safe->onClusterColour)
                safe->onClusterColour(index, c);
        });
        return;
    }

    ColourPicker::showPolarityPanel(
        parent, area, plusColour(), plusColour(), minusColour(), "All Magnets", "This Magnet",
        [safe](juce::Colour plus, juce::Colour minus) {
            // The shared colours are stored before the pointer is tested, so the choice for all
            // magnets holds even if this button has gone. The face colour is not touched here; the
            // next setPolarityColour call picks up the new pair.
            globalBlue = plus;
            globalRed = minus;
            if (safe != nullptr && safe->onPolarityColours)
                safe->onPolarityColours(safe->slotIndex, plus, minus, true);
        },
        [safe](juce::Colour plus, juce::Colour minus) {
            if (safe == nullptr)
                return;
            safe->hasOwnColours = true;
            safe->ownPlus = plus;
            safe->ownMinus = minus;
            if (safe->onPolarityColours)
                safe->onPolarityColours(safe->slotIndex, plus, minus, false);
        });
}

// State is changed before its callback runs, so a handler that reads the button sees the new
// value.
void MagnetNumberButton::toggle(Box box)
{
    const auto run = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    switch (box)
    {
        case Box::cluster1:
            // The two cluster boxes share one value and exclude each other: pressing the active
            // one clears it to -1, pressing the other switches straight over.
            cluster = cluster == 0 ? -1 : 0;
            repaint();
            if (onClusterChanged)
                onClusterChanged(cluster);
            break;
        case Box::cluster2:
            cluster = cluster == 1 ? -1 : 1;
            repaint();
            if (onClusterChanged)
                onClusterChanged(cluster);
            break;
        case Box::mute: muted = ! muted; repaint(); run(onMuteToggled); break;
        case Box::anchor: anchored = ! anchored; repaint(); run(onAnchorToggled); break;
        case Box::reverse: reversed = ! reversed; repaint(); run(onReverseToggled); break;
        case Box::park: parked = ! parked; repaint(); run(onParkToggled); break;
        case Box::none: break;
    }
}

void MagnetNumberButton::mouseDown(const juce::MouseEvent& e)
{
    // Both drag flags are cleared before any early return, so a press that is not handled cannot
    // continue an earlier drag.
    dragCandidate = false;
    dragging = false;
    if (isTooSmallToUse(getWidth(), getHeight()))
        return;
    if (occupied ? info.offerPress(*this, "Magnet " + juce::String(slotIndex + 1), helpText)
                 : info.offerPress(*this, "Empty Slot", emptyHelpText))
        return;

    if (! occupied)
    {
        if (! e.mods.isRightButtonDown() && onEmptyClick)
            onEmptyClick();
        return;
    }

    const auto box = boxAt(e.position);
    if (e.mods.isRightButtonDown())
    {
        openColourPicker(box);
        return;
    }

    // Set only for a non-right press on an occupied slot, and before the toggle, so a drag may
    // also begin on one of the boxes.
    dragCandidate = true;
    if (box != Box::none)
        toggle(box);
    else if (e.mods.isShiftDown())
    {
        if (onShiftClick)
            onShiftClick();
    }
    else if (onSelect)
        onSelect();
}

void MagnetNumberButton::mouseDrag(const juce::MouseEvent& e)
{
    if (! dragCandidate || ! occupied)
        return;
    // The drag starts once the pointer is more than five pixels from the press, and then stays on
    // even if it moves back.
    if (! dragging && e.getDistanceFromDragStart() > 5)
        dragging = true;
    if (! dragging)
        return;
    // Only empty slots are reported while hovering, with -1 for no target; the release in mouseUp
    // accepts occupied slots as well.
    auto* target = siblingUnder(e.getScreenPosition(), true);
    if (onDragHover)
        onDragHover(target != nullptr ? target->slotIndex : -1);
}

void MagnetNumberButton::mouseUp(const juce::MouseEvent& e)
{
    dragCandidate = false;
    if (! dragging)
        return;
    dragging = false;
    // The hover mark is cleared before the drop is reported, and also when the release hits no
    // slot.
    if (onDragHover)
        onDragHover(-1);
    if (auto* target = siblingUnder(e.getScreenPosition(), false))
        if (onDragRelease)
            onDragRelease(slotIndex, target->slotIndex);
}

// mouseDown has already handled both presses by now, so this comes on top of their selecting or
// toggling.
void MagnetNumberButton::mouseDoubleClick(const juce::MouseEvent&)
{
    if (occupied && ! isTooSmallToUse(getWidth(), getHeight()) && onDoubleClick)
        onDoubleClick();
}
