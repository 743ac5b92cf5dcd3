/*
 * Runs the magnet macros in repeated passes. Each pass notes which macro knobs are held, then
 * handles one binding after another: it wakes or rests the binding, links the existing magnets,
 * computes their new values and writes those that changed. A link goes from free to used to
 * engaged, and only an engaged one has a base and an anchor to move from. Afterwards the selected
 * magnet's knobs are set to show what the macros did.
 */
#include "editor/VeskEditor.h"

#include "editor/MagnetParameters.h"
#include "editor/MagnetTables.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

#include <cmath>

using namespace magnets;

// The fourteen magnet macros move one parameter of every existing magnet
// together. Each magnet is captured (its value and the macro's position) when
// the macro first moves, then written relative to that; a macro that has
// stood still for a second lets go of its magnets and sleeps until it moves
// again. The links and counters live in the processor's bindings so that
// they outlive the editor.
namespace
{
juce::String fourDecimals(float v)
{
    return juce::String(v, 4);
}

void logMacro(const char* category, const juce::String& line)
{
    if (DebugLog::wants(category))
        DebugLog::getInstance().log(category, line.toRawUTF8());
}

// Returns a pointer into the binding itself, so writing through it changes the link. Null means
// that the magnet is not linked.
MacroTarget* linkOf(MagMacroBinding& b, int magnet) noexcept
{
    for (auto& link : b.entries)
        if (link.used && link.target == magnet)
            return &link;
    return nullptr;
}

// A cleared entry counts as free again and can be taken by another magnet.
void dropLinks(MagMacroBinding& b) noexcept
{
    for (auto& link : b.entries)
        if (link.used)
            link = MacroTarget {};
}

// The macro knob is itself modulated by a source other than the Macro: the
// processor's block drives that binding, not the editor.
bool modulatedElsewhere(VeskProcessor& p, const MagMacroBinding& b)
{
    // A macro that is not registered or has no slot table cannot be modulated, so the editor keeps
    // driving it.
    const auto* record = p.paramRegistry.findByName(b.macroId);
    if (record == nullptr || record->targetIndex < 0)
        return false;
    const auto* slots = p.modRouter.getMappings(record->targetIndex);
    if (slots == nullptr)
        return false;
    for (int s = 0; s < 8; ++s)
        if (slots[s].used.load() && slots[s].source.load() != macroSource)
            return true;
    return false;
}
} // namespace

void VeskEditor::writeBackMagnetMacros()
{
    // Bit j stands for macro knob j: with knobs 0 and 3 held the mask is 1 + 8 = 9. The 32 bits
    // limit how many knobs this can cover.
    uint32_t mask = 0;
    for (int j = 0; j < numMagnetKnobs; ++j)
        if (allMagnetKnobs[j].knob.dragging)
            mask |= 1u << j;
    macroKnobDragMask = mask;
    processor.selectedMagnet.store(selectedMagnet);

    const auto* macroMacro = processor.parameters.getParameter("macroMacro");
    // Without that parameter the blend towards the mean is 0, which leaves it off.
    const float mm = macroMacro != nullptr ? macroMacro->getValue() : 0.0f;
    const int dragged = processor.draggedTarget.load();
    const int draggedMagnetIndex = processor.draggedMagnet.load();
    for (int j = 0; j < kNumMagMacroBindings; ++j)
        writeMagnetMacroBinding(j, mm, dragged, draggedMagnetIndex);

    if (!processor.magnetsPaused)
        showEditedMagnetMacroValues();
}

// One pass for one binding. The index j also selects the row of magnetMacroTargets and the bit of
// the drag mask, so bindings and knob tables must keep the same order. Take care with b.writing:
// it is true while the binding rests, and then no values are written.
void VeskEditor::writeMagnetMacroBinding(int j, float mm, int dragged, int draggedMagnetIndex)
{
    auto& b = processor.magMacroBindings[j];
    if (!b.bound || b.macroParam == nullptr || b.targetBase == nullptr || modulatedElsewhere(processor, b))
        return;
    // Turns 0 to 1 into -1 to 1, so the middle position is 0 and 0.75 becomes 0.5.
    const float x = 2.0f * b.macroParam->getValue() - 1.0f;
    const bool changed = std::abs(x - b.editorLastValue) > wakeMove;

    if (b.asleep)
    {
        // Stored even if the macro has not moved enough, so waking depends on the move between two
        // passes and not on a sum of small ones.
        b.editorLastValue = x;
        if (!changed)
            return;
        b.asleep = false;
        logMacro("macrodb", "WAKE mi=" + juce::String(j) + " macroRaw=" + fourDecimals(x));
    }

    // Letting go of the knob: the next move captures fresh values.
    const bool held = (macroKnobDragMask >> j) & 1u;
    // editorSeen still holds the state of the previous pass, so this is true only in the pass in
    // which the knob is released.
    if (b.editorSeen && !held)
        dropLinks(b);
    b.editorSeen = held;

    if (changed)
    {
        // Any real move starts the count again, so the binding settles only after settlePasses
        // quiet passes in a row.
        b.settleTicks = 0;
        b.writing = false;
    }
    else if (!b.writing && ++b.settleTicks >= settlePasses)
    {
        dropLinks(b);
        b.writing = true;
        b.asleep = true;
        b.editorLastValue = x;
        logMacro("macrodb", "SETTLE mi=" + juce::String(j) + " apvtsId=" + juce::String(b.macroId)
                                + " macroRaw=" + fourDecimals(x) + " -> dormant+settled, slots unassigned");
        return;
    }

    b.editorLastValue = x;
    // Close to the middle the macro counts as off: 0.001 here means a knob position between 0.4995
    // and 0.5005.
    const bool active = std::abs(x) > 0.001f;

    float mean = 0.0f;
    int n = 0;
    // The mean is taken before any write of this pass, so all magnets are drawn to the same point.
    // Values of 0.2 and 0.6 give 0.4.
    if (mm > 0.001f)
    {
        float total = 0.0f;
        for (int k = 0; k < numMagnets; ++k)
            if (processor.magnets[k].exists && b.links[k].raw != nullptr)
            {
                total += b.links[k].range.convertTo0to1(b.links[k].raw->load());
                ++n;
            }
        mean = n > 0 ? total / static_cast<float>(n) : 0.0f;
    }

    for (int k = 0; k < numMagnets; ++k)
    {
        if (!processor.magnets[k].exists)
        {
            // Frees the link of a magnet that is gone, so a new one in the same slot does not
            // inherit its base.
            if (auto* stale = linkOf(b, k))
                *stale = MacroTarget {};
            continue;
        }
        // A magnet being dragged is left to the hand, but its link stays.
        if (k == draggedMagnetIndex)
            continue;
        auto* p = magnetMacroTargets[j][k];
        if (p == nullptr)
            continue;
        const float cur = p->getValue();

        auto* link = linkOf(b, k);
        if (link == nullptr)
        {
            // A resting or centred macro takes up no new magnets.
            if (!active || b.writing)
                continue;
            for (auto& free : b.entries)
                if (!free.used)
                {
                    free = { true, k, 1.0f, cur, 0.0f, false };
                    link = &free;
                    break;
                }
            // With no free entry left, this magnet is passed over.
            if (link == nullptr)
                continue;
        }
        if (b.writing)
            continue;

        // The user's own drag of this magnet's knob wins over the macro.
        if (k == selectedMagnet && dragged >= 0)
            if (const auto* record = processor.paramRegistry.findByName(dynamicsId(b.targetBase, k).toRawUTF8());
                record != nullptr && record->targetIndex == dragged)
            {
                // Once the drag ends, the link engages anew from the value the user left.
                link->engaged = false;
                continue;
            }

        float next = 0.0f;
        if (active && !link->engaged)
        {
            // The first engaged pass takes the present value as its target, so engaging alone
            // moves nothing.
            link->base = cur;
            link->anchor = x;
            link->engaged = true;
            next = juce::jlimit(0.0f, 1.0f, link->base.get());
        }
        else if (active)
        {
            float d = bipolarAmountFrom(x, link->anchor);
            // A reversed magnet gets the same amount with the opposite sign, so 0.3 becomes -0.3.
            if (processor.magnets[k].reversed)
                d = -d;
            next = juce::jlimit(0.0f, 1.0f, applyBipolarAmount(d, link->base));
        }
        else
        {
            // Back in the middle the link lets go without restoring the base. The next move away
            // from the middle captures afresh.
            link->engaged = false;
            continue;
        }

        // Blends towards the mean: with mm 0.25, next 0.8 and mean 0.4 the result is 0.6 + 0.1 =
        // 0.7. At mm 1 every magnet gets the mean.
        if (mm > 0.001f && n > 0)
            next = (1.0f - mm) * next + mean * mm;

        // Skipping unchanged values spares the host a notification for each magnet in each pass.
        if (std::abs(next - cur) > 0.000001f)
        {
            logMacro("macrodb", "WRITE mi=" + juce::String(j) + " m=" + juce::String(k) + " cur=" + fourDecimals(cur)
                                    + " -> " + fourDecimals(next) + " macroRaw=" + fourDecimals(x)
                                    + " settled=" + juce::String(b.writing ? 1 : 0)
                                    + " dormant=" + juce::String(b.asleep ? 1 : 0));
            p->setValueNotifyingHost(next);
        }
    }
}

void VeskEditor::showEditedMagnetMacroValues()
{
    auto& tree = processor.parameters;
    for (int j = 0; j < kNumMagMacroBindings; ++j)
    {
        auto& b = processor.magMacroBindings[j];
        if (b.targetBase == nullptr)
            continue;
        // The link first: a macro at rest builds no parameter id every tick.
        const auto* link = linkOf(b, selectedMagnet);
        // Only a knob that a macro is moving right now is touched; the others keep what they show.
        if (link == nullptr || !link->engaged)
            continue;
        const auto id = dynamicsId(b.targetBase, selectedMagnet);
        auto* p = rangedParameter(tree, id);
        if (p == nullptr)
            continue;

        const auto* record = processor.paramRegistry.findByName(id.toRawUTF8());
        float t = p->getValue();
        // A linked registry record takes precedence over the raw parameter value. Both hold plain
        // units and are brought to 0 to 1 first.
        if (record != nullptr && record->link != nullptr)
            t = p->convertTo0to1(record->value);
        else if (const auto* raw = tree.getRawParameterValue(id))
            t = p->convertTo0to1(raw->load());
        // Checked here as well, because the text would otherwise be built on every pass before
        // logMacro could turn it down.
        if (DebugLog::wants("macrosize"))
            logMacro("macrosize", "  -> DISPLAY-UPDATE mi=" + juce::String(j) + " output=" + fourDecimals(t));
        auto& knob = selectedMagnetKnobs[j];
        // Spreads 0 to 1 over the knob's own range: from 20 to 220, a t of 0.25 shows 70.
        knob.setValue(knob.minimum + (knob.maximum - knob.minimum) * static_cast<double>(t), false);
    }
}
