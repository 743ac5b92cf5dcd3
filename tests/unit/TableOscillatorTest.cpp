#include "engine/BufferOscNode.h"
#include "engine/LookupTables.h"
#include "engine/TableOscillator.h"
#include "modulation/ModRouter.h"
#include "modulation/ModulatedParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

double midiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// An oscillator with a shape already applied, as the audio thread would see it.
std::unique_ptr<TableOscillator> makeOscillator(int shape, double sampleRate = 44100.0, float hz = 440.0f)
{
    auto osc = std::make_unique<TableOscillator>();
    osc->setSampleRate(sampleRate);
    osc->setFrequency(hz);
    osc->setWaveform(shape);
    osc->syncWaveform();
    return osc;
}

// Fundamental from the upward zero crossings, each placed between its two
// samples by linear interpolation. Every shape tested has one per cycle.
double fundamentalFromCrossings(const std::vector<float>& x, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double pos = (i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = pos;
            last = pos;
            ++count;
        }
    if (count < 2)
        return 0.0;
    return sampleRate * (count - 1) / (last - first);
}

// Magnitude of the DFT of x at frequency hz (Hann-windowed).
double dftMagnitude(const std::vector<float>& x, double sampleRate, double hz)
{
    double re = 0.0, im = 0.0;
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(twoPi * i / n);
        re += w * x[i] * std::cos(twoPi * hz * i / sampleRate);
        im -= w * x[i] * std::sin(twoPi * hz * i / sampleRate);
    }
    return std::sqrt(re * re + im * im);
}

// A parameter record reading a plain raw value, optionally routed.
struct BoundParam
{
    std::atomic<float> raw { 0.0f };
    ModulatedParam param;

    BoundParam(float value, ModRouter* router = nullptr, int target = -1, float lo = 0.0f, float hi = 1.0f)
    {
        raw.store(value);
        param.bind(&raw, 44100.0, target, router, lo, hi);
    }
};
} // namespace

//==============================================================================
TEST(TableOscillator, FreshOscillatorIsSilent)
{
    TableOscillator osc;
    EXPECT_EQ(osc.shape, TableOscillator::Silence);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(osc.nextSample(), 0.0f);
}

TEST(TableOscillator, EachShapeFillsItsCycle)
{
    struct Case
    {
        int shape;
        double (*entry)(double x);
        double tolerance;
    };
    const Case cases[] = {
        { TableOscillator::Sine, [](double x) { return std::sin(twoPi * x); }, 2.0e-6 },
        { TableOscillator::Triangle, [](double x) { return 4.0 * std::fabs(std::fmod(x + 0.75, 1.0) - 0.5) - 1.0; }, 1.0e-6 },
        { TableOscillator::Saw, [](double x) { return 2.0 * x - 1.0; }, 1.0e-6 },
        { TableOscillator::Square, [](double x) { return x < 0.5 ? 1.0 : -1.0; }, 0.0 },
        { TableOscillator::Pulse, [](double x) { return x < 0.25 ? 1.0 : -1.0; }, 0.0 },
        { TableOscillator::Silence, [](double) { return 0.0; }, 0.0 },
        { TableOscillator::Buffer, [](double) { return 0.0; }, 0.0 },
        { 0, [](double) { return 0.0; }, 0.0 },
        { 9, [](double) { return 0.0; }, 0.0 },
        { -3, [](double) { return 0.0; }, 0.0 },
    };
    for (const Case& c : cases)
    {
        auto osc = makeOscillator(TableOscillator::Sine); // a non-zero table to overwrite
        osc->setWaveform(c.shape);
        osc->syncWaveform();
        EXPECT_EQ(osc->shape, c.shape);
        for (int i = 0; i < TableOscillator::tableSize; ++i)
            ASSERT_NEAR(osc->table[i], c.entry(i / 2048.0), c.tolerance) << "shape " << c.shape << " entry " << i;
    }

    auto triangle = makeOscillator(TableOscillator::Triangle);
    EXPECT_EQ(triangle->table[512], 1.0f);
    EXPECT_EQ(triangle->table[1536], -1.0f);
    auto pulse = makeOscillator(TableOscillator::Pulse);
    EXPECT_EQ(pulse->table[511], 1.0f);
    EXPECT_EQ(pulse->table[512], -1.0f);
}

TEST(TableOscillator, WhiteNoiseIsBoundedRepeatableAndFreshPerChoice)
{
    auto a = makeOscillator(TableOscillator::WhiteNoise);
    auto b = makeOscillator(TableOscillator::WhiteNoise);
    std::vector<float> first(a->table, a->table + TableOscillator::tableSize);

    double sum = 0.0;
    float lowest = 1.0f, highest = -1.0f;
    for (float v : first)
    {
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_NEAR(sum / first.size(), 0.0, 0.06);
    EXPECT_LT(lowest, -0.95f);
    EXPECT_GT(highest, 0.95f);

    // Same seed, same table: renders are repeatable.
    for (int i = 0; i < TableOscillator::tableSize; ++i)
        ASSERT_EQ(b->table[i], first[i]);

    // Choosing White Noise again draws a new table; a new seed, another one.
    a->setWaveform(TableOscillator::WhiteNoise);
    a->syncWaveform();
    int same = 0;
    for (int i = 0; i < TableOscillator::tableSize; ++i)
        same += a->table[i] == first[i];
    EXPECT_LT(same, 20);

    b->setNoiseSeed(4242);
    b->setWaveform(TableOscillator::WhiteNoise);
    b->syncWaveform();
    same = 0;
    for (int i = 0; i < TableOscillator::tableSize; ++i)
        same += b->table[i] == first[i];
    EXPECT_LT(same, 20);
}

TEST(TableOscillator, PostedShapeReachesTheTableOnlyOnThePlayingSide)
{
    auto osc = makeOscillator(TableOscillator::Saw);
    osc->setWaveform(TableOscillator::Square);
    EXPECT_EQ(osc->getRequestedShape(), TableOscillator::Square);
    EXPECT_EQ(osc->shape, TableOscillator::Saw); // not applied yet
    EXPECT_EQ(osc->table[0], -1.0f);

    osc->setFrequency(0.0f);
    EXPECT_EQ(osc->nextSample(), 1.0f); // the next sample applies it first
    EXPECT_EQ(osc->shape, TableOscillator::Square);
}

TEST(TableOscillator, FirstSampleAfterResetHasAdvancedOnce)
{
    auto osc = makeOscillator(TableOscillator::Saw, 44100.0, 441.0f);
    // Phase 0.01 = table position 20.48 of the saw 2x - 1.
    EXPECT_NEAR(osc->nextSample(), 2.0f * 0.01f - 1.0f, 1.0e-6f);
    EXPECT_NEAR(osc->phase, 0.01, 1.0e-12);
    osc->reset();
    EXPECT_EQ(osc->phase, 0.0);
    EXPECT_NEAR(osc->nextSample(), -0.98f, 1.0e-6f);
}

TEST(TableOscillator, PhaseOffsetShiftsTheRead)
{
    auto osc = makeOscillator(TableOscillator::Sine, 44100.0, 100.0f);
    osc->phaseOffset = 0.25f;
    EXPECT_NEAR(osc->nextSample(), std::sin(twoPi * (0.25 + 100.0 / 44100.0)), 1.0e-5);
}

TEST(TableOscillator, LastTableEntryIsHeldToTheCycleEnd)
{
    auto osc = makeOscillator(TableOscillator::Saw, 44100.0, 0.0f);
    osc->phaseOffset = static_cast<float>(2047.5 / 2048.0);
    EXPECT_EQ(osc->nextSample(), osc->table[2047]);
}

struct PitchCase
{
    int note;
    double sampleRate;
    int shape;
};

class OscillatorPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P(OscillatorPitch, FundamentalMatchesTheMidiNote)
{
    const PitchCase c = GetParam();
    const double hz = midiToHz(c.note);

    // Rendered through the node in sub-blocks, as a voice renders it.
    BufferOscNode node;
    node.prepare(c.sampleRate, 512);
    node.osc.setWaveform(c.shape);
    node.setFrequency(static_cast<float>(hz));
    node.noteOn(0.8f);

    std::vector<float> out(static_cast<size_t>(c.sampleRate)); // one second
    for (size_t start = 0; start < out.size(); start += 512)
        node.process(out.data() + start, static_cast<int>(std::min<size_t>(512, out.size() - start)));

    EXPECT_NEAR(fundamentalFromCrossings(out, c.sampleRate), hz, hz * 2.0e-4)
        << "note " << c.note << " at " << c.sampleRate;

    // The spectrum peaks at the note, not a semitone either side.
    const double atNote = dftMagnitude(out, c.sampleRate, hz);
    EXPECT_GT(atNote, 4.0 * dftMagnitude(out, c.sampleRate, hz * std::pow(2.0, 1.0 / 12.0)));
    EXPECT_GT(atNote, 4.0 * dftMagnitude(out, c.sampleRate, hz / std::pow(2.0, 1.0 / 12.0)));
}

INSTANTIATE_TEST_SUITE_P(NotesAndRates, OscillatorPitch,
                         ::testing::Values(PitchCase { 33, 44100.0, TableOscillator::Sine },
                                           PitchCase { 60, 44100.0, TableOscillator::Sine },
                                           PitchCase { 69, 44100.0, TableOscillator::Saw },
                                           PitchCase { 96, 44100.0, TableOscillator::Triangle },
                                           PitchCase { 45, 48000.0, TableOscillator::Square },
                                           PitchCase { 69, 48000.0, TableOscillator::Sine },
                                           PitchCase { 84, 48000.0, TableOscillator::Pulse },
                                           PitchCase { 105, 48000.0, TableOscillator::Sine }));

//==============================================================================
TEST(TableOscillator, BufferModeReadsTheEngineCycle)
{
    float wave[TableOscillator::maxWaveLength] = {};
    int32_t length = 101;
    for (int i = 0; i < length; ++i)
        wave[i] = static_cast<float>(i) / 100.0f; // a ramp 0 .. 1 over the valid part

    auto osc = makeOscillator(TableOscillator::Buffer, 44100.0, 0.0f);
    osc->waveBuffer = wave;
    osc->waveLength = &length;
    for (float f : { 0.0f, 0.1234f, 0.5f, 0.9f, 0.999f })
    {
        osc->phaseOffset = f;
        EXPECT_NEAR(osc->nextSample(), f, 1.0e-5f) << f;
    }

    // A cycle of one sample or less plays the cleared table: silence.
    length = 1;
    osc->phaseOffset = 0.3f;
    EXPECT_EQ(osc->nextSample(), 0.0f);
    length = 0;
    EXPECT_EQ(osc->nextSample(), 0.0f);
}

TEST(TableOscillator, BufferModeNeverReadsPastTheWaveCapacity)
{
    std::vector<float> wave(TableOscillator::maxWaveLength, 0.5f); // exactly the capacity
    int32_t length = 1 << 30; // a corrupt valid length
    auto osc = makeOscillator(TableOscillator::Buffer, 44100.0, 1000.0f);
    osc->waveBuffer = wave.data();
    osc->waveLength = &length;
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(osc->nextSample(), 0.5f);
}

TEST(TableOscillator, WildFrequenciesAndOffsetsStayInsideTheTable)
{
    // NaN, infinite, huge, negative and zero inputs: every sample is a table
    // value (so finite and within the table's range), and the phase stays in
    // [0, 1) so a normal pitch afterwards plays normally again.
    const float frequencies[] = { qnan, inf, -inf, 1.0e30f, -1.0e30f, 3.0e38f, 44100.0f * 1.5f, -440.0f, 0.0f };
    for (float hz : frequencies)
    {
        auto osc = makeOscillator(TableOscillator::Sine);
        osc->setFrequency(hz);
        for (int i = 0; i < 2000; ++i)
        {
            const float v = osc->nextSample();
            ASSERT_TRUE(std::isfinite(v)) << hz;
            ASSERT_LE(std::fabs(v), 1.0f) << hz;
            ASSERT_GE(osc->phase, 0.0) << hz;
            ASSERT_LT(osc->phase, 1.0) << hz;
        }
        osc->setFrequency(441.0f);
        osc->reset();
        EXPECT_NEAR(osc->nextSample(), std::sin(twoPi * 0.01), 1.0e-5) << hz;
    }

    for (float hz : { 440.0f, 0.0f })
    for (float offset : { qnan, inf, -inf, 1.0e30f, -1.0e-30f, -3.0e38f })
    {
        auto osc = makeOscillator(TableOscillator::Saw, 44100.0, hz);
        osc->phaseOffset = offset;
        for (int i = 0; i < 500; ++i)
        {
            const float v = osc->nextSample();
            ASSERT_TRUE(std::isfinite(v)) << offset;
            ASSERT_LE(std::fabs(v), 1.0f) << offset;
        }
    }
}

TEST(TableOscillator, ZeroHertzHoldsItsPosition)
{
    auto osc = makeOscillator(TableOscillator::Saw, 44100.0, 0.0f);
    osc->phaseOffset = 0.75f;
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(osc->nextSample(), 0.5f, 1.0e-6f);
    EXPECT_EQ(osc->phase, 0.0);
}

TEST(TableOscillator, UnusableSampleRatesAreIgnored)
{
    auto osc = makeOscillator(TableOscillator::Sine, 48000.0);
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        osc->setSampleRate(rate);
        EXPECT_EQ(osc->sampleRate, 48000.0) << rate;
    }
}

//==============================================================================
TEST(TableOscillator, UnmodulatedPhaseChangeGlidesThenSnaps)
{
    auto osc = makeOscillator(TableOscillator::Saw, 44100.0, 0.0f);
    BoundParam phase(0.0f);
    osc->phaseParam = &phase.param;

    // The record follows its raw value without modulation (value == base):
    // the offset glides with 0.001 per sample for 2205 samples, then snaps.
    phase.raw.store(0.25f);
    osc->nextSample();
    EXPECT_FLOAT_EQ(osc->smoothedPhase, 0.25f * 0.001f);
    for (int i = 1; i < 2205; ++i)
        osc->nextSample();
    EXPECT_NEAR(osc->smoothedPhase, 0.25 * (1.0 - std::pow(0.999, 2205)), 1.0e-4);
    EXPECT_LT(osc->smoothedPhase, 0.24f);
    EXPECT_EQ(osc->smoothCount, 2205);
    osc->nextSample();
    EXPECT_EQ(osc->smoothedPhase, 0.25f);

    // Later unmodulated changes apply at once: the glide is over.
    phase.raw.store(0.5f);
    EXPECT_NEAR(osc->nextSample(), 2.0f * 0.5f - 1.0f, 1.0e-6f);
}

TEST(TableOscillator, ModulatedPhaseAppliesAtOnce)
{
    auto router = std::make_unique<ModRouter>();
    constexpr int target = 10, source = 20;
    ASSERT_TRUE(router->addMapping(source, target, 0.5f));
    for (int i = 0; i < ModRouter::bufferSize; ++i)
        router->sourceBuffers[source][i] = 0.5f;

    auto osc = makeOscillator(TableOscillator::Saw, 44100.0, 0.0f);
    BoundParam phase(0.0f, router.get(), target);
    phase.param.getBlockValue();
    osc->phaseParam = &phase.param;
    // 0 + 0.5 x 0.5 = 0.25 differs from base 0: no glide.
    EXPECT_NEAR(osc->nextSample(), 2.0f * 0.25f - 1.0f, 1.0e-6f);
    EXPECT_EQ(osc->smoothCount, 0);
    EXPECT_EQ(osc->smoothedPhase, 0.25f);
}

//==============================================================================
TEST(WarpReadPosition, NeutralSettingsLeaveThePositionAlone)
{
    for (float p : { 0.0f, 0.1f, 0.5f, 0.77f, 1.0f })
    {
        EXPECT_EQ(warpReadPosition(p, 0.0f, 1.0f, 1.0f, 0.0f, true), p);
        EXPECT_EQ(warpReadPosition(p, 0.0005f, 1.00005f, 0.99995f, 0.00005f, false), p);
    }
}

TEST(WarpReadPosition, WarpMatchesTheCurveTable)
{
    // Zoom 1: the warp inside the window is the curve of warpCurveTable with
    // K = 5^s, wherever that table's end blend does not act.
    for (int row : { 64, 192, 320, 448, 512 })
    {
        const float s = row / 256.0f - 1.0f;
        const float k = std::pow(5.0f, s);
        for (int j = 103; j <= 1945; j += 7)
        {
            const float c = j / 2048.0f;
            ASSERT_NEAR(warpReadPosition(c, 0.0f, 1.0f, k, 0.0f, true), warpCurveTable[row * curveTableColumns + j], 2.0e-6f)
                << row << " " << j;
        }
        // Within 5 % of either end the table fades the curve into the identity.
        for (int j = 0; j < curveTableColumns; ++j)
        {
            const float c = j / 2048.0f;
            if (c >= 0.05f && c <= 0.95f)
                continue;
            const float fade = c < 0.05f ? c / 0.05f : (1.0f - c) / 0.05f;
            const float expected = c + (warpReadPosition(c, 0.0f, 1.0f, k, 0.0f, true) - c) * fade;
            ASSERT_NEAR(warpCurveTable[row * curveTableColumns + j], expected, 2.0e-6f) << row << " " << j;
        }
    }
}

TEST(WarpReadPosition, CentreZoomAndZoomOut)
{
    // Centre first: the view position of the cycle's middle maps to 0.5.
    EXPECT_FLOAT_EQ(warpReadPosition(0.75f, 0.5f, 1.0f, 1.0f, 0.0f, true), 0.5f);
    // Zoom in by 2 around the middle.
    EXPECT_FLOAT_EQ(warpReadPosition(0.0f, 0.0f, 0.5f, 1.0f, 0.0f, true), 0.25f);
    EXPECT_FLOAT_EQ(warpReadPosition(1.0f, 0.0f, 0.5f, 1.0f, 0.0f, true), 0.75f);
    // Zoom out by 2: the window [0.25, 0.75] spreads over the cycle; outside
    // it the position wraps or, without wrap, leaves [0, 1].
    EXPECT_FLOAT_EQ(warpReadPosition(0.5f, 0.0f, 1.0f, 1.0f, 0.5f, true), 0.5f);
    EXPECT_FLOAT_EQ(warpReadPosition(0.1f, 0.0f, 1.0f, 1.0f, 0.5f, false), -0.3f);
    EXPECT_NEAR(warpReadPosition(0.1f, 0.0f, 1.0f, 1.0f, 0.5f, true), 0.7f, 1.0e-6f);
    // Warp acts only inside the zoom window, and keeps its edges in place.
    EXPECT_FLOAT_EQ(warpReadPosition(-0.2f, 0.0f, 0.5f, 3.0f, 0.0f, true), 0.15f);
    EXPECT_NEAR(warpReadPosition(0.0f, 0.0f, 0.5f, 3.0f, 0.0f, true), 0.25f, 1.0e-6f);
    EXPECT_NEAR(warpReadPosition(1.0f, 0.0f, 0.5f, 3.0f, 0.0f, true), 0.75f, 1.0e-6f);
    EXPECT_FLOAT_EQ(warpReadPosition(0.5f, 0.0f, 0.5f, 3.0f, 0.0f, true), 0.5f);
}

TEST(TableOscillator, ZoomedOutWithoutRepeatIsSilentOutsideTheWindow)
{
    BoundParam centre(0.0f);
    bool repeat = false;
    constexpr double rate = 44100.0;
    constexpr float hz = 100.0f;

    auto osc = makeOscillator(TableOscillator::Sine, rate, hz);
    osc->centreParam = &centre.param;
    osc->zoomOut = 0.5f; // zoomX = -0.25
    osc->zoomOutRepeat = &repeat;
    int silent = 0, sounding = 0;
    for (int i = 0; i < 441; ++i) // one period
    {
        const float v = osc->nextSample();
        const double ph = osc->phase;
        if (ph < 0.25 - 1e-6 || ph > 0.75 + 1e-6)
        {
            ASSERT_EQ(v, 0.0f) << ph;
            ++silent;
        }
        else if (ph > 0.25 + 1e-6 && ph < 0.75 - 1e-6)
        {
            ASSERT_NEAR(v, std::sin(twoPi * (ph - 0.25) / 0.5), 1.0e-4) << ph;
            ++sounding;
        }
    }
    EXPECT_GT(silent, 200);
    EXPECT_GT(sounding, 200);

    // With repeat on the cycle plays twice per period.
    repeat = true;
    osc->reset();
    for (int i = 0; i < 441; ++i)
    {
        const float v = osc->nextSample();
        const double ph = osc->phase;
        ASSERT_NEAR(v, std::sin(twoPi * 2.0 * (ph - 0.25)), 1.0e-4) << ph;
    }
}

//==============================================================================
TEST(BufferOscNode, NodeIdentity)
{
    BufferOscNode node;
    EXPECT_EQ(node.getName(), "Buffer Osc");
    EXPECT_TRUE(node.isGenerator());
    node.prepare(48000.0, 256);
    EXPECT_EQ(node.osc.sampleRate, 48000.0);
    node.setFrequency(123.0f);
    EXPECT_EQ(node.osc.frequency, 123.0f);
}

TEST(BufferOscNode, NoteOnAndResetRestartThePhase)
{
    BufferOscNode node;
    node.osc.setWaveform(TableOscillator::Saw);
    node.setFrequency(441.0f);
    float out[100];
    node.process(out, 100);
    EXPECT_NE(node.osc.phase, 0.0);
    node.noteOn(1.0f);
    EXPECT_EQ(node.osc.phase, 0.0);
    node.process(out, 100);
    node.reset();
    EXPECT_EQ(node.osc.phase, 0.0);
    node.noteOff();
    EXPECT_EQ(node.osc.phase, 0.0);
}

TEST(BufferOscNode, RecordsPhaseAtTheSubBlockIndex)
{
    BufferOscNode node;
    float record[BufferOscNode::phaseRecordLength];
    std::fill(std::begin(record), std::end(record), -1.0f);
    node.phaseRecord = record;
    node.osc.setWaveform(TableOscillator::Sine);
    node.setFrequency(172.265625f); // exactly 1/256 cycle per sample at 44100 Hz

    // A sub-block late in a large audio block still records from entry 0:
    // the record is indexed like the buffer it goes with.
    node.blockOffset = 1536;
    float out[300];
    node.process(out, 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(record[i], static_cast<float>(std::fmod(i / 256.0, 1.0))) << i; // the phase before its advance
    for (int i = 300; i < BufferOscNode::phaseRecordLength; ++i)
        ASSERT_EQ(record[i], -1.0f) << i;
}

TEST(BufferOscNode, TellsTheRouterWhichSampleIsComputed)
{
    // The phase parameter is modulated by a source whose row holds its own
    // position, so each output sample shows the index the router had when
    // that sample was computed.
    auto router = std::make_unique<ModRouter>();
    constexpr int target = 3, source = 21;
    ASSERT_TRUE(router->addMapping(source, target, 1.0f));
    for (int i = 0; i < ModRouter::bufferSize; ++i)
        router->sourceBuffers[source][i] = static_cast<float>(i) / 4096.0f;
    BoundParam phase(0.0f, router.get(), target);
    phase.param.getBlockValue();

    BufferOscNode node;
    node.sampleIndexOut = &router->sampleIndex;
    node.osc.setWaveform(TableOscillator::Saw);
    node.setFrequency(0.0f);
    node.osc.phaseParam = &phase.param;

    for (int offset : { 0, 300, 1536 })
    {
        node.blockOffset = offset;
        float out[512];
        node.process(out, 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR(out[i], 2.0f * (offset + i) / 4096.0f - 1.0f, 1.0e-5f) << offset << " " << i;
        EXPECT_EQ(router->sampleIndex, offset + 511);
    }
}

TEST(BufferOscNode, ShapeChangeAppliesBeforeTheBlocksFirstSample)
{
    BufferOscNode node;
    node.osc.setWaveform(TableOscillator::Square);
    node.setFrequency(0.0f);
    // Later nodes read the table directly: it must be current after process.
    float out[1];
    node.process(out, 0);
    EXPECT_EQ(node.osc.shape, TableOscillator::Square);
    EXPECT_EQ(node.osc.table[0], 1.0f);
    node.process(out, 1);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(CycleLength, TruncatesAndClampsWithoutDividingByZero)
{
    struct Case { double rate, hz; int expected; };
    const Case cases[] = {
        { 44100.0, 441.0, 100 },   { 44100.0, 440.0, 100 },  { 48000.0, 1000.0, 48 },
        { 44100.0, 44100.0, 1 },   { 44100.0, 90000.0, 1 },  // above the sample rate
        { 44100.0, 10.0, 4096 },   { 44100.0, 44100.0 / 4096.0, 4096 },
        { 44100.0, 0.0, 4096 },    { 44100.0, -0.0, 4096 },  // no length from 0 Hz
        { 44100.0, -440.0, 1 },    { 44100.0, std::numeric_limits<double>::quiet_NaN(), 4096 },
        { 44100.0, std::numeric_limits<double>::infinity(), 1 }, { 0.0, 0.0, 4096 },
        { 44100.0, 1.0e-300, 4096 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cycleLengthFor(c.rate, c.hz, 4096), c.expected) << c.rate << " / " << c.hz;
}

// The fixed shapes play from one shared copy of their cycle: what is heard
// is still what the oscillator's table holds, through every change of shape.
TEST(TableOscillator, PlaysWhatItsTableHoldsThroughShapeChanges)
{
    constexpr double rate = 44100.0;
    constexpr float hz = 44100.0f / 2048.0f; // one table entry per sample
    auto osc = makeOscillator(TableOscillator::Saw, rate, hz);
    for (const int shape : { TableOscillator::Saw, TableOscillator::WhiteNoise, TableOscillator::Square,
                             TableOscillator::Silence, TableOscillator::Triangle, TableOscillator::WhiteNoise,
                             TableOscillator::Sine })
    {
        osc->setWaveform(shape);
        osc->reset();
        for (int i = 1; i < 300; ++i)
        {
            const float v = osc->nextSample();
            ASSERT_NEAR(v, osc->table[i], 1e-5f) << "shape " << shape << " sample " << i;
        }
    }
}

// The steady block read gives what stepping sample by sample gives, bit for
// bit, phases included, and declines while the phase glides or the view moves.
TEST(TableOscillator, SteadyBlockReadMatchesSampleBySample)
{
    struct Case
    {
        int shape;
        float hz;
        float raw;     // the phase parameter's value
        bool view;     // a centre record bound, at rest
    };
    for (const Case c : { Case { TableOscillator::Saw, 440.0f, 0.3f, false }, Case { TableOscillator::Square, 1234.5f, 0.0f, true },
                          Case { TableOscillator::Sine, 20000.0f, 0.9f, true } })
    {
        auto a = makeOscillator(c.shape, 48000.0, c.hz);
        auto b = makeOscillator(c.shape, 48000.0, c.hz);
        BoundParam phaseA(c.raw), phaseB(c.raw), centre(0.0f);
        a->phaseParam = &phaseA.param;
        b->phaseParam = &phaseB.param;
        if (c.view)
            a->centreParam = b->centreParam = &centre.param;

        std::vector<float> out(256), phases(256);
        // Gliding towards the parameter's value: the block read declines.
        EXPECT_FALSE(b->renderSteady(out.data(), 256, phases.data(), 256)) << c.shape;
        for (int i = 0; i < 2300; ++i)
        {
            a->nextSample();
            b->nextSample();
        }
        for (int block = 0; block < 3; ++block)
        {
            ASSERT_TRUE(b->renderSteady(out.data(), 256, phases.data(), 200)) << c.shape;
            for (int i = 0; i < 256; ++i)
            {
                if (i < 200)
                {
                    ASSERT_EQ(phases[(size_t) i], (float) a->phase) << i;
                }
                ASSERT_EQ(out[(size_t) i], a->nextSample()) << c.shape << " at " << i;
            }
            ASSERT_EQ(b->phase, a->phase);
        }
    }

    auto osc = makeOscillator(TableOscillator::Saw);
    BoundParam centre(0.0f);
    osc->centreParam = &centre.param;
    osc->centre = 0.2f;
    std::vector<float> out(64);
    EXPECT_FALSE(osc->renderSteady(out.data(), 64, nullptr, 0));
    osc->centre = 0.0f;
    osc->zoomModulated = true;
    EXPECT_FALSE(osc->renderSteady(out.data(), 64, nullptr, 0));
}
