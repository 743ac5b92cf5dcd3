// Wave followers and the external source devices publish their values.
#include "processor/VeskProcessor.h"

#include <algorithm>
#include <cstring>

namespace
{
// Once per block, turns follower targets and incoming MIDI into depth-scaled modulation values for
// the router. Each source goes out twice, as a row of samples and as a single block value.
// Followers glide from sample to sample and carry their state between blocks, while devices hold
// their last matching MIDI value across the whole row. bindSourceDevices caches the depth records
// and forces the first row write, so it runs before processing starts.
constexpr int kWaveFollowerFirstSource = 28;
// Indexed by device together with kSourceDepthIds, so both tables must keep the same order.
constexpr int kSourceDeviceSources[kNumSourceDevices] = { 13, 40, 41, 42 };
constexpr const char* kSourceDepthIds[kNumSourceDevices] = { "sourceDepth", "source2Depth", "source3Depth",
                                                             "source4Depth" };
constexpr const char* kWfSmoothIds[kNumWaveFollowers] = { "wf1Smooth", "wf2Smooth", "wf3Smooth", "wf4Smooth" };
constexpr const char* kWfDepthIds[kNumWaveFollowers] = { "wf1Depth", "wf2Depth", "wf3Depth", "wf4Depth" };

float blockValueOr(ParamRegistry& registry, const char* id, float fallback) noexcept
{
    ModulatedParam* record = registry.findByName(id);
    return record != nullptr ? record->getBlockValue() : fallback;
}

// Unlike ==, this treats an unchanged NaN as equal and tells 0.0 from -0.0.
bool sameBits(float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Returns -1 for kinds that are not controllers, which makes the caller refuse the message.
int controllerFor(ExtSource kind) noexcept
{
    switch (kind)
    {
        case ExtSource::modWheel: return 1;
        case ExtSource::expression: return 11;
        case ExtSource::sustain: return 64;
        case ExtSource::breath: return 2;
        case ExtSource::cc74: return 74;
        default: return -1;
    }
}

// The value a MIDI message gives a device of the given kind; false when it does not match.
bool valueFromMessage(int32_t type, const juce::MidiMessage& m, float& value) noexcept
{
    // The type arrives as a plain integer from a parameter, so it is checked before the cast; 0
    // matches no message.
    if (type < 1 || type > 11)
        return false;
    const auto kind = (ExtSource) type;
    switch (kind)
    {
        case ExtSource::velocityPerVoice:
        case ExtSource::velocityGlobal:
            // With false, a note-on of velocity 0 does not count, since MIDI uses it as a
            // note-off. Releasing a key thus leaves the value alone.
            if (!m.isNoteOn(false))
                return false;
            value = (float) m.getVelocity() / 127.0f;
            return true;
        case ExtSource::notePerVoice:
        case ExtSource::noteGlobal:
            if (!m.isNoteOn(false))
                return false;
            value = (float) m.getNoteNumber() / 127.0f;
            return true;
        case ExtSource::aftertouch:
            if (!m.isChannelPressure())
                return false;
            value = (float) m.getChannelPressureValue() / 127.0f;
            return true;
        case ExtSource::pitchWheel:
            if (!m.isPitchWheel())
                return false;
            // The wheel spans 0 to 16383, so its rest position 8192 gives about 0.5, not 0.
            value = (float) m.getPitchWheelValue() / 16383.0f;
            return true;
        default:
        {
            const int cc = controllerFor(kind);
            if (cc < 0 || !m.isControllerOfType(cc))
                return false;
            value = (float) m.getControllerValue() / 127.0f;
            return true;
        }
    }
}
} // namespace

void VeskProcessor::processWaveFollowers(int numSamples)
{
    // A block longer than a row is cut to the row's size, and a negative count becomes 0.
    const int n = juce::jlimit(0, ModRouter::bufferSize, numSamples);
    // The editor writes the mask on its own thread; bits beyond the
    // followers name nothing.
    const uint32_t active = waveFollowerMask.load(std::memory_order_relaxed);
    const float sampleRate = (float) currentSampleRate;

    for (int k = 0; k < kNumWaveFollowers; ++k)
    {
        if ((active & (1u << k)) == 0)
            continue;
        WaveFollower& wf = waveFollowers[k];
        const float smooth = blockValueOr(paramRegistry, kWfSmoothIds[k], 0.0f);
        float c = 1.0f - smooth;
        // Smoothing of 0.001 or less jumps straight to the target. Otherwise the step scales with
        // the sample rate: smooth 0.5 at 48000 Hz gives 0.5 / 1600 = 0.0003125 per sample, a time
        // constant of about 67 ms. Smooth 1 gives 0 and freezes the state.
        if (c >= 0.999f)
            c = 1.0f;
        else
            c = sampleRate > 0.0f ? c / (sampleRate / 30.0f) : 1.0f;
        const float depth = blockValueOr(paramRegistry, kWfDepthIds[k], 0.0f);
        const float target = wf.target;
        float* row = modRouter.sourceBuffers[kWaveFollowerFirstSource + k];

        for (int i = 0; i < n; ++i)
        {
            wf.state += (target - wf.state) * c;
            // Maps 0..1 to -1..1 before depth: state 0.75 at depth 0.5 gives 0.25.
            row[i] = (wf.state - 0.5f) * 2.0f * depth;
        }
        const float out = (wf.state - 0.5f) * 2.0f * depth;
        // The rest of the row takes the final value, so no samples of an earlier block remain
        // behind it.
        std::fill(row + n, row + ModRouter::bufferSize, out);
        modRouter.setSourceValue(kWaveFollowerFirstSource + k, out);
    }
}

void VeskProcessor::bindSourceDevices()
{
    for (int k = 0; k < kNumSourceDevices; ++k)
    {
        sourceDepthRecords[k] = paramRegistry.findByName(kSourceDepthIds[k]);
        // Makes the next block write the row even if the value has not changed.
        sourceRowHeld[k] = false;
    }
}

void VeskProcessor::processSourceDevices(const juce::MidiBuffer& midi, int numSamples)
{
    for (int k = 0; k < kNumSourceDevices; ++k)
    {
        SourceDeviceState& device = sourceDevices[k];
        // The last matching message wins and applies to the whole block, whatever its time stamp.
        // With no match, the value from earlier blocks stays.
        if (!midi.isEmpty())
            for (const auto metadata : midi)
            {
                float v = 0.0f;
                if (valueFromMessage(device.type, metadata.getMessage(), v))
                    device.value = v;
            }
        ModulatedParam* depth = sourceDepthRecords[k] != nullptr ? sourceDepthRecords[k]
                                                                 : paramRegistry.findByName(kSourceDepthIds[k]);
        const float out = device.value * (depth != nullptr ? depth->getBlockValue() : 1.0f);
        // Set before the early continue, so the router gets the value in each block even when the
        // row is left alone.
        modRouter.setSourceValue(kSourceDeviceSources[k], out);
        // The row holds one value from end to end; write it only when it moves.
        if (sourceRowHeld[k] && sameBits(sourceRowValue[k], out))
            continue;
        float* row = modRouter.sourceBuffers[kSourceDeviceSources[k]];
        // Fills beyond numSamples because later blocks may be longer and skip this write.
        std::fill(row, row + ModRouter::bufferSize, out);
        sourceRowValue[k] = out;
        sourceRowHeld[k] = true;
    }

    // The macro row carries the knob's raw value for this block only.
    if (macroKnobParam != nullptr)
    {
        const int n = juce::jlimit(0, ModRouter::bufferSize, numSamples);
        // getValue is normalised to 0..1; the conversion gives the value in the parameter's own
        // range.
        const float x = macroKnobParam->convertFrom0to1(macroKnobParam->getValue());
        float* row = modRouter.sourceBuffers[ModRouter::macro];
        std::fill(row, row + n, x);
    }
}
