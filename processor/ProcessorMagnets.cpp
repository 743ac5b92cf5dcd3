// Processor-level magnet motion and the per-block extra-oscillator hand-over.
#include "processor/VeskProcessor.h"

#include "engine/ExtraOscNode.h"
#include "engine/MagnetEngine.h"
#include "engine/MagnetTrajectories.h"

#include <cmath>

// Motion is computed once per block on the display voice's engine; every
// other voice reads the trajectories it leaves behind.
void VeskProcessor::moveMagnets(int numSamples, bool actionOn)
{
    if (actionOn && !magnetsPaused)
        runMagnetInteraction(numSamples);
    if (!magnetsPaused)
        runMagnetTrajectories(numSamples, actionOn);
}

void VeskProcessor::runMagnetTrajectories(int numSamples, bool actionOn)
{
    if (voices[0] != nullptr && voices[0]->magnetEngine != nullptr)
        updateMagnetTrajectories(*voices[0]->magnetEngine, numSamples, actionOn);
}

void VeskProcessor::copyExtraOscSettings()
{
    auto& r = paramRegistry;
    for (int e = 0; e < SynthVoice::kNumExtraOscs; ++e)
    {
        const float level = r.extraOscBlend[e].getBlockValue();
        // An unmodulated oscillator at level 0 keeps what it last received.
        if (std::abs(level) < 0.001f && !r.extraOscBlend[e].dirty.load(std::memory_order_relaxed))
            continue;
        const float detune = r.extraOscDetune[e].getBlockValue();
        const float pan = r.extraOscPan[e].getBlockValue();
        const float fm = r.extraOscMainVoice[e].getBlockValue();
        const float mainVolume = r.extraOscMainVol[e].getBlockValue();
        for (int i = 0; i < numVoices; ++i)
            if (voices[i] != nullptr)
                if (auto* node = voices[i]->extraOscs[e])
                {
                    node->level = level;
                    node->detune = detune;
                    node->pan = pan;
                    node->fm = fm;
                    node->mainVolume = mainVolume;
                }
    }
}
