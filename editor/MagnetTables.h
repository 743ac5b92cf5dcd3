#pragma once

#include <cstdint>

// The magnet section's lists as data: the fourteen edit knobs and the magnet
// macro driving each, the fifteen per-magnet modulatable bases, the FX type
// names, the travel toggles and the state switches a duplicate copies. The
// magnet handlers walk them.
namespace magnets
{
constexpr int numMagnets = 8;

inline bool isMagnetIndex(int i) noexcept
{
    return i >= 0 && i < numMagnets;
}

// Edit knob k and magnet macro knob k belong to one per-magnet parameter:
// the edit knob shows base + the edited magnet, the macro moves base + every
// magnet. The IDs and their order are the target table's magnet macro list.
struct MagnetKnobRow
{
    const char* caption;
    const char* base;
    const char* macroId;
};
constexpr int numMagnetKnobs = 14;
extern const MagnetKnobRow magnetKnobRows[numMagnetKnobs];
// Rows of the two edit knobs whose arcs wrap with the "Open" toggles.
constexpr int upDownKnob = 2;
constexpr int leftRightKnob = 3;
constexpr int speedKnob = 1;

// The per-magnet modulatable bases, in the order a duplicate copies their
// modulation routes.
constexpr int numModulatableBases = 15;
extern const char* const modulatableBases[numModulatableBases];

// FX type names, index = "distortType" (menu id = index + 1).
constexpr int numFxTypes = 12;
extern const char* const fxTypeNames[numFxTypes];
// The name of a stored FX type, clamped into the list.
const char* fxTypeName(int distortType) noexcept;

// The four travel toggles, by toggle index: the state suffix each writes and
// its info-panel title.
struct TravelRow
{
    const char* suffix;
    const char* title;
};
constexpr int numTravelToggles = 4;
extern const TravelRow travelRows[numTravelToggles];
constexpr int speedLRToggle = 0, speedDUToggle = 1, openLRToggle = 2, openDUToggle = 3;

// State switches a duplicate writes from the copied record, in order.
enum class StateField : uint8_t
{
    speedLR,
    speedDU,
    openLR,
    openDU,
    distortType,
    anchored,
    reversed,
    muted,
    parked,
    cluster
};
struct StateRow
{
    StateField field;
    const char* suffix;
};
constexpr int numDuplicatedStates = 10;
extern const StateRow duplicatedStates[numDuplicatedStates];

// Cluster colours a magnet takes when no slot colour overrides them.
constexpr uint32_t defaultClusterColourA = 0xFFBB77FFu;
constexpr uint32_t defaultClusterColourB = 0xFFFF8833u;
// Polarity colours of a fresh magnet.
constexpr uint32_t defaultPositiveColour = 0xFF42A5F5u;
constexpr uint32_t defaultNegativeColour = 0xFFFF5252u;

// The macro write-back: passes without a real move before a macro lets go,
// and the smallest move that counts as one.
constexpr int settlePasses = 30;
constexpr float wakeMove = 0.01f;
// The Macro's own source number: a magnet macro modulated only by it is
// still the editor's to write back.
constexpr int macroSource = 12;
} // namespace magnets
