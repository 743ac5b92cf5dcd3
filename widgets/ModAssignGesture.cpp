/*
 * Turns a press, drag and release on a knob into a modulation mapping while the router has a
 * source waiting to be assigned. mouseDown must accept the press first; it fixes the source and
 * the starting value. mouseDrag then tracks one sweep and shows it in the preview, and mouseUp
 * turns the sweep, or a plain click, into an amount and sometimes a new base value. The drag and
 * release do nothing unless a press was accepted. Positions of magnets are assigned by a separate
 * free function.
 */
#include "widgets/ModAssignGesture.h"

#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "widgets/KnobTrack.h"
#include "widgets/ModSourceKind.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pixelsPerRange = 200.0f;
constexpr float deadZone = 0.002f;
constexpr float minimumSpan = 0.01f;

void logLine(const char* category, const juce::String& text)
{
    DebugLog::getInstance().log(category, text.toRawUTF8());
}

juce::String num(float v)
{
    return juce::String(v, 4);
}
} // namespace

bool ModAssignGesture::isAssigning() const noexcept
{
    return router != nullptr && router->assignSource.load(std::memory_order_relaxed) >= 0;
}

bool ModAssignGesture::mouseDown(const juce::MouseEvent& e, float value, float centreX, AssignPreview* preview,
                                 int captionHeight, float height)
{
    const int assigning = router != nullptr ? router->assignSource.load(std::memory_order_relaxed) : -1;
    if (router == nullptr || assigning < 0 || target < 0)
    {
        if (DebugLog::wants("statedbg"))
            logLine("statedbg", "ASSIGN_REJECT router=" + juce::String(router != nullptr ? 1 : 0) + " assignActive="
                                    + juce::String(assigning >= 0 ? 1 : 0) + " paramId=" + juce::String(target));
        return false;
    }

    // The source is kept for the whole gesture, so a change of the router's assignSource during
    // the drag does not affect it.
    source = assigning;
    if (DebugLog::wants("statedbg"))
        logLine("statedbg", "ASSIGN_HIT paramId=" + juce::String(target) + " src=" + juce::String(source));

    invert = e.mods.isRightButtonDown() || e.mods.isCtrlDown();

    wasMapped = anyUsedSlot([this](int s) { return s == source; });

    const float width = 2.0f * centreX;
    // Without a usable height the knob is taken as square, with its width as height.
    const float h0 = height > 0.0f ? height : width;
    const float h = h0 - (float) captionHeight;
    const float centreY = h / 2.0f + 3.0f;
    const auto p = e.getPosition().toFloat();
    const float d = p.getDistanceFrom({ centreX, centreY });
    const float capRadius = knobtrack::capRadius(std::min(h, width));

    centreZone = d <= capRadius;
    active = true;
    moved = false;

    float start = value;
    if (!centreZone)
    {
        // atan2 measures from 3 o'clock, so a quarter turn is added to measure from 12 o'clock.
        // Full turns then bring the angle to the track's start or beyond, where it can be read as
        // a fraction of the range.
        float angle = std::atan2(p.y - centreY, p.x - centreX) + knobtrack::pi / 2.0f;
        while (angle < knobtrack::startAngle)
            angle += 2.0f * knobtrack::pi;
        start = (angle - knobtrack::startAngle) / knobtrack::angleRange;
        // A press in the gap between the track's ends goes to the end on its own side: 0 on the
        // left half, 1 on the right.
        if (start < 0.0f || start > 1.0f)
            start = p.x < centreX ? 0.0f : 1.0f;
    }

    // With both ends equal, a release without a drag has a span of 0 and counts as a click.
    dragStart = dragEnd = last = start;
    offset = 0.0f;
    direction = 0;
    if (preview != nullptr)
        preview->active = false;

    if (DebugLog::wants("modassign"))
        logLine("modassign", "mouseDown paramId=" + juce::String(target) + " src=" + juce::String(source) + " px="
                                 + num(p.x) + " py=" + num(p.y) + " cx=" + num(centreX) + " cy=" + num(centreY)
                                 + " dist=" + num(d) + " centreR=" + num(capRadius) + " centre="
                                 + juce::String(centreZone ? 1 : 0) + " start=" + num(start)
                                 + " wasMapped=" + juce::String(wasMapped ? 1 : 0) + " invert="
                                 + juce::String(invert ? 1 : 0));
    return true;
}

bool ModAssignGesture::mouseDrag(const juce::MouseEvent& e, AssignPreview* preview)
{
    if (!active)
        return false;

    // Screen y grows downwards, so the sign is turned to make an upward drag positive; 40 pixels
    // up give 0.2.
    const float a = -(e.position.y - e.mouseDownPosition.y) / pixelsPerRange;
    if (!moved)
    {
        if (std::abs(a) < deadZone)
            return true;
        moved = true;
        // The first real movement replaces the old mapping. Clearing wasMapped keeps mouseUp from
        // treating this as a click that removes a mapping.
        if (wasMapped)
        {
            removeExisting();
            wasMapped = false;
        }
    }

    const float c = juce::jlimit(0.0f, 1.0f, a - offset + dragStart);
    float end = c;
    if (direction != 0)
    {
        // An unchanged value keeps the direction, so pushing on past 0 or 1 is no reversal.
        // Example: from 0.5, up to a = 0.2 gives 0.7; back to a = 0.15 would give 0.65, so the
        // sweep restarts at 0.7 with offset 0.15. At a = 0.05 the value is 0.6 and the sweep runs
        // from 0.7 to 0.6.
        const int now = c > last ? 1 : (c < last ? -1 : direction);
        if (now != direction)
        {
            // A reversal: the sweep starts again at the turning point.
            dragStart = last;
            offset = a;
            direction = now;
            end = last;
        }
    }
    else if (c != last)
    {
        direction = c > last ? 1 : -1;
    }

    dragEnd = last = end;
    if (preview != nullptr)
    {
        preview->active = true;
        preview->start = dragStart;
        preview->end = dragEnd;
    }
    return true;
}

bool ModAssignGesture::addMapping(float amount)
{
    const bool added = router->addMapping(source, target, amount);
    if (!added && DebugLog::wants("modassign"))
        logLine("modassign", "addMapping refused (slots full) paramId=" + juce::String(target) + " src="
                                 + juce::String(source));
    return added;
}

void ModAssignGesture::removeExisting()
{
    router->removeMapping(source, target);
}

bool ModAssignGesture::mouseUp(const juce::MouseEvent&, float x, AssignPreview* preview)
{
    if (!active)
        return false;
    // Cleared before the callbacks run, so a release arriving again is ignored.
    active = false;

    const float lo = std::min(dragStart, dragEnd), hi = std::max(dragStart, dragEnd);
    const float span = hi - lo;
    const bool logging = DebugLog::wants("modassign");
    if (logging)
        logLine("modassign", "handleMouseUp srcIdx=" + juce::String(source) + " span=" + num(span) + " value=" + num(x)
                                 + " centre=" + juce::String(centreZone ? 1 : 0));

    // The callbacks run only for a change that happened: a refused
    // addMapping (eight slots in use) leaves value and mappings alone.
    auto added = [this](float amount, bool moveBase, float base) {
        if (!addMapping(amount))
            return;
        if (moveBase && onBaseValue)
            onBaseValue(base);
        if (onMappingChanged)
            onMappingChanged(target, source, true);
    };
    auto removed = [this] {
        removeExisting();
        if (onMappingChanged)
            onMappingChanged(target, source, false);
    };

    const auto kind = modSourceKind(source);
    if (kind == ModSourceKind::macro)
    {
        // A macro gets the middle of the sweep as base and half its span as amount, whatever the
        // direction: 0.2 to 0.6 and 0.6 to 0.2 both give base 0.4 and amount 0.2. A click removes
        // an existing mapping, or else adds the larger distance to an end, 0.7 at value 0.3, and
        // leaves the base alone.
        if (span > minimumSpan)
        {
            if (wasMapped)
                removeExisting();
            added(span / 2.0f, true, (dragStart + dragEnd) / 2.0f);
        }
        else if (wasMapped)
            removed();
        else
            added(std::max(1.0f - x, x), false, 0.0f);
    }
    else if (span > minimumSpan)
    {
        if (kind == ModSourceKind::envelope)
        {
            // An envelope starts from its base, so the base is where the sweep began and the
            // amount is the signed distance: 0.2 to 0.6 gives base 0.2 and amount 0.4.
            const float amount = dragEnd - dragStart;
            if (logging)
                logLine("modassign", "  ENV DRAG: base=" + num(dragStart) + " amount=" + num(amount));
            added(amount, true, dragStart);
        }
        else
        {
            // The other kinds are centred, with the sign following the direction: 0.6 to 0.2 gives
            // base 0.4 and amount -0.2.
            const float amount = (dragEnd - dragStart) / 2.0f;
            if (logging)
                logLine("modassign", "  LFO DRAG: mid=" + num((dragStart + dragEnd) / 2.0f) + " amount=" + num(amount));
            added(amount, true, (dragStart + dragEnd) / 2.0f);
        }
    }
    else if (wasMapped)
    {
        removed();
    }
    else if (centreZone)
    {
        float amount = 0.0f;
        if (kind == ModSourceKind::stepSequencer)
        {
            amount = std::max(1.0f - x, x) * (invert ? -1.0f : 1.0f);
            if (logging)
                logLine("modassign", "  STEPSEQ CLICK (center): amount=" + num(amount));
        }
        else if (kind == ModSourceKind::bipolar)
        {
            // The smaller distance to an end keeps a swing both ways inside the range: 0.3 at
            // value 0.3. At 0 or 1 that would be nothing, so half the range is used.
            amount = std::min(1.0f - x, x) * (invert ? -1.0f : 1.0f);
            if (std::abs(amount) < minimumSpan)
                amount = invert ? -0.5f : 0.5f;
            if (logging)
                logLine("modassign", "  LFO CLICK (center): amount=" + num(amount));
        }
        else
        {
            // Reaches from the value to the top, or to the bottom when inverted: 0.7 or -0.3 at
            // value 0.3. A value already at that end gets a full amount instead of zero.
            amount = invert ? -x : 1.0f - x;
            if (std::abs(amount) < minimumSpan)
                amount = invert ? -1.0f : 1.0f;
            if (logging)
                logLine("modassign", "  ENV CLICK (center): amount=" + num(amount));
        }
        added(amount, false, 0.0f);
    }
    else
    {
        // A click on the track makes the range run between the value and the clicked point. From
        // 0.3 to 0.8 an envelope gets amount 0.5 with its base kept; other kinds get amount 0.25
        // and base 0.55. A point too close to the value adds nothing.
        const float p = dragStart;
        if (kind == ModSourceKind::envelope)
        {
            const float amount = p - x;
            if (std::abs(amount) >= minimumSpan)
                added(amount, false, 0.0f);
        }
        else
        {
            const float amount = (p - x) / 2.0f;
            if (std::abs(amount) >= minimumSpan)
                added(amount, true, (p + x) / 2.0f);
        }
    }

    if (preview != nullptr)
        preview->active = false;
    if (logging)
        logLine("modassign", "mouseUp paramId=" + juce::String(target) + " didDrag=" + (span > minimumSpan ? "YES" : "NO")
                                 + " dragStartNorm=" + num(dragStart) + " dragEndNorm=" + num(dragEnd)
                                 + " lo=" + num(lo) + " hi=" + num(hi));
    return true;
}

bool ModAssignGesture::clearTargetModulation()
{
    if (router == nullptr || target < 0 || router->getNumMappings(target) < 1)
        return false;
    router->clearTarget(target);
    // Source -1 tells the listener that the mappings of all sources are gone from this target.
    if (onMappingChanged)
        onMappingChanged(target, -1, false);
    return true;
}

juce::Point<float> assignPositionModulation(int source, PosModSlot (&slots)[kPosModSlotsPerMagnet], float startX,
                                            float startY, float endX, float endY)
{
    // A slot already held by this source is looked for first, so assigning again overwrites it
    // even if a free slot comes earlier. With neither, the slots stay untouched and the start
    // point is returned.
    PosModSlot* slot = nullptr;
    for (auto& s : slots)
        if (s.active && s.source == source)
        {
            slot = &s;
            break;
        }
    if (slot == nullptr)
        for (auto& s : slots)
            if (!s.active)
            {
                slot = &s;
                break;
            }
    if (slot == nullptr)
        return { startX, startY };

    slot->active = true;
    slot->source = source;
    const bool centred = (source >= 2 && source <= 11) || (source >= 20 && source <= 31) || source >= 40;
    // A centred source is stored from the middle of the stroke to its end: (0, 0) to (4, 2) gives
    // start (2, 1) and end (4, 2), and returns (2, 1).
    if (centred)
    {
        const juce::Point<float> mid((startX + endX) / 2.0f, (startY + endY) / 2.0f);
        slot->startX = mid.x;
        slot->startY = mid.y;
        slot->endX = endX;
        slot->endY = endY;
        return mid;
    }
    slot->startX = startX;
    slot->startY = startY;
    slot->endX = endX;
    slot->endY = endY;
    return { startX, startY };
}

bool ModAssignGesture::anyUsedSlot(const std::function<bool(int source)>& match) const
{
    if (router == nullptr || target < 0)
        return false;
    const auto* slots = router->getMappings(target);
    if (slots == nullptr)
        return false;
    for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
        if (slots[i].isUsed() && match(slots[i].getSource()))
            return true;
    return false;
}
