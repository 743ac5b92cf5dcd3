/*
 * Runs the sequencer clock without audio and checks the exact samples at which notes start and
 * stop. Notes are written to an editable grid, commitPattern hands them to the clock, and
 * processBlock turns them into MIDI events, which run collects with positions counted from its own
 * start. At 44100 Hz and 120 BPM a step is 5512 samples and the pattern of 16 steps is 88192, the
 * numbers most tests build on. Saved slots are read from a file at construction, so each test
 * works in its own temporary home.
 */
#include "support/TestSupport.h"

#include "processor/StepSequencerCore.h"
#include "widgets/StepSequencer.h"

#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace
{
struct Event
{
    int sample;
    bool on;
    int note;
};

class StepSequencerCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The home comes first because a core looks for its pattern file when it is made, and it
        // must not find one left by anything else.
        home = std::make_unique<vesk::test::TempHome>();
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        // Taken down in the reverse order, so the temporary home is still there while JUCE shuts
        // down.
        init.reset();
        home.reset();
    }

    // Any pattern file a test wants loaded has to exist before this call. The rate and tempo give
    // 44100 * 60 / 120 / 4 = 5512.5 samples a step.
    std::unique_ptr<StepSequencerCore> make()
    {
        auto s = std::make_unique<StepSequencerCore>();
        s->setSampleRate(44100.0);
        s->setBpm(120.0f);
        return s;
    }

    // Runs the clock over `samples` samples in blocks of 512 and collects the
    // note events with their absolute sample positions.
    static std::vector<Event> run(StepSequencerCore& s, int samples, int block = 512)
    {
        std::vector<Event> events;
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += block)
        {
            // Emptied for each block, or the events of earlier blocks would be collected again at
            // wrong positions.
            midi.clear();
            // The last block is cut short so that exactly the asked number of samples passes. The
            // core keeps its place between calls, while the positions returned start at 0 again.
            const int n = std::min(block, samples - start);
            s.processBlock(midi, n);
            for (const auto meta : midi)
            {
                const auto m = meta.getMessage();
                if (m.isNoteOn())
                    events.push_back({ start + meta.samplePosition, true, m.getNoteNumber() });
                else if (m.isNoteOff())
                    events.push_back({ start + meta.samplePosition, false, m.getNoteNumber() });
            }
        }
        return events;
    }

    // Writes the grid and then commits it. Without the commit the clock would go on with the
    // pattern it had. The list must fit into the note array.
    static void setPattern(StepSequencerCore& s, std::initializer_list<SeqNote> notes)
    {
        s.noteCount = 0;
        for (auto n : notes)
            s.notes[s.noteCount++] = n;
        s.commitPattern();
    }

    std::unique_ptr<vesk::test::TempHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};
} // namespace

TEST_F(StepSequencerCoreTest, StepLengthFollowsTempoAndRate)
{
    auto s = make();
    // 5512.5 is cut, not rounded.
    EXPECT_EQ(s->stepLengthSamples(), 5512);
    s->setBpm(10.0f);
    EXPECT_FLOAT_EQ(s->bpm.load(), 30.0f);
    s->setBpm(1000.0f);
    EXPECT_FLOAT_EQ(s->bpm.load(), 300.0f);
    // The tempo is held between 30 and 300. At 300 it gives 44100 * 60 / 300 / 4 = 2205.
    EXPECT_EQ(s->stepLengthSamples(), 2205);
}

TEST_F(StepSequencerCoreTest, OneStepNoteLandsAtExactSamples)
{
    auto s = make();
    setPattern(*s, { { 60, 0, 1 } });
    s->setPlaying(true);
    // Two whole patterns and 10 samples. The third start at 176384 falls inside, its release 2756
    // samples later does not, hence an odd number of events. A note is released halfway through
    // its last step, 5512 / 2 = 2756.
    const auto events = run(*s, 2 * 88192 + 10);
    ASSERT_EQ(events.size(), 5u);
    // The first sample processed after Play carries the start.
    EXPECT_TRUE(events[0].on);
    EXPECT_EQ(events[0].sample, 0);
    EXPECT_FALSE(events[1].on);
    EXPECT_EQ(events[1].sample, 2756);
    EXPECT_TRUE(events[2].on);
    EXPECT_EQ(events[2].sample, 88192);
    EXPECT_EQ(events[3].sample, 88192 + 2756);
    EXPECT_EQ(events[4].sample, 2 * 88192);
}

TEST_F(StepSequencerCoreTest, MultiStepNoteIsReleasedInItsLastStep)
{
    auto s = make();
    setPattern(*s, { { 64, 14, 2 } });
    s->setPlaying(true);
    const auto events = run(*s, 88192);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sample, 14 * 5512);
    // Started in step 14 with length 2, the note ends in step 15: 82680 + 2756 = 85436, still
    // before the pattern wraps.
    EXPECT_EQ(events[1].sample, 15 * 5512 + 2756);
}

TEST_F(StepSequencerCoreTest, RestartingNoteIsReleasedFirst)
{
    auto s = make();
    // Longer than the whole pattern: never released by its length.
    setPattern(*s, { { 60, 15, 16 } });
    s->setPlaying(true);
    // The note starts at 82680 and again one pattern later at 170872. The extra sample lets the
    // run reach that second start.
    const auto events = run(*s, 88192 + 15 * 5512 + 1);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].on);
    EXPECT_FALSE(events[1].on);
    EXPECT_TRUE(events[2].on);
    // Both fall on one sample, and the buffer keeps the order in which they were added. A release
    // after the new start would cut off the note just begun.
    EXPECT_EQ(events[1].sample, events[2].sample);
}

TEST_F(StepSequencerCoreTest, NoNotesNoEventsButTheClockRuns)
{
    auto s = make();
    s->setPlaying(true);
    EXPECT_TRUE(run(*s, 20000).empty());
    // 20000 / 5512 is 3.6, so the clock stands in the fourth step, counted from 0.
    EXPECT_EQ(s->currentStep.load(), 3);
}

TEST_F(StepSequencerCoreTest, StopReleasesEverythingAtTheSampleItIsSeen)
{
    auto s = make();
    setPattern(*s, { { 60, 0, 4 }, { 67, 0, 4 } });
    s->setPlaying(true);
    // 1000 samples end before the release at step 3, so both notes are sounding when Stop comes.
    run(*s, 1000);
    s->setPlaying(false);
    juce::MidiBuffer midi;
    // A single sample at offset 7 is enough: the clock notices Stop in the sample it handles, and
    // the events must carry that offset.
    s->processSample(midi, 7);
    int offs = 0, allOff = 0;
    for (const auto meta : midi)
    {
        EXPECT_EQ(meta.samplePosition, 7);
        if (meta.getMessage().isNoteOff())
            ++offs;
        if (meta.getMessage().isAllNotesOff())
            ++allOff;
    }
    EXPECT_EQ(offs, 2);
    EXPECT_EQ(allOff, 1);
    EXPECT_TRUE(run(*s, 20000).empty());
}

TEST_F(StepSequencerCoreTest, StandingClockStaysPutAndPlayStartsAtTheNextBlock)
{
    auto s = make();
    setPattern(*s, { { 60, 0, 1 } });
    EXPECT_TRUE(run(*s, 5000).empty());
    EXPECT_EQ(s->currentStep.load(), 0);
    EXPECT_EQ(s->sampleCounter, 0);

    // Play pressed while the clock stands: the next block starts at its first sample.
    s->setPlaying(true);
    // With blocks of 1000 the release at 2756 falls in the third block, so a sample counter that
    // restarted with each block would miss it.
    const auto events = run(*s, 3000, 1000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].on);
    EXPECT_EQ(events[0].sample, 0);
    EXPECT_EQ(events[1].sample, 2756);
}

TEST_F(StepSequencerCoreTest, RemovingASoundingNoteStillReleasesIt)
{
    auto s = make();
    setPattern(*s, { { 60, 0, 2 }, { 72, 0, 1 } });
    s->setPlaying(true);
    run(*s, 100);
    // The user deletes note 0 while it sounds: the last note moves into its place.
    setPattern(*s, { { 72, 0, 1 } });
    // Note 60 would have been released at 5512 + 2756 = 8268, and this run goes from sample 100 to
    // 11124, past that point.
    const auto events = run(*s, 2 * 5512);
    bool released60 = false;
    for (auto e : events)
        if (!e.on && e.note == 60)
            released60 = true;
    EXPECT_TRUE(released60);
}

TEST_F(StepSequencerCoreTest, ShrinkingStepLengthNeverStallsTheClock)
{
    auto s = make();
    setPattern(*s, { { 60, 0, 1 } });
    s->setPlaying(true);
    run(*s, 4000); // well past the release point of a faster tempo
    // The counter is near 4000 while a step now lasts 2205. A clock that waited for the counter to
    // equal the step length would never move on.
    s->setBpm(300.0f); // steps shrink below the sample counter
    // 3000 samples are less than two of the new steps, so the clock cannot have gone round to step
    // 0 again and the check below is not fooled.
    run(*s, 3000);
    EXPECT_NE(s->currentStep.load(), 0);
}

TEST_F(StepSequencerCoreTest, PatternFileIsClampedOnLoad)
{
    auto file = StepSequencerCore::getPatternFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText(R"(<?xml version="1.0"?>
<SeqPatterns>
  <Slot index="0" baseNote="-40" noteCount="200">
    <N m="60" s="3" l="2"/>
    <N m="300" s="-5" l="-1"/>
  </Slot>
  <Slot index="8" baseNote="48" noteCount="1"><N m="60" s="0" l="1"/></Slot>
  <Slot index="-3" noteCount="1"/>
  <Slot index="2" noteCount="-7"/>
</SeqPatterns>)");
    // Slot 0 keeps a count of 128 although the file lists two notes and claims 200. Pitch 300
    // becomes -1, the start -5 becomes 0 and the length -1 becomes 1. Slots 8 and -3 lie outside 0
    // to 7 and are dropped, while slot 2 with -7 notes is kept as used but empty.
    auto s = make();
    EXPECT_TRUE(s->slots[0].used);
    EXPECT_EQ(s->slots[0].noteCount, 128);
    EXPECT_GE(s->slots[0].baseNote, 0);
    EXPECT_EQ(s->slots[0].notes[0].midiNote, 60);
    EXPECT_EQ(s->slots[0].notes[0].startStep, 3);
    EXPECT_EQ(s->slots[0].notes[1].midiNote, -1);
    EXPECT_EQ(s->slots[0].notes[1].startStep, 0);
    EXPECT_EQ(s->slots[0].notes[1].lengthSteps, 1);
    EXPECT_TRUE(s->slots[2].used);
    EXPECT_EQ(s->slots[2].noteCount, 0);
    for (int k : { 1, 3, 4, 5, 6, 7 })
        EXPECT_FALSE(s->slots[k].used) << k;
    EXPECT_EQ(s->noteCount, 0); // the grid stays empty after loading
}

TEST_F(StepSequencerCoreTest, PatternsRoundTripThroughTheFile)
{
    auto s = make();
    s->slots[3].used = true;
    s->slots[3].baseNote = 36;
    s->slots[3].noteCount = 2;
    s->slots[3].notes[0] = { 40, 1, 3 };
    s->slots[3].notes[1] = { 47, 9, 1 };
    s->saveSeqPatterns();

    // A second core reads the file while it is made, so nothing can pass between the two in
    // memory.
    auto t = make();
    ASSERT_TRUE(t->slots[3].used);
    EXPECT_EQ(t->slots[3].baseNote, 36);
    ASSERT_EQ(t->slots[3].noteCount, 2);
    EXPECT_EQ(t->slots[3].notes[1].midiNote, 47);
    EXPECT_EQ(t->slots[3].notes[1].startStep, 9);
    EXPECT_FALSE(t->slots[0].used);
    // Recalling copies the slot into the grid. An unused slot answers false, and below the
    // component leaves the grid alone in that case.
    EXPECT_TRUE(t->recallSlot(3));
    EXPECT_EQ(t->noteCount, 2);
    EXPECT_FALSE(t->recallSlot(0));
}

TEST_F(StepSequencerCoreTest, TheComponentRecallsIntoTheCoreItIsGiven)
{
    auto core = make();
    core->slots[5].used = true;
    core->slots[5].baseNote = 60;
    core->slots[5].noteCount = 1;
    core->slots[5].notes[0] = { 62, 4, 2 };
    // The component works on this core through a reference, so the core is declared first and
    // destroyed last.
    StepSequencer component(*core);
    EXPECT_FALSE(component.recallSlot(2));
    EXPECT_EQ(core->noteCount, 0);
    ASSERT_TRUE(component.recallSlot(5));
    EXPECT_EQ(core->noteCount, 1);
    EXPECT_EQ(core->baseNote, 60);

    // The recalled grid is what the clock plays: the note starts in step 4.
    core->setPlaying(true);
    // The start falls on sample 4 * 5512, which a run of exactly that many samples would stop just
    // short of. The release comes much later, so only one event is seen.
    const auto events = run(*core, 4 * core->stepLengthSamples() + 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sample, 4 * core->stepLengthSamples());
    EXPECT_EQ(events[0].note, 62);
}

TEST_F(StepSequencerCoreTest, EditsFasterThanTheClockNeverTearThePatternItPlays)
{
    // Two patterns of the same shape on disjoint notes: every step start that
    // plays anything must play all of one pattern's notes for that step, however
    // many edits land between two looks of the clock.
    auto s = make();
    s->setSampleRate(100.0);
    s->setBpm(300.0f); // five samples a step: the clock reads the pattern often
    // Spreads the notes over steps 0 and 8 with 64 different pitches in each, base to base + 63.
    // With bases 0 and 64 the two patterns share no pitch, so each note tells which one it came
    // from.
    const auto fill = [&s](int base) {
        s->noteCount = StepSequencerCore::kMaxNotes;
        for (int i = 0; i < StepSequencerCore::kMaxNotes; ++i)
            s->notes[i] = { base + i % 64, (i / 64) * 8, 1 };
    };
    // Committed before playback and before the thread starts, so the clock has a complete pattern
    // from its first look.
    fill(0);
    s->commitPattern();
    s->setPlaying(true);

    std::atomic<bool> done { false };
    std::thread editor([&] {
        for (int k = 0; !done.load(); ++k)
        {
            // The high pattern comes every third time and the low one twice in a row, so the
            // commits do not simply alternate.
            fill(k % 3 == 0 ? 64 : 0);
            s->commitPattern();
        }
    });
    // 204800 samples are 40960 steps, or 2560 rounds of the pattern, while the other thread
    // commits without pause.
    const auto events = run(*s, 400 * 512);
    done.store(true);
    // Joined before the first assertion, because an assertion that returned with the thread still
    // running would end the program.
    editor.join();

    std::map<int, std::vector<int>> onsAt;
    for (auto e : events)
        if (e.on)
            onsAt[e.sample].push_back(e.note);
    ASSERT_FALSE(onsAt.empty());
    for (const auto& [sample, ons] : onsAt)
    {
        ASSERT_EQ(ons.size(), 64u) << "at sample " << sample;
        // The first note decides which pattern the step belongs to, and the others must agree. The
        // count of 64 checked above catches a pattern taken only in part.
        const bool low = ons.front() < 64;
        for (int n : ons)
            ASSERT_EQ(n < 64, low) << "mixed patterns at sample " << sample;
    }
}
