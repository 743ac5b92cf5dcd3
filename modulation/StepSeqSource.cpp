#include "modulation/StepSeqSource.h"

#include "modulation/ControlCurves.h"
#include "modulation/LfoEngine.h"
#include "modulation/ModRouter.h"
#include "modulation/ModulatedParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
bool sameBits(float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Modulated swing or speed can step backwards or by more than a pattern:
// wrap into 0..n in every case.
inline void wrapPosition(double& position, int n) noexcept
{
    if (position >= n || position < 0.0)
    {
        position = std::fmod(position, (double) n);
        if (position < 0.0)
            position += n;
        if (!(position >= 0.0 && position < n))
            position = 0.0;
    }
}

inline int stepAt(double position, int n) noexcept
{
    int step = (int) position;
    if (step >= n || step < 0)
        step = 0;
    return step;
}

inline double freeIncrement(int step, int n, double incEven, double incOdd) noexcept
{
    return (step >= n || (step % 2) == 0) ? incEven : incOdd;
}

inline double hostPosition(int i, double ppqPerSample, double hostPpq, double stepQuarters, int n) noexcept
{
    double position = std::fmod((i * ppqPerSample + hostPpq) / stepQuarters, (double) n);
    if (position < 0.0)
        position += n;
    return position;
}
} // namespace

void StepSeqSource::prepare(double rate)
{
    sampleRate = rate;
    stepPosition = 0.0;
    currentStep = 0;
    heldRow = nullptr;
}

void StepSeqSource::process(int numSamples)
{
    if (output == nullptr || speedParam == nullptr)
        return;

    numSamples = std::clamp(numSamples, 0, kRowLength);
    const float depth = depthParam != nullptr ? depthParam->getBlockValue() : 1.0f;
    const float smooth = smoothParam != nullptr ? smoothParam->getBlockValue() : 0.0f;

    float a = 1.0f;
    if (smooth > 0.001f)
    {
        const float t = (float) sampleRate * smooth * 125.0f;
        a = 1.0f - std::exp(-1.0f / (t * 0.001f));
    }

    const int n = std::clamp((int) stepCount, 1, kNumSteps);
    // A step count lowered since the last block (or a restored position) must
    // never leave the position outside the pattern.
    if (!(stepPosition >= 0.0 && stepPosition < n))
        stepPosition = 0.0;
    if (currentStep < 0 || currentStep >= n)
        currentStep = 0;

    float targets[kNumSteps];
    for (int k = 0; k < n; ++k)
        targets[k] = (2.0f * steps[k] - 1.0f) * depth;

    bool wroteRow = false;
    if (perNoteOn)
    {
        if (rowConsumed)
        {
            renderPerNote(output, numSamples, targets[currentStep], a);
            wroteRow = true;
        }
        else
        {
            smoothTowards(targets[currentStep], numSamples, a);
        }
    }
    else
    {
        float speedFactor = 1.0f;
        if (allSpeedParam != nullptr)
            speedFactor = control_curves::speedScale(allSpeedParam->getBlockValue());
        if (allSpeedDepthParam != nullptr)
            speedFactor *= control_curves::speedScale(allSpeedDepthParam->getBlockValue());

        const double beats = noteSyncBeats;
        const bool hostLocked = beats > 0.0 && hostPlaying && ppqPerSample > 0.0;

        double rate;
        if (beats > 0.0 && hostBpm != nullptr)
        {
            double bpm = hostBpm->load(std::memory_order_relaxed);
            if (bpm < 20.0)
                bpm = 120.0;
            const double patternMs = 60000.0 / bpm * beats * n;
            rate = speedFactor * n / (patternMs * 0.001 * sampleRate);
        }
        else
        {
            rate = ((double) speedParam->getBlockValue() * 0.995 + 0.005) * speedFactor * 16.0 / sampleRate;
        }

        const float swing = swingParam != nullptr ? swingParam->getBlockValue() : 0.0f;
        const double stepQuarters = beats / speedFactor;
        // Swing stretches even steps and shortens odd ones.
        const bool swinging = std::abs(swing) > 0.001f;
        const double incEven = swinging ? rate * (1.0 - swing / 2.0) : rate;
        const double incOdd = swinging ? rate * (1.0 + swing / 2.0) : rate;

        if (hostLocked)
        {
            if (rowConsumed || !advanceHostLocked(numSamples, targets, n, stepQuarters, a))
            {
                renderHostLocked(output, numSamples, targets, n, stepQuarters, a);
                wroteRow = true;
            }
        }
        else if (rowConsumed)
        {
            renderFree(output, numSamples, targets, n, incEven, incOdd, a);
            wroteRow = true;
        }
        else
        {
            advanceFree(numSamples, targets, n, incEven, incOdd, a);
        }
    }

    if (wroteRow)
        heldFrom = std::max((int) heldFrom, numSamples);
    if (rowConsumed)
        holdRowFrom(numSamples, numSamples > 0 ? output[numSamples - 1] : 0.0f);
    else
        holdRowFrom(0, numSamples > 0 ? smoothedValue : 0.0f);

    if (router != nullptr && sourceIndex >= 0)
        router->setSourceValue(sourceIndex, smoothedValue);
}

void StepSeqSource::enterStep(int step) noexcept
{
    currentStep = step;
    displayStep.store(step, std::memory_order_relaxed);
}

// Once a step of the smoothing leaves the value where it was, every later
// step does too: the rest of the run is that value.
void StepSeqSource::smoothTowards(float target, int numSamples, float a) noexcept
{
    float s = smoothedValue;
    for (int i = 0; i < numSamples; ++i)
    {
        const float next = s + (target - s) * a;
        const bool settled = next == s;
        s = next;
        if (settled)
            break;
    }
    smoothedValue = s;
}

void StepSeqSource::renderPerNote(float* out, int numSamples, float target, float a) noexcept
{
    float s = smoothedValue;
    int i = 0;
    while (i < numSamples)
    {
        const float next = s + (target - s) * a;
        const bool settled = next == s;
        s = next;
        out[i++] = s;
        if (settled)
            break;
    }
    std::fill(out + i, out + numSamples, s);
    smoothedValue = s;
}

namespace
{
// The free-running clock sample by sample; the swing test is resolved at
// compile time so the plain clock carries no parity work.
template <bool swinging>
void freeLoop(float* out, int numSamples, const float* targets, int n, double incEven, double incOdd, float a,
              double& position, int32_t& current, float& smoothed, std::atomic<int32_t>& display) noexcept
{
    double p = position;
    int cur = current;
    float s = smoothed;
    bool settled = false; // s is where the smoothing of targets[cur] stays
    for (int i = 0; i < numSamples; ++i)
    {
        p += swinging ? freeIncrement((int) p, n, incEven, incOdd) : incEven;
        wrapPosition(p, n);
        const int step = stepAt(p, n);
        if (step != cur)
        {
            cur = step;
            display.store(step, std::memory_order_relaxed);
            settled = false;
        }
        if (!settled)
        {
            const float next = s + (targets[step] - s) * a;
            settled = next == s;
            s = next;
        }
        out[i] = s;
    }
    position = p;
    current = cur;
    smoothed = s;
}
} // namespace

void StepSeqSource::renderFree(float* out, int numSamples, const float* targets, int n, double incEven,
                               double incOdd, float a) noexcept
{
    if (incEven != incOdd)
        freeLoop<true>(out, numSamples, targets, n, incEven, incOdd, a, stepPosition, currentStep, smoothedValue,
                       displayStep);
    else
        freeLoop<false>(out, numSamples, targets, n, incEven, incOdd, a, stepPosition, currentStep, smoothedValue,
                        displayStep);
}

void StepSeqSource::renderHostLocked(float* out, int numSamples, const float* targets, int n, double stepQuarters,
                                     float a) noexcept
{
    bool settled = false;
    for (int i = 0; i < numSamples; ++i)
    {
        stepPosition = hostPosition(i, ppqPerSample, hostPpq, stepQuarters, n);
        const int step = stepAt(stepPosition, n);
        if (step != currentStep)
        {
            enterStep(step);
            settled = false;
        }
        if (!settled)
        {
            const float next = smoothedValue + (targets[step] - smoothedValue) * a;
            settled = next == smoothedValue;
            smoothedValue = next;
        }
        out[i] = smoothedValue;
    }
}

// Without a reader of the row only the block's end matters: the clock jumps
// from step change to step change and the smoothing runs only until it
// settles. The position may differ from the sample-by-sample sum in its last
// bits.
void StepSeqSource::advanceFree(int numSamples, const float* targets, int n, double incEven, double incOdd,
                                float a) noexcept
{
    // Backward, stalled or faster than a step per sample: take every sample.
    if (!(incEven > 0.0 && incEven < 1.0 && incOdd > 0.0 && incOdd < 1.0))
    {
        float scratch[kRowLength];
        renderFree(scratch, numSamples, targets, n, incEven, incOdd, a);
        return;
    }

    double p = stepPosition;
    int left = numSamples;
    while (left > 0)
    {
        const int k = stepAt(p, n);
        const double inc = freeIncrement(k, n, incEven, incOdd);
        // Increments after which the position is still inside step k.
        const double stay = std::ceil(((double) (k + 1) - p) / inc) - 1.0;
        if (stay >= left)
        {
            if (k != currentStep)
                enterStep(k);
            smoothTowards(targets[k], left, a);
            p += left * inc;
            break;
        }
        const int m = stay > 0.0 ? (int) stay : 0;
        if (m > 0)
        {
            if (k != currentStep)
                enterStep(k);
            smoothTowards(targets[k], m, a);
        }
        p += (m + 1) * inc;
        wrapPosition(p, n);
        const int step = stepAt(p, n);
        if (step != currentStep)
            enterStep(step);
        smoothTowards(targets[step], 1, a);
        left -= m + 1;
    }
    stepPosition = p;
}

// The bar position gives every sample's step directly: when the first and
// the last sample of the block share a step and the block spans less than a
// step, every sample between has it too. False when the block must be taken
// sample by sample.
bool StepSeqSource::advanceHostLocked(int numSamples, const float* targets, int n, double stepQuarters,
                                      float a) noexcept
{
    if (numSamples <= 0)
        return true;
    const double stepsPerSample = ppqPerSample / stepQuarters;
    if (!(stepsPerSample > 0.0 && (numSamples - 1) * stepsPerSample < 1.0))
        return false;
    const double first = hostPosition(0, ppqPerSample, hostPpq, stepQuarters, n);
    const double last = hostPosition(numSamples - 1, ppqPerSample, hostPpq, stepQuarters, n);
    const int step = stepAt(last, n);
    if (stepAt(first, n) != step)
        return false;
    if (step != currentStep)
        enterStep(step);
    smoothTowards(targets[step], numSamples, a);
    stepPosition = last;
    return true;
}

void StepSeqSource::holdRowFrom(int from, float value) noexcept
{
    int end = kRowLength;
    if (heldRow == output && sameBits(heldValue, value))
        end = std::max(from, (int) heldFrom);
    std::fill(output + from, output + end, value);
    heldRow = output;
    heldFrom = from;
    heldValue = value;
}

void StepSeqSource::advanceOnNote()
{
    if (perNoteOn)
    {
        currentStep = (currentStep + 1) % std::max((int) stepCount, 1);
        if (currentStep < 0 || currentStep >= kNumSteps)
            currentStep = 0;
        stepPosition = currentStep;
        displayStep.store(currentStep, std::memory_order_relaxed);
    }
    else if (retrigOn)
    {
        stepPosition = 0.0;
        currentStep = 0;
        displayStep.store(0, std::memory_order_relaxed);
    }
}
