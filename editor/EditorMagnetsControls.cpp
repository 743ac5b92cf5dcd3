/*
 * Carries out what the user does to magnets: adding, removing, copying, flagging, colouring and
 * modulating them. A magnet lives in three places that have to be kept together: the processor's
 * record, the host parameters and the numbered slot on screen. The usual path is to check the
 * index, change the record, write the parameters, then update selection and display. The record's
 * existence can lag behind its parameter, so the checks for a free slot look at both. Actions that
 * began on the waveform screen have their own shorter methods, which only follow up on what is
 * left to do.
 */
#include "editor/VeskEditor.h"

#include "editor/MagnetParameters.h"
#include "editor/MagnetTables.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

using namespace magnets;

namespace
{
bool flagOf(const MagnetState& m, StateField field) noexcept
{
    switch (field)
    {
        case StateField::speedLR: return m.speedLR;
        case StateField::speedDU: return m.speedDU;
        case StateField::openLR: return m.openLR;
        case StateField::openDU: return m.openDU;
        case StateField::anchored: return m.anchored;
        case StateField::reversed: return m.reversed;
        case StateField::muted: return m.muted;
        case StateField::parked: return m.parked;
        // These two fields are numbers, not switches. copyMagnetTail writes them by value before
        // it would come here, so they only fall through to false. Without a default label, a
        // compiler can point out a newly added field that has no case.
        case StateField::distortType:
        case StateField::cluster: break;
    }
    return false;
}

// Repaints only on a real change, so it may be called freely. The mark has to be a member of the
// same slot, otherwise the wrong button is redrawn.
void setMark(MagnetNumberButton& slot, bool& mark, bool value)
{
    if (mark != value)
    {
        mark = value;
        slot.repaint();
    }
}

void setClusterMark(MagnetNumberButton& slot, int value)
{
    if (slot.cluster != value)
    {
        slot.cluster = value;
        slot.repaint();
    }
}
} // namespace

// Answers whether a slot must not be filled. An index out of range counts as taken, so callers
// need no check of their own. Just after an add the parameter is on while the record does not
// exist yet; testing both keeps a quick second add from landing in the same slot.
bool VeskEditor::magnetSlotTaken(int slot) const
{
    if (!isMagnetIndex(slot))
        return true;
    if (processor.magnets[slot].exists)
        return true;
    const auto* raw = processor.parameters.getRawParameterValue(magnetParameterId(slot, "exists"));
    return raw != nullptr && raw->load() > 0.5f;
}

// Here the parameter decides and the record is asked only if there is no parameter. This differs
// from magnetSlotTaken while a switch is pending: with the parameter off and the record still
// existing, the magnet is not present, yet its slot is taken.
bool VeskEditor::magnetPresent(int slot) const
{
    if (!isMagnetIndex(slot))
        return false;
    if (const auto* raw = processor.parameters.getRawParameterValue(magnetParameterId(slot, "exists")))
        return raw->load() > 0.5f;
    return processor.magnets[slot].exists;
}

void VeskEditor::writeNewMagnetRecord(int slot, float polarity)
{
    // A fresh record is the template: centred, small, travelling left and
    // right, no cluster, the default polarity colours. It does not exist
    // until the block applies the "exists" switch.
    auto& m = processor.magnets[slot];
    m = MagnetState {};
    m.polarity = polarity;
}

// Fills the lowest free slot. With slots 0 and 1 taken the new magnet becomes number 2, and with
// all of them taken nothing happens.
void VeskEditor::addMagnet(float polarity)
{
    for (int i = 0; i < numMagnets; ++i)
        if (!magnetSlotTaken(i))
        {
            addMagnetAt(i, polarity);
            return;
        }
}

void VeskEditor::addMagnetAt(int slot, float polarity)
{
    if (magnetSlotTaken(slot))
        return;
    auto& tree = processor.parameters;

    // The record is reset before the switch goes on, so the new magnet does not come up with the
    // states of one that used this slot earlier.
    writeNewMagnetRecord(slot, polarity);
    processor.resetMagnet(slot);
    writeSwitch(tree, magnetParameterId(slot, "exists"), true);
    // Normalised 0.5 is the middle of the parameter's 0 to 1 scale, matching the centred record.
    writeNormalised(tree, magnetParameterId(slot, "posX"), 0.5f);
    writeNormalised(tree, magnetParameterId(slot, "posY"), 0.5f);
    // The plus button passes 0 and the minus button 1, which are the two ends of this scale.
    writeNormalised(tree, dynamicsId("magPolarity", slot), polarity);

    selectMagnet(slot);
    updateMagnetControlsVisibility();
    waveformScreen.repaint();
    resumeRecorderAfterAdd();
}

void VeskEditor::resumeRecorderAfterAdd()
{
    // Recording resumes only if the recorder is shown and is neither playing nor recording
    // already, so adding a magnet does not disturb a running loop.
    if (recorderShown == 0 || processor.looperPlayingFlag.load() || processor.looperRecording.load())
        return;
    loopStrip.live = true;
    loopStrip.cameraButton.repaint();
    processor.looperRecording.store(true);
}

// Removing an empty slot does nothing. For a magnet that exists, the parameter and the slot's mark
// are switched off before the selection moves, so the visibility update that follows sees the new
// state.
void VeskEditor::removeMagnet(int magnet)
{
    if (!isMagnetIndex(magnet) || !processor.magnets[magnet].exists)
        return;
    writeSwitch(processor.parameters, magnetParameterId(magnet, "exists"), false);
    setMark(magnetSlots[magnet], magnetSlots[magnet].occupied, false);
    processor.resetMagnet(magnet);
    selectAfterRemoval(magnet);
    updateMagnetControlsVisibility();
    waveformScreen.repaint();
}

// Follows up a removal that started on the waveform screen. It resets the magnet and clears the
// marks of its slot, but writes no "exists" switch itself.
void VeskEditor::magnetRemovedOnScreen(int magnet)
{
    if (!isMagnetIndex(magnet))
        return;
    processor.resetMagnet(magnet);
    auto& slot = magnetSlots[magnet];
    setClusterMark(slot, -1);
    setMark(slot, slot.muted, false);
    setMark(slot, slot.anchored, false);
    setMark(slot, slot.reversed, false);
    setMark(slot, slot.parked, false);
    // The helpers above repaint only on a change, so this call covers a slot whose marks were
    // already clear.
    slot.repaint();
    selectAfterRemoval(magnet);
    updateMagnetControlsVisibility();
}

void VeskEditor::magnetSlotClicked(int magnet)
{
    if (!isMagnetIndex(magnet))
        return;
    const int source = processor.modRouter.assignSource.load();
    // A negative number means that no modulation source is armed and the click is a plain
    // selection. Otherwise the click assigns the source and the selection stays as it is.
    if (source < 0)
    {
        clearMagnetGroup();
        selectMagnet(magnet);
        return;
    }
    if (processor.magnets[magnet].exists)
        togglePositionModulation(magnet, source);
}

// The first call for a source adds its modulation and a second call removes it. The caller must
// have checked the magnet index. If the source is new and every slot is active, nothing changes.
void VeskEditor::togglePositionModulation(int magnet, int source)
{
    auto& slots = processor.posModSlots[magnet];
    for (auto& slot : slots)
        if (slot.active && slot.source == source)
        {
            slot = PosModSlot {};
            return;
        }
    const auto& m = processor.magnets[magnet];
    for (auto& slot : slots)
        if (!slot.active)
        {
            // The path starts at the magnet and ends 0.1 to its right: a magnet at 0.5, 0.5 gets
            // the end point 0.6, 0.5.
            const float x = m.posX, y = m.posY;
            slot.source = source;
            slot.startX = x;
            slot.startY = y;
            slot.endX = x + 0.1f;
            slot.endY = y;
            // Last, so the audio thread never reads a half-filled slot.
            slot.active = true;
            return;
        }
}

// Writes the switch for any of the slot's flags. Only "reversed" needs more, because it changes
// the direction in which the macros move this magnet.
void VeskEditor::magnetFlagToggled(int magnet, const char* suffix, bool on)
{
    if (!isMagnetIndex(magnet))
        return;
    auto& tree = processor.parameters;
    writeSwitch(tree, magnetParameterId(magnet, suffix), on);
    if (juce::String(suffix) != "reversed")
        return;

    // A reversed magnet continues from where it is now, not from where its
    // links were captured.
    for (auto& binding : processor.magMacroBindings)
        for (auto& link : binding.entries)
        {
            if (!(link.used && link.target == magnet))
                continue;
            // A link that is not engaged needs no new start, since writeMagnetMacroBinding
            // captures one when it engages.
            if (link.engaged && binding.targetBase != nullptr)
            {
                auto* target = tree.getParameter(dynamicsId(binding.targetBase, magnet).substring(0, 31));
                auto* macro = binding.macroId != nullptr ? tree.getParameter(binding.macroId) : nullptr;
                if (target != nullptr)
                {
                    // Without a new base and anchor, the flipped sign would apply to all the
                    // travel since the first capture and the value would jump. A macro at 0.75
                    // gives the anchor 2 * 0.75 - 1 = 0.5.
                    link.base = target->getValue();
                    if (macro != nullptr)
                        link.anchor = 2.0f * macro->getValue() - 1.0f;
                }
            }
            // A binding holds at most one link for each magnet, so the search can stop here.
            break;
        }
}

void VeskEditor::magnetClusterChanged(int magnet, int cluster)
{
    if (!isMagnetIndex(magnet))
        return;
    // Asking first avoids building the text when nobody wants this category.
    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", "CLUSTER_SET mag=" + juce::String(magnet) + " group=" + juce::String(cluster));
    writePlain(processor.parameters, magnetParameterId(magnet, "cluster"), static_cast<float>(cluster));
}

// Copies an existing magnet into a free slot and selects the copy. An occupied destination is
// refused, so a drag never overwrites another magnet.
void VeskEditor::duplicateMagnet(int from, int to)
{
    if (!isMagnetIndex(from) || !isMagnetIndex(to) || from == to)
        return;
    if (!processor.magnets[from].exists || magnetSlotTaken(to))
        return;
    auto& tree = processor.parameters;
    // Has to come first, because the position writes and copyMagnetTail below read the
    // destination's record, not the source's.
    processor.magnets[to] = processor.magnets[from];
    processor.copyMagnetParameters(from, to);
    writeSwitch(tree, magnetParameterId(to, "exists"), true);
    writeNormalised(tree, magnetParameterId(to, "posX"), processor.magnets[to].posX);
    writeNormalised(tree, magnetParameterId(to, "posY"), processor.magnets[to].posY);
    copyMagnetTail(from, to);
    selectMagnet(to);
    updateMagnetControlsVisibility();
    waveformScreen.repaint();
}

// The screen asks for this after its own duplicate gesture. copyMagnetTail reads the record of the
// destination, so that record must hold the copied states by then.
void VeskEditor::magnetDuplicatedOnScreen(int from, int to)
{
    if (!isMagnetIndex(from) || !isMagnetIndex(to) || from == to)
        return;
    processor.copyMagnetParameters(from, to);
    copyMagnetTail(from, to);
}

// Shared last part of both ways to duplicate: it writes the states from the destination's record
// to its parameters, replaces its modulation routes with the source's, and brings its slot up to
// date. The two indices must differ, which both callers check; with equal ones, clearing the
// target would wipe the routes about to be copied.
void VeskEditor::copyMagnetTail(int from, int to)
{
    auto& tree = processor.parameters;
    const auto& m = processor.magnets[to];
    for (const auto& row : duplicatedStates)
    {
        const auto id = magnetParameterId(to, row.suffix);
        if (row.field == StateField::distortType)
            writePlain(tree, id, static_cast<float>(m.distortType));
        else if (row.field == StateField::cluster)
            writePlain(tree, id, static_cast<float>(m.cluster));
        else
            writeSwitch(tree, id, flagOf(m, row.field));
    }

    // Routes: a target number below 0 (the registry is bound only by the
    // first prepare) or without a slot table has nothing to copy or clear.
    auto& router = processor.modRouter;
    for (const auto* base : modulatableBases)
    {
        const auto* a = processor.paramRegistry.findByName(dynamicsId(base, from).toRawUTF8());
        const auto* b = processor.paramRegistry.findByName(dynamicsId(base, to).toRawUTF8());
        if (a == nullptr || b == nullptr || a->targetIndex < 0 || b->targetIndex < 0)
            continue;
        // Both tables are checked before anything is cleared, so the destination keeps its routes
        // if there is nothing to copy from.
        const auto* slots = router.getMappings(a->targetIndex);
        if (slots == nullptr || router.getMappings(b->targetIndex) == nullptr)
            continue;
        // Cleared first, so the copied routes replace the old ones instead of adding to them.
        router.clearTarget(b->targetIndex);
        for (int s = 0; s < 8; ++s)
            if (slots[s].used.load())
                router.addMapping(slots[s].source.load(), b->targetIndex, slots[s].amount.load());
    }

    auto& source = magnetSlots[from];
    auto& copy = magnetSlots[to];
    copy.hasOwnColours = source.hasOwnColours;
    copy.ownPlus = source.ownPlus;
    copy.ownMinus = source.ownMinus;
    setMark(copy, copy.occupied, true);
    copy.setPolarityColour(m.polarity);
    if (copy.size != m.size)
    {
        copy.size = m.size;
        copy.repaint();
    }
    setMark(copy, copy.anchored, m.anchored);
    setMark(copy, copy.reversed, m.reversed);
    setMark(copy, copy.muted, m.muted);
    setMark(copy, copy.parked, m.parked);
    setClusterMark(copy, m.cluster);
}

void VeskEditor::polarityColoursChosen(int magnet, juce::Colour positive, juce::Colour negative, bool allMagnets)
{
    if (!isMagnetIndex(magnet))
        return;
    // For all magnets only the own-colour marks are dropped. For a single one the pair is stored
    // in its record as ARGB values.
    if (allMagnets)
    {
        for (int k = 0; k < numMagnets; ++k)
        {
            magnetSlots[k].hasOwnColours = false;
            processor.magnets[k].customColours = false;
        }
    }
    else
    {
        auto& m = processor.magnets[magnet];
        m.colour = positive.getARGB();
        m.colour2 = negative.getARGB();
        m.customColours = true;
    }
    for (int k = 0; k < numMagnets; ++k)
        if (processor.magnets[k].exists)
            magnetSlots[k].setPolarityColour(processor.magnets[k].polarity);

    // The two cluster colours follow slots 0 and 1 if those have their own colours, and otherwise
    // return to the defaults. This replaces a colour set earlier by clusterColourChosen.
    waveformScreen.clusterColours[0] =
        magnetSlots[0].hasOwnColours ? magnetSlots[0].ownPlus : juce::Colour(defaultClusterColourA);
    waveformScreen.clusterColours[1] =
        magnetSlots[1].hasOwnColours ? magnetSlots[1].ownPlus : juce::Colour(defaultClusterColourB);
    waveformScreen.repaint();
    saveColoursToDisk();
}

void VeskEditor::clusterColourChosen(int which, juce::Colour colour)
{
    // Anything other than 0 is treated as the second cluster, so the index stays within the two
    // colours.
    const int c = which == 0 ? 0 : 1;
    waveformScreen.clusterColours[c] = colour;
    for (auto& slot : magnetSlots)
    {
        slot.clusterColours[c] = colour;
        slot.repaint();
    }
    waveformScreen.repaint();
}

// Shows a speed that came from a flick on the selected magnet's controls. The selection has to be
// a valid index, as it is used without a check.
void VeskEditor::mirrorFlungSpeed(float speed)
{
    const auto& m = processor.magnets[selectedMagnet];
    // The travel buttons are lit only if the magnet moves along both axes. No notification is
    // sent, so lighting them does not count as a click.
    if (m.speedLR && m.speedDU)
        for (int t : { speedLRToggle, speedDUToggle })
            if (auto* b = magnetTravel.getButton(t))
                b->setToggleState(true, juce::dontSendNotification);
    const auto id = dynamicsId("magSpeed", selectedMagnet);
    if (auto* p = rangedParameter(processor.parameters, id))
        selectedMagnetKnobs[speedKnob].setValue(static_cast<double>(p->convertTo0to1(speed)), false);
}

// Called when a magnet is let go on the screen. Its link is dropped in each binding, so no macro
// pulls it back to a position captured before the drag. Every binding is put to rest, including
// those that held no link to this magnet.
void VeskEditor::releaseMagnetMacroLinks(int magnet)
{
    for (auto& binding : processor.magMacroBindings)
    {
        for (auto& link : binding.entries)
            if (link.used && link.target == magnet)
            {
                link = MacroTarget {};
                break;
            }
        // Both halves of "dormant": the macro must move again to take the
        // magnets up, from where the hand left them.
        binding.writing = true;
        binding.asleep = true;
    }
}

void VeskEditor::refreshMotionLaneButton(int lane)
{
    // An unknown lane is ignored, as the number indexes both the buttons and the processor's
    // lanes.
    if (lane < 0 || lane >= kNumMotionLanes)
        return;
    auto& button = motionRecButtons[lane];
    button.setToggleState(false, juce::dontSendNotification);
    button.setButtonText(processor.motionLanes[lane].hasPathNow() ? "Play" : "Rec");
}
