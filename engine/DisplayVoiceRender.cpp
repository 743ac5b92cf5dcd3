// Voice 0, the display voice: lends the newest sounding voice's envelopes to
// the router and, when asked, renders one cycle of the current sound for the
// editor's pictures, the pre-filters' cycle variation and the wave followers.
#include "engine/SynthVoice.h"

#include "engine/BufferOscNode.h"
#include "engine/EnvCompute.h"
#include "engine/MagnetEngine.h"
#include "engine/PreFilter.h"
#include "modulation/DebugLog.h"
#include "modulation/DisplaySnapshotBuffer.h"
#include "modulation/ModRouter.h"
#include "modulation/ParamRegistry.h"
#include "modulation/SourceRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// The pictures show one cycle of C2, long enough to show the magnets' detail.
constexpr float kDisplayHz = 65.41f;

// Router sources of the eight envelopes, in the order of the router's envBuffers.
constexpr int kEnvSources[8] = { 0, 1, 14, 15, 16, 17, 18, 19 };

// Stepping of the sound's cycle-skip pattern from picture to picture, so the
// editor shows which cycles the pre-filter blanks.
void blankSkippedCycles(float* x, int n, float skip, int& counter) noexcept
{
    const float a = std::abs(skip);
    if (!(a > 0.001f)) // also NaN: nothing blanked
    {
        counter = 0;
        return;
    }
    if (a <= 1.0f)
    {
        counter = (counter + 1) % 2;
        if (counter != 1)
            return;
        const int k = std::clamp((int) ((float) n * a), 0, n);
        if (skip < 0.0f)
            std::fill(x, x + k, 0.0f);
        else
            std::fill(x + n - k, x + n, 0.0f);
        return;
    }
    const int whole = (int) std::min(a, 1.0e6f);
    counter += 1;
    if (counter >= whole + 1)
        counter = 0;
    if (counter < whole)
        std::fill(x, x + n, 0.0f);
}

// The four settings of the pre-filter without its registry, from the
// current values of its records; the skip is shown by blanking instead.
void takeDisplayFilterSettings(PreFilter& pf, const ParamRegistry& reg) noexcept
{
    pf.defaultCycleSkip = 0.0f;
    pf.defaultCurvature = reg.pfCurvature.value;
    pf.defaultCutoff = reg.pfCutoff.value;
    pf.defaultResonance = reg.pfReso.value;
    pf.defaultDryWet = reg.pfDryWet.value;
}

void followWave(WaveFollower& wf, const float* x, int n) noexcept
{
    float v = 0.0f;
    for (int j = 64; j < n; j += 64)
        v += std::abs(x[j] - x[j - 64]);

    float level = wf.level;
    if (level < 0.0f)
    {
        wf.rampFrom = wf.rampTo = v;
        wf.rampStep = 90;
        level = v;
    }
    if (std::abs(v - wf.rampTo) > 0.0001f)
    {
        wf.rampFrom = level;
        wf.rampTo = v;
        wf.rampStep = 0;
    }
    if (wf.rampStep < 90)
    {
        wf.rampStep += 1;
        level = wf.rampFrom + (wf.rampTo - wf.rampFrom) * (float) wf.rampStep / 90.0f;
    }
    else
    {
        level = wf.rampTo;
    }
    wf.level = level;
    wf.minVariation = std::min(wf.minVariation, v);
    wf.maxVariation = std::max(wf.maxVariation, v);

    const float r = (v < 0.001f && level < 0.01f) ? 1.0f : v / std::max(level, 0.001f);
    wf.target = std::clamp(r * 0.5f, 0.0f, 1.0f);
}
} // namespace

int SynthVoice::displayCaptureLength(double sampleRate) noexcept
{
    const double n = sampleRate / (double) kDisplayHz;
    if (!(n >= 2.0)) // also NaN
        return 2;
    return n >= (double) kCaptureLength ? kCaptureLength : (int) n;
}

void SynthVoice::renderDisplayVoice(juce::AudioBuffer<float>&, int, int)
{
    pointEnvelopeSources();

    // A capture walks the router's sample index through the cycle; whatever
    // reads the router after the display voice sees the block's index again.
    const int sampleIndex = modRouter != nullptr ? modRouter->sampleIndex : 0;
    renderDisplayCaptures();
    if (modRouter != nullptr)
        modRouter->sampleIndex = sampleIndex;
}

void SynthVoice::renderDisplayCaptures()
{
    if (fullVoiceSwitch != nullptr && fullVoiceSwitch->load(std::memory_order_relaxed))
    {
        if (++displayRenderCalls >= 3000)
        {
            displayRenderCalls = 0;
            if (DebugLog::wants("wf"))
                DebugLog::getInstance().log("wf", "display voice: full-voice capture on");
        }
        runFullVoiceCapture();
        return;
    }
    if (++displayRenderCalls >= 3000)
    {
        displayRenderCalls = 0;
        if (DebugLog::wants("wf"))
            DebugLog::getInstance().log("wf", "display voice: full-voice capture off");
    }
    runSimpleCapture();
}

void SynthVoice::pointEnvelopeSources() noexcept
{
    if (modRouter == nullptr || host.activeVoices == nullptr)
        return;
    const int count = std::clamp(*host.activeVoiceCount, 0, host.maxActiveVoices);
    for (int i = count - 1; i >= 0; --i)
    {
        auto* v = host.activeVoices[i];
        if (v == nullptr || v->samplesSinceStart <= 0)
            continue;
        // The captures walk the whole row.
        if (v->envCompute != nullptr)
            v->envCompute->holdRowsTo(kEnvBufferLength);
        const float* buffers[8] = { v->env1Out, v->env2Out, v->extraOut[0], v->extraOut[1],
                                    v->extraOut[2], v->extraOut[3], v->extraOut[4], v->extraOut[5] };
        for (int k = 0; k < 8; ++k)
        {
            modRouter->envBuffers[k] = buffers[k];
            modRouter->setSourceValue(kEnvSources[k], buffers[k][0]);
        }
        return;
    }
}

bool SynthVoice::takeCaptureRequest() noexcept
{
    // Both threads raise the request; exchanging it here means one request
    // yields exactly one capture, however often the render runs per block.
    return captureRequest != nullptr && captureRequest->exchange(false, std::memory_order_acq_rel);
}

// Used until an editor has been constructed: display buffer 0 only.
void SynthVoice::runSimpleCapture()
{
    auto* pf = getPreFilter();
    if (pf != nullptr && pf->registry != nullptr)
    {
        auto& reg = *pf->registry;
        reg.pfCycleSkip.getBlockValue();
        reg.pfCurvature.getBlockValue();
        reg.pfCutoff.getBlockValue();
        reg.pfReso.getBlockValue();
        reg.pfDryWet.getBlockValue();
    }

    if (!takeCaptureRequest())
        return;
    if (bufferOsc == nullptr || pf == nullptr)
        return;

    auto& osc = bufferOsc->osc;
    osc.setFrequency(kDisplayHz);
    osc.reset();

    float skip = 0.0f;
    if (pf->registry != nullptr)
    {
        skip = pf->registry->pfCycleSkip.value;
        takeDisplayFilterSettings(*pf, *pf->registry);
    }

    const int n = displayCaptureLength(displaySampleRate);
    const float savedOffset = osc.phaseOffset;
    osc.phaseOffset = 0.0f;
    for (int i = 0; i < n; ++i)
        captureBuffer[i] = osc.nextSample();
    osc.phaseOffset = savedOffset;

    if (magnetEngine != nullptr)
    {
        // The pre-filter runs below, once, with its fixed settings.
        PreFilter* const attached = magnetEngine->displayFilter;
        magnetEngine->displayFilter = nullptr;
        magnetEngine->setFrequency(kDisplayHz);
        magnetEngine->process(captureBuffer, n);
        magnetEngine->displayFilter = attached;
    }

    ParamRegistry* const link = pf->registry;
    pf->registry = nullptr;
    pf->process(captureBuffer, n);
    pf->registry = link;

    blankSkippedCycles(captureBuffer, n, skip, skipCounters[0]);

    if (displayBuffers[0] != nullptr)
        displayBuffers[0]->push(captureBuffer, n);
}

// Once an editor exists: the raw and the processed cycle, the cluster
// pictures, the cycle variation and the wave followers' targets.
void SynthVoice::runFullVoiceCapture()
{
    if (!takeCaptureRequest())
        return;
    auto* pf = getPreFilter();
    if (bufferOsc == nullptr || magnetEngine == nullptr || pf == nullptr)
        return;

    auto& osc = bufferOsc->osc;
    ParamRegistry* const reg = paramRegistry;
    const int n = displayCaptureLength(displaySampleRate);

    chain.setFrequency(kDisplayHz);
    osc.setFrequency(kDisplayHz);
    osc.reset();
    if (reg != nullptr)
        osc.phaseParam = &reg->phaseGlobal;
    std::fill(captureBuffer, captureBuffer + n, 0.0f);

    if (displayBuffers[1] != nullptr)
        captureRawCycle(n);

    float skip = 0.0f;
    MagnetState* const shared = magnetEngine->magnets;
    if (reg != nullptr)
    {
        skip = reg->pfCycleSkip.value;
        takeDisplayFilterSettings(*pf, *reg);
        if (shared != nullptr)
            for (int m = 0; m < kNumMagnets; ++m)
            {
                MagnetState& ms = shared[m];
                if (!ms.exists)
                    continue;
                ms.size = std::max((reg->magSize[m].value + 1.0f) * 0.25f, 0.01f);
                ms.force = reg->magForce[m].value;
                ms.polarity = (reg->magPolarity[m].value + 1.0f) * 0.5f;
                ms.shape = reg->magShape[m].value;
                ms.resolution = reg->magResolution[m].value;
            }
    }

    // The capture reads further into the router's rows than the block wrote:
    // hold every row at its last value of the block.
    if (modRouter != nullptr && modRouter->blockSize > 0 && modRouter->blockSize < n)
    {
        const int from = modRouter->blockSize;
        const int to = std::min(n, (int) ModRouter::bufferSize);
        for (auto& row : modRouter->sourceBuffers)
            std::fill(row + from, row + to, row[from - 1]);
    }

    bool clusterPictures = false;
    if (clusterModeSwitch != nullptr && clusterModeSwitch->load(std::memory_order_relaxed)
        && displayBuffers[2] != nullptr && displayBuffers[3] != nullptr && shared != nullptr)
        for (int m = 0; m < kNumMagnets; ++m)
            if (shared[m].exists && !shared[m].muted && (shared[m].cluster == 0 || shared[m].cluster == 1))
                clusterPictures = true;

    // With cluster pictures the main picture shows only the magnets in no cluster.
    const int32_t savedClusterFilter = magnetEngine->clusterFilter;
    if (clusterPictures)
        magnetEngine->clusterFilter = -2;
    renderCycle(*magnetEngine, *pf, captureBuffer, n);
    magnetEngine->clusterFilter = savedClusterFilter;
    blankSkippedCycles(captureBuffer, n, skip, skipCounters[0]);

    if (n > 1)
    {
        float variation = 0.0f;
        for (int k = 1; k < n; ++k)
            variation += std::abs(captureBuffer[k] - captureBuffer[k - 1]);
        if (cycleVariationOut != nullptr)
            *cycleVariationOut = variation;
        if (waveFollowers != nullptr && waveFollowerMask != nullptr)
        {
            const uint32_t active = waveFollowerMask->load(std::memory_order_relaxed);
            for (int k = 0; k < kNumWaveFollowers; ++k)
                if ((active & (1u << k)) != 0 && waveFollowers[k] != nullptr)
                    followWave(*waveFollowers[k], captureBuffer, n);
        }
    }

    if (displayBuffers[0] != nullptr)
        displayBuffers[0]->push(captureBuffer, n);

    if (clusterPictures)
        for (int c = 0; c < 2; ++c)
            captureClusterPicture(c, n, skip);
}

// The oscillator's cycle bent by the magnets alone: no view, no phase, no
// engine memory, no pre-filter; then the vertical centre.
void SynthVoice::captureRawCycle(int n)
{
    auto& osc = bufferOsc->osc;
    auto* const centreParam = osc.centreParam;
    auto* const zoomParam = osc.zoomParam;
    auto* const warpParam = osc.warpParam;
    auto* const phaseParam = osc.phaseParam;
    const float centre = osc.centre, zoomFactor = osc.zoomFactor, zoomOut = osc.zoomOut, warp = osc.warpStrength;
    const bool centreMod = osc.centreModulated, zoomMod = osc.zoomModulated, warpMod = osc.warpModulated;
    const float phaseOffset = osc.phaseOffset;

    osc.centreParam = osc.zoomParam = osc.warpParam = osc.phaseParam = nullptr;
    osc.centreModulated = osc.zoomModulated = osc.warpModulated = false;
    osc.centre = 0.0f;
    osc.zoomFactor = 1.0f;
    osc.zoomOut = 0.0f;
    osc.warpStrength = 1.0f;
    osc.phaseOffset = 0.0f;

    float c = paramRegistry != nullptr ? paramRegistry->centerY.value.get() : 0.0f;
    const bool centreY = std::abs(c) > 0.001f;
    c = std::clamp(c, -0.999f, 0.999f);
    for (int i = 0; i < n; ++i)
    {
        float x = magnetEngine->applyMagnetForces(osc.nextSample(), (float) i / (float) n, false);
        if (centreY)
            x = x >= 0.0f ? (1.0f - c) * x + c : (1.0f + c) * x + c;
        clusterCapture[i] = x;
    }
    displayBuffers[1]->push(clusterCapture, n);

    osc.centreParam = centreParam;
    osc.zoomParam = zoomParam;
    osc.warpParam = warpParam;
    osc.phaseParam = phaseParam;
    osc.centre = centre;
    osc.zoomFactor = zoomFactor;
    osc.zoomOut = zoomOut;
    osc.warpStrength = warp;
    osc.centreModulated = centreMod;
    osc.zoomModulated = zoomMod;
    osc.warpModulated = warpMod;
    osc.phaseOffset = phaseOffset;
}

// One processed cycle: oscillator, then the engine with the pre-filter as its
// display filter, from a fresh filter state.
void SynthVoice::renderCycle(MagnetEngine& engine, PreFilter& filter, float* out, int n)
{
    auto& osc = bufferOsc->osc;
    filter.reset();
    const float savedOffset = osc.phaseOffset;
    osc.phaseOffset = 0.0f;
    bufferOsc->process(out, n);
    osc.phaseOffset = savedOffset;

    PreFilter* const attached = engine.displayFilter;
    engine.displayFilter = &filter;
    engine.setFrequency(kDisplayHz);
    engine.process(out, n);
    engine.displayFilter = attached;
}

// Magnets of cluster c alone, through an engine and pre-filter of their own
// that take the display engine's settings.
void SynthVoice::captureClusterPicture(int c, int n, float skip)
{
    MagnetEngine* const engine = clusterEngines[c].get();
    PreFilter* const filter = clusterPreFilters[c].get();
    auto* pf = getPreFilter();
    if (engine == nullptr || filter == nullptr || pf == nullptr)
        return;
    const MagnetEngine& own = *magnetEngine;

    engine->registry = own.registry;
    engine->router = own.router;
    engine->routerSampleIndex = own.routerSampleIndex;
    engine->hardWallEnabled = own.hardWallEnabled;
    engine->sameFormEnabled = own.sameFormEnabled;
    engine->delayFeedbackLoop = own.delayFeedbackLoop;
    engine->autoZoomEnabled = own.autoZoomEnabled;
    engine->posModSlots = nullptr;
    engine->trajectoryX = engine->trajectoryY = nullptr;
    engine->autoZoomFactorOut = engine->autoZoomOffsetOut = nullptr;
    engine->isDisplayEngine = true;
    engine->magnetsPaused = own.magnetsPaused;
    engine->oscillator = &bufferOsc->osc;
    engine->clusterFilter = -1;

    MagnetState* const copy = clusterMagnets[c];
    std::copy(own.magnets, own.magnets + kNumMagnets, copy);
    for (int m = 0; m < kNumMagnets; ++m)
    {
        if (copy[m].cluster != c)
            copy[m].exists = false;
        copy[m].cluster = -1;
    }
    engine->magnets = copy;

    filter->registry = nullptr;
    filter->router = pf->router;
    filter->cycleVariation = pf->cycleVariation;
    filter->defaultCycleSkip = pf->defaultCycleSkip;
    filter->defaultCurvature = pf->defaultCurvature;
    filter->defaultCutoff = pf->defaultCutoff;
    filter->defaultResonance = pf->defaultResonance;
    filter->defaultDryWet = pf->defaultDryWet;
    filter->setFrequency(kDisplayHz);

    bufferOsc->osc.reset();
    renderCycle(*engine, *filter, clusterCapture, n);
    blankSkippedCycles(clusterCapture, n, skip, skipCounters[1 + c]);
    displayBuffers[2 + c]->push(clusterCapture, n);
}
