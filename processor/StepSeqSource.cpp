#include "processor/StepSeqSource.h"

#include "processor/LfoEngine.h"
#include "processor/ModRouter.h"
#include "processor/ModulatedParam.h"

#include <algorithm>
#include <cmath>

void StepSeqSource::prepare(double rate)
{
    sampleRate = rate;
    stepPosition = 0.0;
    currentStep = 0;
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

    if (perNoteOn)
    {
        const float target = (2.0f * steps[currentStep] - 1.0f) * depth;
        for (int i = 0; i < numSamples; ++i)
        {
            smoothedValue += (target - smoothedValue) * a;
            output[i] = smoothedValue;
        }
    }
    else
    {
        float speedFactor = 1.0f;
        if (allSpeedParam != nullptr)
            speedFactor = LfoEngine::speedCurve(allSpeedParam->getBlockValue());
        if (allSpeedDepthParam != nullptr)
            speedFactor *= LfoEngine::speedCurve(allSpeedDepthParam->getBlockValue());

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

        for (int i = 0; i < numSamples; ++i)
        {
            if (hostLocked)
            {
                stepPosition = std::fmod((i * ppqPerSample + hostPpq) / stepQuarters, (double) n);
                if (stepPosition < 0.0)
                    stepPosition += n;
            }
            else
            {
                double inc = rate;
                if (std::abs(swing) > 0.001f)
                {
                    const int k = (int) stepPosition;
                    const bool even = k >= n || (k % 2) == 0;
                    inc = rate * (even ? 1.0 - swing / 2.0 : 1.0 + swing / 2.0);
                }
                stepPosition += inc;
                // Modulated swing or speed can step backwards or by more than a
                // pattern: wrap into 0..n in every case.
                if (stepPosition >= n || stepPosition < 0.0)
                {
                    stepPosition = std::fmod(stepPosition, (double) n);
                    if (stepPosition < 0.0)
                        stepPosition += n;
                    if (!(stepPosition >= 0.0 && stepPosition < n))
                        stepPosition = 0.0;
                }
            }

            int step = (int) stepPosition;
            if (step >= n || step < 0)
                step = 0;
            if (step != currentStep)
            {
                currentStep = step;
                displayStep.store(step, std::memory_order_relaxed);
            }

            smoothedValue += ((2.0f * steps[step] - 1.0f) * depth - smoothedValue) * a;
            output[i] = smoothedValue;
        }
    }

    std::fill(output + numSamples, output + kRowLength, numSamples > 0 ? output[numSamples - 1] : 0.0f);

    if (router != nullptr && sourceIndex >= 0)
        router->setSourceValue(sourceIndex, smoothedValue);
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
