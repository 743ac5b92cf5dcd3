/*
 * Advances the existing magnets through one audio block and writes their paths, sample by sample,
 * into the engine's position rows. updateMagnetTrajectories gathers the block-wide factors once,
 * then sends a magnet down one of three paths: held and gliding, at rest with a constant row, or
 * moving. In moveMagnet a position is the knob's base plus an offset (motionX, motionY) carried
 * from block to block, with position modulation added on top and not kept in the offset.
 * computeActionSources must come last, since it measures distances between the rows just written.
 */
#include "engine/MagnetTrajectories.h"

#include "engine/MagnetEngine.h"
#include "engine/ViewCentre.h"
#include "modulation/DebugLog.h"
#include "modulation/ControlCurves.h"
#include "modulation/ModRouter.h"
#include "modulation/ModulatedParam.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace magnet_motion
{
// Takes the magnitude of the speed; callers put the sign back through the directions or the
// velocity. Both multipliers are 10 at s = 0.1, so the curve has no jump there, and s = 1 gives 1
// * 30 = 30. At s = 0.5 the result is about 0.036 * 18.9 = 0.68.
float speedCurve(float s) noexcept
{
    const float s2 = s * s;
    // The small linear term carries the slow end: at s = 0.1 it gives 0.001, the fifth power only
    // about 0.00001.
    const float curve = 0.99f * s2 * s2 * s + 0.01f * s;
    return curve * (s <= 0.1f ? 10.0f : (s - 0.1f) * 20.0f / 0.9f + 10.0f);
}
} // namespace magnet_motion

namespace
{
using namespace magnet_motion;

constexpr int kLength = MagnetEngine::trajectoryLength;

inline bool isDirty(const ModulatedParam& p) noexcept { return p.dirty.load(std::memory_order_relaxed); }

// Also wraps negative input upwards: -0.25 becomes 0.75.
inline float frac(float x) noexcept { return x - std::floor(x); }

// Router rows are 2048 samples long and repeat their last sample, so a block
// position past the row reads the row's end.
inline int rowIndex(int k) noexcept { return k < ModRouter::bufferSize ? k : ModRouter::bufferSize - 1; }

// Sources whose signal differs from voice to voice: the envelopes, and the
// LFOs switched to per-voice. The trajectory leaves their position modulation
// to each voice.
inline bool isPerVoiceSource(int source, const ModRouter& router) noexcept
{
    if (ModRouter::envBufferIndex(source) >= 0)
        return true;
    if (source == ModRouter::lfo1)
        return router.lfoPerVoice[0];
    if (source >= ModRouter::firstLfo2To8 && source <= ModRouter::firstLfo2To8 + 6)
        return router.lfoPerVoice[source - 4];
    return false;
}

// What one block's motion reads once.
struct BlockConstants
{
    float speedFactor = 1.0f;
    // Travel per sample for a curve value of 1, before speedFactor.
    float stepScale = 0.0f;
    float centerX = 0.0f, centerY = 0.0f;
    bool centreXActive = false, centreYActive = false;
    float c = 0.0f; // centerY kept inside +-0.999
    bool actionEnabled = false;
    int numSamples = 0;
    // numSamples capped to the length of a position row; loops that write rows stop here.
    int limit = 0;
};

// The per-magnet record trio the motion reads.
struct MotionRecords
{
    ModulatedParam* speed;
    ModulatedParam* leftRight;
    ModulatedParam* upDown;
};

// One horizontal step of dx: through the view's centre shift when that is on
// (the step is taken on the screen, where the user sees the magnet move), else
// straight onto the offset. A bounce at the edge flips the direction, and with
// the interaction also reverses and damps the velocity.
void stepX(MagnetState& ms, float dx, float baseX, const BlockConstants& bc, bool withVelocity) noexcept
{
    // Steps below 1e-9 skip the trip through the shift and back, so a magnet standing still is not
    // recomputed or clamped. The wrap or bounce has to happen here, because moveMagnet leaves out
    // keepOnScreen while the centre is active.
    if (bc.centreXActive && std::fabs(dx) > 1e-9f)
    {
        float xv = applyCentreShift(baseX + ms.motionX, bc.centerX) + dx;
        if (ms.openLR)
        {
            xv = xv - std::floor(xv);
        }
        else if (xv < 0.0f || xv > 1.0f)
        {
            // Each bounce keeps 85 % of the velocity: 2 becomes -1.7.
            if (withVelocity)
                ms.velocityX = -0.85f * ms.velocityX;
            ms.dirX = -ms.dirX;
            xv = std::clamp(xv, 0.0f, 1.0f);
        }
        // Stored relative to baseX again, so a later turn of the position knob still carries the
        // magnet along.
        ms.motionX = removeCentreShift(xv, bc.centerX) - baseX;
    }
    else
    {
        ms.motionX += dx;
    }
}

// One vertical step of dy (positive is down the screen), through the
// vertical view centre when that is on.
void stepY(MagnetState& ms, float dy, float baseY, const BlockConstants& bc, bool withVelocity) noexcept
{
    if (bc.centreYActive && std::fabs(dy) > 1e-9f)
    {
        // b is the position with up positive: 0 (top) gives 1 and 1 (bottom) gives -1. The two
        // slopes of k move the middle to c while both edges stay put: with c = 0.5, b = 0.5 goes
        // to 0.75, b = -0.5 to -0.25, and 1 and -1 map to themselves. dy counts in 0 .. 1 units,
        // hence the factor 2 and the minus sign.
        const float b = 1.0f - 2.0f * (baseY + ms.motionY);
        const float k = b >= 0.0f ? 1.0f - bc.c : 1.0f + bc.c;
        float yv = k * b + bc.c - 2.0f * dy;
        if (ms.openDU)
        {
            // Wraps in 0 .. 1 units and converts back: -1.2 is position 1.1, which wraps to 0.1
            // and returns as 0.8.
            yv = 1.0f - 2.0f * frac((1.0f - yv) * 0.5f);
        }
        else if (yv < -1.0f || yv > 1.0f)
        {
            if (withVelocity)
                ms.velocityY = -0.85f * ms.velocityY;
            ms.dirY = -ms.dirY;
            yv = std::clamp(yv, -1.0f, 1.0f);
        }
        ms.motionY = (1.0f - remapAroundCentre(yv, bc.centerY)) * 0.5f - baseY;
    }
    else
    {
        ms.motionY += dy;
    }
}

// Wraps or bounces a position that left the screen; returns the position
// kept inside [0, 1].
float keepOnScreen(float v, bool open, float& dir, float& velocity, bool withVelocity) noexcept
{
    // Leaving through an open edge keeps direction and velocity: 1.25 comes back as 0.25.
    if (open)
        return frac(v);
    if (v < 0.0f || v > 1.0f)
    {
        dir = -dir;
        if (withVelocity)
            velocity = -0.85f * velocity;
        return std::clamp(v, 0.0f, 1.0f);
    }
    // NaN fails both comparisons above and passes through; moveMagnet's finite check catches it
    // later in the same sample.
    return v;
}

inline float clampPosition(float v) noexcept
{
    // Tested first because std::clamp would let NaN through.
    if (!std::isfinite(v))
        return 0.5f;
    return std::clamp(v, 0.0f, 1.0f);
}

// The speed's sign reverses the magnet's travel: a new sign flips both
// directions once.
inline void followSpeedSign(MagnetState& ms, float speed) noexcept
{
    // Callers ask only while the magnet is moving, so a speed resting near zero keeps the last
    // sign. Going from 0.5 to -0.5 flips once; staying at -0.5 changes nothing more.
    const bool negative = speed < -0.001f;
    if (negative != ms.speedNegative)
    {
        ms.dirX = -ms.dirX;
        ms.dirY = -ms.dirY;
        ms.speedNegative = negative;
    }
}

// Glides from the hold point toward the position the magnet had at the start of the block,
// covering 0.7 % of the remaining way per sample, so about half of it is left after 100 samples.
// The point reached becomes both the hold point and the position, so the next block stands still
// unless posX or posY is set in between.
void holdMagnet(MagnetEngine& e, int m, const BlockConstants& bc) noexcept
{
    MagnetState& ms = e.magnets[m];
    float hx = e.holdX[m], hy = e.holdY[m];
    const float tx = ms.posX, ty = ms.posY;
    for (int i = 0; i < bc.limit; ++i)
    {
        hx += (tx - hx) * 0.007f;
        hy += (ty - hy) * 0.007f;
        e.positionsX[m][i] = hx;
        e.positionsY[m][i] = hy;
    }
    e.holdX[m] = hx;
    e.holdY[m] = hy;
    ms.posX = hx;
    ms.posY = hy;
}

void logMotion(const MagnetState& ms, int m, float speed) noexcept
{
    // Checked before formatting, so a silent channel costs no snprintf on the motion path.
    if (!DebugLog::wants("drag"))
        return;
    char line[DebugLog::lineLength];
    std::snprintf(line, sizeof(line),
                  "traj m=%d pos=(%.4f,%.4f) motion=(%.4f,%.4f) posMod=(%.4f,%.4f) dir=(%.0f,%.0f) speed=%.4f", m,
                  static_cast<double>(ms.posX), static_cast<double>(ms.posY), static_cast<double>(ms.motionX),
                  static_cast<double>(ms.motionY), static_cast<double>(ms.posModX), static_cast<double>(ms.posModY),
                  static_cast<double>(ms.dirX), static_cast<double>(ms.dirY), static_cast<double>(speed));
    DebugLog::getInstance().log("drag", line);
}

// An active magnet: travels by its speed or its velocity, follows modulated
// position knobs and position modulation, sample by sample.
void moveMagnet(MagnetEngine& e, int m, const MotionRecords& rec, float blockSpeed, float blockLR, float blockUD,
                bool perSample, const BlockConstants& bc) noexcept
{
    MagnetState& ms = e.magnets[m];
    // The slots of all magnets lie in one flat array, a run of kPosModSlotsPerMagnet for each
    // magnet.
    const PosModSlot* slots = e.posModSlots != nullptr ? e.posModSlots + m * kPosModSlotsPerMagnet : nullptr;
    const ModRouter* router = e.router;
    const bool lrPerSample = isDirty(*rec.leftRight);
    const bool udPerSample = isDirty(*rec.upDown);
    bool anySlot = false;
    if (slots != nullptr && router != nullptr && !ms.fromInside)
        for (int s = 0; s < kPosModSlotsPerMagnet; ++s)
            anySlot = anySlot || slots[s].active;

    float speed = blockSpeed;
    bool moving = std::fabs(speed) > 0.001f;
    if (moving)
        followSpeedSign(ms, speed);
    // Unsigned on purpose: dirX and dirY carry the direction.
    float step = speedCurve(std::fabs(speed)) * bc.speedFactor * bc.stepScale;
    // With the interaction on, both axes move by their velocity without a look at speedLR or
    // speedDU. Clearing it here keeps a switched-off axis still, whatever velocity it was given
    // since the last block.
    if (!ms.speedLR)
        ms.velocityX = 0.0f;
    if (!ms.speedDU)
        ms.velocityY = 0.0f;

    // With speedFactor 1 the cap is about 2.5, far below the 30 that speedCurve reaches at full
    // speed.
    const float maxVelocity = bc.speedFactor * 30.0f * 0.0833f;
    const float velocityStep = bc.stepScale * bc.speedFactor;

    // Runs over the whole block, even past the end of the position rows, so the distance travelled
    // does not depend on the row length.
    for (int k = 0; k < bc.numSamples; ++k)
    {
        const int ri = rowIndex(k);
        if (perSample)
        {
            speed = rec.speed->getSampleValueAt(ri);
            moving = std::fabs(speed) > 0.001f;
            if (moving)
                followSpeedSign(ms, speed);
            step = speedCurve(std::fabs(speed)) * bc.speedFactor * bc.stepScale;
        }

        const float lr = lrPerSample ? rec.leftRight->getSampleValueAt(ri) : blockLR;
        const float ud = udPerSample ? rec.upDown->getSampleValueAt(ri) : blockUD;
        // Knob values -1 .. 1 become screen positions 0 .. 1. Up is positive on the knob but small
        // on the screen: lr = 0.5 gives x = 0.75, ud = 0.5 gives y = 0.25.
        const float baseX = (lr + 1.0f) * 0.5f;
        const float baseY = (1.0f - ud) * 0.5f;

        if (bc.actionEnabled)
        {
            // The velocity is set from the speed only when the speed has changed. Setting it at
            // every sample would wipe out what bounces and the interaction step did to it.
            if (moving && std::fabs(speed - ms.lastSpeed) > 0.0001f)
            {
                const float v = speed < 0.0f ? -speedCurve(std::fabs(speed)) : speedCurve(std::fabs(speed));
                if (ms.speedLR)
                    ms.velocityX = v * ms.dirX;
                if (ms.speedDU)
                    ms.velocityY = v * ms.dirY;
                ms.lastSpeed = speed;
            }
            // Scales both axes alike, so the cap slows the magnet without turning it: with a cap
            // of 2.5, (3, 4) becomes (1.5, 2).
            const float length = std::sqrt(ms.velocityX * ms.velocityX + ms.velocityY * ms.velocityY);
            if (length > maxVelocity)
            {
                const float scale = maxVelocity / length;
                ms.velocityX *= scale;
                ms.velocityY *= scale;
            }
            stepX(ms, ms.velocityX * velocityStep, baseX, bc, true);
            stepY(ms, ms.velocityY * velocityStep, baseY, bc, true);
        }
        else if (moving)
        {
            if (ms.speedLR)
                stepX(ms, step * ms.dirX, baseX, bc, false);
            if (ms.speedDU)
                stepY(ms, step * ms.dirY, baseY, bc, false);
            // The offset accumulates, so a single NaN left in it would spoil all later positions.
            if (std::isnan(ms.motionX))
                ms.motionX = 0.0f;
            if (std::isnan(ms.motionY))
                ms.motionY = 0.0f;
        }

        float x = baseX + ms.motionX;
        float y = baseY + ms.motionY;
        // Only without a view centre; with one, stepX has already wrapped or bounced the magnet in
        // screen coordinates.
        if (!bc.centreXActive)
        {
            float dir = ms.dirX, velocity = ms.velocityX;
            x = keepOnScreen(x, ms.openLR, dir, velocity, bc.actionEnabled);
            // Written back only when the wall turned the magnet, so an edit
            // from the screen in between is not overwritten.
            if (dir != ms.dirX)
                ms.dirX = dir;
            if (velocity != ms.velocityX)
                ms.velocityX = velocity;
            // Takes the wrap or bounce into the offset, which would otherwise keep growing: base
            // 0.75 plus motion 0.5 wraps to 0.25, so motion becomes -0.5.
            ms.motionX = x - baseX;
        }
        if (!bc.centreYActive)
        {
            float dir = ms.dirY, velocity = ms.velocityY;
            y = keepOnScreen(y, ms.openDU, dir, velocity, bc.actionEnabled);
            if (dir != ms.dirY)
                ms.dirY = dir;
            if (velocity != ms.velocityY)
                ms.velocityY = velocity;
            ms.motionY = y - baseY;
        }

        // Position modulation: all of it moves the record, only the part that
        // every voice shares goes into the trajectory.
        float dxAll = 0.0f, dyAll = 0.0f, dxShared = 0.0f, dyShared = 0.0f;
        if (anySlot)
            for (int s = 0; s < kPosModSlotsPerMagnet; ++s)
            {
                const PosModSlot& slot = slots[s];
                float ddx = 0.0f, ddy = 0.0f;
                if (slot.active && slot.source >= 0)
                {
                    // The source value scales the way from the slot's start to its end: from 0.2
                    // to 0.6 at value 0.5 adds 0.2.
                    const float v = router->getSourceSample(slot.source, ri);
                    ddx = (slot.endX - slot.startX) * v;
                    ddy = (slot.endY - slot.startY) * v;
                    dxAll += ddx;
                    dyAll += ddy;
                    if (!isPerVoiceSource(slot.source, *router))
                    {
                        dxShared += ddx;
                        dyShared += ddy;
                    }
                }
                // Written for inactive slots too, as 0, so the display drops a slot that was
                // switched off while another is still active.
                e.posModDisplayX[m][s] = ddx;
                e.posModDisplayY[m][s] = ddy;
            }

        ms.posX = std::clamp(x + dxAll, 0.0f, 1.0f);
        ms.posY = std::clamp(y + dyAll, 0.0f, 1.0f);
        // The shift that is left after clamping, not the one asked for: x = 0.9 with 0.3 added
        // stops at 1, so posModX is 0.1.
        ms.posModX = ms.posX - x;
        ms.posModY = ms.posY - y;
        // Restarts a broken axis from the middle and clears its offset, so the next sample begins
        // from the knob position again.
        if (!std::isfinite(ms.posX))
        {
            ms.posX = 0.5f;
            ms.posModX = 0.0f;
            ms.motionX = 0.0f;
            if (bc.actionEnabled)
                ms.velocityX = 0.0f;
        }
        if (!std::isfinite(ms.posY))
        {
            ms.posY = 0.5f;
            ms.posModY = 0.0f;
            ms.motionY = 0.0f;
            if (bc.actionEnabled)
                ms.velocityY = 0.0f;
        }
        // Position and velocity keep advancing beyond the row's end; only the writing stops.
        if (k < kLength)
        {
            e.positionsX[m][k] = clampPosition(x + dxShared);
            e.positionsY[m][k] = clampPosition(y + dyShared);
        }
    }

    // The counter is shared by all magnets, so one call in 500 gets a turn, and a magnet standing
    // still uses up its turn without logging.
    if (++e.trajectoryLogCounter >= 500)
    {
        e.trajectoryLogCounter = 0;
        if (moving)
            logMotion(ms, m, speed);
    }
}

// Action sources: how closely each magnet is surrounded by the others, slew
// limited, sample by sample.
void computeActionSources(MagnetEngine& e, const BlockConstants& bc) noexcept
{
    ModRouter& router = *e.router;
    const MagnetState* mags = e.magnets;
    if (!bc.actionEnabled)
    {
        // The rows are cleared once per router and then left alone. Another router, or a run with
        // the interaction on in between, makes the pointer differ and clears them again.
        if (e.actionRowsZeroIn != &router)
            for (int k = 0; k < kNumMagnets; ++k)
                std::fill(router.sourceBuffers[ModRouter::firstAction + k],
                          router.sourceBuffers[ModRouter::firstAction + k] + ModRouter::bufferSize, 0.0f);
        e.actionRowsZeroIn = &router;
        return;
    }
    e.actionRowsZeroIn = nullptr;

    // Packing the usable indices lets the pair loops visit each pair once without testing for
    // missing or muted magnets.
    int live[kNumMagnets];
    int numLive = 0;
    for (int k = 0; k < kNumMagnets; ++k)
        if (mags[k].exists && !mags[k].muted)
            live[numLive++] = k;

    float* rows[kNumMagnets];
    for (int k = 0; k < kNumMagnets; ++k)
        rows[k] = router.sourceBuffers[ModRouter::firstAction + k];
    for (int k = 0; k < kNumMagnets; ++k)
        if (!(mags[k].exists && !mags[k].muted))
            std::fill(rows[k], rows[k] + bc.limit, 0.0f);

    // Each pair in contact adds 1 - d / R to both of its magnets; pairs
    // farther apart than R are told apart without the square root.
    const float R = e.contactRadius;
    const float R2 = R * R;
    // With R = 0 the test d2 < R2 cannot hold, so no pair counts and the 0 here goes unused.
    const float invR = R > 0.0f ? 1.0f / R : 0.0f;
    const float slew = e.actionSlew;
    for (int i = 0; i < bc.limit; ++i)
    {
        float u[kNumMagnets] {};
        for (int a = 0; a < numLive; ++a)
        {
            const int k = live[a];
            const float xk = e.positionsX[k][i], yk = e.positionsY[k][i];
            for (int b = a + 1; b < numLive; ++b)
            {
                const int j = live[b];
                const float dx = e.positionsX[j][i] - xk;
                const float dy = e.positionsY[j][i] - yk;
                const float d2 = dx * dx + dy * dy;
                if (d2 < R2)
                {
                    // With R = 0.2 and a distance of 0.05 each of the two gains 0.75; at the same
                    // spot each gains 1.
                    const float c = 1.0f - std::sqrt(d2) * invR;
                    u[k] += c;
                    u[j] += c;
                }
            }
        }
        for (int a = 0; a < numLive; ++a)
        {
            const int k = live[a];
            // Several neighbours can add up to more than 1, hence the clamp. The level then moves
            // by at most slew per sample: from 0 to 1 with a slew of 0.01 takes 100 samples.
            const float target = std::clamp(u[k] * e.actionDepth, -1.0f, 1.0f);
            e.actionLevel[k] += std::clamp(target - e.actionLevel[k], -slew, slew);
            rows[k][i] = e.actionLevel[k];
        }
    }

    for (int k = 0; k < kNumMagnets; ++k)
    {
        // An empty block has no last sample, and limit - 1 would index before the row.
        const float last = bc.numSamples < 1 ? 0.0f : rows[k][bc.limit - 1];
        // Holds the last value to the row's end, which readers past the block rely on. This needs
        // limit to stay within ModRouter::bufferSize.
        std::fill(rows[k] + bc.limit, rows[k] + ModRouter::bufferSize, last);
        router.setSourceValue(ModRouter::firstAction + k, last);
    }
}
} // namespace

void updateMagnetTrajectories(MagnetEngine& e, int numSamples, bool actionEnabled) noexcept
{
    // Without magnets or registry nothing is written. A missing router is allowed: the magnets
    // still move, but without position modulation or Action sources.
    if (e.magnets == nullptr || e.registry == nullptr)
        return;
    ParamRegistry& reg = *e.registry;

    BlockConstants bc;
    bc.actionEnabled = actionEnabled;
    bc.numSamples = std::max(numSamples, 0);
    bc.limit = std::min(bc.numSamples, kLength);
    bc.speedFactor = control_curves::magnetSpeedScale(reg.magSp.getBlockValue())
                     * control_curves::speedScale(reg.allSpeed.getBlockValue())
                     * control_curves::speedScale(reg.allSpeedDepth.getBlockValue());
    // The same as 12 / sampleRate, so travel per second does not depend on the sample rate: at
    // 48000 Hz a step is 0.00025.
    bc.stepScale = static_cast<float>(0.2 / (e.sampleRate / 60.0));
    bc.centerX = reg.centerX.getBlockValue();
    bc.centerY = reg.centerY.getBlockValue();
    bc.centreXActive = std::fabs(bc.centerX) > 0.001f;
    bc.centreYActive = std::fabs(bc.centerY) > 0.001f;
    // Kept off the edges so that neither slope in stepY reaches zero.
    bc.c = std::clamp(bc.centerY, -0.999f, 0.999f);

    for (int m = 0; m < kNumMagnets; ++m)
    {
        MagnetState& ms = e.magnets[m];
        if (!ms.exists)
            continue;
        if (ms.fromInside || ms.looperPlayback || e.magnetsPaused)
        {
            holdMagnet(e, m, bc);
            continue;
        }
        // Noted before the magnet moves, so a hold that begins in the next block starts its glide
        // from nearby and not from an old place.
        e.holdX[m] = ms.posX;
        e.holdY[m] = ms.posY;

        const MotionRecords rec { &reg.magSpeed[m], &reg.magLeftRight[m], &reg.magUpDown[m] };
        const float speed = rec.speed->getBlockValue();
        const float lr = rec.leftRight->getBlockValue();
        const float ud = rec.upDown->getBlockValue();
        const bool moving = std::fabs(speed) > 0.001f;
        const bool perSample = moving || isDirty(*rec.speed);

        bool anySlot = false;
        if (e.posModSlots != nullptr)
            for (int s = 0; s < kPosModSlotsPerMagnet; ++s)
                anySlot = anySlot || e.posModSlots[m * kPosModSlotsPerMagnet + s].active;
        // An offset left over from earlier travel also counts, so a magnet whose speed was turned
        // to 0 still takes the full path and keeps its place.
        const bool active = perSample || isDirty(*rec.leftRight) || isDirty(*rec.upDown)
                            || std::fabs(ms.velocityX) > 1e-7f || std::fabs(ms.velocityY) > 1e-7f
                            || std::fabs(ms.motionX) > 1e-7f || std::fabs(ms.motionY) > 1e-7f || anySlot;

        if (!active)
        {
            const float x = std::clamp((lr + 1.0f) * 0.5f + ms.motionX, 0.0f, 1.0f);
            const float y = std::clamp((1.0f - ud) * 0.5f + ms.motionY, 0.0f, 1.0f);
            // Nothing can change within the block, so one value fills the row.
            std::fill(e.positionsX[m], e.positionsX[m] + bc.limit, x);
            std::fill(e.positionsY[m], e.positionsY[m] + bc.limit, y);
            ms.posX = x;
            ms.posY = y;
            continue;
        }
        moveMagnet(e, m, rec, speed, lr, ud, perSample, bc);
    }

    // After the loop over all magnets, because each pair reads the finished rows of both partners.
    if (e.router != nullptr)
        computeActionSources(e, bc);
}
