#pragma once

// How a modulation source moves a control, which decides both how a knob
// draws its arc and how the assign gesture turns a click or a drag into an
// amount: the macro and source-1 knobs sweep both ways by a signed amount,
// envelopes and action formulas push one way from the value, step
// sequencers sweep both ways by the amount's size, everything else (LFOs,
// wave followers, sources 2..4) swings around the value.
enum class ModSourceKind
{
    macro,
    envelope,
    stepSequencer,
    bipolar
};

constexpr ModSourceKind modSourceKind(int source) noexcept
{
    if (source == 12 || source == 13)
        return ModSourceKind::macro;
    if (source == 0 || source == 1 || (source >= 14 && source <= 19) || (source >= 32 && source <= 39))
        return ModSourceKind::envelope;
    if (source >= 20 && source <= 27)
        return ModSourceKind::stepSequencer;
    return ModSourceKind::bipolar;
}
