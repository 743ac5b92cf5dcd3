#pragma once

#include <cstdint>

// Button colours shared by the two scope panels of the colour pickers.
namespace pickerstyle
{
constexpr uint32_t firstScopeOn = 0xFF00C853u;  // "Group", the first polarity scope
constexpr uint32_t secondScopeOn = 0xFF42A5F5u; // "Individual", the second polarity scope
constexpr uint32_t buttonOff = 0xFF2A2A3Eu;
constexpr uint32_t buttonText = 0xFFFFFFFFu;
} // namespace pickerstyle
