/*
 * Filters a stereo pair in place with one morphing filter per channel, optionally followed by
 * three parallel band filters tuned to a vowel, and blends the result with the dry input.
 * processStereo() reads block values first, configures the stages from them, and then refreshes
 * just the modulated settings at each sample. The stages hold their state between calls, so
 * prepare() has to set their sample rate before audio runs, and reset() clears all eight together.
 */
#include "engine/ExtraFilterNode.h"

#include "engine/Formants.h"
#include "modulation/ParamRegistry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Exponential sweep: knob 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives 20000 Hz.
float cutoffHz(float knob) noexcept { return 20.0f * std::pow(1000.0f, knob); }
// The square leaves finer control at the low end: knob 0.5 gives 37.5, a quarter of the maximum
// 150.
float resonanceOf(float knob) noexcept { return knob * knob * 150.0f; }
float slopeOf(float knob) noexcept { return knob * 24.0f; }

// The three bands take the same input in parallel, and tanh keeps their halved sum within -1..1. A
// slope of 12 gives a resonance of 40.
float formantBands(MorphFilterStage* stages, float y, const FormantFrequencies& f, float slopeDb) noexcept
{
    const float reso = slopeDb * 10.0f / 3.0f;
    const float b1 = stages[0].processSample(y, { f.f1, reso, 0.0f, 0.5f, slopeDb });
    const float b2 = stages[1].processSample(y, { f.f2, reso, 0.0f, 0.5f, slopeDb });
    const float b3 = stages[2].processSample(y, { f.f3, reso, 0.0f, 0.5f, slopeDb });
    return std::tanh(0.5f * (b1 + b2 + b3));
}
} // namespace

void ExtraFilterNode::prepare(double sampleRate, int)
{
    mainLeft.sampleRate = mainRight.sampleRate = sampleRate;
    for (int k = 0; k < 3; ++k)
        formantLeft[k].sampleRate = formantRight[k].sampleRate = sampleRate;
}

void ExtraFilterNode::reset()
{
    mainLeft.reset();
    mainRight.reset();
    for (int k = 0; k < 3; ++k)
    {
        formantLeft[k].reset();
        formantRight[k].reset();
    }
}

// The resonance comes from the same expression as in formantBands(), so the two have to change
// together.
void ExtraFilterNode::configureFormants(float slopeDb) noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        formantLeft[k].configure(slopeDb * 10.0f / 3.0f, slopeDb);
        formantRight[k].configure(slopeDb * 10.0f / 3.0f, slopeDb);
    }
}

void ExtraFilterNode::processStereo(float* left, float* right, int numSamples)
{
    if (enabled == nullptr || !enabled->load(std::memory_order_relaxed) || registry == nullptr || left == nullptr)
        return;
    // With one buffer for both channels both filters still run, and the right one's result stays
    // because it is written last.
    if (right == nullptr)
        right = left;

    ModulatedParam& cutoffP = registry->efCutoff;
    ModulatedParam& resoP = registry->efReso;
    ModulatedParam& driveP = registry->efDrive;
    ModulatedParam& morphP = registry->efMorph;
    ModulatedParam& slopeP = registry->efSlope;
    ModulatedParam& dryWetP = registry->efDryWet;
    ModulatedParam& vowelP = registry->efVowel;
    ModulatedParam& shiftP = registry->efFormantShift;

    float cutoffKnob = cutoffP.getBlockValue();
    float resoKnob = resoP.getBlockValue();
    float drive = driveP.getBlockValue();
    float morph = morphP.getBlockValue();
    float slopeKnob = slopeP.getBlockValue();
    float dryWet = dryWetP.getBlockValue();
    float vowel = vowelP.getBlockValue();
    float shiftKnob = shiftP.getBlockValue();

    float fc = cutoffHz(cutoffKnob);
    float resoValue = resonanceOf(resoKnob);
    float slopeDb = slopeOf(slopeKnob);
    mainLeft.configure(resoValue, slopeDb);
    mainRight.configure(resoValue, slopeDb);

    const bool cutoffMod = cutoffP.isModulated(), resoMod = resoP.isModulated(), driveMod = driveP.isModulated();
    const bool morphMod = morphP.isModulated(), slopeMod = slopeP.isModulated(), dryWetMod = dryWetP.isModulated();
    const bool anyMainMod = cutoffMod || resoMod || driveMod || morphMod || slopeMod || dryWetMod;
    const bool vowelMod = vowelP.isModulated(), shiftMod = shiftP.isModulated();

    const VowelSet& set = vowelSetFor(vowelSet != nullptr ? *vowelSet : 0);
    const bool contrast = vowelContrast != nullptr && *vowelContrast;

    // A modulated vowel turns the mode on even when its block value is zero, because it may rise
    // above the threshold within the block.
    const bool vowelMode = vowel > 0.001f || vowelMod;
    FormantShift shift;
    if (vowelMode)
    {
        shift = formantShiftFor(shiftKnob);
        configureFormants(slopeDb);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];

        if (anyMainMod)
        {
            if (cutoffMod) fc = cutoffHz(cutoffP.getSampleValueAt(i));
            if (resoMod) resoValue = resonanceOf(resoP.getSampleValueAt(i));
            if (driveMod) drive = driveP.getSampleValueAt(i);
            if (morphMod) morph = morphP.getSampleValueAt(i);
            if (slopeMod) slopeDb = slopeOf(slopeP.getSampleValueAt(i));
            if (dryWetMod) dryWet = dryWetP.getSampleValueAt(i);
            // Configuring depends on resonance and slope alone, so a moving cutoff, drive or morph
            // skips it.
            if (resoMod || slopeMod)
            {
                mainLeft.configure(resoValue, slopeDb);
                mainRight.configure(resoValue, slopeDb);
            }
        }

        const MorphSettings settings { fc, resoValue, drive, morph, slopeDb };
        float yL = mainLeft.processSample(xL, settings);
        float yR = mainRight.processSample(xR, settings);

        if (vowelMode)
        {
            if (vowelMod) vowel = vowelP.getSampleValueAt(i);
            if (shiftMod) shift = formantShiftFor(shiftP.getSampleValueAt(i));
            // The formant stages derive both their resonance and their slope from this value, so
            // they follow it too.
            if (slopeMod)
                configureFormants(slopeDb);
            if (vowel > 0.001f)
            {
                const FormantFrequencies f = formantsAt(set, contrast, vowel, shift);
                // The formant sound fades in over the vowel's first 0.05: at 0.02 the mix is 0.4
                // formants and 0.6 main filter, which avoids a jump at the threshold.
                const float vm = std::min(vowel / 0.05f, 1.0f);
                yL = vm * formantBands(formantLeft, yL, f, slopeDb) + (1.0f - vm) * yL;
                yR = vm * formantBands(formantRight, yR, f, slopeDb) + (1.0f - vm) * yR;
            }
        }

        // Dry/wet 0 returns the input and 1 the filtered signal.
        left[i] = xL + (yL - xL) * dryWet;
        right[i] = xR + (yR - xR) * dryWet;
    }
}
