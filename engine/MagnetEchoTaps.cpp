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

// The history read for positions within one cycle either side of [0, 1),
// where the wrap is a single exact addition or subtraction; anything else
// takes the general read.
__attribute__((always_inline)) inline float MagnetEngine::historyAt(int m, float position) const noexcept
{
    const int L = cycleLength;
    const float fL = static_cast<float>(L);
    float t = fL * position;
    if (t >= fL)
    {
        if (!(t < 2.0f * fL))
            return readHistory(m, position);
        t -= fL;
    }
    else if (t < 0.0f)
    {
        if (!(t >= -fL))
            return readHistory(m, position);
        t += fL;
    }
    else if (!(t >= 0.0f))
    {
        return readHistory(m, position); // NaN
    }
    int k = static_cast<int>(t);
    const float w = t - static_cast<float>(k);
    if (k >= L)
        k = 0; // a tiny negative position rounds up to a whole cycle
    const int k1 = k + 1 < L ? k + 1 : 0;
    const float* h = history[m];
    return h[k] + (h[k1] - h[k]) * w;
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

void MagnetEngine::planDelayTaps(EchoPlan& plan, float dl, float fb, float ph, float size, float sizeT,
                                 bool loop) noexcept
{
    plan.delay = dl;
    plan.feedback = fb;
    plan.phase = ph;
    plan.size = size;
    plan.sizeT = sizeT;
    plan.loop = loop;
    plan.taps = 0;

    // A delay shorter than half the magnet overlaps its own bend: the echoes fade in with it.
    const float hs = std::max(size * 0.5f, 0.01f);
    const float ratio = std::min(std::fabs(dl) / hs, 1.0f);
    const float r2 = ratio * ratio;
    if (!(r2 > 0.0f && std::fabs(fb) >= 0.001f))
        return;

    float step = 2.5f * std::fabs(dl);
    plan.offD = 0.0f;
    plan.companion = 0.0f;
    if (std::fabs(ph) > 0.001f)
    {
        const EchoPhaseTerm term = echoPhaseTerm(ph, sizeT);
        plan.offD = term.shift;
        plan.companion = term.strength;
        step *= term.strength * (1.0f - term.ramp) + 1.0f;
    }
    plan.withCompanion = plan.companion > 0.001f;
    plan.stride = (dl >= 0.0f ? 1.0f : -1.0f) * step;
    plan.taps = delayTapGains(fb, loop, plan.gains);
    for (float& g : plan.gains)
        g *= r2;
}

void MagnetEngine::applyEchoTaps(const LiveMagnet& lm, const PassContext& ctx, const PassResult& r,
                                 float& sample) noexcept
{
    const bool fresh = phaseDelayFull != nullptr && *phaseDelayFull;
    // A local copy: stores through the reference could alias the engine's
    // fields and force them to be read again after every tap.
    float s = sample;
    const auto echoAt = [&](float position) {
        return fresh ? freshEcho(lm, ctx, r, position, s) : historyAt(lm.m, position);
    };

    const float ph = lm.phase;
    const bool phaseOn = std::fabs(ph) > 0.001f;

    // Mirror: the sample's phase reflected about the magnet, shifted by off.
    if (phaseOn || lm.phasePerSample)
    {
        const EchoPhaseTerm term = echoPhaseTerm(ph, r.sizeT);
        const float mp = frac(2.0f * (r.x + term.shift) - (ctx.pf + term.shift));
        s -= echoAt(mp) * term.strength;
    }

    // Delay taps.
    const MagnetState& rec = magnets[lm.m];
    const float dl = lm.perSample[kDelay] != nullptr ? lm.perSample[kDelay]->value : rec.delay;
    const float fb = lm.perSample[kFeedback] != nullptr ? lm.perSample[kFeedback]->value : rec.feedback;
    if (!((std::fabs(dl) > 0.001f && std::fabs(fb) >= 0.001f) || lm.delayPerSample))
    {
        sample = s;
        return;
    }

    // The taps' spacing and gains hold as long as the settings behind them.
    const bool loop = delayFeedbackLoop != nullptr && *delayFeedbackLoop;
    EchoPlan& plan = echoPlans[lm.m];
    if (dl != plan.delay || fb != plan.feedback || ph != plan.phase || lm.size != plan.size
        || r.sizeT != plan.sizeT || loop != plan.loop)
        planDelayTaps(plan, dl, fb, ph, lm.size, r.sizeT, loop);
    const int taps = plan.taps;
    if (taps == 0)
    {
        sample = s;
        return;
    }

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

    // The echoes read first (none depends on the sample), then fill the
    // headroom one after another.
    const float stride = plan.stride, offD = plan.offD, companion = plan.companion;
    const bool withCompanion = plan.withCompanion;
    const bool hardWall = ctx.hardWall;
    float echo[kMaxDelayTaps];
    for (int j = 0; j < taps; ++j)
    {
        float q = q0 - stride * static_cast<float>(j + 1);
        if (hardWall)
        {
            if (q < 0.0f || q > 1.0f)
            {
                echo[j] = 0.0f;
                continue;
            }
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
        echo[j] = v * plan.gains[j];
    }

    // Each echo only fills the headroom left before full scale.
    for (int j = 0; j < taps; ++j)
    {
        const float e = echo[j];
        if (std::fabs(e) > 0.00001f)
            s += e * std::max(1.0f - std::fabs(s), 0.0f);
    }
    sample = s;
}
