/*
 * Steps an envelope sample by sample and compares its stage lengths and levels with values worked
 * out by hand, then checks the calls that take many steps at once against a twin envelope stepped
 * singly. A test sets the sample rate, calls noteOn, and passes the parameters afresh to each
 * step, so a setting can change in mid-note. Stage, level, counter and release level are read, and
 * sometimes written, directly on the envelope. The batch tests compare floats for exact equality,
 * because a caller may switch between batches and single steps at any sample.
 */
#include "engine/AdsrEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Steps until the envelope leaves `stage` (the step that changes it counts).
int stepsInStage(AdsrEnvelope& env, const AdsrParams& p, int stage, int limit = 10000000)
{
    int steps = 0;
    // The limit turns a stage that does not end by itself, such as a held sustain, into a wrong
    // count instead of a hang. An envelope that is not in the stage on entry gives 0.
    while (env.stage == stage && steps < limit)
    {
        env.step(p);
        ++steps;
    }
    return steps;
}

// A stage of length L samples (t = counter / L) ends on the step whose
// counter first reaches L, i.e. after ceil(L) + 1 steps.
int expectedSteps(float lengthInSamples)
{
    // The extra step is the one at counter 0: a stage of 1 sample takes 2 steps (counters 0 and
    // 1), one of 88.2 samples takes 90 (counters 0 to 89).
    return static_cast<int>(std::ceil(lengthInSamples)) + 1;
}

// Times are in seconds and s is a level. The curve fields keep their defaults, so a test that
// wants a bent ramp sets them on the result.
AdsrParams params(float a, float d, float s, float r, bool adr = false)
{
    AdsrParams p;
    p.attack = a;
    p.decay = d;
    p.sustain = s;
    p.release = r;
    p.adr = adr;
    return p;
}
} // namespace

struct TimingCase
{
    double rate;
    float attack, decay, release;
};

class EnvelopeTiming : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P(EnvelopeTiming, StageLengthsInSamples)
{
    const auto c = GetParam();
    // The expected lengths have to be rounded as float products. 44100 * 0.1f is 4410 in float but
    // slightly above it in double, where ceil would give 4411 and the expected count would be one
    // too high.
    const float rate = static_cast<float>(c.rate);
    AdsrEnvelope env;
    env.setSampleRate(c.rate);
    const auto p = params(c.attack, c.decay, 0.5f, c.release);
    env.noteOn();

    // Attack has a floor of 2 ms, while decay and release below have a floor of one sample. An
    // attack of 0.25 s at 48 kHz is 12000 samples, so 12001 steps.
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::attack), expectedSteps(std::max(rate * c.attack, rate * 0.002f)));
    // Exact equality is meant: the step that ends a stage lands on the target itself, not on a
    // rounded ramp value near it.
    EXPECT_EQ(env.level, 1.0f);
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::decay), expectedSteps(std::max(rate * c.decay, 1.0f)));
    EXPECT_EQ(env.stage, AdsrEnvelope::sustain);
    EXPECT_EQ(env.level, 0.5f);

    // Without adr the sustain lasts until noteOff, so the release can only be counted from here.
    env.noteOff();
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::release), expectedSteps(std::max(rate * c.release, 1.0f)));
    EXPECT_EQ(env.stage, AdsrEnvelope::idle);
    EXPECT_EQ(env.level, 0.0f);
}

// The last two cases go below the floors: a decay of 0.00001 s at 96 kHz is 0.96 samples, which is
// raised to 1 and takes 2 steps.
INSTANTIATE_TEST_SUITE_P(Adsr, EnvelopeTiming,
                         ::testing::Values(TimingCase { 44100.0, 0.01f, 0.1f, 0.3f },
                                           TimingCase { 48000.0, 0.25f, 0.05f, 1.0f },
                                           // attack 0 and 1 ms both run the 2 ms minimum
                                           TimingCase { 44100.0, 0.0f, 0.0f, 0.0f },
                                           TimingCase { 96000.0, 0.001f, 0.00001f, 0.00001f }));

TEST(Adsr, MinimumAttackIsTwoMilliseconds)
{
    AdsrEnvelope env;
    env.setSampleRate(44100.0);
    env.noteOn();
    // 2 ms at 44.1 kHz = 88.2 samples: t = counter / 88.2 reaches 1 at counter 89.
    EXPECT_EQ(stepsInStage(env, params(0.0f, 1.0f, 1.0f, 1.0f), AdsrEnvelope::attack), 90);
}

TEST(Adsr, LinearRampValues)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    const auto p = params(0.1f, 0.1f, 0.4f, 0.2f);
    env.noteOn();
    EXPECT_FLOAT_EQ(env.step(p), 0.0f); // counter 0
    // The step above used counter 0 and this loop uses 1 to 49, so the next step reads counter 50
    // of a 100-sample attack, which is 0.5.
    for (int i = 1; i < 50; ++i)
        env.step(p);
    EXPECT_NEAR(env.step(p), 0.5f, 1e-6f); // counter 50 of 100
    // Running the attack to its end leaves the decay at counter 0. The 50 steps that follow use
    // counters 0 to 49, and the one after them reads 50 / 100, halfway from 1 to 0.4, which is
    // 0.7.
    stepsInStage(env, p, AdsrEnvelope::attack);
    for (int i = 0; i < 50; ++i)
        env.step(p);
    EXPECT_NEAR(env.step(p), 1.0f - 0.6f * 0.5f, 1e-6f); // decay counter 50 of 100
    stepsInStage(env, p, AdsrEnvelope::decay);

    env.noteOff();
    // noteOff stores the level reached as the start of the release. The fall to 0 is scaled by it:
    // at counter 100 of 200 the level is 0.4 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(env.releaseLevel, 0.4f);
    EXPECT_FLOAT_EQ(env.step(p), 0.4f);
    for (int i = 1; i < 100; ++i)
        env.step(p);
    EXPECT_NEAR(env.step(p), 0.2f, 1e-6f); // release counter 100 of 200
}

TEST(Adsr, RetriggerRisesFromCurrentLevel)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    const auto p = params(0.1f, 0.1f, 0.8f, 1.0f);
    env.noteOn();
    // Attack and decay take 101 steps each, so 400 steps end well inside the sustain at 0.8.
    for (int i = 0; i < 400; ++i)
        env.step(p);
    env.noteOff();
    // The release is 1000 samples long and the last of these steps reads counter 499, giving 0.8 *
    // (1 - 0.499), about 0.4.
    for (int i = 0; i < 500; ++i)
        env.step(p);
    const float during = env.level;
    ASSERT_NEAR(during, 0.4f, 0.01f);

    env.noteOn();
    EXPECT_FLOAT_EQ(env.startLevel, during);
    EXPECT_FLOAT_EQ(env.step(p), during); // no jump to 0
    for (int i = 1; i < 50; ++i)
        env.step(p);
    // The attack covers only the remaining distance to 1 but keeps its full length: halfway
    // through, a start of 0.4 has risen to 0.7.
    EXPECT_NEAR(env.step(p), during + (1.0f - during) * 0.5f, 1e-5f);
}

TEST(Adsr, NoteOffDuringAttackReleasesFromLevelReached)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    const auto p = params(0.1f, 0.1f, 0.8f, 0.1f);
    env.noteOn();
    // 31 steps use counters 0 to 30 of 100, so the attack has reached 0.3. The release has to
    // start there and not at the sustain of 0.8, which would be a jump.
    for (int i = 0; i < 31; ++i)
        env.step(p);
    env.noteOff();
    EXPECT_EQ(env.stage, AdsrEnvelope::release);
    EXPECT_NEAR(env.releaseLevel, 0.3f, 1e-6f);
    EXPECT_NEAR(env.step(p), 0.3f, 1e-6f);
}

TEST(Adsr, IdleEnvelopeIgnoresNoteOff)
{
    AdsrEnvelope env;
    // A marker value: a noteOff that acted on an idle envelope would overwrite it with the current
    // level, which is 0.
    env.releaseLevel = 0.7f;
    env.noteOff();
    EXPECT_EQ(env.stage, AdsrEnvelope::idle);
    EXPECT_EQ(env.step(AdsrParams {}), 0.0f);
    env.reset();
    EXPECT_EQ(env.releaseLevel, 0.7f); // reset keeps it
}

TEST(Adsr, AdrPassesFromDecayStraightIntoRelease)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    const auto p = params(0.01f, 0.05f, 0.6f, 0.1f, true);
    env.noteOn();
    stepsInStage(env, p, AdsrEnvelope::attack);
    // 50 samples of decay take 51 steps, and the last one moves to release without any noteOff.
    // The release then starts from the sustain level, 0.6.
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::decay), 51);
    EXPECT_EQ(env.stage, AdsrEnvelope::release);
    EXPECT_FLOAT_EQ(env.releaseLevel, 0.6f);
    EXPECT_FLOAT_EQ(env.level, 0.6f);
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::release), 101);
    EXPECT_EQ(env.stage, AdsrEnvelope::idle);
}

TEST(Adsr, FullSustainHoldsAtOne)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    const auto p = params(0.01f, 0.05f, 1.0f, 0.1f);
    env.noteOn();
    // The 10-sample attack ends on its 11th step, at i = 10. From i = 11 on, decay and sustain
    // both have to stay at 1, so a dip between the two stages would fail here.
    for (int i = 0; i < 200; ++i)
        EXPECT_GE(env.step(p), i < 11 ? 0.0f : 1.0f);
    EXPECT_EQ(env.stage, AdsrEnvelope::sustain);
}

TEST(Adsr, SustainFollowsSettingAtOnce)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    auto p = params(0.01f, 0.01f, 0.5f, 0.1f);
    env.noteOn();
    for (int i = 0; i < 50; ++i)
        env.step(p);
    // Attack and decay are over after 22 steps, so the envelope is sustaining. The new level has
    // to show on the very next step, without smoothing.
    p.sustain = 0.2f;
    EXPECT_FLOAT_EQ(env.step(p), 0.2f);
}

TEST(Adsr, CurvesBendTheAttack)
{
    struct Case
    {
        float curve, expected;
    };
    // Halfway through the attack t is 0.5, and the expected level is t raised to the curve: 0.5
    // squared is 0.25, its square root about 0.707, and a curve of 1 leaves the ramp straight.
    for (const Case c : { Case { 2.0f, 0.25f }, Case { 0.5f, std::sqrt(0.5f) }, Case { 1.0f, 0.5f } })
    {
        AdsrEnvelope env;
        env.setSampleRate(1000.0);
        auto p = params(0.1f, 0.1f, 0.5f, 0.1f);
        p.attackCurve = c.curve;
        env.noteOn();
        for (int i = 0; i < 50; ++i)
            env.step(p);
        EXPECT_NEAR(env.step(p), c.expected, 1e-5f) << c.curve;
    }
}

TEST(Adsr, CurveGivingNoFiniteValueFallsBackToLinear)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    auto p = params(0.1f, 0.1f, 0.5f, 0.1f);
    // A NaN exponent gives a NaN level, which would spread into the audio. The level expected
    // below is the straight ramp at counter 50 of 100.
    p.attackCurve = std::nanf("");
    env.noteOn();
    for (int i = 0; i < 50; ++i)
        env.step(p);
    EXPECT_NEAR(env.step(p), 0.5f, 1e-5f);
}

TEST(Adsr, NonFiniteTimesUseTheShortestStage)
{
    AdsrEnvelope env;
    env.setSampleRate(1000.0);
    auto p = params(std::nanf(""), std::nanf(""), 0.5f, std::nanf(""));
    env.noteOn();
    // NaN fails every ordered comparison, so a plain minimum may let it through. Each stage has to
    // take its floor instead: 2 samples for the attack, 1 for decay and release.
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::attack), 3); // 2 ms at 1 kHz
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::decay), 2);
    env.noteOff();
    EXPECT_EQ(stepsInStage(env, p, AdsrEnvelope::release), 2);
}

struct FlatDecayCase
{
    double rate;
    float decay;      // seconds
    float decayCurve;
    int chunk;        // steps asked for at once
};

class FlatDecay : public ::testing::TestWithParam<FlatDecayCase>
{
};

// A decay towards a sustain of 1 taken in chunks lands on the same level,
// stage and counter as the same decay stepped one sample at a time, and
// stops on the step that reaches the sustain.
TEST_P(FlatDecay, MatchesSingleSteps)
{
    const auto c = GetParam();
    // With a sustain of 1 the decay runs from 1 to 1, so its level stays the same whatever the
    // curve. Only the counter and the end of the stage are left to compare.
    AdsrParams p = params(0.001f, c.decay, 1.0f, 0.1f);
    p.decayCurve = c.decayCurve;
    AdsrEnvelope single, chunked;
    for (AdsrEnvelope* e : { &single, &chunked })
    {
        e->setSampleRate(c.rate);
        e->noteOn();
        while (e->stage == AdsrEnvelope::attack)
            e->step(p);
        ASSERT_EQ(e->stage, AdsrEnvelope::decay);
    }
    // The guard ends the loop if the decay makes no progress; the sustain check after the loop
    // then fails.
    int guard = 0;
    while (chunked.stage == AdsrEnvelope::decay && ++guard < 100000)
    {
        int steps = 0;
        // The single envelope goes first and finds how many steps the decay has left, which is the
        // count the chunked call has to return. At 44.1 kHz a 10 ms decay has 442 steps, so a
        // request for 512 returns 442.
        while (steps < c.chunk && single.stage == AdsrEnvelope::decay)
        {
            EXPECT_EQ(single.step(p), 1.0f);
            ++steps;
        }
        ASSERT_EQ(chunked.stepFlatDecay(p, c.chunk), steps);
        ASSERT_EQ(chunked.level, single.level);
        ASSERT_EQ(chunked.stage, single.stage);
        ASSERT_EQ(chunked.sampleCounter, single.sampleCounter);
    }
    EXPECT_EQ(chunked.stage, AdsrEnvelope::sustain);
    EXPECT_EQ(chunked.level, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Chunks, FlatDecay,
                         ::testing::Values(FlatDecayCase { 48000.0, 0.3f, 1.0f, 64 },
                                           FlatDecayCase { 44100.0, 0.01f, 2.5f, 512 },
                                           FlatDecayCase { 96000.0, 0.0f, 0.1f, 7 },
                                           FlatDecayCase { 48000.0, 0.05f, 1.0f, 1 }));

struct LinearReleaseCase
{
    double rate;
    float release;  // seconds
    float sustain;
    int chunk;      // steps asked for at once
};

class LinearRelease : public ::testing::TestWithParam<LinearReleaseCase>
{
};

// A linear release taken in chunks writes the same levels and lands on the
// same level, stage and counter as the same release stepped one sample at a
// time, and stops on the step that ends it.
TEST_P(LinearRelease, MatchesSingleSteps)
{
    const auto c = GetParam();
    const AdsrParams p = params(0.001f, 0.001f, c.sustain, c.release);
    AdsrEnvelope single, chunked;
    for (AdsrEnvelope* e : { &single, &chunked })
    {
        e->setSampleRate(c.rate);
        e->noteOn();
        // This ends only because adr is off in these parameters; with adr the decay would pass
        // straight into release and sustain would not be seen.
        while (e->stage != AdsrEnvelope::sustain)
            e->step(p);
        e->noteOff();
    }
    std::vector<float> levels(static_cast<size_t>(c.chunk));
    int guard = 0, total = 0;
    while (chunked.stage == AdsrEnvelope::release && ++guard < 100000)
    {
        const int taken = chunked.stepLinearRelease(p, c.chunk, levels.data());
        // A return of 0 means the call left the work to single steps. Here that would hide the
        // comparison and stall the loop.
        ASSERT_GT(taken, 0);
        for (int i = 0; i < taken; ++i)
        {
            ASSERT_EQ(levels[static_cast<size_t>(i)], single.step(p)) << "step " << total + i;
        }
        total += taken;
        ASSERT_EQ(chunked.level, single.level);
        ASSERT_EQ(chunked.stage, single.stage);
        ASSERT_EQ(chunked.sampleCounter, single.sampleCounter);
        // Only a short chunk proves the end. A release that ends exactly on a chunk boundary
        // returns a full chunk, so the reverse is not asserted.
        if (taken < c.chunk)
        {
            EXPECT_TRUE(chunked.isIdle()) << "a short chunk ends the release";
        }
    }
    EXPECT_TRUE(chunked.isIdle());
    EXPECT_GT(total, 1);
}

// The last case has a length that is no whole number of samples, about 513.6, so its final step
// lands past the end of the ramp. Its chunk of 2048 takes the whole release in one call.
INSTANTIATE_TEST_SUITE_P(Chunks, LinearRelease,
                         ::testing::Values(LinearReleaseCase { 48000.0, 0.3f, 0.8f, 64 },
                                           LinearReleaseCase { 44100.0, 0.01f, 0.5f, 512 },
                                           LinearReleaseCase { 96000.0, 0.0f, 0.7f, 7 },
                                           LinearReleaseCase { 48000.0, 0.05f, 1.0f, 1 },
                                           LinearReleaseCase { 48000.0, 0.0107f, 0.3f, 2048 }));

// A counter that is not a whole number (as nothing in the envelope makes it)
// is left to single steps.
TEST(LinearRelease, LeavesAFractionalCounterToSingleSteps)
{
    AdsrEnvelope e;
    e.setSampleRate(48000.0);
    e.noteOn();
    e.noteOff();
    e.sampleCounter = 10.5;
    float levels[8];
    // The refusal is a return of 0 with the counter untouched, so a caller can go on with step
    // from the same place.
    EXPECT_EQ(e.stepLinearRelease(params(0.01f, 0.1f, 0.5f, 0.3f), 8, levels), 0);
    EXPECT_EQ(e.sampleCounter, 10.5);
}

struct LinearStretchCase
{
    double rate;
    float attack, decay, sustain, release; // seconds, and the sustain level
    bool adr;
    float retriggerFrom; // level a retrigger starts its attack from (0: a fresh note)
    int chunk;           // steps asked for at once
};

class LinearStretch : public ::testing::TestWithParam<LinearStretchCase>
{
};

// A whole note taken in stretches (attack, decay, sustain, release and the
// idle tail) writes the same levels and leaves the same level, stage and
// counter as the same note stepped one sample at a time; each stretch stops
// on the step that ends its stage.
TEST_P(LinearStretch, MatchesSingleSteps)
{
    const auto c = GetParam();
    AdsrParams p = params(c.attack, c.decay, c.sustain, c.release);
    p.adr = c.adr;
    AdsrEnvelope single, chunked;
    for (AdsrEnvelope* e : { &single, &chunked })
    {
        e->setSampleRate(c.rate);
        // Level and stage are set by hand before noteOn, which starts the attack from the level it
        // finds. This imitates a retrigger of a held note without playing one first.
        e->level = c.retriggerFrom;
        e->stage = c.retriggerFrom > 0.0f ? AdsrEnvelope::sustain : AdsrEnvelope::idle;
        e->noteOn();
    }
    std::vector<float> levels(static_cast<size_t>(c.chunk));
    int total = 0, stretches = 0;
    // The note is held for 0.2 s and followed for another 0.4 s, longer than the longest release
    // of 0.3 s, so every case reaches the idle tail.
    const int noteOffAt = static_cast<int>(c.rate * 0.2);
    bool released = false;
    while (total < noteOffAt * 3)
    {
        if (!released && total >= noteOffAt)
        {
            single.noteOff();
            chunked.noteOff();
            released = true;
        }
        const AdsrEnvelope::Stage before = static_cast<AdsrEnvelope::Stage>(static_cast<int32_t>(chunked.stage));
        // The request is cut so that noteOff falls on exactly the same sample for both envelopes:
        // with 30 steps left before it, a chunk of 64 becomes 30.
        const int ask = released ? c.chunk : std::min(c.chunk, noteOffAt - total);
        const int taken = chunked.stepLinear(p, ask, levels.data());
        ASSERT_GT(taken, 0) << "stage " << before;
        for (int i = 0; i < taken; ++i)
            ASSERT_EQ(levels[static_cast<size_t>(i)], single.step(p)) << "step " << total + i << ", stage " << before;
        ASSERT_EQ(chunked.level, single.level);
        ASSERT_EQ(chunked.stage, single.stage);
        ASSERT_EQ(chunked.sampleCounter, single.sampleCounter);
        ASSERT_EQ(chunked.releaseLevel, single.releaseLevel);
        // The comparison is with the shortened request, not the chunk size, since a stretch cut
        // for the coming noteOff ends no stage.
        if (taken < ask)
        {
            EXPECT_NE(chunked.stage, before) << "a short stretch ends its stage";
        }
        total += taken;
        ++stretches;
    }
    EXPECT_TRUE(chunked.isIdle());
    EXPECT_LT(stretches, total / 2); // most steps were taken many at a time
}

// Besides plain notes, the cases cover a noteOff in the middle of a 0.6 s decay, stages of zero
// length, an adr note that is idle before its noteOff, a retrigger from 0.6 and a decay that stays
// at 1.
INSTANTIATE_TEST_SUITE_P(
    Chunks, LinearStretch,
    ::testing::Values(LinearStretchCase { 48000.0, 0.01f, 0.1f, 0.8f, 0.05f, false, 0.0f, 64 },
                      LinearStretchCase { 44100.0, 0.005f, 0.6f, 0.3f, 0.3f, false, 0.0f, 512 },
                      LinearStretchCase { 96000.0, 0.0f, 0.0f, 0.7f, 0.0f, false, 0.0f, 7 },
                      LinearStretchCase { 48000.0, 0.02f, 0.03f, 0.5f, 0.1f, true, 0.0f, 100 },
                      LinearStretchCase { 48000.0, 0.03f, 0.05f, 0.4f, 0.02f, false, 0.6f, 2048 },
                      LinearStretchCase { 48000.0, 0.01f, 0.01f, 1.0f, 0.01f, false, 0.0f, 33 }));

// Curved ramps and counters that are not whole numbers are left to single steps.
TEST(LinearStretch, LeavesCurvesAndFractionalCountersToSingleSteps)
{
    AdsrParams curved = params(0.01f, 0.1f, 0.5f, 0.3f);
    curved.attackCurve = 2.0f;
    AdsrEnvelope e;
    e.setSampleRate(48000.0);
    e.noteOn();
    float levels[8];
    EXPECT_EQ(e.stepLinear(curved, 8, levels), 0);
    e.sampleCounter = 10.5;
    // The same envelope is asked again with straight ramps, so this refusal comes from the counter
    // and not from the curve.
    EXPECT_EQ(e.stepLinear(params(0.01f, 0.1f, 0.5f, 0.3f), 8, levels), 0);
    EXPECT_EQ(e.sampleCounter, 10.5);
    EXPECT_EQ(e.stage, AdsrEnvelope::attack);
}
