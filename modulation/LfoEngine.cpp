/*
 * Renders one block of a low-frequency oscillator into its output row and reports the block's last
 * value to the router. process() reads the parameters once per block, folds the global scale knobs
 * into a speed and a depth factor, then advances a phase and shapes it sample by sample.
 * Parameters with a router mapping are read again for each sample. The phase carries over from
 * block to block, so consecutive calls continue the same cycle.
 */
#include "modulation/LfoEngine.h"

#include "modulation/Waveforms.h"
#include "modulation/ControlCurves.h"
#include "modulation/ModRouter.h"
#include "modulation/ModulatedParam.h"

#include <algorithm>
#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

float micros(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<float, std::micro>(b - a).count();
}

double tempoOrDefault(const std::atomic<float>* bpm)
{
    const double b = bpm->load(std::memory_order_relaxed);
    // A tempo below 20, such as 0, is replaced by 120, which also keeps the period calculation
    // from dividing by zero.
    return b < 20.0 ? 120.0 : b;
}
} // namespace

void LfoEngine::clearOutput()
{
    if (output != nullptr)
        std::fill(output, output + kRowLength, 0.0f);
}

bool LfoEngine::isMapped(const ModulatedParam* p) const
{
    return p != nullptr && router != nullptr && router->getNumMappings(p->targetIndex) >= 1;
}

void LfoEngine::process(int numSamples)
{
    if (speedParam == nullptr || depthParam == nullptr)
        return;

    // The row holds kRowLength values; a larger count would write past its end.
    numSamples = std::clamp(numSamples, 0, kRowLength);
    const bool profiling = profilingFlag != nullptr && *profilingFlag;
    Clock::time_point t0, t1, t2, t3;
    if (profiling)
        t0 = Clock::now();

    const float d = depthParam->getBlockValue();
    const bool depthMapped = isMapped(depthParam);

    // An unmapped depth near zero skips the rendering, and the phase stands still meanwhile. A
    // mapped depth must go on, since its sample values can differ from the block value.
    if (std::abs(d) < 0.001f && !depthMapped)
    {
        if (output != nullptr)
            std::fill(output, output + numSamples, 0.0f);
        if (router != nullptr && sourceIndex >= 0)
            router->setSourceValue(sourceIndex, 0.0f);
        return;
    }

    speedParam->markDirty();
    depthParam->markDirty();
    if (phaseParam != nullptr)
        phaseParam->markDirty();
    if (expParam != nullptr)
        expParam->markDirty();

    const float s = speedParam->getBlockValue();
    float phaseOff = phaseParam != nullptr ? phaseParam->getBlockValue() : 0.0f;
    float expo = expParam != nullptr ? expParam->getBlockValue() : 0.0f;
    const bool speedMapped = isMapped(speedParam);
    const bool phaseMapped = isMapped(phaseParam);
    const bool expMapped = isMapped(expParam);

    int shape = 0;
    if (waveformValue != nullptr)
        shape = std::clamp((int) waveformValue->load(std::memory_order_relaxed), 0, 4);

    float speedFactor = 1.0f, depthFactor = 1.0f;
    if (speedScaleParam != nullptr)
        speedFactor = control_curves::speedScale(speedScaleParam->getBlockValue());
    if (depthScaleParam != nullptr)
        depthFactor = control_curves::depthScale(depthScaleParam->getBlockValue());
    if (allSpeedParam != nullptr)
        speedFactor *= control_curves::speedScale(allSpeedParam->getBlockValue());
    if (allDepthParam != nullptr)
        depthFactor *= control_curves::depthScale(allDepthParam->getBlockValue());
    if (allSpeedDepthParam != nullptr)
    {
        // One knob drives both factors: at 1 it multiplies speed by 10 and depth by 2, at 0.5 it
        // changes neither.
        const float v = allSpeedDepthParam->getBlockValue();
        speedFactor *= control_curves::speedScale(v);
        depthFactor *= control_curves::depthScale(v);
    }

    const double beats = syncBeats.load(std::memory_order_relaxed);
    // One beat at 120 BPM gives 60000 / 120 * 1 = 500 ms. When syncBeats is not positive, the
    // period already stored stays in force.
    if (beats > 0.0 && hostBpm != nullptr)
        syncPeriodMs.store(60000.0 / tempoOrDefault(hostBpm) * beats, std::memory_order_relaxed);
    const double period = syncPeriodMs.load(std::memory_order_relaxed);

    auto incrementFor = [&](float speed) {
        // A positive period replaces the speed parameter, mapped or not, though speedFactor still
        // applies: 500 ms gives 2 Hz. Without a period, speed 0 to 1 spans 0.025 to 5 Hz.
        const double f = period > 0.0 ? 1000.0 / period : (double) speed * 4.975 + 0.025;
        return f * (double) speedFactor / sampleRate;
    };
    double inc = incrementFor(s);
    float g = depthFactor * d;

    if (profiling)
        t1 = Clock::now();

    const bool anyMapped = speedMapped || depthMapped || phaseMapped || expMapped;
    for (int i = 0; i < numSamples; ++i)
    {
        if (anyMapped)
        {
            if (speedMapped)
                inc = incrementFor(speedParam->getSampleValueAt(i));
            if (depthMapped)
                g = depthParam->getSampleValueAt(i) * depthFactor;
            if (phaseMapped)
                phaseOff = phaseParam->getSampleValueAt(i);
            if (expMapped)
                expo = expParam->getSampleValueAt(i);
        }

        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;

        const float y = lfoShape((float) phase + phaseOff, shape, expo) * g;
        if (output != nullptr)
            output[i] = y;
    }

    if (profiling)
        t2 = Clock::now();

    // The rest of the row holds the last rendered value, so a reader past numSamples sees no jump;
    // an empty block zeroes the row.
    if (output != nullptr)
        std::fill(output + numSamples, output + kRowLength, numSamples > 0 ? output[numSamples - 1] : 0.0f);

    if (profiling)
        t3 = Clock::now();

    // The phase shown leaves out the phase offset, which is added only when the shape is read.
    displayPhase = (float) phase;
    displayValue = (output != nullptr && numSamples > 0) ? output[numSamples - 1] : 0.0f;
    if (router != nullptr && sourceIndex >= 0)
        router->setSourceValue(sourceIndex, displayValue);

    if (profiling)
    {
        const auto t4 = Clock::now();
        // Running averages that take a tenth of each new time: from 0, steady blocks of 20
        // microseconds give 2, then 3.8. Blocks that return early are not counted.
        setupMicros = 0.1f * micros(t0, t1) + 0.9f * setupMicros;
        loopMicros = 0.1f * micros(t1, t2) + 0.9f * loopMicros;
        fillMicros = 0.1f * micros(t2, t3) + 0.9f * fillMicros;
        publishMicros = 0.1f * micros(t3, t4) + 0.9f * publishMicros;
    }
}
