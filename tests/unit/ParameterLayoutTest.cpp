/*
 * Checks the plugin's parameter set as a host sees it: order, IDs, names, types, ranges, defaults
 * and the value mapping. One test walks the live list against an expected table loaded from a
 * file, while others repeat chosen rows by hand so that an error in the table cannot hide one in
 * the plugin. Tests on the fixture work on a processor built anew for each of them, reading it
 * through the full list or by ID. The cycle-skip functions are tested directly first and then
 * through the parameter that uses them. The last test turns string IDs into VST3 numbers and looks
 * for collisions.
 */
#include "support/ParameterTable.h"
#include "support/TestSupport.h"

#include "processor/ParameterLayout.h"
#include "processor/VeskProcessor.h"

#include <cmath>
#include <map>
#include <set>
#include <string>

using vesk::test::ExpectedParameter;
using vesk::test::ProcessorTest;

namespace
{
// Gives each test a fresh processor, so values read back are those of a new instance and nothing a
// test does can leak into the next one.
class ParameterLayoutTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        // This override hides the base version, so the base set-up has to be called by hand, and
        // it runs before the processor is made.
        ProcessorTest::SetUp();
        processor = makeProcessor();
    }

    const juce::Array<juce::AudioProcessorParameter*>& params() const { return processor->getParameters(); }

    // An unknown ID gives a null pointer, which is why the tests assert on the result before using
    // it.
    juce::RangedAudioParameter* byId(const juce::String& id) const { return processor->parameters.getParameter(id); }

    // The parameter must derive from AudioProcessorParameterWithID, because the cast result is
    // dereferenced directly.
    static juce::String idOf(const juce::AudioProcessorParameter* p)
    {
        return dynamic_cast<const juce::AudioProcessorParameterWithID*>(p)->paramID;
    }
};

// The value a range of this kind gives at normalised position p, computed
// from the row alone.
float expectedValueAt(const ExpectedParameter& row, float p)
{
    // Cycle-skip rows use their own curve, so skew and interval play no part in their expected
    // value.
    if (row.cycleSkip)
        return cycleSkipFromNormalised(row.start, row.end, p);
    // A skew below 1 gives the low values more of the travel: with 0 to 100 and skew 0.5, position
    // 0.25 becomes 0.25 squared, or 6.25.
    float v = row.start + (row.end - row.start) * std::pow(p, 1.0f / row.skew);
    // Steps are counted from the start of the range, not from zero, and rounded to the nearest.
    // With 1 to 8 in steps of 1, position 0.7 gives 5.9, which is 4.9 steps, and so lands on 6. An
    // interval of 0 means a continuous range and must not reach the division.
    if (row.interval > 0)
        v = row.start + row.interval * std::floor((v - row.start) / row.interval + 0.5f);
    return v;
}
} // namespace

TEST_F(ParameterLayoutTest, WholeSetMatchesTheTableInHostOrder)
{
    juce::String error;
    const auto expected = vesk::test::loadExpectedParameters(error);
    // Both sizes are asserted before the loop, since it uses one index for the table and the live
    // list. The loader's error text is printed if the count is off.
    ASSERT_EQ(expected.size(), 778u) << error;
    ASSERT_EQ(params().size(), 778);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        ASSERT_EQ(row.position, (int) i + 1) << "table out of order at line " << i + 2;
        auto* p = params()[(int) i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        ASSERT_NE(ranged, nullptr);
        // Adds the position and ID to any failure below, as the checks themselves do not say which
        // parameter they were looking at.
        SCOPED_TRACE("position " + std::to_string(row.position) + " " + row.id.toStdString());

        EXPECT_EQ(ranged->paramID, row.id);
        // The argument is a maximum length, set far above any real name so that nothing is cut off
        // before the comparison.
        EXPECT_EQ(ranged->getName(1000), row.name);
        EXPECT_EQ(ranged->getVersionHint(), 1);
        EXPECT_TRUE(ranged->getLabel().isEmpty());
        EXPECT_TRUE(ranged->isAutomatable());
        EXPECT_FALSE(ranged->isMetaParameter());
        EXPECT_FALSE(ranged->isOrientationInverted());

        if (row.isInt)
        {
            // The assertion on the cast stops the test before a parameter of the wrong type is
            // dereferenced. The table holds floats, hence the casts of its whole-number bounds.
            auto* ip = dynamic_cast<juce::AudioParameterInt*>(p);
            ASSERT_NE(ip, nullptr) << "expected an integer parameter";
            EXPECT_EQ(ip->getRange().getStart(), (int) row.start);
            EXPECT_EQ(ip->getRange().getEnd(), (int) row.end);
            EXPECT_EQ(ip->get(), (int) row.defaultValue);
        }
        else
        {
            auto* fp = dynamic_cast<juce::AudioParameterFloat*>(p);
            ASSERT_NE(fp, nullptr) << "expected a float parameter";
            // Stored range fields are compared exactly, because they should be the very same
            // floats. Only the computed mapping below gets a tolerance.
            EXPECT_EQ(fp->range.start, row.start);
            EXPECT_EQ(fp->range.end, row.end);
            EXPECT_EQ(fp->range.interval, row.interval);
            EXPECT_EQ(fp->range.skew, row.skew);
            EXPECT_FALSE(fp->range.symmetricSkew);
            EXPECT_EQ(fp->get(), row.defaultValue);
        }

        // The mapping itself, probed off the ends and off the centre, where a
        // wrong skew, step or missing custom mapping shows.
        for (float probe : { 0.0f, 0.03f, 0.25f, 0.7f, 1.0f })
            EXPECT_NEAR(ranged->convertFrom0to1(probe), expectedValueAt(row, probe),
                        1e-5f * (row.end - row.start))
                << "at normalised " << probe;

        // The framework keeps the default as a normalised position, so it is mapped back to plain
        // units first. The tolerance grows with the range: a span of 36 allows 0.00036.
        const float span = row.end - row.start;
        EXPECT_NEAR(ranged->convertFrom0to1(ranged->getDefaultValue()), row.defaultValue, 1e-5f * span);
    }
}

TEST_F(ParameterLayoutTest, CountsAndClasses)
{
    int floats = 0, ints = 0;
    for (auto* p : params())
    {
        // Each comparison adds 0 or 1. The two totals, 768 and 10, make up 778, so no parameter of
        // a third type can be present.
        floats += dynamic_cast<juce::AudioParameterFloat*>(p) != nullptr;
        ints += dynamic_cast<juce::AudioParameterInt*>(p) != nullptr;
    }
    EXPECT_EQ(params().size(), 778);
    EXPECT_EQ(floats, 768);
    EXPECT_EQ(ints, 10);

    juce::StringArray intIds;
    for (auto* p : params())
        if (dynamic_cast<juce::AudioParameterInt*>(p) != nullptr)
            intIds.add(idOf(p));
    // Sorting makes the check independent of host order, in which lfo2Waveform at 265 comes before
    // lfo1Waveform at 304.
    intIds.sort(false);
    EXPECT_EQ(intIds.joinIntoString(" "), "lfo1Waveform lfo2Waveform lfo3Waveform lfo4Waveform lfo5Waveform "
                                          "lfo6Waveform lfo7Waveform lfo8Waveform oscShape unisonVoices");
}

TEST_F(ParameterLayoutTest, EveryIdOccursOnce)
{
    std::set<juce::String> seen;
    // Inserting an ID already in the set returns false in the second field, which reports the
    // duplicate by name.
    for (auto* p : params())
        EXPECT_TRUE(seen.insert(idOf(p)).second) << "duplicate ID " << idOf(p);
    EXPECT_EQ(seen.size(), 778u);
}

// The places where index bases and naming rules differ between families,
// checked on the live set without going through the table file.
TEST_F(ParameterLayoutTest, IndexBasesAndNamesOfTheFamilies)
{
    struct Case
    {
        int position; // 0: anywhere
        const char* id;
        const char* name;
    };
    // IDs and shown names do not count alike: magForce0 is shown as "Force 1" and stepSeq1Speed as
    // "StepSeq2 Speed", yet lfo1Speed keeps its 1 and mag0_posX its 0. Grid positions can be
    // worked out: with 16 steps per sequence, stepVal7_15 sits at 603 + 7 x 16 + 15 = 730.
    const Case cases[] = {
        { 1, "gain", "Gain" },
        { 53, "pfCycleSkip", "Cycle Skip" },
        { 58, "magForce0", "Force 1" },
        { 177, "magFeedback7", "Feedback 8" },
        { 207, "attack3", "ENV3 Attack" },
        { 254, "releaseCurve8", "ENV8 Release Curve" },
        { 257, "lfo1Speed", "LFO1 Speed" },
        { 265, "lfo2Waveform", "LFO2 Wave" },
        { 266, "lfo2Retrig", "LFO2 Retrig" },
        { 302, "lfo8Retrig", "LFO8 Retrig" },
        { 304, "lfo1Waveform", "LFO1 Wave" },
        { 305, "lfo1Retrig", "LFO1 Retrig" },
        { 306, "lfo1PerVoice", "LFO1 PerVoice" },
        { 313, "lfo8PerVoice", "LFO8 PerVoice" },
        { 315, "extraOsc1Blend", "ExOsc1 Osc Vol" },
        { 318, "extraOsc1MainVoice", "ExOsc1 AM/FM" },
        { 345, "sourceDepth", "Source 1 Depth" },
        { 346, "source2Depth", "Source 2 Depth" },
        { 349, "magZoomSpawned", "Zoom M Spawned" },
        { 350, "stepSeqSpeed", "Step Seq Speed" },
        { 359, "stepSeq1Speed", "StepSeq2 Speed" },
        { 421, "stepSeq7Spawned", "StepSeq8 Spawned" },
        { 447, "motionRec0Speed", "MotRec1 Speed" },
        { 475, "wf1Depth", "WF1 Depth" },
        { 476, "wf1Smooth", "WF1 Speed" },
        { 483, "mag0_exists", "Mag0 Exists" },
        { 484, "mag0_posX", "Mag0 Pos X" },
        { 602, "mag7_dirY", "Mag7 Dir Y" },
        { 603, "stepVal0_0", "StepSeq1 Step 1" },
        { 730, "stepVal7_15", "StepSeq8 Step 16" },
        { 731, "lfoBeatMult0", "LFO1 Beat Mult" },
        { 739, "sourceType1", "Source 1 Type" },
        { 743, "eoShape0", "ExtraOsc1 Shape" },
        { 752, "eoOctave4", "ExtraOsc5 Octave" },
        { 778, "looperBarLength", "Looper Bar Length" },
        { 0, "wfEnd", "Reserved" },
        { 0, "magSp", "Mag Speed" },
        { 0, "allSpeedDepth", "All" },
        { 0, "monoRetrigger", "Retrigger" },
        { 0, "filterDrive", "Drive" },
        { 0, "tanhDrive", "Drive" },
    };
    for (const auto& c : cases)
    {
        auto* p = byId(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->getName(100), c.name) << c.id;
        if (c.position > 0)
        {
            // The framework's index starts at 0 and the listed position at 1, so "gain" at
            // position 1 must have index 0.
            EXPECT_EQ(p->getParameterIndex(), c.position - 1) << c.id;
        }
    }
}

TEST_F(ParameterLayoutTest, RangesAndDefaultsThatDifferBetweenRelatives)
{
    struct Case
    {
        const char* id;
        float start, end, defaultValue;
    };
    const Case cases[] = {
        // Envelopes 3 ... 8 against envelopes 1 and 2.
        { "release", 0.001f, 10.0f, 0.3f },
        { "release2", 0.001f, 10.0f, 0.5f },
        { "release3", 0.001f, 5.0f, 0.3f },
        { "release8", 0.001f, 5.0f, 0.3f },
        { "decay", 0.001f, 5.0f, 0.1f },
        { "decay2", 0.001f, 5.0f, 0.3f },
        { "decay5", 0.001f, 5.0f, 0.3f },
        { "sustain", 0.0f, 1.0f, 0.8f },
        { "sustain2", 0.0f, 1.0f, 1.0f },
        { "sustain3", 0.0f, 1.0f, 1.0f },
        // The two "Drive" knobs.
        { "filterDrive", 0.0f, 36.0f, 0.0f },
        { "tanhDrive", 0.0f, 1.0f, 0.0f },
        // Only the first magnet exists in a fresh patch.
        { "mag0_exists", 0.0f, 1.0f, 1.0f },
        { "mag1_exists", 0.0f, 1.0f, 0.0f },
        { "mag7_exists", 0.0f, 1.0f, 0.0f },
        // Defaults at the ends of their ranges.
        { "looperBarLength", 1.0f, 64.0f, 64.0f },
        { "stepSeqStepCount", 1.0f, 16.0f, 16.0f },
        { "stepSeq7StepCount", 1.0f, 16.0f, 16.0f },
        { "mag0_cluster", -1.0f, 7.0f, -1.0f },
        { "mag7_cluster", -1.0f, 7.0f, -1.0f },
        { "oscShape", 1.0f, 8.0f, 7.0f },
        { "unisonVoices", 1.0f, 8.0f, 1.0f },
        { "lfo1Waveform", 0.0f, 4.0f, 0.0f },
        { "lfo8Waveform", 0.0f, 4.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto* p = byId(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ(range.start, c.start) << c.id;
        EXPECT_EQ(range.end, c.end) << c.id;
        // The tolerance is absolute here. For a default of 64 neighbouring floats lie further
        // apart than 1e-6, so that value has to come back exactly.
        EXPECT_NEAR(p->convertFrom0to1(p->getDefaultValue()), c.defaultValue, 1e-6f) << c.id;
    }
}

TEST_F(ParameterLayoutTest, EveryDefaultLiesInsideItsRange)
{
    for (auto* p : params())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        const auto& range = ranged->getNormalisableRange();
        // Takes the current value as the default, which relies on the processor being freshly
        // built with nothing moved yet.
        float def = 0;
        if (auto* fp = dynamic_cast<const juce::AudioParameterFloat*>(p))
            def = fp->get();
        else if (auto* ip = dynamic_cast<const juce::AudioParameterInt*>(p))
            def = (float) ip->get();
        EXPECT_GE(def, range.start) << idOf(p);
        EXPECT_LE(def, range.end) << idOf(p);
        // A switch or choice default is one of its values.
        if (range.interval > 0)
        {
            // The offset from the start must be a whole number of steps: a default of 7 in a range
            // starting at 1 with step 1 leaves fmod(6, 1) = 0.
            EXPECT_EQ(std::fmod(def - range.start, range.interval), 0.0f) << idOf(p);
        }
    }
}

TEST(CycleSkipMapping, FromNormalisedAtTheStatedPoints)
{
    // The points fit three straight pieces that meet at positions 0.05 and 0.95. Position 0.025 is
    // halfway along the first, so halfway from -4 to -1, or -2.5. Position 0.25 is 0.2 / 0.9 of
    // the way along the middle one, giving -1 + 2 x 0.2222 = -0.5556.
    const std::pair<float, float> cases[] = {
        { 0.0f, -4.0f },  { 0.025f, -2.5f }, { 0.05f, -1.0f },  { 0.25f, -0.5556f },
        { 0.5f, 0.0f },   { 0.95f, 1.0f },   { 0.975f, 2.5f },  { 1.0f, 4.0f },
    };
    for (auto [p, v] : cases)
        EXPECT_NEAR(cycleSkipFromNormalised(-4, 4, p), v, 1e-4f) << "p = " << p;
}

TEST(CycleSkipMapping, ToNormalisedAtTheStatedPoints)
{
    // The inverse of the same pieces: 0.5 is three quarters of the way from -1 to 1, so its
    // position is 0.05 + 0.9 x 0.75 = 0.725.
    const std::pair<float, float> cases[] = {
        { -4.0f, 0.0f }, { -1.0f, 0.05f }, { 0.0f, 0.5f }, { 0.5f, 0.725f }, { 2.5f, 0.975f }, { 4.0f, 1.0f },
    };
    for (auto [v, p] : cases)
        EXPECT_NEAR(cycleSkipToNormalised(-4, 4, v), p, 1e-6f) << "v = " << v;
}

TEST(CycleSkipMapping, SnapsToTheEnds)
{
    EXPECT_EQ(cycleSkipSnapToLegal(-4, 4, 6.0f), 4.0f);
    EXPECT_EQ(cycleSkipSnapToLegal(-4, 4, -7.0f), -4.0f);
    // A value inside the limits comes back unchanged, not rounded to a whole or half number.
    EXPECT_EQ(cycleSkipSnapToLegal(-4, 4, 1.75f), 1.75f);
    EXPECT_EQ(cycleSkipSnapToLegal(-4, 4, -4.0f), -4.0f);
    // The functions ignore the range they are handed.
    EXPECT_EQ(cycleSkipSnapToLegal(0, 1, 3.0f), 3.0f);
    EXPECT_NEAR(cycleSkipFromNormalised(0, 1, 0.975f), 2.5f, 1e-4f);
}

TEST(CycleSkipMapping, RoundTripsAcrossBothSegments)
{
    for (int i = 0; i <= 200; ++i)
    {
        // Steps of 0.005 hit both ends and the joints at 0.05 and 0.95, where choosing the wrong
        // piece would show.
        const float p = (float) i / 200.0f;
        EXPECT_NEAR(cycleSkipToNormalised(-4, 4, cycleSkipFromNormalised(-4, 4, p)), p, 2e-6f) << p;
    }
}

TEST_F(ParameterLayoutTest, CycleSkipParameterUsesTheMappingThroughTheFramework)
{
    auto* p = byId("pfCycleSkip");
    ASSERT_NE(p, nullptr);
    // Shows that the parameter's range really carries the custom functions: a plain linear range
    // from -4 to 4 would give -3.8 here.
    EXPECT_NEAR(p->convertFrom0to1(0.025f), -2.5f, 1e-4f);
    EXPECT_NEAR(p->convertFrom0to1(0.25f), -0.5556f, 1e-4f);
    EXPECT_NEAR(p->convertTo0to1(0.5f), 0.725f, 1e-6f);
    // Out-of-range values and positions are clamped on the way in.
    EXPECT_EQ(p->convertTo0to1(6.0f), 1.0f);
    EXPECT_EQ(p->convertTo0to1(-7.0f), 0.0f);
    EXPECT_EQ(p->convertFrom0to1(1.5f), 4.0f);
    EXPECT_EQ(p->convertFrom0to1(-0.5f), -4.0f);
    EXPECT_EQ(p->getDefaultValue(), 0.5f);
}

// The VST3 wrapper hands hosts a 32-bit ID per parameter, derived from the
// string ID; two parameters on one ID would share automation and state in
// every host. They also must stay clear of the IDs the wrapper keeps for its
// own bypass, program and MIDI-controller parameters.
TEST_F(ParameterLayoutTest, Vst3ParameterIdsAreDistinct)
{
    constexpr juce::uint32 bypassId = 0x62797073;     // 'byps'
    constexpr juce::uint32 programId = 0x70727374;    // 'prst'
    // The reserved block is half open: it holds 2080 IDs from this value on, and the first ID
    // after them is allowed again.
    constexpr juce::uint32 midiCcFirst = 0x6d636d00;  // 'mdm*'
    constexpr juce::uint32 midiCcCount = 16 * 130;    // channels x controller numbers

    std::map<juce::uint32, juce::String> owners;
    for (auto* p : params())
    {
        const auto id = idOf(p);
        const auto vstId = vesk::test::vst3ParamIdFor(id);
        // An existing entry is not overwritten by emplace, so on a collision the iterator points
        // at the earlier owner and the message can name both parameters.
        auto [it, inserted] = owners.emplace(vstId, id);
        EXPECT_TRUE(inserted) << id << " and " << it->second << " share VST3 ID " << vstId;
        EXPECT_NE(vstId, bypassId) << id;
        EXPECT_NE(vstId, programId) << id;
        EXPECT_FALSE(vstId >= midiCcFirst && vstId < midiCcFirst + midiCcCount) << id;
    }
    EXPECT_EQ(owners.size(), 778u);
}
