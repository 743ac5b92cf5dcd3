// A magnet's echoes: the mirror, which subtracts a reflected copy of its own
// bend, and up to seven delay taps further along the cycle. Both read the
// magnet's history (or, with "phaseDelayFull", its force law afresh), and the
// delay taps step in view coordinates so the echoes follow the screen's view.

#include "engine/MagnetEchoes.h"
#include "engine/MagnetEngine.h"
#include "engine/MagnetEngineDetail.h"

#include "engine/LookupTables.h"
#include "engine/TableOscillator.h"

#include <algorithm>
#include <cmath>

using namespace magnet_detail;

float MagnetEngine::historyAt(int m, float position) const noexcept
{
    const int L = cycleLength;
    const float fL = static_cast<float>(L);
    const float t = fL * position;
    if (!(t >= 0.0f && t < fL) || L > maxCycleLength)
        return readHistory(m, position);
    const int k = static_cast<int>(t);
    const int k1 = k + 1 < L ? k + 1 : 0;
    const float* h = history[m];
    return h[k] + (h[k1] - h[k]) * (t - static_cast<float>(k));
}

float MagnetEngine::freshEcho(const LiveMagnet& lm, const PassContext& ctx, const PassResult& r, float position,
                              float sample) const noexcept
{
    const float at = frac(position);
    float raw = sample;
    if (oscillator != nullptr)
    {
        const float* table = oscillator->table;
        constexpr int size = TableOscillator::tableSize;
        const float f = frac(at + oscillator->phaseOffset);
        const float x = f * static_cast<float>(size);
        int j = static_cast<int>(x);
        j = j >= size ? size - 1 : (j < 0 ? 0 : j);
        const float w = x - static_cast<float>(j);
        raw = (1.0f - w) * table[j] + w * table[(j + 1) & (size - 1)];
    }
    return magnetForceAt(lm.m, at, raw, r.xT, r.sizeT, r.level, lm.force, ctx.absoluteMix, ctx.hardWall,
                         ctx.sameForm, lm.shapePerSample);
}

void MagnetEngine::applyEchoTaps(const LiveMagnet& lm, const PassContext& ctx, const PassResult& r,
                                 float& sample) noexcept
{
    const bool fresh = phaseDelayFull != nullptr && *phaseDelayFull;
    const auto echoAt = [&](float position) {
        return fresh ? freshEcho(lm, ctx, r, position, sample) : historyAt(lm.m, position);
    };

    const float ph = lm.phase;
    const bool phaseOn = std::fabs(ph) > 0.001f;
    const EchoPhaseTerm term = echoPhaseTerm(ph, r.sizeT);

    // Mirror: the sample's phase reflected about the magnet, shifted by off.
    if (phaseOn || lm.phasePerSample)
    {
        const float mp = frac(2.0f * (r.x + term.shift) - (ctx.pf + term.shift));
        sample -= echoAt(mp) * term.strength;
    }

    // Delay taps.
    const MagnetState& rec = magnets[lm.m];
    const float dl = lm.perSample[kDelay] != nullptr ? lm.perSample[kDelay]->value : rec.delay;
    const float fb = lm.perSample[kFeedback] != nullptr ? lm.perSample[kFeedback]->value : rec.feedback;
    const float afb = std::fabs(fb);
    if (!((std::fabs(dl) > 0.001f && afb >= 0.001f) || lm.delayPerSample))
        return;

    // A delay shorter than half the magnet overlaps its own bend: the echoes fade in with it.
    const float hs = std::max(lm.size * 0.5f, 0.01f);
    const float ratio = std::min(std::fabs(dl) / hs, 1.0f);
    const float r2 = ratio * ratio;
    if (!(r2 > 0.0f && afb >= 0.001f))
        return;

    float step = 2.5f * std::fabs(dl);
    float offD = 0.0f, companion = 0.0f;
    if (phaseOn)
    {
        offD = term.shift;
        companion = term.strength;
        step *= term.strength * (1.0f - term.ramp) + 1.0f;
    }
    const float dir = dl >= 0.0f ? 1.0f : -1.0f;
    const bool loop = delayFeedbackLoop != nullptr && *delayFeedbackLoop;
    float gains[kMaxDelayTaps];
    const int taps = delayTapGains(fb, loop, gains);

    // Start position in view coordinates.
    const bool warped = std::fabs(ctx.warp - 1.0f) > 0.0001f;
    const bool centred = std::fabs(ctx.centre) > 0.001f;
    const bool zoomed = std::fabs(ctx.zoom - 1.0f) > 0.0001f;
    const float z = ctx.zoom;
    float q0 = ctx.pf;
    if (warped)
        q0 = sampleCurveTable(warpCurveTable, ctx.viewWarpX, q0);
    if (centred)
        q0 = sampleCurveTable(removeCentreShiftTable, ctx.centre, q0);
    if (zoomed)
        q0 = (0.5f - 0.5f * z) + q0 * z;

    const bool withCompanion = phaseOn && companion > 0.001f;
    for (int j = 1; j <= taps; ++j)
    {
        float q = q0 - dir * step * static_cast<float>(j);
        if (ctx.hardWall)
        {
            if (q < 0.0f || q > 1.0f)
                continue;
        }
        else
        {
            q = frac(q);
        }

        // Back to cycle coordinates.
        if (zoomed)
            q = (q - 0.5f + 0.5f * z) / z;
        if (centred)
            q = sampleCurveTable(applyCentreShiftTable, ctx.centre, q);
        if (warped)
            q = sampleCurveTable(unwarpCurveTable, ctx.viewWarpX, q);

        float v = echoAt(q);
        if (withCompanion)
            v -= companion * echoAt(offD + q);

        // Each echo only fills the headroom left before full scale.
        const float e = v * gains[j - 1] * r2;
        if (std::fabs(e) > 0.00001f)
            sample += e * std::max(1.0f - std::fabs(sample), 0.0f);
    }
}
