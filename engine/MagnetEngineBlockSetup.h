#pragma once

// The block-rate picture of one call of MagnetEngine::process, shared by the
// engine's translation units (the pipeline and its stages). Internal to the
// engine.

#include "engine/MagnetEngine.h"
#include "modulation/ModulatedParam.h"

#include <chrono>

namespace magnet_detail
{
using Clock = std::chrono::steady_clock;
}

// The block-rate picture of one call: which magnets act and which stages run.
struct MagnetEngine::BlockSetup
{
    // The engine's own records, written afresh for the call up to numLive.
    LiveMagnet* live = nullptr;
    int numLive = 0;

    PassContext ctx;
    double p0 = 0.0, inc = 0.0, incWrapped = 0.0;

    bool xView = false, yCentre = false, yZoom = false, autoZoomOn = false;
    bool straightenOn = false, noiseAfter = false, noiseBefore = false, anyAnchored = false;
    bool zoomWindow = false; // "zoomOutRepeat" bound and off
    float straighten = 0.0f, noise = 0.0f;
    float centerX = 0.0f, zoomX = 0.0f, warpX = 0.0f, centerY = 0.0f, zoomY = 0.0f;

    // Records read per sample this block; null when the block value serves.
    ModulatedParam* centerXRec = nullptr;
    ModulatedParam* zoomXRec = nullptr;
    ModulatedParam* warpXRec = nullptr;
    ModulatedParam* centerYRec = nullptr;
    ModulatedParam* zoomYRec = nullptr;
    ModulatedParam* phaseGlobalRec = nullptr;
    ModulatedParam* magZoomRec = nullptr;
    ModulatedParam* magCenterRec = nullptr;

    bool perSample = false;

    magnet_detail::Clock::duration readTime {}, magnetTime {}, tapTime {}, tailTime {}, outputTime {};
};
