#pragma once

#include "modulation/ModTargets.h"
#include "modulation/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>

struct ModulatedParam;

// One parameter (macro knob) or magnet (magnet macros) that a macro drives.
// The audio block keeps these records, the editor's tick shows them and a
// restore on the host's thread clears them, so each field is atomic.
struct MacroTarget
{
    RelaxedAtomic<bool> used = false;
    RelaxedAtomic<int> target = -1;
    RelaxedAtomic<float> amount = 1.0f;
    RelaxedAtomic<float> base = 0.5f;
    RelaxedAtomic<float> anchor = 0.0f;
    RelaxedAtomic<bool> engaged = false;
};

// One magnet macro: its parameter and the eight per-magnet parameters it
// moves, plus the editor's write-back bookkeeping.
struct MagMacroBinding
{
    struct Link
    {
        std::atomic<float>* raw = nullptr;
        juce::NormalisableRange<float> range;
    };

    MacroTarget entries[16];
    const char* macroId = nullptr;
    const char* targetBase = nullptr;
    // Shared by the editor's tick, the audio block and a restore.
    RelaxedAtomic<bool> editorSeen = false;
    RelaxedAtomic<float> editorLastValue = 0.0f;
    RelaxedAtomic<int> settleTicks = 0;
    RelaxedAtomic<bool> writing = false;
    RelaxedAtomic<bool> asleep = true;
    juce::RangedAudioParameter* macroParam = nullptr;
    // The macro's own record, bound with macroParam so the block looks
    // nothing up by name.
    const ModulatedParam* record = nullptr;
    Link links[8];
    bool bound = false;
};

constexpr int kNumMagMacroBindings = vesk::modtargets::numMagnetMacros;

// The fourteen magnet macros and the per-magnet parameter base each moves,
// in the order of the macro list of the target table.
struct MagMacroName
{
    const char* macroId;
    const char* targetBase;
};

namespace detail
{
constexpr std::array<MagMacroName, kNumMagMacroBindings> magMacroNames() noexcept
{
    std::array<MagMacroName, kNumMagMacroBindings> names {};
    for (int i = 0; i < kNumMagMacroBindings; ++i)
        names[static_cast<size_t>(i)] = { vesk::modtargets::magnetMacros[i].macroId,
                                          vesk::modtargets::magnetBase(vesk::modtargets::magnetMacros[i].param) };
    return names;
}
} // namespace detail

inline constexpr std::array<MagMacroName, kNumMagMacroBindings> kMagMacroNames = detail::magMacroNames();

// Moves a normalised base towards 1 (amount > 0) or 0 (amount < 0) by the
// fraction |amount| of the way there; the result stays within 0..1.
inline float applyBipolarAmount(float amount, float base) noexcept
{
    const float r = amount >= 0.0f ? base + amount * (1.0f - base) : base + amount * base;
    return r < 0.0f ? 0.0f : std::min(r, 1.0f);
}

// Signed fraction of the way from a bipolar reference to +1 (or to -1) that a
// bipolar value has covered; 0 when the remaining span is too small to divide.
inline float bipolarAmountFrom(float value, float reference) noexcept
{
    const float d = value - reference;
    if (d >= 0.0f)
        return 1.0f - reference > 0.001f ? d / (1.0f - reference) : 0.0f;
    return reference + 1.0f > 0.001f ? d / (reference + 1.0f) : 0.0f;
}
