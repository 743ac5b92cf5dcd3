#pragma once

#include "modulation/RelaxedAtomic.h"

#include <cstdint>

// One of the eight magnets. Written by the editor, the audio block, the
// display voice's magnet engine and the interaction step; read by all of them
// and by the state functions. The editor and the audio thread touch the
// records at the same time, so every field is a relaxed atomic.
struct MagnetState
{
    RelaxedAtomic<bool> exists = false;
    RelaxedAtomic<float> posX = 0.5f;
    RelaxedAtomic<float> posY = 0.5f;
    RelaxedAtomic<float> size = 0.1f;
    RelaxedAtomic<float> force = 1.0f;
    RelaxedAtomic<float> polarity = 0.0f;
    RelaxedAtomic<float> shape = 0.0f;
    RelaxedAtomic<float> resolution = 0.0f;
    RelaxedAtomic<float> phase = 0.0f;
    RelaxedAtomic<float> motionX = 0.0f;
    RelaxedAtomic<float> motionY = 0.0f;
    RelaxedAtomic<float> velocityX = 0.0f;
    RelaxedAtomic<float> velocityY = 0.0f;
    RelaxedAtomic<float> lastSpeed = 0.0f;
    RelaxedAtomic<bool> inContact = false;
    RelaxedAtomic<float> contactMismatch = 0.0f;
    RelaxedAtomic<float> dirX = 1.0f;
    RelaxedAtomic<float> dirY = 1.0f;
    RelaxedAtomic<bool> openLR = false;
    RelaxedAtomic<bool> openDU = false;
    RelaxedAtomic<bool> speedLR = true;
    RelaxedAtomic<bool> speedDU = false;
    RelaxedAtomic<bool> muted = false;
    RelaxedAtomic<bool> anchored = false;
    RelaxedAtomic<bool> reversed = false;
    RelaxedAtomic<bool> parked = false;
    RelaxedAtomic<bool> fromInside = false;
    RelaxedAtomic<bool> looperPlayback = false;
    RelaxedAtomic<bool> speedNegative = false;
    RelaxedAtomic<float> lastX = 0.5f;
    RelaxedAtomic<float> unfold = 0.0f;
    RelaxedAtomic<float> bend = 0.0f;
    RelaxedAtomic<float> delay = 0.0f;
    RelaxedAtomic<float> feedback = 0.0f;
    RelaxedAtomic<int32_t> distortType = 0;
    RelaxedAtomic<int32_t> cluster = -1;
    RelaxedAtomic<float> posModX = 0.0f;
    RelaxedAtomic<float> posModY = 0.0f;
    RelaxedAtomic<bool> customColours = false;
    RelaxedAtomic<uint32_t> colour = 0xFF42A5F5u;
    RelaxedAtomic<uint32_t> colour2 = 0xFFFF5252u;
    RelaxedAtomic<bool> hasForce = false, hasDelayFeedback = false, hasBend = false, hasFx = false,
                        hasPhase = false, hasUnfold = false, active = false;
};

// Position modulation of a magnet: four slots per magnet, edited by the
// waveform screen while the audio thread reads them.
struct PosModSlot
{
    RelaxedAtomic<bool> active = false;
    RelaxedAtomic<int32_t> source = -1; // router source number, -1 for none
    RelaxedAtomic<float> startX = 0.0f, startY = 0.0f, endX = 0.0f, endY = 0.0f;
};

constexpr int kNumMagnets = 8;
constexpr int kPosModSlotsPerMagnet = 4;
