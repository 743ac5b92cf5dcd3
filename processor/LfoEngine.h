#pragma once

#include <cstdint>

class ModRouter;
struct ModulatedParam;

// An LFO modulation source: eight in the processor (router sources 2 and
// 5..11) and eight in every voice for the LFOs switched to per-voice.
class LfoEngine
{
public:
    LfoEngine() = default;

    double phase = 0.0;
    float displayPhase = 0.0f;
    float displayValue = 0.0f;
};

constexpr int kNumLfos = 8;
