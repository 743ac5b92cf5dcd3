// The mouse side of the waveform screen: create, grab, move, resize, flick,
// duplicate, delete, record motion lanes and assign position modulation.
#include "widgets/WaveformScreen.h"

#include "engine/ViewCentre.h"
#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "widgets/ModAssignGesture.h"

#include <cmath>

using namespace waveview;

namespace
{
// magId(2, "posX") gives "mag2_posX". The other scheme, indexed() below, puts the number last, so
// indexed("magSize", 2) gives "magSize2". Each parameter answers to one of the two, and
// setParameter silently skips an id it cannot find.
juce::String magId(int i, const char* suffix)
{
    return "mag" + juce::String(i) + "_" + suffix;
}

juce::String indexed(const char* prefix, int i)
{
    return prefix + juce::String(i);
}

void logDrag(const juce::String& line)
{
    if (DebugLog::wants("drag"))
        DebugLog::getInstance().log("drag", line);
}
} // namespace

// Finds the lowest unused slot, or -1 when all are taken. It reserves nothing: the slot stays free
// until its exists flag is set.
int WaveformScreen::firstFreeSlot() const noexcept
{
    for (int i = 0; i < magnetCount; ++i)
        if (!magnets[i].exists)
            return i;
    return -1;
}

// Pass normalised as true when the value is already on the host's 0 to 1 scale, and false when it
// is in the parameter's own units and must go through its range first. Without a parameter tree or
// a matching id the call does nothing.
void WaveformScreen::setParameter(const juce::String& id, float value, bool normalised)
{
    if (parameters == nullptr)
        return;
    auto* p = parameters->getParameter(id);
    if (p == nullptr)
        return;
    p->setValueNotifyingHost(normalised ? value : p->convertTo0to1(value));
}

// Positions run from 0 to 1 with y growing downwards, while these knobs run from -1 to 1 with up
// positive. So x = 0.75 becomes 0.5, and y = 0.25 also becomes 0.5. Either knob may be absent
// without affecting the other.
void WaveformScreen::writeEdited(float x, float y)
{
    if (editedLeftRight != nullptr)
        editedLeftRight->setValueNotifyingHost(editedLeftRight->convertTo0to1(2.0f * x - 1.0f));
    if (editedUpDown != nullptr)
        editedUpDown->setValueNotifyingHost(editedUpDown->convertTo0to1(1.0f - 2.0f * y));
}

// Undoes the view step by step to turn a mouse point into a magnet position: first the phase, then
// zoom with its warp and centre, then magZoom and magCentre. That is the reverse of the order in
// which seenShape applies them, so a step added there needs its inverse here at the mirrored
// place. The result may lie outside 0 to 1, and callers clamp it where they need to. The box must
// not be empty, because its width is a divisor.
juce::Point<float> WaveformScreen::mouseToPosition(juce::Point<float> p, const MagnetView& v, bool creating) const noexcept
{
    const auto b = box();
    const float hN = (p.x - b.left) / b.innerW;

    const float s = screenYToValue(p.y, v.zoomY, b);
    float y = (1.0f - s) / 2.0f;
    // The remap works on the -1 to 1 value, so y is turned back into that form for the call and
    // converted again afterwards.
    if (counts(v.centreY))
        y = (1.0f - remapAroundCentre(1.0f - 2.0f * y, v.centreY)) / 2.0f;

    // seenShape subtracts the phase, so it is added back here and wrapped into the cycle.
    const float w0 = counts(v.phase) ? wrapUnit(v.phase + hN) : hN;
    const auto zw = ZoomWindow::forZoom(v.zoomX);
    float x;
    if (zw.zoomedIn)
    {
        // When zoomed in, the screen has three parts: a band from bandMin to bandMax showing the
        // magnified window lo to hi, and a strip on either side holding the rest of the cycle.
        // Each part has its own inverse.
        if (w0 >= zw.bandMin && w0 <= zw.bandMax)
        {
            float e = (w0 - zw.bandMin) / (zw.bandMax - zw.bandMin);
            if (counts(v.centreX))
                e = removeCentreShift(e, 0.98f * v.centreX);
            // The centre shift belongs to the band's own 0 to 1 scale and is removed before the
            // magnification. The warp belongs to the cycle and is removed after it. With a factor
            // of 4, the band's right end e = 1 becomes 0.625.
            x = (e - 0.5f) / zw.factor + 0.5f;
            if (counts(v.warpX))
                x = unwarpInWindow(x, v.warpX, zw.lo, zw.hi);
        }
        else if (w0 < zw.bandMin)
        {
            // The left strip maps linearly onto 0 to lo. A band that starts at the screen's edge
            // leaves no strip, and the test avoids dividing by its zero width.
            x = zw.bandMin <= 0.0001f ? 0.0f : w0 / zw.bandMin * zw.lo;
        }
        else
        {
            // Mirror of the left strip, onto hi to 1. With bandMax 0.8 and hi 0.6, a point at 0.9
            // is halfway along the strip and gives 0.8.
            x = 1.0f - zw.bandMax <= 0.0001f ? 1.0f : (w0 - zw.bandMax) / (1.0f - zw.bandMax) * (1.0f - zw.hi) + zw.hi;
        }
    }
    else if (zw.zoomedOut)
    {
        const float f = zw.factor;
        if (creating)
        {
            // Zoomed out, the cycle fills the middle f of the screen with repeats beside it. A
            // press on a repeat is folded back into the cycle: with f = 0.5 a press at 0.1 gives
            // -0.3 before wrapping.
            x = wrapUnit((w0 - (0.5f - f / 2.0f)) / f);
        }
        else
        {
            float w1 = w0;
            if (counts(v.warpX))
                w1 = unwarpInWindow(w1, v.warpX, 0.5f - f / 2.0f, 0.5f + f / 2.0f);
            // A drag is not wrapped. The same point stays at -0.3 and mouseDrag clamps it, so the
            // magnet stops at the edge instead of jumping to the other side.
            x = (w1 - 0.5f) / f + 0.5f;
            if (counts(v.centreX))
                x = removeCentreShift(x, v.centreX);
        }
    }
    else
    {
        x = counts(v.warpX) ? unwarpInWindow(w0, v.warpX, 0.0f, 1.0f) : w0;
        if (counts(v.centreX))
            x = removeCentreShift(x, v.centreX);
    }

    if (counts(v.magZoom))
        x = (x - 0.5f) / magZoomFactor(v.magZoom) + 0.5f;
    // Positive values had squeezed the cycle towards the middle and negative ones had spread it.
    // At 0.5 the range 0.25 to 0.75 opens back to 0 to 1; at -0.5 the range 0 to 1 closes to 0.25
    // to 0.75.
    if (counts(v.magCentre))
        x = v.magCentre > 0.0f ? (x - v.magCentre / 2.0f) / (1.0f - v.magCentre)
                               : (x - v.magCentre) / (1.0f - 2.0f * v.magCentre);
    return { x, y };
}

// Decides what the press starts. A left press tries a magnet's edge first, then its body, and
// creates a magnet on empty space. A right press deletes the magnet under it, or creates one of
// the opposite polarity on empty space.
void WaveformScreen::mouseDown(const juce::MouseEvent& e)
{
    // The info object gets the press first. If it takes it, no gesture state is touched.
    if (info.offerPress(*this, "Waveform Display", helpText))
        return;
    if (magnets == nullptr || box().empty())
        return;

    const auto p = e.position;
    const bool right = e.mods.isRightButtonDown();
    const bool shift = e.mods.isShiftDown();
    // A new press never inherits the last gesture's motion.
    velocity[0] = velocity[1] = 0.0f;
    // Zero means that no drag event has arrived since the press; flick relies on this before it
    // measures the age of the last one.
    lastDragTime = 0.0;
    assigningPosition = false;

    if (!right)
    {
        // The edge must be tested before the body, because the body's hit circle reaches out to
        // the ring and would claim the inner half of the edge zone.
        const int edge = hitTestMagnetEdge(p);
        if (edge >= 0)
        {
            // A resize does not go through grabMagnet, so the magnet is neither held nor stopped.
            // Its velocity stays zero as well, since mouseDrag returns before measuring it, and
            // the flick on release does nothing.
            grabbedMagnet = edge;
            resizing = true;
            if (onMagnetSelected)
                onMagnetSelected(edge);
            return;
        }
    }

    const int i = hitTestMagnet(p);
    if (i >= 0 && right)
    {
        setParameter(magId(i, "exists"), 0.0f, true);
        if (onMagnetDeleted)
            onMagnetDeleted(i);
        repaint();
        return;
    }
    if (i < 0)
        createMagnet(p, right);
    else
        grabMagnet(i, shift, p);
}

// Places a new magnet under the mouse and leaves it grabbed, so the same press can go on to drag
// it. With no free slot nothing changes.
void WaveformScreen::createMagnet(juce::Point<float> p, bool right)
{
    const auto b = box();
    const auto pos = mouseToPosition(p, magnetView(true), true);
    const float posX = std::clamp(pos.x, 0.0f, 1.0f);
    const float posY = std::clamp(pos.y, 0.0f, 1.0f);
    const int i = firstFreeSlot();
    if (i < 0)
        return;

    auto& m = magnets[i];
    // The slot may have belonged to a deleted magnet, so its whole state is reset before the new
    // values go in.
    m = MagnetState {};
    m.posX = posX;
    m.posY = posY;
    m.size = 0.1f;
    // A right press gives polarity 1, which drawMagnet marks with a minus, and a left press gives
    // 0, marked with a plus.
    m.polarity = right ? 1.0f : 0.0f;

    grabbedMagnet = i;
    resizing = false;
    lastMouse[0] = (p.x - b.left) / b.innerW;
    lastMouse[1] = (p.y - b.top) / b.innerH;
    velocity[0] = velocity[1] = 0.0f;
    if (onMagnetCreated)
        onMagnetCreated(i);
    setParameter(magId(i, "exists"), 1.0f, true);
    setParameter(magId(i, "posX"), posX, true);
    setParameter(magId(i, "posY"), posY, true);
    setParameter(indexed("magPolarity", i), right ? 1.0f : 0.0f, true);
    if (onMagnetSelected)
        onMagnetSelected(i);
    // A paused screen draws from the snapshot rather than from the live state, so the new magnet
    // has to be entered there too.
    if (snapshot.valid && i < kMaxMagnets)
    {
        snapshot.posX[i] = posX;
        snapshot.posY[i] = posY;
        snapshot.size[i] = 0.1f;
        snapshot.polarity[i] = right ? 1.0f : 0.0f;
    }
    writeEdited(posX, posY);
    repaint();
}

// Takes hold of magnet i, or with shift of a fresh copy of it. Every held magnet is settled and
// stopped, the mouse reference is set for the drag, and a pending position assignment is started
// if the router has a source waiting.
void WaveformScreen::grabMagnet(int i, bool shift, juce::Point<float> p)
{
    const auto b = box();
    int e = i;
    if (shift)
    {
        e = firstFreeSlot();
        // A full set of slots, or no listener to carry out the duplication, ends the press before
        // anything is copied or grabbed.
        if (e < 0 || !onMagnetDuplicated)
            return;
        magnets[e] = magnets[i];
        onMagnetDuplicated(i, e);
        setParameter(magId(e, "exists"), 1.0f, true);
        setParameter(magId(e, "posX"), magnets[e].posX, true);
        setParameter(magId(e, "posY"), magnets[e].posY, true);
        if (onMagnetSelected)
            onMagnetSelected(e);
    }
    else if (i >= kMaxMagnets || !groupSelection[i])
    {
        // Grabbing a magnet outside the group dissolves the group. Grabbing a member keeps it, so
        // that the rest moves along.
        std::fill(std::begin(groupSelection), std::end(groupSelection), false);
    }

    grabbedMagnet = e;
    resizing = false;
    // The index is checked against kMaxMagnets before groupSelection is read, because magnetCount
    // is not bounded by that array here. The grabbed magnet is left out since it is handled
    // separately.
    auto inGroup = [this, e](int j) { return j != e && j < kMaxMagnets && groupSelection[j] && magnets[j].exists; };
    // The whole group is marked as held before hold() rewrites any position or speed. releaseHeld
    // takes the mark off again, or mouseUp does so itself after an assignment.
    magnets[e].fromInside = true;
    for (int j = 0; j < magnetCount; ++j)
        if (inGroup(j))
            magnets[j].fromInside = true;

    // A magnet that travelled sits at its knobs' place plus its motion offset;
    // the place it was grabbed at becomes its knobs' place and the offset goes,
    // or it would jump by that offset when it is let go.
    auto settle = [this](int j) {
        setParameter(indexed("magLeftRight", j), 2.0f * magnets[j].posX - 1.0f, false);
        setParameter(indexed("magUpDown", j), 1.0f - 2.0f * magnets[j].posY, false);
        magnets[j].motionX = 0.0f;
        magnets[j].motionY = 0.0f;
    };
    auto stop = [this](int j) {
        setParameter(indexed("magSpeed", j), 0.0f, false);
        magnets[j].velocityX = 0.0f;
        magnets[j].velocityY = 0.0f;
    };
    auto hold = [&](int j) {
        settle(j);
        // While paused, speed and velocity are kept, so moving a magnet in a still picture does
        // not cost it its motion.
        if (!paused())
            stop(j);
    };
    hold(e);
    for (int j = 0; j < magnetCount; ++j)
        if (inGroup(j))
            hold(j);

    // The first drag event measures its step from here. A leftover point from an earlier gesture
    // would show up as a sudden burst of velocity.
    lastMouse[0] = (p.x - b.left) / b.innerW;
    lastMouse[1] = (p.y - b.top) / b.innerH;
    velocity[0] = velocity[1] = 0.0f;
    const float px = magnets[e].posX, py = magnets[e].posY;
    logDrag("GRAB mag[" + juce::String(e) + "] screenPos=(" + juce::String(lastMouse[0], 3) + ","
            + juce::String(lastMouse[1], 3) + ") bufPos=(" + juce::String(px, 3) + "," + juce::String(py, 3) + ")");
    if (onMagnetSelected)
        onMagnetSelected(e);
    writeEdited(px, py);

    if (router != nullptr && positionModSlots != nullptr)
    {
        const int source = router->assignSource.load(std::memory_order_relaxed);
        // A negative source means that no assignment is waiting. Otherwise the place of the grab
        // becomes the start of the modulation path, and mouseUp supplies its end.
        if (source >= 0)
        {
            assigningPosition = true;
            assignSource = source;
            assignStart[0] = px;
            assignStart[1] = py;
        }
    }
}

void WaveformScreen::mouseDrag(const juce::MouseEvent& e)
{
    if (grabbedMagnet < 0 || magnets == nullptr || grabbedMagnet >= magnetCount || box().empty())
        return;
    const int g = grabbedMagnet;
    const auto b = box();
    const auto p = e.position;
    auto& m = magnets[g];

    if (resizing)
    {
        const float cx = b.left + b.innerW * m.posX, cy = b.top + b.innerH * m.posY;
        // Size is a fraction of the box width: 80 pixels from the centre in a box 800 wide gives
        // 0.1.
        const float size = std::clamp(p.getDistanceFrom({ cx, cy }) / b.innerW, 0.01f, 0.5f);
        m.size = size;
        if (snapshot.valid && g < kMaxMagnets)
            snapshot.size[g] = size;
        // Stretches sizes from 0 to 0.5 over -1 to 1, so 0.25 lands on 0 and the smallest size,
        // 0.01, on -0.96.
        setParameter(indexed("magSize", g), 4.0f * size - 1.0f, false);
        repaint();
        return;
    }

    const auto pos = mouseToPosition(p, magnetView(), false);
    // Read before place() overwrites them, because the group's step is measured from the old
    // position.
    const float oldX = m.posX, oldY = m.posY;
    // Keeps the three copies of a position together: the live magnet, its knobs and the snapshot
    // that a paused screen shows.
    auto place = [this](int j, float x, float y) {
        magnets[j].posX = x;
        magnets[j].posY = y;
        setParameter(indexed("magLeftRight", j), 2.0f * x - 1.0f, false);
        setParameter(indexed("magUpDown", j), 1.0f - 2.0f * y, false);
        if (snapshot.valid && j < kMaxMagnets)
        {
            snapshot.posX[j] = x;
            snapshot.posY[j] = y;
        }
    };
    place(g, std::clamp(pos.x, 0.0f, 1.0f), std::clamp(pos.y, 0.0f, 1.0f));

    // The group moves by the unclamped step of the grabbed magnet.
    const float dx = pos.x - oldX, dy = pos.y - oldY;
    // Members are clamped one at a time, so their spacing changes once one of them meets an edge.
    for (int j = 0; j < std::min(magnetCount, (int) kMaxMagnets); ++j)
        if (j != g && groupSelection[j] && magnets[j].exists)
            place(j, std::clamp(magnets[j].posX + dx, 0.0f, 1.0f), std::clamp(magnets[j].posY + dy, 0.0f, 1.0f));

    if (auto* lane = motionRecordings.recordingLane())
    {
        // The first drag event fixes the lane's magnet and its base point. An empty path is what
        // marks that event.
        if (lane->pathX.empty())
        {
            lane->mag = g;
            if (motionRecordings.recordingDragMagnet != nullptr)
                motionRecordings.recordingDragMagnet->store(g, std::memory_order_relaxed);
            lane->baseX = pos.x;
            lane->baseY = pos.y;
        }
        // Each entry is the step from the path's end so far, so base plus sum gives back the mouse
        // position. Positions 0.4, 0.5 and 0.45 are stored as 0, 0.1 and -0.05. The unclamped
        // position is used, so a path may leave the box.
        lane->pathX.push_back(pos.x - (lane->baseX + lane->pathX.sum()));
        lane->pathY.push_back(pos.y - (lane->baseY + lane->pathY.sum()));
    }

    const float hN = (p.x - b.left) / b.innerW, vN = (p.y - b.top) / b.innerH;
    // Averages each step with the velocity so far, which smooths out a jittery last event. From
    // rest, steps of 0.02 give 0.01, 0.015, 0.0175. The unit is box fractions per drag event, not
    // per unit of time.
    velocity[0] = 0.5f * (hN - lastMouse[0]) + 0.5f * velocity[0];
    velocity[1] = 0.5f * (vN - lastMouse[1]) + 0.5f * velocity[1];
    lastMouse[0] = hN;
    lastMouse[1] = vN;
    lastDragTime = now();

    // Shared by all screens and never reset; it thins the two log lines to every third and every
    // fifth drag event.
    static int dragLines = 0;
    ++dragLines;
    if (dragLines % 3 == 0)
    {
        const auto v = magnetView();
        logDrag("DRAG CHAIN screen=" + juce::String(hN, 4) + " normX=" + juce::String(pos.x, 4) + " rawX="
                + juce::String((float) m.posX, 4) + " cxD=" + juce::String(v.centreX, 4) + " zxD="
                + juce::String(v.zoomX, 4));
    }
    if (dragLines % 5 == 0)
        logDrag("DRAG screen=(" + juce::String(hN, 3) + "," + juce::String(vN, 3) + ") buf=(" + juce::String(pos.x, 3)
                + "," + juce::String(pos.y, 3) + ") vel=(" + juce::String(velocity[0], 4) + ","
                + juce::String(velocity[1], 4) + ")");

    writeEdited(m.posX, m.posY);
    repaint();
}

// Shifts a magnet's active modulation paths so that they start where it now stands, keeping their
// length and direction. A path from 0.2 to 0.5 becomes 0.6 to 0.9 for a magnet at 0.6.
void WaveformScreen::moveSlotsTo(int magnet)
{
    if (positionModSlots == nullptr || magnet < 0 || magnet >= kMaxMagnets)
        return;
    const float x = magnets[magnet].posX, y = magnets[magnet].posY;
    for (auto& slot : positionModSlots[magnet])
    {
        if (!slot.active)
            continue;
        const float ox = slot.endX - slot.startX, oy = slot.endY - slot.startY;
        slot.startX = x;
        slot.startY = y;
        slot.endX = x + ox;
        slot.endY = y + oy;
    }
}

void WaveformScreen::releaseHeld(int g)
{
    // A block that was running when the magnet was grabbed may have moved its
    // motion offset on after the grab cleared it; held since, it moves on
    // from where it is let go.
    auto letGo = [this](int j) {
        magnets[j].fromInside = false;
        magnets[j].motionX = 0.0f;
        magnets[j].motionY = 0.0f;
        moveSlotsTo(j);
    };
    // An edge drag does not raise this flag, so after a resize the motion offset and the
    // modulation paths stay as they were.
    if (magnets[g].fromInside)
        letGo(g);
    for (int j = 0; j < std::min(magnetCount, (int) kMaxMagnets); ++j)
        if (j != g && groupSelection[j] && magnets[j].exists && magnets[j].fromInside)
            letGo(j);
}

// Turns the smoothed drag velocity into lasting motion: a unit direction and a speed. A magnet
// that was merely set down, is parked, or is let go while paused gets none.
void WaveformScreen::flick(int g)
{
    auto& m = magnets[g];
    // If the mouse rested before the release, the old velocity no longer describes the gesture and
    // is dropped.
    if (lastDragTime > 0.0 && now() - lastDragTime > 150.0)
        velocity[0] = velocity[1] = 0.0f;
    const float speed = std::hypot(velocity[0], velocity[1]);
    if (speed <= 0.005f || paused() || m.parked)
        return;

    m.speedLR = true;
    m.speedDU = true;
    setParameter(magId(g, "speedLR"), 1.0f, true);
    setParameter(magId(g, "speedDU"), 1.0f, true);
    // The threshold above has ruled out a speed of zero, so this division is always defined.
    const float dirX = velocity[0] / speed, dirY = velocity[1] / speed;
    m.dirX = dirX;
    m.dirY = dirY;
    setParameter(magId(g, "dirX"), dirX, false);
    setParameter(magId(g, "dirY"), dirY, false);
    // A speed of 0.1 gives 0.5, and anything from 0.2 upwards gives the full 1.
    const float speedValue = std::clamp(5.0f * speed, 0.0f, 1.0f);
    if (flickSpeedTarget != nullptr)
    {
        // The multiplier stays at 10 up to a value of 0.1, then climbs evenly to 30 at 1. With the
        // fifth-power curve below, 0.5 comes out at about 0.68 and 1 at 30, which leaves slow
        // flicks a fine range.
        const float j = speedValue <= 0.1f ? 10.0f : 10.0f + (speedValue - 0.1f) * 20.0f / 0.9f;
        flickSpeedTarget->store((0.99f * std::pow(speedValue, 5.0f) + 0.01f * speedValue) * j, std::memory_order_relaxed);
    }
    const auto speedId = indexed("magSpeed", g);
    setParameter(speedId, speedValue, false);
    if (DebugLog::wants("drag") && parameters != nullptr)
        if (auto* p = parameters->getParameter(speedId))
        {
            const auto& range = p->getNormalisableRange();
            logDrag("SPEED SET param=" + speedId + " speedVal=" + juce::String(speedValue, 4) + " normalized="
                    + juce::String(p->convertTo0to1(speedValue), 4) + " readBack="
                    + juce::String(p->convertFrom0to1(p->getValue()), 4) + " range=[" + juce::String(range.start)
                    + "," + juce::String(range.end) + "]");
        }
    logDrag("FLICK mag[" + juce::String(g) + "] vel=(" + juce::String(velocity[0], 4) + "," + juce::String(velocity[1], 4)
            + ") speed=" + juce::String(speed, 4) + " speedVal=" + juce::String(speedValue, 4) + " dirX="
            + juce::String(dirX, 3) + " dirY=" + juce::String(dirY, 3) + " magPos=(" + juce::String((float) m.posX, 3)
            + "," + juce::String((float) m.posY, 3) + ")");
    if (onFlickSpeed)
        onFlickSpeed(speedValue);
}

// Ends the gesture in one of two ways. A position assignment finishes on its own and returns,
// without a flick. Otherwise a recorded lane is closed first, then the magnet is flicked and let
// go.
void WaveformScreen::mouseUp(const juce::MouseEvent&)
{
    if (magnets == nullptr)
    {
        grabbedMagnet = -1;
        resizing = assigningPosition = false;
        return;
    }
    const int g = grabbedMagnet;

    if (assigningPosition && g >= 0 && g < kMaxMagnets && positionModSlots != nullptr)
    {
        auto& m = magnets[g];
        const float sx = assignStart[0], sy = assignStart[1], ex = m.posX, ey = m.posY;
        auto& slots = positionModSlots[g];
        bool cleared = false;
        // A drag this short counts as a click and removes the slot this source already holds. If
        // it holds none, the code falls through and assigns after all.
        if (std::abs(ey - sy) + std::abs(ex - sx) < 0.01f)
        {
            for (int k = 0; k < kPosModSlotsPerMagnet && !cleared; ++k)
                if (slots[k].active && slots[k].source == assignSource)
                {
                    slots[k] = PosModSlot {};
                    cleared = true;
                }
        }
        if (!cleared)
        {
            // The magnet does not stay where the drag ended but goes to the resting place the
            // assignment returns, and the snapshot and knobs follow it.
            const auto rest = assignPositionModulation(assignSource, slots, sx, sy, ex, ey);
            m.posX = rest.x;
            m.posY = rest.y;
            if (snapshot.valid)
            {
                snapshot.posX[g] = rest.x;
                snapshot.posY[g] = rest.y;
            }
            writeEdited(rest.x, rest.y);
        }
        // The whole group was held for the drag: let every member go.
        m.fromInside = false;
        for (int j = 0; j < std::min(magnetCount, (int) kMaxMagnets); ++j)
            if (groupSelection[j] && magnets[j].exists)
                magnets[j].fromInside = false;
        grabbedMagnet = -1;
        assignSource = -1;
        assigningPosition = false;
        resizing = false;
        if (onPositionModulationSet)
            onPositionModulationSet(g);
        repaint();
        return;
    }
    assigningPosition = false;

    if (auto* lane = motionRecordings.recordingLane(); lane != nullptr && !lane->pathX.empty())
    {
        // Loaded once, so finalising and the callback below are given the same value.
        const int r = (int) motionRecordings.recordingMagnet->load(std::memory_order_relaxed);
        const int mag = lane->mag;
        finaliseMotionRecording(motionRecordings, r);
        if (mag >= 0 && mag < magnetCount && magnets[mag].exists)
        {
            // The lane plays around the place the drag began.
            const float x = std::clamp(lane->baseX, 0.0f, 1.0f), y = std::clamp(lane->baseY, 0.0f, 1.0f);
            // This comes before releaseHeld, which starts the modulation paths at whatever
            // position it finds here.
            magnets[mag].posX = x;
            magnets[mag].posY = y;
            magnets[mag].velocityX = 0.0f;
            magnets[mag].velocityY = 0.0f;
            writeEdited(x, y);
        }
        if (onMotionRecorded)
            onMotionRecorded(r);
    }

    if (g >= 0 && g < magnetCount)
    {
        // Direction and speed are set while the magnet is still held, so it starts out with them
        // once releaseHeld lets go.
        flick(g);
        releaseHeld(g);
        if (onMagnetReleased)
            onMagnetReleased(g);
    }
    grabbedMagnet = -1;
    resizing = false;
}

// JUCE calls this after the presses have already gone through mouseDown, so the grab has run its
// course before the magnet is deleted.
void WaveformScreen::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (magnets == nullptr || box().empty())
        return;
    const int i = hitTestMagnet(e.position);
    if (i < 0)
        return;
    setParameter(magId(i, "exists"), 0.0f, true);
    if (onMagnetDeleted)
        onMagnetDeleted(i);
    repaint();
}
