#pragma once

#include <cstdint>

// One of the eight magnets. Written by the editor, the audio block, the
// display voice's magnet engine and the interaction step; read by all of them
// and by the state functions.
struct MagnetState
{
    bool exists = false;
    float posX = 0.5f, posY = 0.5f;
    float size = 0.1f;
    float force = 1.0f;
    float polarity = 0.0f;
    float shape = 0.0f, resolution = 0.0f, phase = 0.0f;
    float motionX = 0.0f, motionY = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
    float lastSpeed = 0.0f;
    bool inContact = false;
    float contactMismatch = 0.0f;
    float dirX = 1.0f, dirY = 1.0f;
    bool openLR = false, openDU = false;
    bool speedLR = true, speedDU = false;
    bool muted = false, anchored = false, reversed = false, parked = false;
    bool fromInside = false;
    bool looperPlayback = false;
    bool speedNegative = false;
    float lastX = 0.5f;
    float unfold = 0.0f, bend = 0.0f, delay = 0.0f, feedback = 0.0f;
    int32_t distortType = 0;
    int32_t cluster = -1;
    float posModX = 0.0f, posModY = 0.0f;
    bool customColours = false;
    uint32_t colour = 0xFF42A5F5u;
    uint32_t colour2 = 0xFFFF5252u;
    bool hasForce = false, hasDelayFeedback = false, hasBend = false, hasFx = false,
         hasPhase = false, hasUnfold = false, active = false;
};

// Position modulation of a magnet: four slots per magnet.
struct PosModSlot
{
    bool active = false;
    int32_t source = -1; // router source number, -1 for none
    float startX = 0.0f, startY = 0.0f, endX = 0.0f, endY = 0.0f;
};

constexpr int kNumMagnets = 8;
constexpr int kPosModSlotsPerMagnet = 4;
