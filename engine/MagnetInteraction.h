#pragma once

#include "modulation/MagnetState.h"

#include <cstdint>

// The processor's state of the magnet interaction step, which turns the eight
// magnets into moving bodies that attract, collide and repel each other while
// "actionEnabled" is on. The step changes only the magnets' velocities and
// contact fields; the trajectories integrate the velocities into positions.
class MagnetInteraction
{
public:
    // Fixed time step of one call, whatever the sample rate and block size,
    // so the motion per second follows the block rate.
    static constexpr float timeStep = 1.0f / 60.0f;

    void setSampleRate(double newSampleRate) noexcept { sampleRate = newSampleRate; }

    // Reach within which the Action sources count neighbours: rewritten at
    // the start of every step, kept while the step does not run.
    float contactRadius = 0.0f;
    // The processor's "autoDampEnabled" mirror; null counts as off.
    const bool* autoDampEnabled = nullptr;
    double sampleRate = 44100.0;
};

// One interaction step over the first `count` magnets (attraction and
// repulsion -1 .. 1, friction 0 .. 3). Audio thread; no allocation. A null
// magnet array returns at once and writes nothing.
void applyMagnetInteraction(MagnetInteraction& interaction, MagnetState* magnets, int32_t count, float attraction,
                            float repulsion, float friction) noexcept;
