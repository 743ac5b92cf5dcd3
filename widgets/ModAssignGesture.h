#pragma once

#include "modulation/MagnetState.h"
#include "widgets/AssignPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ModRouter;

// The drag-to-assign state of one modulatable control. While the router
// holds a source as its assign source, a press on the control starts this
// gesture instead of operating the control; where the press hit, how far
// and which way the mouse moved and the kind of source decide whether a
// mapping is added (with which amount), removed, or nothing happens.
//
// The owner forwards its mouse down, drag and up here first and handles
// the event itself only when the call returns false. Message thread only;
// every change of the routing table goes through the router's own methods,
// which publish and withdraw slots in the order the audio thread relies on.
class ModAssignGesture
{
public:
    // (target, source, added): after the mappings of the target changed;
    // source -1 with added false: all of the target's mappings were cleared.
    std::function<void(int, int, bool)> onMappingChanged;
    // The owner moves its own value (normalised 0..1) to the centre or the
    // start of the new modulation.
    std::function<void(float)> onBaseValue;

    ModRouter* router = nullptr;
    int target = -1;

    bool active = false;
    bool moved = false;
    bool centreZone = false;
    float dragStart = 0.0f, dragEnd = 0.0f, last = 0.0f;
    float offset = 0.0f;
    int direction = 0;
    bool wasMapped = false;
    int source = -1;
    bool invert = false;

    // `height` 0 or less: the hit geometry is that of a square of the
    // owner's width (2 x centreX).
    bool mouseDown(const juce::MouseEvent& e, float value, float centreX, AssignPreview* preview, int captionHeight,
                   float height);
    bool mouseDrag(const juce::MouseEvent& e, AssignPreview* preview);
    bool mouseUp(const juce::MouseEvent& e, float value, AssignPreview* preview);

    // True while a router is bound and a source is being assigned.
    bool isAssigning() const noexcept;
    // Clears every mapping of the target (when it has any) and reports it
    // as (target, -1, false); false when there was nothing to clear. The
    // right-click clear of every modulatable control goes through here.
    bool clearTargetModulation();
    // Walks the target's used slots in order until `match` accepts a slot's
    // source; true then. False without a router or target.
    bool anyUsedSlot(const std::function<bool(int source)>& match) const;

private:
    bool addMapping(float amount);
    void removeExisting();
};

// Records position modulation of a magnet in one of its four slots and
// returns where the magnet is to rest: the midpoint of the drag for the
// sources that swing around a centre, else the drag start.
juce::Point<float> assignPositionModulation(int source, PosModSlot (&slots)[kPosModSlotsPerMagnet], float startX,
                                            float startY, float endX, float endY);
