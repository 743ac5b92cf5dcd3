#pragma once

class MagnetEngine;

// Advances the eight magnets over one audio block on the display voice's
// engine: held magnets glide to their records, the others sit at their
// parameter position or travel by speed (bouncing or wrapping at the edges),
// with the interaction's velocities when `actionEnabled`. Every magnet's
// position at every sample below 2048 lands in the engine's positionsX and
// positionsY, which all other voices follow; the records' posX and posY take
// the position at the end of the block. With `actionEnabled` the eight Action
// sources (router rows 32..39) are computed from how close the magnets are.
//
// Audio thread. Returns at once when the engine has no magnet records or no
// registry.
void updateMagnetTrajectories(MagnetEngine& displayEngine, int numSamples, bool actionEnabled) noexcept;

namespace magnet_motion
{
// The travel rate of a speed knob magnitude (0..1) before the speed factor:
// 0.010099 at 0.1, 30 at 1; times the factor and 12 / sampleRate per sample.
float speedCurve(float s) noexcept;
} // namespace magnet_motion
