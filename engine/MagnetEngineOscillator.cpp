// The magnet engine's contact with the voice's table oscillator: the phase it
// follows and the view settings it hands over once per block.

#include "engine/MagnetEngine.h"

#include "engine/TableOscillator.h"
#include "engine/ViewCentre.h"
#include "modulation/ParamRegistry.h"

#include <atomic>
#include <cmath>

// Needs a non-null oscillator. A non-finite phase reads as 0, so it can't spread into the phases
// worked out from it.
double MagnetEngine::readOscillatorPhase() const noexcept
{
    const double ph = oscillator->phase;
    return std::isfinite(ph) ? ph : 0.0;
}

// With a registry the oscillator gets the address of the record itself and phaseOffset is left
// alone; without one the offset is cleared too, so no earlier value lingers.
void MagnetEngine::bindOscillatorPhase() noexcept
{
    if (registry != nullptr)
    {
        oscillator->phaseParam = &registry->phaseGlobal;
    }
    else
    {
        oscillator->phaseParam = nullptr;
        oscillator->phaseOffset = 0.0f;
    }
}

// The centre comes from the caller, the other values from the engine's own members. The dirty
// flags are copied as they stand at the call. Without a registry only the record links and flags
// are cleared; values handed over earlier stay in the oscillator.
void MagnetEngine::handViewToOscillator(float centre) noexcept
{
    TableOscillator& osc = *oscillator;
    if (registry != nullptr)
    {
        osc.centreParam = &registry->centerX;
        osc.zoomParam = &registry->zoomX;
        osc.warpParam = &registry->warpX;
        osc.centreModulated = registry->centerX.dirty.load(std::memory_order_relaxed);
        osc.zoomModulated = registry->zoomX.dirty.load(std::memory_order_relaxed);
        osc.warpModulated = registry->warpX.dirty.load(std::memory_order_relaxed);
        osc.centre = centre;
        osc.zoomFactor = zoomFactor;
        osc.zoomOut = zoomOut;
        osc.warpStrength = warpStrength;
        osc.zoomOutRepeat = zoomOutRepeat;
    }
    else
    {
        osc.centreParam = nullptr;
        osc.zoomParam = nullptr;
        osc.warpParam = nullptr;
        osc.centreModulated = osc.zoomModulated = osc.warpModulated = false;
    }
}

// Wrapping is fixed on here, whereas applyOctavePath lets zoomOutRepeat decide.
float MagnetEngine::viewReadPosition(float pf, float centre, float zoom, float warp, float zoomOutFactor) noexcept
{
    return warpReadPosition(pf, centre, zoom, warp, zoomOutFactor, true);
}

float MagnetEngine::centreShiftRemoved(float x, float centre) noexcept
{
    return removeCentreShift(x, centre);
}
