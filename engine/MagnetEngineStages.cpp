// The stages of the output that come after the magnets' parallel sum: the
// clusters' level matching, straighten, anchors, the vertical view with the
// automatic zoom, and the display filter. The magnet effects and the echo
// taps have files of their own.

#include "engine/MagnetEngine.h"

#include "engine/LookupTables.h"
#include "engine/MagnetEngineBlockSetup.h"
#include "engine/PreFilter.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

void MagnetEngine::matchClusterLevels(int i) noexcept
{
    const float c0 = clusterBuffers[0][i];
    const float c1 = clusterBuffers[1][i];
    const float a0 = std::fabs(c0), a1 = std::fabs(c1);
    if (a0 > 1e-7f && a1 > 1e-7f)
    {
        const float a = (a0 + a1) * 0.5f;
        clusterBuffers[0][i] = c0 * a / a0;
        clusterBuffers[1][i] = c1 * a / a1;
    }
}

//==============================================================================
void MagnetEngine::applyStraighten(float& sample, float pf, float amount) noexcept
{
    sample = straightenSample(sample, pf, amount, magnets, kNumMagnets);
}

float straightenSample(float a, float b, float c, const MagnetState* magnets, int count) noexcept
{
    const float d = std::fabs(c);
    if (!(d >= 0.001f))
        return a;

    // The nearest magnets left and right of the phase, the line wrapping
    // round the cycle.
    float f = -999.0f, h = 0.0f; // left x and its level
    float e = 999.0f, g = 0.0f;  // right x and its level
    bool any = false;
    const int n = magnets != nullptr ? std::clamp(count, 0, kNumMagnets) : 0;
    for (int m = 0; m < n; ++m)
    {
        const MagnetState& ms = magnets[m];
        if (!ms.exists || ms.muted || !(ms.force >= 0.001f))
            continue;
        any = true;
        const float x = ms.posX, y = 1.0f - 2.0f * ms.posY;
        if (x <= b && x > f)
            f = x, h = y;
        if (x >= b && x < e)
            e = x, g = y;
        if (x - 1.0f <= b && x - 1.0f > f)
            f = x - 1.0f, h = y;
        if (x + 1.0f >= b && x + 1.0f < e)
            e = x + 1.0f, g = y;
    }
    if (!any)
        return (1.0f - d) * a;

    const float m = e > f ? (b - f) / (e - f) : 0.5f;
    const float o = h + (g - h) * m;
    float result;
    if (c > 0.0f)
        result = (1.0f - c) * a + c * o;
    else
        result = (o + fastSin(m * 3.1415927f) * (g - h) * 0.5f) * (-c) + (1.0f + c) * a;
    return std::isfinite(result) ? result : a;
}

//==============================================================================
void MagnetEngine::applyAnchors(float& sample, float rp, int i) noexcept
{
    const MagnetState* const ms = magnets;

    // Where a free magnet reaches, its own result stands.
    for (int m = 0; m < kNumMagnets; ++m)
    {
        const MagnetState& a = ms[m];
        if (!a.exists || a.muted || a.anchored)
            continue;
        float d = std::fabs(rp - a.posX);
        if (d > 0.5f)
            d = 1.0f - d;
        if (d < a.size)
            return;
    }

    struct Point
    {
        float x, level;
        int cluster;
    };
    Point points[2 * kNumMagnets];
    int count = 0;
    for (int m = 0; m < kNumMagnets; ++m)
    {
        MagnetState& a = magnets[m];
        if (!a.exists || a.muted)
            continue;
        if (!a.anchored)
        {
            // The wave returns to 0 at the edges of a free magnet's reach.
            points[count++] = { a.posX - a.size, 0.0f, a.cluster };
            points[count++] = { a.posX + a.size, 0.0f, a.cluster };
            continue;
        }

        // Two anchors on the same spot would give a vertical jump: one of
        // them steps aside towards the middle of the cycle.
        const MagnetState* other = nullptr;
        for (int k = 0; k < kNumMagnets && other == nullptr; ++k)
        {
            const MagnetState& b = ms[k];
            if (k == m || !b.exists || b.muted || !b.anchored)
                continue;
            float d = std::fabs(a.posX - b.posX);
            if (d > 0.5f)
                d = 1.0f - d;
            if (d < 0.02f)
                other = &b;
        }
        float x = a.posX;
        if (other != nullptr)
        {
            const float d1 = std::min(a.lastX.get(), 1.0f - a.lastX);
            const float d2 = std::min(other->lastX.get(), 1.0f - other->lastX);
            const bool aside = std::fabs(d1 - d2) > 0.01f ? d1 > d2 : (a.fromInside && !other->fromInside);
            if (aside)
                x = a.posX < 0.5f ? a.posX + 0.002f : a.posX - 0.002f;
        }
        else
        {
            a.lastX = a.posX;
        }
        points[count++] = { x, 1.0f - 2.0f * a.posY, a.cluster };
    }
    if (count == 0)
        return;

    int left = 0, right = 0;
    if (count == 1)
    {
        sample = points[0].level;
    }
    else
    {
        float dl = 999.0f, dr = 999.0f;
        for (int k = 0; k < count; ++k)
        {
            float l = rp - points[k].x;
            if (l < 0.0f)
                l += 1.0f;
            float r = points[k].x - rp;
            if (r < 0.0f)
                r += 1.0f;
            if (l < dl)
                dl = l, left = k;
            if (r < dr)
                dr = r, right = k;
        }
        const float t = dl + dr > 0.001f ? dl / (dl + dr) : 0.5f;
        sample = points[left].level + (points[right].level - points[left].level) * t;
    }

    if (hasClusters && i >= 0 && i < clusterBufferLength)
    {
        clusterBuffers[0][i] = clusterBuffers[1][i] = clusterBuffers[2][i] = 0.0f;
        const int cl = points[left].cluster;
        const int target = (cl == 0 || cl == 1) && points[right].cluster == cl ? cl : 2;
        clusterBuffers[target][i] = sample;
    }
}

//==============================================================================
void MagnetEngine::applyAutoZoom(float& v, const PassContext& ctx) noexcept
{
    // The part of the cycle the view shows.
    const float zx = registry != nullptr ? registry->zoomX.value.get() : 0.0f;
    if (zx != autoZoomXKey)
    {
        autoZoomXKey = zx;
        const float z = zx > 0.001f ? std::exp2(4.0f * zx) : 1.0f;
        autoZoomLow = 0.5f - 0.5f / z;
        autoZoomHigh = 0.5f + 0.5f / z;
    }

    AutoZoom& az = autoZoom;
    if (!isDisplayEngine)
    {
        if (autoZoomFactorOut != nullptr)
            az.gain = *autoZoomFactorOut;
        if (autoZoomOffsetOut != nullptr)
            az.offset = *autoZoomOffsetOut;
    }
    else
    {
        if (ctx.p < az.lastPhase)
        {
            // A new cycle: map the range just measured onto full scale. The
            // offset centres the range at the gain actually used, so a
            // capped gain still centres a quiet cycle instead of pushing it
            // onto a rail.
            const float range = az.maximum - az.minimum;
            if (range > 0.001f)
            {
                az.gain = std::min(2.0f / range, 10.0f);
                az.offset = -az.gain * (az.maximum + az.minimum) * 0.5f;
            }
            else
            {
                az.gain = 1.0f;
                az.offset = 0.0f;
            }
            if (autoZoomFactorOut != nullptr)
                *autoZoomFactorOut = az.gain;
            if (autoZoomOffsetOut != nullptr)
                *autoZoomOffsetOut = az.offset;
            // The new cycle's range starts empty: its first sample counts only
            // when it is on screen, like every other (an empty range gives
            // unity gain).
            az.minimum = std::numeric_limits<float>::max();
            az.maximum = std::numeric_limits<float>::lowest();
        }
        az.lastPhase = ctx.p;
        if (autoZoomLow >= autoZoomHigh || (autoZoomLow <= ctx.pf && ctx.pf <= autoZoomHigh))
        {
            az.minimum = std::min(az.minimum, v);
            az.maximum = std::max(az.maximum, v);
        }
    }

    az.smoothedGain += (az.gain - az.smoothedGain) * az.smoothingCoeff;
    az.smoothedOffset += (az.offset - az.smoothedOffset) * az.smoothingCoeff;
    v = v * az.smoothedGain + az.smoothedOffset;
}

void MagnetEngine::applyVerticalStages(float& sample, const PassContext& ctx, const BlockSetup& setup) noexcept
{
    const float cy = setup.centerYRec != nullptr ? setup.centerYRec->getSampleValue() : setup.centerY;
    const float zy = setup.zoomYRec != nullptr ? setup.zoomYRec->getSampleValue() : setup.zoomY;

    const bool centreOn = setup.yCentre && std::fabs(cy) > 0.001f;
    const float c = std::clamp(cy, -0.999f, 0.999f);
    const bool zoomOn = setup.yZoom && !isDisplayEngine && std::fabs(zy) > 0.001f;
    if (zoomOn && zy != yZoomKey)
    {
        yZoomKey = zy;
        yZoomGain = std::pow(10.0f, zy);
    }

    // The centre map keeps the ends +-1 and moves 0 to c.
    const auto centre = [&](float v) { return v >= 0.0f ? (1.0f - c) * v + c : (1.0f + c) * v + c; };

    if (hasClusters && ctx.index >= 0 && ctx.index < clusterBufferLength)
    {
        const int i = ctx.index;
        float c0 = clusterBuffers[0][i];
        float c1 = clusterBuffers[1][i];
        float rest = sample - c0 - c1;
        if (centreOn)
        {
            rest = centre(rest);
            c0 = centre(c0);
            c1 = centre(c1);
        }
        if (setup.autoZoomOn)
            applyAutoZoom(rest, ctx);
        if (zoomOn)
        {
            rest *= yZoomGain;
            c0 *= yZoomGain;
            c1 *= yZoomGain;
        }
        clusterBuffers[0][i] = c0;
        clusterBuffers[1][i] = c1;
        clusterBuffers[2][i] = rest;
        sample = rest + c0 + c1;
    }
    else
    {
        if (centreOn)
            sample = centre(sample);
        if (setup.autoZoomOn)
            applyAutoZoom(sample, ctx);
        if (zoomOn)
            sample *= yZoomGain;
    }

    if ((setup.yCentre || setup.autoZoomOn || setup.yZoom) && !isDisplayEngine)
        sample = std::clamp(sample, -1.0f, 1.0f);
}

void MagnetEngine::runDisplayFilter(float* buffer, int n) noexcept
{
    // The display voice runs its pre-filter over a captured cycle with the
    // filter's fixed settings, so its registry link is lifted for the call.
    if (displayFilter == nullptr || n <= 0)
        return;
    ParamRegistry* const link = displayFilter->registry;
    displayFilter->registry = nullptr;
    displayFilter->process(buffer, n);
    displayFilter->registry = link;
}
