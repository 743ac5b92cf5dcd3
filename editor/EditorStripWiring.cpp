/*
 * Wires the control strips kind by kind and maps zero-based indices to strip objects, the first
 * two LFOs and envelopes being separate members and the others array entries.
 */
#include "editor/VeskEditor.h"

#include "editor/StripTables.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

void VeskEditor::wireStrips()
{
    // Every strip is wired once, the spawnable ones too while still hidden:
    // spawning only shows a strip.
    for (int l = 0; l < kNumLfos; ++l)
        wireLfoStrip(l);
    for (int e = 0; e < 8; ++e)
        wireEnvelopeStrip(e);
    for (int i = 0; i < 5; ++i)
        wireExtraOsc(i);
    for (int j = 0; j < 3; ++j)
        wireFollower(j);
    for (int k = 0; k < 8; ++k)
        wireStepSequencer(k);
    // A pass of its own, so every sequencer is wired before the first one takes its values.
    for (int k = 0; k < 8; ++k)
        setStepSeqFromParameters(k);
}

// Out-of-range indices are clamped, so a strip always comes back: 9 gives lfoStrips[5], the same
// as 7.
LfoStrip& VeskEditor::lfoStrip(int index) noexcept
{
    if (index <= 0)
        return lfo1;
    if (index == 1)
        return lfo2;
    return lfoStrips[juce::jmin(index, 7) - 2];
}

// Unlike lfoStrip, this answers null outside 0 to 7, so callers must test the result.
EnvStrip* VeskEditor::envelopeStrip(int index) noexcept
{
    if (index == 0)
        return &envStrip1;
    if (index == 1)
        return &envStrip2;
    if (index >= 2 && index < 8)
        return envStrips[index - 2].get();
    return nullptr;
}

void VeskEditor::storeSourceColour(int source, juce::Colour colour)
{
    processor.modRouter.setSourceColour(source, colour.getARGB());
    processor.parameters.state.setProperty("sourceColour_" + juce::String(source),
                                           static_cast<int>(colour.getARGB()), nullptr);
}
