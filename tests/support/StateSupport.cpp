/*
 * Puts a processor into known states and finds the first difference between two saved ones. The
 * fillers set host-facing parameters and also write the processor's own fields, since some state
 * lives only there. A looper recording goes into a ring buffer that ends at a frozen write head,
 * and the readers share the filler's index arithmetic. Trees are compared by text first, then by
 * number, with children matched by key.
 */
#include "support/StateSupport.h"

#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace vesk::test
{
void setParam(VeskProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter(id);
    if (param == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return;
    }
    // This setter takes a normalised value, so one in the parameter's own range is converted
    // first.
    param->setValueNotifyingHost(param->convertTo0to1(value));
}

float rawParam(VeskProcessor& p, const juce::String& id)
{
    auto* raw = p.parameters.getRawParameterValue(id);
    if (raw == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return 0.0f;
    }
    return raw->load();
}

void placeMagnet(VeskProcessor& p, int magnet, float x, float y)
{
    const juce::String prefix = "mag" + juce::String(magnet) + "_";
    setParam(p, prefix + "exists", 1.0f);
    setParam(p, prefix + "posX", x);
    setParam(p, prefix + "posY", y);
    p.magnets[magnet].exists = true;
    p.magnets[magnet].posX = x;
    p.magnets[magnet].posY = y;
}

namespace
{
int ringIndex(long long i)
{
    // The remainder of a negative number is negative in C++, so one length is added back: -1
    // becomes kLooperLength - 1.
    const long long r = i % VeskProcessor::kLooperLength;
    return static_cast<int>(r < 0 ? r + VeskProcessor::kLooperLength : r);
}

int ringOf(const VeskProcessor& p, int ringOrderIndex)
{
    // Order index 0 is the oldest sample. With 300 samples in a longer ring and the head at 100,
    // index 0 gives -200, wrapped to kLooperLength - 200, and index 299 gives slot 99.
    const int n = std::min(p.looperSamplesRecorded.load(), VeskProcessor::kLooperLength);
    return ringIndex(static_cast<long long>(p.looperFrozenWriteHead) - n + ringOrderIndex);
}
} // namespace

void fillLooper(VeskProcessor& p, int n, int frozenHead)
{
    // Count and head are set before the loop, because ringOf reads both to place a sample.
    p.looperSamplesRecorded = n;
    p.looperFrozenWriteHead = frozenHead;
    p.looperWriteHead = frozenHead;
    p.looperCaptured.store(true);
    for (int j = 0; j < kNumMagnets; ++j)
        for (int i = 0; i < n; ++i)
        {
            const int r = ringOf(p, i);
            // fmod keeps values below 1: magnet 2 at i = 100 gets x = 0.1 + 0.2 = 0.3 and y = 0.07
            // + 0.1 = 0.17.
            p.looperX[j][r] = std::fmod(0.001f * (float) i + 0.1f * (float) j, 1.0f);
            p.looperY[j][r] = std::fmod(0.0007f * (float) i + 0.05f * (float) j, 1.0f);
        }
}

float looperSampleX(const VeskProcessor& p, int magnet, int i) { return p.looperX[magnet][ringOf(p, i)]; }
float looperSampleY(const VeskProcessor& p, int magnet, int i) { return p.looperY[magnet][ringOf(p, i)]; }

void fillRichState(VeskProcessor& p, int looperSamples)
{
    setParam(p, "chorusAmt", 0.4f);
    setParam(p, "lfo1Speed", 0.77f);
    setParam(p, "stepVal3_5", 0.9f);
    setParam(p, "lfoBeatMult2", 4.0f);
    setParam(p, "sourceType2", 3.0f);
    setParam(p, "eoShape1", 5.0f);
    setParam(p, "eoOctave1", -2.0f);
    setParam(p, "oscShape", 3.0f);

    // Everything derived from parameters (magnet records, voice shapes, step
    // values, tempo lock) follows them, as after any restore.
    p.restoreFullState(p.getFullState());

    // Direct writes to records come after the round trip, which would set them from the parameters
    // again.
    placeMagnet(p, 2, 0.25f, 0.75f);
    setParam(p, "magForce2", -1.5f);
    setParam(p, "magSize2", 0.3f);
    p.magnets[2].dirX = -1.0f;

    p.modRouter.addMapping(5, 10, 0.25f);
    p.modRouter.addMapping(5, 10, -0.5f);
    p.modRouter.addMapping(7, 300, 1.0f);

    p.posModSlots[2][1] = { true, 6, 0.1f, 0.2f, 0.3f, 0.4f };

    if (looperSamples > 0)
    {
        // A head at a third of the count makes the recording wrap: of 300 samples, the newest 100
        // fill slots 0 to 99 and the oldest 200 sit at the ring's end.
        fillLooper(p, looperSamples, looperSamples / 3);
        p.looperRecSpeed[2] = 1.5f;
        p.looperMagRec[2] = true;
        setParam(p, "looperPlaying", 1.0f);
    }
    p.looperStripZoom = 2.5f;
    p.looperStripZoomCenter = 0.3f;

    p.procOrder = "C,D,L,M";
    p.procExtraIdx = "-1,-1,0,-1";
    // The editor writes the arrays together with the texts.
    const char codes[] = { 'C', 'D', 'L', 'M' };
    const int indices[] = { -1, -1, 0, -1 };
    p.procCount = 4;
    for (int i = 0; i < 4; ++i)
    {
        p.procCodes[i] = codes[i];
        p.procIndices[i] = indices[i];
    }
    p.setPresetIdentity({ "Glass Bell", "Keys" });

    auto& lane = p.motionLanes[3];
    lane.pathX = { 0.1f, 0.2f, 0.3f };
    lane.pathY = { 0.4f, 0.5f, 0.6f };
    lane.hasPath = true;
    lane.mag = 2;
    lane.speed = 0.5f;
    lane.depth = 0.75f;
    lane.baseX = 0.2f;
    lane.baseY = 0.3f;
}

juce::MemoryBlock saveBlob(VeskProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    return blob;
}

void loadBlob(VeskProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

namespace
{
bool sameValue(const juce::var& a, const juce::var& b)
{
    const auto ta = a.toString(), tb = b.toString();
    if (ta == tb)
        return true;
    // Texts with other characters, such as the comma-separated module order, must match exactly.
    if (!ta.containsOnly("0123456789.-+eE") || !tb.containsOnly("0123456789.-+eE"))
        return false;
    const double da = ta.getDoubleValue(), db = tb.getDoubleValue();
    // The tolerance scales with the left value but never drops below 1e-5: 1000 and 1000.005 match
    // (limit 0.01), 0.001 and 0.0011 do not.
    return std::abs(da - db) <= 1e-5 * std::max(1.0, std::abs(da));
}

// Gives keys such as "PARAM:chorusAmt" or "MotionCapture:3". Children with neither property share
// one key per type.
juce::String childKey(const juce::ValueTree& c)
{
    if (c.hasProperty("id"))
        return c.getType().toString() + ":" + c.getProperty("id").toString();
    return c.getType().toString() + ":" + c.getProperty("idx").toString();
}

juce::String propertyDifference(const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& where)
{
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName(i);
        if (!b.hasProperty(name))
            return where + name.toString() + " missing on the right";
        if (!sameValue(a.getProperty(name), b.getProperty(name)))
            return where + name.toString() + ": " + a.getProperty(name).toString().substring(0, 60) + " vs "
                   + b.getProperty(name).toString().substring(0, 60);
    }
    // The first loop cannot see a property that only the right tree has.
    for (int i = 0; i < b.getNumProperties(); ++i)
        if (!a.hasProperty(b.getPropertyName(i)))
            return where + b.getPropertyName(i).toString() + " missing on the left";
    return {};
}
} // namespace

juce::ValueTree withoutEditorLayout(const juce::ValueTree& state)
{
    // A ValueTree is a handle to shared data, so removing properties without a deep copy would
    // change the caller's state.
    auto copy = state.createCopy();
    for (auto* id : { "windowWidth", "windowHeight", "monoSpawnedState", "numLfosSpawned", "numEnvsSpawned", "numExtraOscSpawned" })
        copy.removeProperty(id, nullptr);
    return copy;
}

juce::String differenceBetween(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (auto d = propertyDifference(a, b, "root "); d.isNotEmpty())
        return d;
    // With equal counts and distinct keys, finding each left child on the right also rules out
    // extras there.
    if (a.getNumChildren() != b.getNumChildren())
        return "child count " + juce::String(a.getNumChildren()) + " vs " + juce::String(b.getNumChildren());
    std::map<juce::String, juce::ValueTree> right;
    for (const auto& c : b)
        right[childKey(c)] = c;
    for (const auto& c : a)
    {
        auto it = right.find(childKey(c));
        if (it == right.end())
            return childKey(c) + " missing on the right";
        if (auto d = propertyDifference(c, it->second, childKey(c) + " "); d.isNotEmpty())
            return d;
    }
    return {};
}
} // namespace vesk::test
