// The macro knob and the magnet macros. Both rewrite raw parameter values once
// per block without notifying the host; the editor writes settled results
// back through the parameters. Bases are always taken from the raw values:
// those are what these functions write, and in JUCE 7 a parameter's own
// normalised value is a separate copy that a raw write leaves behind.
#include "processor/VeskProcessor.h"

namespace
{
// Every normalised value read or written below passes through here, so a knob at 0.9 with 0.3 of
// modulation counts as 1.0 rather than pushing a parameter past its range.
float clamp01(float v) noexcept { return juce::jlimit(0.0f, 1.0f, v); }

// Sum of amount x current source value over the used slots of a target whose
// source is not the macro knob; `any` tells whether there was such a slot.
float foreignModulation(const ModRouter& router, int target, bool& any) noexcept
{
    // Cleared before the early return, so a target without a slot table reports no modulation
    // whatever the caller's variable held.
    any = false;
    float sum = 0.0f;
    const ModMapping* slots = router.getMappings(target);
    if (slots == nullptr)
        return sum;
    for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
    {
        const ModMapping& slot = slots[s];
        if (!slot.isUsed())
            continue;
        const int source = slot.getSource();
        // The macro knob is skipped so that it never feeds back into its own position. The
        // unsigned cast also turns a negative source into a huge number, so one comparison rejects
        // both ends of the range.
        if (source == ModRouter::macro || static_cast<unsigned>(source) >= static_cast<unsigned>(ModRouter::numSources))
            continue;
        // Set even when the source currently reads 0, because callers need to know that a slot
        // exists, not that it is moving.
        any = true;
        sum += slot.getAmount() * router.getSourceValue(source);
    }
    return sum;
}

float normalisedRaw(const juce::RangedAudioParameter& param, const std::atomic<float>& raw) noexcept
{
    return clamp01(param.getNormalisableRange().convertTo0to1(raw.load(std::memory_order_relaxed)));
}

void writeNormalised(const juce::RangedAudioParameter& param, std::atomic<float>& raw, float normalised) noexcept
{
    raw.store(param.getNormalisableRange().convertFrom0to1(clamp01(normalised)), std::memory_order_relaxed);
}
} // namespace

// Works in two passes: the first matches the records to the slots that exist now, the second
// writes parameters from the records. The order matters, because a record created in the first
// pass can already drive its parameter in the same block.
void VeskProcessor::processMacros()
{
    if (macroKnobParam == nullptr)
        return;

    bool anyForeign = false;
    const float m01 = clamp01(macroKnobParam->getValue() + foreignModulation(modRouter, macroKnobTarget, anyForeign));
    // Turns 0..1 into -1..1 with the knob's middle as zero: a knob at 0.75 plus 0.1 of modulation
    // gives 0.85, and so m = 0.7.
    const float m = 2.0f * m01 - 1.0f;

    // Must run before macroTargets is read below, or slots added or removed since the last refresh
    // would be missed.
    routingSummary.refresh(modRouter);

    // Keep one record per target that carries a Macro slot. Only targets with
    // a macro slot or a record can change anything, visited in target order.
    uint64_t visit[RoutingSummary::kTargetWords];
    for (int w = 0; w < RoutingSummary::kTargetWords; ++w)
        visit[w] = routingSummary.macroTargets[w];
    // Targets that still have a record are added because their macro slot may be gone, and they
    // then need their parameter put back.
    for (const auto& r : macroTargets)
        if (r.used && static_cast<unsigned>(r.target) < static_cast<unsigned>(ModRouter::numTargets))
            visit[r.target / 64] |= uint64_t { 1 } << (r.target % 64);
    int order[ModRouter::numTargets];
    int count = 0;
    // Takes the set bits from lowest to highest, clearing one per round. Bit 6 of word 1 becomes
    // target 64 + 6 = 70, and a target present in both sets is listed once.
    for (int w = 0; w < RoutingSummary::kTargetWords; ++w)
        for (uint64_t bits = visit[w]; bits != 0; bits &= bits - 1)
            order[count++] = w * 64 + __builtin_ctzll(bits);

    for (int i = 0; i < count; ++i)
    {
        const int t = order[i];
        float amount = 0.0f;
        bool found = false;
        const ModMapping* slots = modRouter.getMappings(t);
        // The first used macro slot decides; further macro slots on the same target are ignored.
        for (int s = 0; s < ModRouter::slotsPerTarget; ++s)
            if (slots[s].isUsed() && slots[s].getSource() == ModRouter::macro)
            {
                amount = slots[s].getAmount();
                found = true;
                break;
            }

        MacroTarget* record = nullptr;
        for (auto& r : macroTargets)
            if (r.used && r.target == t)
            {
                record = &r;
                break;
            }

        const MacroParamLink& link = macroParamLinks[t];
        const bool driven = link.param != nullptr && link.raw != nullptr;

        if (found && record == nullptr)
        {
            if (!driven)
                continue;
            // The base stored here is what gets restored if the slot goes away before the macro
            // ever engages. With no free record the target is left alone and tried again in the
            // next block.
            for (auto& r : macroTargets)
                if (!r.used)
                {
                    r = { true, t, amount, normalisedRaw(*link.param, *link.raw), 0.0f, false };
                    break;
                }
        }
        else if (found)
        {
            record->amount = amount;
        }
        else if (record != nullptr)
        {
            // The slot is gone: put the parameter back where the macro found it.
            if (driven)
                writeNormalised(*link.param, *link.raw, record->base);
            *record = MacroTarget {};
        }
    }

    const int dragged = draggedTarget.load(std::memory_order_relaxed);
    for (auto& r : macroTargets)
    {
        if (!r.used || static_cast<unsigned>(r.target) >= static_cast<unsigned>(ModRouter::numTargets))
            continue;
        const MacroParamLink& link = macroParamLinks[r.target];
        if (link.param == nullptr || link.raw == nullptr)
            continue;

        float cur = normalisedRaw(*link.param, *link.raw);
        if (r.target == dragged || std::abs(m) <= 0.001f)
        {
            // The user's own drag wins; a centred macro lets go where it is.
            r.engaged = false;
            continue;
        }
        // Base and anchor are captured once per engagement and then held. Taking the base anew
        // each block would read back the macro's own last write, and the offset would pile up
        // block after block.
        if (!r.engaged)
        {
            r.base = cur;
            r.anchor = m;
            r.engaged = true;
        }
        cur = clamp01(applyBipolarAmount(bipolarAmountFrom(m, r.anchor), r.base));
        writeNormalised(*link.param, *link.raw, cur);
    }
}

// For each bound magnet macro with modulation from a source other than the macro knob, moves that
// macro's parameter on every existing magnet, then pulls the results towards their average by the
// amount mm.
void VeskProcessor::processMacroMacro()
{
    const float mm = macroMacroParam != nullptr ? macroMacroParam->getValue() : 0.0f;
    const int dragged = draggedTarget.load(std::memory_order_relaxed);
    const int draggedMag = draggedMagnet.load(std::memory_order_relaxed);
    const int selected = selectedMagnet.load(std::memory_order_relaxed);

    for (int i = 0; i < kNumMagMacroBindings; ++i)
    {
        MagMacroBinding& b = magMacroBindings[i];
        if (!b.bound || b.macroParam == nullptr)
            continue;
        // The name lookup is only the fallback for a binding without a stored record.
        const ModulatedParam* mp = b.record != nullptr ? b.record : paramRegistry.findByName(b.macroId);
        if (mp == nullptr || mp->targetIndex < 0)
            continue;

        bool modulated = false;
        const float sum = foreignModulation(modRouter, mp->targetIndex, modulated);
        if (!modulated)
            continue; // an unmodulated magnet macro is the editor's business
        const float v = b.macroParam->getValue();
        // mod includes the modulation and plain is the knob alone. With v = 0.5 and sum = 0.25,
        // mod is 0.5 and plain is 0.
        const float mod = 2.0f * clamp01(v + sum) - 1.0f;
        const float plain = 2.0f * v - 1.0f;

        if (b.asleep)
        {
            b.writing = false;
            b.asleep = false;
            b.settleTicks = 0;
        }

        float avg = 0.0f;
        int n = 0;
        // The average is taken before any magnet is written, so all magnets blend towards the same
        // value regardless of loop order. A magnet being dragged still counts in it.
        if (mm > 0.001f)
        {
            float total = 0.0f;
            for (int k = 0; k < kNumMagnets; ++k)
                if (magnets[k].exists && b.links[k].raw != nullptr)
                {
                    total += b.links[k].range.convertTo0to1(b.links[k].raw->load(std::memory_order_relaxed));
                    ++n;
                }
            if (n > 0)
                avg = total / (float) n;
        }

        const auto member = vesk::modtargets::magnetMacros[i].param;
        for (int k = 0; k < kNumMagnets; ++k)
        {
            if (!magnets[k].exists)
            {
                for (auto& e : b.entries)
                    if (e.target == k)
                    {
                        e = MacroTarget {};
                        break;
                    }
                continue;
            }
            auto& link = b.links[k];
            // A dragged magnet is skipped with its entry untouched, so an engaged entry carries on
            // from its old base and anchor afterwards.
            if (k == draggedMag || link.raw == nullptr)
                continue;

            const float raw = link.raw->load(std::memory_order_relaxed);
            const float cur = clamp01(link.range.convertTo0to1(raw));

            MacroTarget* e = nullptr;
            for (auto& entry : b.entries)
                if (entry.used && entry.target == k)
                {
                    e = &entry;
                    break;
                }
            if (e == nullptr)
            {
                // No entry is spent on a magnet while the modulated macro sits at its centre.
                if (std::abs(mod) <= 0.001f)
                    continue;
                for (auto& entry : b.entries)
                    if (!entry.used)
                    {
                        entry = { true, k, 1.0f, cur, 0.0f, false };
                        e = &entry;
                        break;
                    }
                if (e == nullptr)
                    continue;
            }

            const int memberTarget = vesk::modtargets::magnetTarget(k, member);
            // The dragged target is matched only on the selected magnet. Disengaging makes the
            // entry capture a fresh base at the dragged value once the drag ends.
            if (k == selected && dragged >= 0 && memberTarget == dragged)
            {
                e->engaged = false;
                continue;
            }

            bool engagedNow = false;
            // Only engaging needs mod to be off centre. An engaged entry keeps following through
            // the centre, unlike the records in processMacros, which let go there.
            if (std::abs(mod) > 0.001f && !e->engaged)
            {
                e->base = cur;
                e->anchor = mod;
                e->engaged = true;
                engagedNow = true;
            }
            if (!e->engaged)
                continue;

            const float direction = magnets[k].reversed ? -1.0f : 1.0f;
            // With mm = 0.5, an output of 0.8 and an average of 0.4 give 0.6; at mm = 1 every
            // magnet lands on the average.
            auto blend = [&](float out) { return (mm > 0.001f && n > 0) ? (1.0f - mm) * out + mm * avg : out; };

            float out = clamp01(applyBipolarAmount(direction * bipolarAmountFrom(mod, e->anchor), e->base));
            // The engaging block measures mod against itself; later blocks measure it from the
            // knob's unmodulated position at engagement. In the example above the anchor goes from
            // 0.5 to 0. This has to follow the computation of out, which still needs the first
            // anchor.
            if (engagedNow)
                e->anchor = plain;
            out = blend(out);

            // A member whose per-sample reads already follow the magnet macro's
            // modulation takes only the knob's own movement here.
            const ModulatedParam* memberRecord = paramRegistry.forTarget(memberTarget);
            // Replaces the result above instead of adding to it, since the modulation would
            // otherwise count twice.
            if (memberRecord != nullptr && memberRecord->link != nullptr)
                out = blend(clamp01(applyBipolarAmount(direction * bipolarAmountFrom(plain, e->anchor), e->base)));

            // Differences up to a millionth are not stored, so a resting value is not rewritten
            // each block with the rounding of the range conversion.
            if (std::abs(out - cur) > 0.000001f)
                link.raw->store(link.range.convertFrom0to1(out), std::memory_order_relaxed);
        }
    }
}
