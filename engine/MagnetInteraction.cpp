/*
 * Works out one time step of forces between magnets and adds them to the velocities; positions are
 * read but not moved here. The pair pass comes first and also sets the contact state, then a
 * second pass ends contacts that no longer overlap, and the last passes slow the result through
 * friction and optional damping. Velocity, contact flag and bounce timer live in the magnets, so
 * they carry over from one call to the next.
 */
#include "engine/MagnetInteraction.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float h = MagnetInteraction::timeStep;
constexpr float kPi = 3.14159265f;

// Shapes how a closeness of 0 .. 1 turns into force: gentle far away, steep up close.
inline float shaping(float x) noexcept { return 0.7f * x * x + 0.3f * x; }

inline bool sideOf(const MagnetState& m) noexcept { return m.polarity > 0.5f; }
inline float strengthOf(const MagnetState& m) noexcept { return std::abs(m.polarity - 0.5f) * 2.0f; }

// The direction runs from a to b, so a positive amount draws a closer but drives b away. A parked
// magnet takes no push, yet its partner still feels it.
inline void push(MagnetState& m, float amount, float nx, float ny) noexcept
{
    if (m.parked)
        return;
    m.velocityX += amount * nx;
    m.velocityY += amount * ny;
}

// Angle by which an attracting pair's pull is turned, so close pairs circle
// each other instead of sticking: none beyond half their joint size, rising
// slowly to 0.05 pi and then sharply to 0.2 pi as they overlap fully.
inline float twistAngle(float dm, float halfSize) noexcept
{
    // This also catches a half size of 0, since dm is at least 0.001, and so protects the division
    // below.
    if (!(dm < halfSize))
        return 0.0f;
    const float q = 1.0f - dm / halfSize;
    if (q < 0.9f)
        return kPi * 0.05f * q / 0.9f;
    const float t = (q - 0.9f) / 0.1f;
    return kPi * (0.05f + 0.15f * t * t);
}

void interactPair(MagnetState& a, MagnetState& b, float absA, float absR, float attraction, float repulsion) noexcept
{
    const float dx = b.posX - a.posX;
    const float dy = b.posY - a.posY;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The floor keeps the direction finite when two magnets coincide.
    const float dm = std::max(d, 0.001f);
    const float S = a.size + b.size;
    // Reach slides from the joint size at setting 0 to 1.5 at setting 1: with S = 0.4 and absR =
    // 0.5 it is 0.95.
    const float rangeR = (1.5f - S) * absR + S;
    const float rangeA = (1.5f - S) * absA + S;
    if (dm >= std::max(rangeR, rangeA))
        return;

    const float nx = dx / dm, ny = dy / dm;
    // Two magnets of size 0 would divide by zero: they share the push evenly.
    const float shareA = S > 0.0f ? b.size / S : 0.5f;
    // Shares are crossed so the larger magnet moves less: sizes 0.3 and 0.1 give a 0.25 and b
    // 0.75.
    const float shareB = S > 0.0f ? a.size / S : 0.5f;
    const bool sameSide = sideOf(a) == sideOf(b);

    if (dm < 0.05f)
    {
        a.inContact = b.inContact = true;
        // Restarts the bounce timer, which the attraction branch below already sees in this same
        // call, as do later pairs containing either magnet.
        if (!sameSide)
            a.contactMismatch = b.contactMismatch = 2.0f;
    }

    // Overlap repels whatever the repulsion setting or polarity strength. At dm = 0.75 S, s is
    // 0.5.
    if (dm < S && sameSide)
    {
        const float s = std::sqrt(1.0f - dm / S);
        const float E = shaping(s) * h * 1.33f;
        push(a, -(shareA * E + 0.008f * s), nx, ny);
        push(b, shareB * E + 0.008f * s, nx, ny);
    }

    const float H = strengthOf(a) * strengthOf(b);

    if (sameSide)
    {
        if (dm < rangeR && absR >= 0.001f)
        {
            const float m = 1.0f - dm / rangeR;
            // The setting is also a floor for closeness: with absR = 0.2 and m = 0.5, shaping
            // receives 0.6 and returns 0.432.
            const float c = shaping((1.0f - absR) * m + absR) * h * 3.0f * absR * H;
            // A negative setting reverses the force, so magnets of the same side pull together.
            if (repulsion < 0.0f)
            {
                push(a, c * shareA, nx, ny);
                push(b, -c * shareB, nx, ny);
            }
            else
            {
                const float p = 0.008f * std::sqrt(m);
                push(a, -(1.33f * c * shareA + p), nx, ny);
                push(b, 1.33f * c * shareB + p, nx, ny);
            }
        }
        return;
    }

    if (dm < rangeA && absA >= 0.001f)
    {
        const float u = shaping((1.0f - dm / rangeA) * (1.0f - absA) + absA) * h * 3.0f * absA * H;
        // Freshly collided magnets of opposite sides bounce off each other
        // for a while before they may attract again.
        if (a.contactMismatch > 0.0f || b.contactMismatch > 0.0f || attraction < 0.0f)
        {
            push(a, -u * shareA, nx, ny);
            push(b, u * shareB, nx, ny);
        }
        else
        {
            // The minimum keeps a pull alive even when H is 0. Size shares are not applied here.
            const float w = std::max(u, 0.002f);
            const float theta = twistAngle(dm, S * 0.5f);
            if (!a.parked)
            {
                const float cs = std::cos(theta), sn = std::sin(theta);
                a.velocityX += w * (nx * cs - ny * sn);
                a.velocityY += w * (ny * cs + nx * sn);
            }
            if (!b.parked)
            {
                const float cs = std::cos(-theta), sn = std::sin(-theta);
                b.velocityX -= w * (nx * cs - ny * sn);
                b.velocityY -= w * (ny * cs + nx * sn);
            }
        }
    }
}
} // namespace

void applyMagnetInteraction(MagnetInteraction& interaction, MagnetState* magnets, int32_t count, float attraction,
                            float repulsion, float friction) noexcept
{
    if (magnets == nullptr)
        return;

    const float absA = std::abs(attraction), absR = std::abs(repulsion);
    interaction.contactRadius = std::max(absR, absA) * 1.3f + 0.2f;

    // Starting j after i visits a pair once, as interactPair updates both magnets.
    for (int i = 0; i < count - 1; ++i)
    {
        if (!magnets[i].exists)
            continue;
        for (int j = i + 1; j < count; ++j)
            if (magnets[j].exists)
                interactPair(magnets[i], magnets[j], absA, absR, attraction, repulsion);
    }

    // Contact ends only once a magnet overlaps no other magnet at all.
    for (int k = 0; k < count; ++k)
    {
        MagnetState& mk = magnets[k];
        if (!mk.exists || !mk.inContact)
            continue;
        bool overlaps = false;
        for (int j = 0; j < count && !overlaps; ++j)
        {
            if (j == k || !magnets[j].exists)
                continue;
            const float dx = magnets[j].posX - mk.posX, dy = magnets[j].posY - mk.posY;
            overlaps = mk.size + magnets[j].size > std::sqrt(dx * dx + dy * dy);
        }
        if (!overlaps)
            mk.inContact = false;
    }

    // Friction removes a fixed amount of speed per step, not a proportion; clamping at 0 below
    // stops it from reversing the motion.
    const float f = friction * 0.005f * h;
    for (int k = 0; k < count; ++k)
    {
        MagnetState& mk = magnets[k];
        if (!mk.exists)
            continue;
        if (mk.parked)
        {
            mk.velocityX = mk.velocityY = 0.0f;
            // Skipping the rest also freezes a parked magnet's bounce timer.
            continue;
        }
        const float s = std::sqrt(mk.velocityX * mk.velocityX + mk.velocityY * mk.velocityY);
        if (s > 1e-7f && f > 0.0f)
        {
            const float scale = std::max(s - f, 0.0f) / s;
            mk.velocityX *= scale;
            mk.velocityY *= scale;
        }
        if (std::abs(mk.velocityX) < 1e-6f)
            mk.velocityX = 0.0f;
        if (std::abs(mk.velocityY) < 1e-6f)
            mk.velocityY = 0.0f;
        if (mk.contactMismatch > 0.0f)
            mk.contactMismatch = std::max(mk.contactMismatch - h, 0.0f);
    }

    if (interaction.autoDampEnabled != nullptr && *interaction.autoDampEnabled)
    {
        // Unlike friction, this scales with speed, so it acts most on fast magnets.
        const float damp = 1.0f - 0.02f * h;
        for (int k = 0; k < count; ++k)
        {
            MagnetState& mk = magnets[k];
            if (!mk.exists || mk.parked)
                continue;
            if (std::sqrt(mk.velocityX * mk.velocityX + mk.velocityY * mk.velocityY) > 1e-7f)
            {
                mk.velocityX *= damp;
                mk.velocityY *= damp;
            }
        }
    }
}
