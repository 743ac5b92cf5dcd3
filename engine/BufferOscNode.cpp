#include "engine/BufferOscNode.h"

void BufferOscNode::process(float* buffer, int numSamples)
{
    // A shape posted since the last block applies from this block's first
    // sample, before the later nodes read the table.
    osc.syncWaveform();

    // Nothing reads the router's sample index while the oscillator alone
    // runs; it ends on the call's last sample as the step by step loop leaves it.
    if (osc.renderSteady(buffer, numSamples, phaseRecord, phaseRecordLength))
    {
        if (sampleIndexOut != nullptr)
            *sampleIndexOut = blockOffset + numSamples - 1;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (sampleIndexOut != nullptr)
            *sampleIndexOut = blockOffset + i;
        if (phaseRecord != nullptr && i < phaseRecordLength)
            phaseRecord[i] = static_cast<float>(osc.phase);
        buffer[i] = osc.nextSample();
    }
}

void BufferOscNode::prepare(double sampleRate, int /*maxBlockSize*/)
{
    osc.setSampleRate(sampleRate);
}

void BufferOscNode::reset()
{
    osc.reset();
}

void BufferOscNode::setFrequency(float hz)
{
    osc.setFrequency(hz);
}

void BufferOscNode::noteOn(float /*velocity*/)
{
    osc.reset();
}
