// The processor's LFO and step-sequencer sources rendered on their own
// against a router and registry-style records.
#include "modulation/Waveforms.h"
#include "modulation/ControlCurves.h"
#include "modulation/LfoEngine.h"
#include "modulation/ModRouter.h"
#include "modulation/ModulatedParam.h"
#include "modulation/StepSeqSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace
{
// A parameter value the way the parameter tree hands it over.
struct Param
{
    // The record keeps this atomic's address, so a Param has to stay where it is for as long as
    // the record is read.
    std::atomic<float> raw { 0.0f };
    ModulatedParam record;

    // The argument order differs from the record's own bind, which takes the rate and target first
    // and the range last.
    void bind(float value, float lo, float hi, int target, ModRouter* router, double rate)
    {
        raw.store(value);
        record.bind(&raw, rate, target, router, lo, hi);
    }
};

// Wires one LFO as source 5 of its own router, with speed on target 60 and depth on target 61. The
// defaults are full depth, shape 0, mid speed and 120 BPM. The engine holds plain pointers into
// the rig, so tests change a setting by storing to the rig's atomics.
struct LfoRig
{
    explicit LfoRig(double rate = 44100.0)
    {
        router = std::make_unique<ModRouter>();
        speed.bind(0.5f, 0.0f, 1.0f, 60, router.get(), rate);
        depth.bind(1.0f, -1.0f, 1.0f, 61, router.get(), rate);
        waveform.store(0.0f);
        bpm.store(120.0f);
        lfo.setSampleRate(rate);
        lfo.speedParam = &speed.record;
        lfo.depthParam = &depth.record;
        lfo.router = router.get();
        lfo.sourceIndex = 5;
        // The output row and sourceIndex must name the same source, since the engine writes
        // samples to one and its last value to the other.
        lfo.output = router->sourceBuffers[5];
        lfo.setWaveformSource(&waveform);
        lfo.hostBpm = &bpm;
    }

    // Samples until the phase wraps for the first time.
    int samplesPerCycle(int block = 512)
    {
        // Runs the engine one sample at a time so that the phase can be watched after each. The
        // block size merely groups the loop; with 512 the search gives up after 512000 samples and
        // returns -1.
        lfo.resetPhase();
        int total = 0;
        double prev = 0.0;
        for (int b = 0; b < 1000; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                lfo.process(1);
                ++total;
                // The phase grows until it wraps, so a drop marks the new cycle. The wrapping
                // sample is counted, which puts the result up to one above the exact length.
                if (lfo.phase < prev)
                    return total;
                prev = lfo.phase;
            }
        }
        return -1;
    }

    std::unique_ptr<ModRouter> router;
    Param speed, depth;
    std::atomic<float> waveform, bpm;
    LfoEngine lfo;
};
} // namespace

TEST(LfoEngine, ScaleCurvesHitTheirStatedPoints)
{
    EXPECT_FLOAT_EQ(control_curves::speedScale(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(control_curves::speedScale(0.5f), 1.0f);
    // Above 0.5 the scale climbs from 1 to 10, and 0.75 lies halfway: 1 + 9 / 2 = 5.5.
    EXPECT_FLOAT_EQ(control_curves::speedScale(0.75f), 5.5f);
    EXPECT_FLOAT_EQ(control_curves::speedScale(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(control_curves::depthScale(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(control_curves::depthScale(0.75f), 1.5f);
    EXPECT_FLOAT_EQ(control_curves::depthScale(1.0f), 2.0f);
}

TEST(LfoEngine, FreeRunningCycleLengthFollowsSpeedAtBothRates)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        LfoRig rig(rate);
        // speed 0.5 -> 2.5125 Hz
        const double expected = rate / 2.5125;
        // About 17552 samples at 44100 Hz and 19104 at 48000 Hz; the phase step must follow the
        // sample rate for both to hold.
        const int n = rig.samplesPerCycle();
        EXPECT_NEAR(n, expected, 1.0) << rate;
    }
}

TEST(LfoEngine, TempoLockFollowsTheHostTempo)
{
    // The expected frequency is bpm / 60 / beats: 90 BPM over 2 beats gives 1.5 / 2 = 0.75 Hz.
    struct Case { float bpm; double beats; double hz; };
    for (auto c : { Case { 120.0f, 1.0, 2.0 }, Case { 90.0f, 1.0, 1.5 }, Case { 90.0f, 2.0, 0.75 },
                    Case { 10.0f, 1.0, 2.0 } /* below 20 counts as 120 */ })
    {
        LfoRig rig;
        rig.bpm.store(c.bpm);
        rig.speed.raw.store(0.9f); // ignored while locked
        // A beat count above zero is what switches the engine from the speed parameter to the host
        // tempo.
        rig.lfo.syncBeats = c.beats;
        const int n = rig.samplesPerCycle();
        EXPECT_NEAR(n, 44100.0 / c.hz, 1.0) << c.bpm << " bpm, " << c.beats << " beats";
        // The period is calculated rather than counted in samples, so it can be held to a far
        // tighter tolerance than the cycle length.
        EXPECT_NEAR(rig.lfo.syncPeriodMs, 1000.0 / c.hz, 1e-9);
    }
}

TEST(LfoEngine, EveryShapeMatchesTheSharedShapeFunction)
{
    for (int shape = 0; shape <= 4; ++shape)
    {
        LfoRig rig;
        rig.waveform.store((float) shape);
        rig.depth.raw.store(0.5f);
        // Binding again makes 0.5 the record's settled value before the first block is rendered.
        rig.depth.record.bind(&rig.depth.raw, 44100.0, 61, rig.router.get(), -1.0f, 1.0f);
        rig.lfo.process(512);

        // The 512 samples cover about 0.029 of a cycle, so this reference phase needs no wrap.
        const double inc = 2.5125 / 44100.0;
        double phase = 0.0;
        for (int i = 0; i < 512; ++i)
        {
            // The step comes before the shape is taken: the first sample belongs to one increment,
            // not to phase 0.
            phase += inc;
            const float expected = lfoShape((float) phase, shape, 0.0f) * 0.5f;
            ASSERT_NEAR(rig.router->sourceBuffers[5][i], expected, 1e-5f) << "shape " << shape << " sample " << i;
        }
        // The router's single value for a source is the last sample of the block.
        EXPECT_FLOAT_EQ(rig.router->getSourceValue(5), rig.router->sourceBuffers[5][511]);
    }
}

TEST(LfoEngine, OutOfRangeWaveformValuesAreClamped)
{
    for (auto [raw, shape] : { std::pair { 7.0f, 4 }, std::pair { -1.0f, 0 } })
    {
        LfoRig rig;
        rig.waveform.store(raw);
        rig.lfo.process(64);
        // Index 63 is the 64th sample, and its phase has been advanced 64 times.
        const float expected = lfoShape((float) (64 * 2.5125 / 44100.0), shape, 0.0f);
        EXPECT_NEAR(rig.router->sourceBuffers[5][63], expected, 1e-5f) << raw;
    }
}

TEST(LfoEngine, TinyUnmappedDepthClearsTheBlockAndHoldsThePhase)
{
    LfoRig rig;
    rig.lfo.process(256);
    const double phaseBefore = rig.lfo.phase;
    // A nonzero value is planted so that the zero expected below can only come from the engine
    // clearing it.
    rig.router->setSourceValue(5, 0.7f);

    rig.depth.raw.store(0.0005f);
    rig.depth.record.bind(&rig.depth.raw, 44100.0, 61, rig.router.get(), -1.0f, 1.0f);
    rig.lfo.process(256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(rig.router->sourceBuffers[5][i], 0.0f);
    EXPECT_EQ(rig.router->getSourceValue(5), 0.0f);
    // The phase stands still while the depth is negligible, so the LFO resumes where it stopped.
    EXPECT_EQ(rig.lfo.phase, phaseBefore);

    // With a mapping on the depth target the LFO renders even at depth 0.
    rig.router->addMapping(2, 61, 0.5f);
    // Source 2 at 1 with amount 0.5 over the depth's span of 2 is worth 1 of depth.
    rig.router->sourceBuffers[2][0] = 1.0f;
    rig.lfo.process(256);
    EXPECT_NE(rig.lfo.phase, phaseBefore);
}

TEST(LfoEngine, RowIsFilledWithTheLastSampleAfterTheBlock)
{
    LfoRig rig;
    rig.lfo.process(256);
    const float last = rig.router->sourceBuffers[5][255];
    // If the last sample were zero, a tail that was merely cleared would pass the loop below.
    EXPECT_NE(last, 0.0f);
    for (int i = 256; i < 2048; ++i)
        ASSERT_EQ(rig.router->sourceBuffers[5][i], last);
    EXPECT_EQ(rig.lfo.displayValue, last);
    EXPECT_FLOAT_EQ(rig.lfo.displayPhase, (float) rig.lfo.phase);
}

TEST(LfoEngine, WithoutSpeedOrDepthNothingIsWritten)
{
    LfoRig rig;
    // A marker value: the engine has to leave before it clears the row, not just skip the
    // rendering.
    rig.router->sourceBuffers[5][0] = 0.25f;
    rig.lfo.depthParam = nullptr;
    rig.lfo.process(128);
    EXPECT_EQ(rig.router->sourceBuffers[5][0], 0.25f);
    EXPECT_EQ(rig.lfo.phase, 0.0);
}

namespace
{
// Wires one step sequencer as source 20 of its own router, with speed, depth and swing on targets
// 164 to 166. No smoothing parameter is attached, so step values jump unless a test adds one. As
// with the LFO, the source holds pointers to the rig's members.
struct SeqRig
{
    explicit SeqRig(double rate = 44100.0)
    {
        router = std::make_unique<ModRouter>();
        speed.bind(0.5f, 0.0f, 1.0f, 164, router.get(), rate);
        depth.bind(1.0f, -1.0f, 1.0f, 165, router.get(), rate);
        swing.bind(0.0f, -1.0f, 1.0f, 166, router.get(), rate);
        bpm.store(120.0f);
        seq.prepare(rate);
        seq.speedParam = &speed.record;
        seq.depthParam = &depth.record;
        seq.swingParam = &swing.record;
        seq.router = router.get();
        seq.sourceIndex = 20;
        seq.output = router->sourceBuffers[20];
        seq.hostBpm = &bpm;
    }

    // Renders one sample at a time and records the sample indices at which
    // the step changes.
    std::vector<int> stepChanges(int samples)
    {
        std::vector<int> at;
        int prev = seq.currentStep;
        for (int i = 0; i < samples; ++i)
        {
            seq.process(1);
            // Indices count from 0, so the first entry plus one is the number of samples spent in
            // the first step.
            if (seq.currentStep != prev)
                at.push_back(i);
            prev = seq.currentStep;
        }
        return at;
    }

    std::unique_ptr<ModRouter> router;
    Param speed, depth, swing;
    std::atomic<float> bpm;
    StepSeqSource seq;
};
} // namespace

TEST(StepSeqSource, FreshPatternOutputsZero)
{
    SeqRig rig;
    // Depth is 1 here, so the zeros come from the pattern itself and not from a silent depth.
    rig.seq.process(512);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(rig.router->sourceBuffers[20][i], 0.0f);
    EXPECT_EQ(rig.router->getSourceValue(20), 0.0f);
}

TEST(StepSeqSource, StepValuesMapToPlusMinusDepthAndReachTheRouterRow)
{
    for (float depth : { 1.0f, -1.0f })
    {
        SeqRig rig;
        rig.depth.raw.store(depth);
        rig.depth.record.bind(&rig.depth.raw, 44100.0, 165, rig.router.get(), -1.0f, 1.0f);
        rig.seq.steps[0] = 1.0f;
        rig.seq.steps[1] = 0.0f;
        // A step lasts about 5485 samples at this speed, so 100 samples stay within step 0.
        rig.seq.process(100);
        EXPECT_FLOAT_EQ(rig.router->sourceBuffers[20][99], depth);
        EXPECT_FLOAT_EQ(rig.router->getSourceValue(20), depth);
        EXPECT_FLOAT_EQ(rig.router->sourceBuffers[20][2047], depth);

        // 6100 samples in total reach step 1 but not step 2, which begins near 10970.
        const auto changes = rig.stepChanges(6000);
        ASSERT_FALSE(changes.empty());
        // Single-sample blocks write to index 0, so that is where the current step's value now
        // stands.
        EXPECT_FLOAT_EQ(rig.router->sourceBuffers[20][0], -depth);
    }
}

TEST(StepSeqSource, FreeModeStepLengthAndPatternRepeat)
{
    SeqRig rig;
    rig.seq.stepCount = 4;
    // speed 0.5: (0.5 * 0.995 + 0.005) * 16 = 8.04 steps per second
    const double stepSamples = 44100.0 / 8.04;
    // At about 5485 samples per step, 30000 samples hold five changes, enough to span one full
    // turn of four steps.
    const auto changes = rig.stepChanges(30000);
    ASSERT_GE(changes.size(), 5u);
    EXPECT_NEAR(changes[0] + 1, stepSamples, 1.0);
    EXPECT_NEAR(changes[4] - changes[0], 4 * stepSamples, 2.0); // one whole pattern
    // The run starts on step 0, so five changes end on step 5 % 4 = 1.
    EXPECT_EQ(rig.seq.currentStep, (int) (changes.size() % 4));
}

TEST(StepSeqSource, SwingShiftsEvenAndOddSteps)
{
    SeqRig rig;
    rig.swing.raw.store(0.5f);
    rig.swing.record.bind(&rig.swing.raw, 44100.0, 166, rig.router.get(), -1.0f, 1.0f);
    const double stepSamples = 44100.0 / 8.04;
    // Swing 0.5 scales the step rate by 1 - 0.25 and 1 + 0.25 in turn. The steps last about 7313
    // and 4388 samples, so a swung pair is longer than two even steps of 5485.
    const auto changes = rig.stepChanges(20000);
    ASSERT_GE(changes.size(), 2u);
    EXPECT_NEAR(changes[0] + 1, stepSamples / 0.75, 2.0);               // even step 0 slower
    EXPECT_NEAR(changes[1] - changes[0], stepSamples / 1.25, 2.0);      // odd step 1 faster
}

TEST(StepSeqSource, HostLockedPositionFollowsTheBarPosition)
{
    SeqRig rig;
    rig.seq.noteSyncBeats = 1.0;
    rig.seq.hostPlaying = true;
    // At one beat per step this is position 20.5, which wraps over 16 steps to 4.5 and so falls in
    // step 4.
    rig.seq.hostPpq = 20.5;
    rig.seq.ppqPerSample = 120.0 / (60.0 * 44100.0);
    for (int s = 0; s < 16; ++s)
        rig.seq.steps[s] = s / 15.0f;
    // One sample is enough, because the position is read from the host and not built up from
    // elapsed samples.
    rig.seq.process(1);
    EXPECT_EQ(rig.seq.currentStep, 4); // 20.5 mod 16
    EXPECT_EQ(rig.seq.displayStep.load(), 4);
}

TEST(StepSeqSource, TempoLockedFreeRateIsOneStepPerBeat)
{
    SeqRig rig;
    // hostPlaying is left alone, so the tempo sets the step length while the position runs on the
    // source's own clock.
    rig.seq.noteSyncBeats = 1.0;
    const auto changes = rig.stepChanges(50000);
    ASSERT_GE(changes.size(), 2u);
    EXPECT_NEAR(changes[1] - changes[0], 22050.0, 1.0); // a quarter note at 120 BPM
}

TEST(StepSeqSource, PerNoteModeAdvancesOnNotesOnly)
{
    SeqRig rig;
    rig.seq.perNoteOn = true;
    rig.seq.stepCount = 4;
    std::vector<int> seen;
    for (int n = 0; n < 5; ++n)
    {
        // 20000 samples would pass more than three steps in free mode, so a clock that still ran
        // would show in the recorded steps.
        rig.seq.process(20000);
        seen.push_back(rig.seq.currentStep);
        rig.seq.advanceOnNote();
    }
    EXPECT_EQ(seen, (std::vector<int> { 0, 1, 2, 3, 0 }));
}

TEST(StepSeqSource, RetrigRestartsThePattern)
{
    SeqRig rig;
    rig.seq.retrigOn = true;
    // Three full rows make 6144 samples, past the first step's 5485, so the pattern has moved
    // before the note arrives.
    rig.seq.process(2048);
    rig.seq.process(2048);
    rig.seq.process(2048);
    EXPECT_GT(rig.seq.currentStep, 0);
    // With retrigOn the same call returns to the start instead of moving one step on.
    rig.seq.advanceOnNote();
    EXPECT_EQ(rig.seq.currentStep, 0);
    EXPECT_EQ(rig.seq.stepPosition, 0.0);
}

TEST(StepSeqSource, SmoothingTimeConstant)
{
    SeqRig rig(48000.0);
    Param smooth;
    smooth.bind(0.2f, 0.0f, 1.0f, 167, rig.router.get(), 48000.0);
    rig.seq.smoothParam = &smooth.record;
    // Per-note mode holds step 0, so the smoother has a constant goal of 1.
    rig.seq.perNoteOn = true;
    rig.seq.steps[0] = 1.0f;
    rig.seq.process(1);
    // Smoothing 0.2 gives a time constant of 1200 samples, 25 ms at 48000 Hz. Starting from 0
    // towards 1, the first sample equals the coefficient itself, about 0.00083.
    const float a = 1.0f - std::exp(-1.0f / 1200.0f);
    EXPECT_NEAR(rig.router->sourceBuffers[20][0], a, 1e-6f);
}

TEST(StepSeqSource, ExtremeModulatedSwingNeverLeavesThePattern)
{
    // A swing driven far beyond its range makes the increment negative on
    // odd steps; the position must wrap instead of indexing below step 0.
    SeqRig rig;
    rig.router->addMapping(2, 166, 1.0f);
    for (int i = 0; i < 2048; ++i)
        rig.router->sourceBuffers[2][i] = 4.0f; // swing = 0 + 2 * 4 = 8
    // Refreshing the cache and marking the record dirty brings the mapping into the very first
    // block rather than at a later refresh.
    rig.swing.record.refreshMappingCache();
    rig.swing.record.markDirty();
    rig.speed.raw.store(1.0f);
    for (int b = 0; b < 200; ++b)
    {
        rig.seq.process(2048);
        ASSERT_GE(rig.seq.stepPosition, 0.0);
        ASSERT_LT(rig.seq.stepPosition, 16.0);
        // currentStep selects an entry of the pattern, so a value outside 0 to 15 would read
        // beyond it.
        ASSERT_GE(rig.seq.currentStep, 0);
        ASSERT_LT(rig.seq.currentStep, 16);
    }
    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE(std::isfinite(rig.router->sourceBuffers[20][i]));
}

TEST(StepSeqSource, StepCountOutsideItsRangeIsClamped)
{
    for (auto [count, expectedSteps] : { std::pair { 0, 1 }, std::pair { 20, 16 } })
    {
        SeqRig rig;
        rig.seq.stepCount = count;
        rig.speed.raw.store(1.0f);
        int maxStep = 0;
        // At full speed a step lasts 44100 / 16 = 2756 samples. Blocks of 2048 are shorter, so no
        // step is missed by looking at block ends, and 40 blocks run through more than 16 steps.
        for (int b = 0; b < 40; ++b)
        {
            rig.seq.process(2048);
            maxStep = std::max(maxStep, rig.seq.currentStep);
        }
        EXPECT_EQ(maxStep, expectedSteps - 1) << count;
    }
}

namespace
{
struct UnreadCase
{
    const char* name;
    float speed, swing, smooth;
    bool perNote;
    double noteSyncBeats;
    bool hostPlaying;
    int stepCount;
    float swingPush; // > 0: a routed LFO drives the swing this far beyond its range
};

// Applies one case to a rig. The two rigs of a comparison are set up by the same code, so a
// difference between them can only come from how they advance.
void configure(SeqRig& rig, Param& smooth, const UnreadCase& c)
{
    rig.speed.bind(c.speed, 0.0f, 1.0f, 164, rig.router.get(), 44100.0);
    rig.swing.bind(c.swing, -1.0f, 1.0f, 166, rig.router.get(), 44100.0);
    smooth.bind(c.smooth, 0.0f, 1.0f, 167, rig.router.get(), 44100.0);
    rig.seq.smoothParam = &smooth.record;
    rig.seq.perNoteOn = c.perNote;
    rig.seq.noteSyncBeats = c.noteSyncBeats;
    rig.seq.hostPlaying = c.hostPlaying;
    rig.seq.ppqPerSample = 120.0 / (60.0 * 44100.0);
    // Starts between two steps rather than on an edge: at 0.25 beats per step 3.3 is position
    // 13.2, which wraps to 6.2 in a pattern of seven.
    rig.seq.hostPpq = 3.3;
    rig.seq.stepCount = c.stepCount;
    // Multiplying by 7 modulo 16 gives 0, 7, 14, 5 and so on without a repeat in 16 steps, so a
    // wrong step shows as a wrong value.
    for (int s = 0; s < StepSeqSource::kNumSteps; ++s)
        rig.seq.steps[s] = (float) ((s * 7) % 16) / 15.0f;
    if (c.swingPush > 0.0f)
    {
        // Amount 1 over the swing's span of 2 doubles the push: 4 becomes a swing of 8.
        rig.router->addMapping(2, 166, 1.0f);
        std::fill(std::begin(rig.router->sourceBuffers[2]), std::end(rig.router->sourceBuffers[2]), c.swingPush);
    }
}
} // namespace

// With no reader of its row the source advances block-wise; every state the
// editor, the macros and later readers see must match the sample-by-sample run.
TEST(StepSeqSource, UnreadRowAdvancesLikeTheSampleBySampleClock)
{
    const UnreadCase cases[] = {
        { "free", 0.9f, 0.0f, 0.0f, false, 0.0, false, 16, 0.0f },
        { "free, five steps", 1.0f, 0.0f, 0.0f, false, 0.0, false, 5, 0.0f },
        { "swing", 0.8f, 0.6f, 0.0f, false, 0.0, false, 16, 0.0f },
        { "smoothed", 0.9f, 0.0f, 0.2f, false, 0.0, false, 16, 0.0f },
        { "per note, smoothed", 0.5f, 0.0f, 0.05f, true, 0.0, false, 4, 0.0f },
        { "tempo locked", 0.5f, 0.0f, 0.0f, false, 0.25, false, 16, 0.0f },
        { "host locked", 0.5f, 0.0f, 0.0f, false, 0.25, true, 7, 0.0f },
        { "host locked, smoothed", 0.5f, 0.0f, 0.1f, false, 1.0, true, 16, 0.0f },
        { "swing pushed backwards", 1.0f, 0.0f, 0.0f, false, 0.0, false, 16, 4.0f },
    };
    // The sizes include an empty block, a single sample and a full row, and long blocks sit next
    // to short ones.
    const int blocks[] = { 512, 17, 2048, 1, 300, 0, 64, 2048, 2048 };

    for (const auto& c : cases)
    {
        // Each rig has its own router, so neither run can see the rows or mappings of the other.
        SeqRig read, unread;
        Param readSmooth, unreadSmooth;
        configure(read, readSmooth, c);
        configure(unread, unreadSmooth, c);
        // The sole difference between the two runs: it tells the source that no one reads its row.
        unread.seq.rowConsumed = false;
        const float* row = unread.router->sourceBuffers[20];
        const float* readRow = read.router->sourceBuffers[20];

        int changes = 0;
        int before = read.seq.currentStep;
        for (int b = 0; b < 400; ++b)
        {
            const int n = blocks[b % std::size(blocks)];
            read.seq.process(n);
            unread.seq.process(n);
            // Counts blocks that end on another step, so that the comparison cannot pass on a
            // pattern that never moved.
            changes += read.seq.currentStep != before ? 1 : 0;
            before = read.seq.currentStep;

            ASSERT_EQ(unread.seq.currentStep, read.seq.currentStep) << c.name << " block " << b;
            ASSERT_EQ(unread.seq.displayStep.load(), read.seq.displayStep.load()) << c.name << " block " << b;
            // Adding a block's advance at once rounds differently from adding it sample by sample,
            // hence a small tolerance here but exact equality for the steps.
            ASSERT_NEAR(unread.seq.stepPosition, read.seq.stepPosition, 1e-9) << c.name << " block " << b;
            ASSERT_NEAR(unread.seq.smoothedValue, read.seq.smoothedValue, 1e-6f) << c.name << " block " << b;
            ASSERT_EQ(unread.router->getSourceValue(20), unread.seq.smoothedValue) << c.name;

            // The unread row holds the block's last value throughout; the read
            // row holds it after the block's samples.
            const float held = n > 0 ? unread.seq.smoothedValue : 0.0f;
            // After an empty block the unread row is all zeros, while the router's value checked
            // above still equals the last smoothed one.
            for (int i = 0; i < StepSeqSource::kRowLength; ++i)
                ASSERT_EQ(row[i], held) << c.name << " block " << b << " sample " << i;
            // The lower limit of 1 keeps the index from becoming -1 on an empty block; the row is
            // then compared with its own first sample.
            for (int i = std::max(n, 1); i < StepSeqSource::kRowLength; ++i)
                ASSERT_EQ(readRow[i], readRow[std::max(n, 1) - 1]) << c.name << " block " << b << " sample " << i;

            // Per-note mode moves on notes alone, so without these calls that case would never
            // change step.
            if (c.perNote && b % 5 == 4)
            {
                read.seq.advanceOnNote();
                unread.seq.advanceOnNote();
            }
            // The test plays the host's clock. hostPpq is the position at a block's start, so it
            // moves on after both sources have run.
            read.seq.hostPpq += n * read.seq.ppqPerSample;
            unread.seq.hostPpq += n * unread.seq.ppqPerSample;
        }
        EXPECT_GT(changes, 3) << c.name << ": the run must cross steps";
    }
}

// A reader that appears finds the row sample by sample again from its first
// block, and shorter blocks after longer ones leave no stale samples behind.
TEST(StepSeqSource, RowIsWholeAgainOnceReadAndAfterShorterBlocks)
{
    SeqRig reference, rig;
    for (auto* r : { &reference, &rig })
    {
        r->speed.bind(1.0f, 0.0f, 1.0f, 164, r->router.get(), 44100.0);
        for (int s = 0; s < StepSeqSource::kNumSteps; ++s)
            r->seq.steps[s] = (float) s / 15.0f;
    }
    const float* row = rig.router->sourceBuffers[20];
    const float* expected = reference.router->sourceBuffers[20];

    // Reading stops and resumes at several sizes. The drop from 2048 to 300 samples tests the tail
    // after a read block, and 2048 unread followed by 100 read tests it after a block-wise one.
    const struct
    {
        int samples;
        bool read;
    } blocks[] = { { 2048, true }, { 2048, false }, { 1500, false }, { 2048, true }, { 300, true }, { 2048, false },
                   { 100, true }, { 1, true }, { 700, true } };
    for (const auto& block : blocks)
    {
        rig.seq.rowConsumed = block.read;
        reference.seq.process(block.samples);
        rig.seq.process(block.samples);
        // An unread row holds one value and is meant to differ from the reference, but both
        // sources have still advanced, which keeps their clocks aligned.
        if (!block.read)
            continue;
        // The comparison runs over the whole row and not just the block's samples, since leftovers
        // would sit in the tail.
        for (int i = 0; i < StepSeqSource::kRowLength; ++i)
            ASSERT_NEAR(row[i], expected[i], 1e-6f) << block.samples << " sample " << i;
    }
}
