/*
 * Drives a step sequencer widget with simulated mouse input and checks the notes in its core, the
 * MIDI its core emits and the pixels it paints. Mouse positions come from cell, which maps a step
 * and a note to a point through the current layout and the core's base note. Edits made there land
 * in the core's note array, which run then plays block by block, collecting note events with
 * absolute sample times. Widget and core are built as a pair by makeSequencer, and the core has to
 * outlive the widget.
 */
#include "support/ControlTestSupport.h"
#include "support/InterfaceFixture.h"
#include "support/RepaintCounter.h"

#include "processor/StepSequencerCore.h"
#include "widgets/StepSequencer.h"

#include <functional>
#include <memory>
#include <vector>

using vesk::test::ControlTest;
using vesk::test::MouseDriver;

namespace
{
struct Event
{
    int sample;
    bool on;
    int note;
};

// A component 390 x 300: header 25 px, buttons 30 px wide, grid
// (0, 25, 390, 275) with cells 24.375 x 11.
struct StepSequencerGridTest : ControlTest
{
    void SetUp() override
    {
        ControlTest::SetUp();
        makeSequencer();
    }
    void TearDown() override
    {
        seq.reset();
        core.reset();
        ControlTest::TearDown();
    }
    void makeSequencer()
    {
        // Destroying the old widget first keeps it from outliving the core that the next line
        // replaces. elapsed is not touched here, so a test that compares absolute samples on a new
        // core has to zero it.
        seq.reset();
        core = std::make_unique<StepSequencerCore>();
        core->setSampleRate(44100.0);
        core->setBpm(120.0f);
        seq = std::make_unique<StepSequencer>(*core);
        seq->setSize(390, 300);
    }

    // The centre of the cell of step j and note n, shifted by dx cells.
    juce::Point<float> cell(int j, int n, float dx = 0.5f) const
    {
        const float cw = seq->cellWidth(), rh = seq->rowHeight();
        // Row 0 is the highest note, baseNote + 24, and rows go down by semitones. With a base of
        // 48, note 60 is row 12, so y = 25 + 12.5 * 11 = 162.5; step 2 at the default dx gives x =
        // 2.5 * 24.375, about 60.9. A note outside the window yields a point outside the grid.
        return { (float) seq->gridArea.getX() + ((float) j + dx) * cw,
                 (float) seq->gridArea.getY() + ((float) (core->baseNote + 24 - n) + 0.5f) * rh };
    }

    void press(juce::Button& b) { MouseDriver(b).click({ 5.0f, 5.0f }); }

    // Each call continues where the last one stopped, since the core and elapsed keep their state.
    // Event times are therefore comparable across calls.
    std::vector<Event> run(int samples)
    {
        std::vector<Event> events;
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += 512)
        {
            midi.clear();
            core->processBlock(midi, std::min(512, samples - start));
            for (const auto meta : midi)
            {
                const auto m = meta.getMessage();
                if (m.isNoteOn() || m.isNoteOff())
                    events.push_back({ elapsed + meta.samplePosition, m.isNoteOn(), m.getNoteNumber() });
            }
            elapsed += std::min(512, samples - start);
        }
        return events;
    }

    static bool releases(const std::vector<Event>& events, int note)
    {
        for (const auto& e : events)
            if (!e.on && e.note == note)
                return true;
        return false;
    }

    int elapsed = 0;
    std::unique_ptr<StepSequencerCore> core;
    std::unique_ptr<StepSequencer> seq;
};
} // namespace

TEST_F(StepSequencerGridTest, HeaderAndGridLayout)
{
    // Buttons are 30 px apart and sit 1 px inside their places, which gives 28 x 23 in a 25 px
    // header. Slot button 0 follows four buttons and half a button: 4 * 30 + 15 + 1 = 136, and
    // button 7 is 7 * 30 further on at 346.
    EXPECT_EQ(seq->playButton.getBounds(), juce::Rectangle<int>(1, 1, 28, 23));
    EXPECT_EQ(seq->octUpButton.getBounds(), juce::Rectangle<int>(31, 1, 28, 23));
    EXPECT_EQ(seq->octDownButton.getBounds(), juce::Rectangle<int>(61, 1, 28, 23));
    EXPECT_EQ(seq->saveButton.getBounds(), juce::Rectangle<int>(91, 1, 28, 23));
    EXPECT_EQ(seq->slotButtons[0].getBounds(), juce::Rectangle<int>(136, 1, 28, 23)); // after a half-button gap
    EXPECT_EQ(seq->slotButtons[7].getBounds(), juce::Rectangle<int>(346, 1, 28, 23));
    EXPECT_EQ(seq->slotButtons[7].getButtonText(), "8");
    EXPECT_EQ(seq->gridArea, juce::Rectangle<int>(0, 25, 390, 275));
    EXPECT_FLOAT_EQ(seq->cellWidth(), 24.375f);
    EXPECT_FLOAT_EQ(seq->rowHeight(), 11.0f);

    seq->setSize(130, 120); // the header is never lower than 20 px
    EXPECT_EQ(seq->gridArea, juce::Rectangle<int>(0, 20, 130, 100));
    EXPECT_EQ(seq->slotButtons[7].getBounds(), juce::Rectangle<int>(116, 1, 8, 18));

    seq->setSize(10, 12); // nothing left for the grid
    EXPECT_TRUE(seq->gridArea.isEmpty());
    // With an empty grid the cell width is reported as 1 instead of 0.625, a sixteenth of the 10
    // px, and a click leaves the note list alone.
    EXPECT_FLOAT_EQ(seq->cellWidth(), 1.0f);
    MouseDriver(*seq).click({ 5.0f, 5.0f });
    EXPECT_EQ(core->noteCount, 0);
}

TEST_F(StepSequencerGridTest, PressCreatesAndDragStretchesANote)
{
    MouseDriver mouse(*seq);
    mouse.down(cell(2, 60));
    ASSERT_EQ(core->noteCount, 1);
    // dragMode is 3 while a new note is stretched, 1 for the left handle, 2 for the right handle
    // and 0 when no drag is under way.
    EXPECT_EQ(seq->dragMode, 3);
    mouse.drag(cell(5, 60));
    // The length counts both end steps: from step 2 to step 5 is 5 - 2 + 1 = 4. The far drag below
    // is held to step 15, giving 15 - 2 + 1 = 14.
    EXPECT_EQ(core->notes[0].lengthSteps, 4);
    mouse.drag(cell(0, 60)); // never left of its start
    EXPECT_EQ(core->notes[0].lengthSteps, 1);
    mouse.drag({ 2000.0f, 100.0f }); // beyond the grid: the last step
    EXPECT_EQ(core->notes[0].lengthSteps, 14);
    mouse.up();
    EXPECT_EQ(seq->dragMode, 0);
    EXPECT_EQ(seq->dragNote, -1);
    EXPECT_EQ(core->notes[0].midiNote, 60);
    EXPECT_EQ(core->notes[0].startStep, 2);

    // The row gives the absolute note: two octaves up shows 72 .. 96.
    press(seq->octUpButton);
    press(seq->octUpButton);
    mouse.click(cell(0, 72));
    EXPECT_EQ(core->notes[1].midiNote, 72);
    mouse.click({ 5.5f * seq->cellWidth(), (float) seq->gridArea.getY() }); // the top edge belongs to the grid
    ASSERT_EQ(core->noteCount, 3);
    EXPECT_EQ(core->notes[2].midiNote, 96);
    EXPECT_EQ(core->notes[2].startStep, 5);
}

TEST_F(StepSequencerGridTest, HandlesMoveOneEndAndAMiddlePressDeletes)
{
    core->notes[0] = { 60, 4, 4 }; // steps 4..7
    core->notes[1] = { 62, 0, 1 };
    core->noteCount = 2;
    MouseDriver mouse(*seq);

    mouse.down(cell(4, 60, 0.1f)); // within 0.2 cells of the left end
    EXPECT_EQ(seq->dragMode, 1);
    mouse.drag(cell(1, 60));
    EXPECT_EQ(core->notes[0].startStep, 1);
    EXPECT_EQ(core->notes[0].lengthSteps, 7);
    mouse.drag(cell(12, 60)); // past the right end: a one-step note at the end
    EXPECT_EQ(core->notes[0].startStep, 7);
    EXPECT_EQ(core->notes[0].lengthSteps, 1);
    // Going back to step 4 restores 4..7, which shows that the drag still knows the original end
    // after the note was squeezed to one step.
    mouse.drag(cell(4, 60));
    mouse.up();

    mouse.down(cell(7, 60, 0.9f)); // the right handle
    EXPECT_EQ(seq->dragMode, 2);
    mouse.drag(cell(10, 60));
    EXPECT_EQ(core->notes[0].lengthSteps, 7);
    mouse.drag(cell(1, 60)); // left of the start: stops at the start step
    EXPECT_EQ(core->notes[0].startStep, 4);
    EXPECT_EQ(core->notes[0].lengthSteps, 1);
    mouse.up();

    // The last drag left a single step at 4, so cell 5 would be empty. With steps 4..7 its centre
    // is 1.5 cells from the left end and 2.5 from the right, clear of both handles.
    core->notes[0].lengthSteps = 4;
    mouse.click(cell(5, 60)); // the middle deletes; the last note moves into its place
    EXPECT_EQ(core->noteCount, 1);
    EXPECT_EQ(core->notes[0].midiNote, 62);
    // Deletion keeps the array dense: the entries below noteCount are notes, and the freed entry
    // is marked with -1.
    EXPECT_EQ(core->notes[1].midiNote, -1);
    EXPECT_EQ(seq->dragMode, 0);
}

TEST_F(StepSequencerGridTest, AFullGridIgnoresClicksOnEmptyCells)
{
    // The window shows 48..72, so these notes fill the array without covering the pressed cell.
    // The press has nothing to grab and no room to create, and the drag that follows must stay
    // inert.
    for (int i = 0; i < StepSequencerCore::kMaxNotes; ++i)
        core->notes[i] = { 0, 0, 1 }; // all far below the window
    core->noteCount = StepSequencerCore::kMaxNotes;
    MouseDriver mouse(*seq);
    mouse.down(cell(3, 60));
    mouse.drag(cell(8, 60));
    mouse.up();
    EXPECT_EQ(core->noteCount, StepSequencerCore::kMaxNotes);
    EXPECT_EQ(seq->dragMode, 0);
    for (int i = 0; i < StepSequencerCore::kMaxNotes; ++i)
        ASSERT_EQ(core->notes[i].midiNote, 0);
}

TEST_F(StepSequencerGridTest, OctaveButtonsStopAtTheirBounds)
{
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i)
    {
        press(seq->octUpButton);
        seen.push_back(core->baseNote);
    }
    EXPECT_EQ(seen, (std::vector<int> { 60, 72, 84, 96, 96, 96 }));
    seen.clear();
    for (int i = 0; i < 9; ++i)
    {
        press(seq->octDownButton);
        seen.push_back(core->baseNote);
    }
    EXPECT_EQ(seen, (std::vector<int> { 84, 72, 60, 48, 36, 24, 12, 12, 12 }));
}

TEST_F(StepSequencerGridTest, SaveAndRecallThroughTheSlotButtons)
{
    MouseDriver(*seq).click(cell(1, 64));
    MouseDriver(*seq).click(cell(9, 67));
    // The base drops to 36 before saving, so the stored value differs from the 48 a new core
    // starts with and its recall can be told from a default.
    press(seq->octDownButton);

    press(seq->slotButtons[4]); // never stored: nothing happens
    EXPECT_EQ(core->noteCount, 2);

    press(seq->saveButton);
    EXPECT_TRUE(seq->saveMode);
    press(seq->slotButtons[2]);
    // Save mode lasts for one slot click: storing switches it and its button off, so the next slot
    // click recalls.
    EXPECT_FALSE(seq->saveMode);
    EXPECT_FALSE(seq->saveButton.getToggleState());

    const auto file = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                          .getChildFile("VESK")
                          .getChildFile("seq_patterns.xml");
    ASSERT_TRUE(file.existsAsFile());
    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "SeqPatterns");
    ASSERT_EQ(xml->getNumChildElements(), 1);
    const auto* slot = xml->getChildElement(0);
    EXPECT_EQ(slot->getIntAttribute("index"), 2);
    EXPECT_EQ(slot->getIntAttribute("baseNote"), 36);
    EXPECT_EQ(slot->getIntAttribute("noteCount"), 2);
    EXPECT_EQ(slot->getChildElement(1)->getIntAttribute("m"), 67);
    EXPECT_EQ(slot->getChildElement(1)->getIntAttribute("s"), 9);

    // Save switched off again before a slot click: the click recalls.
    press(seq->saveButton);
    press(seq->saveButton);
    MouseDriver(*seq).click(cell(1, 64, 0.5f)); // delete a note, then recall the stored pair
    press(seq->octUpButton);
    press(seq->slotButtons[2]);
    EXPECT_EQ(core->noteCount, 2);
    EXPECT_EQ(core->baseNote, 36);
    EXPECT_FALSE(core->slots[0].used);

    // A new sequencer (the next run of the program) reads the file back.
    makeSequencer();
    EXPECT_TRUE(core->slots[2].used);
    EXPECT_EQ(core->noteCount, 0);
    press(seq->slotButtons[2]);
    EXPECT_EQ(core->noteCount, 2);
    EXPECT_EQ(core->notes[0].midiNote, 64);
}

TEST_F(StepSequencerGridTest, PaintShowsRowsNotesAndThePlayhead)
{
    core->notes[0] = { 60, 2, 3 };
    core->notes[1] = { 30, 0, 1 }; // outside the window: not drawn
    core->noteCount = 2;
    // The playhead's yellow, blended over column 0: far more red than blue.
    const auto yellowish = [this](const juce::Image& image) {
        // Three pixel columns about the centre of column 0 over 100 rows make 300 samples. The
        // grid's own colours have more blue than red, so without a playhead none of them passes
        // the threshold.
        const int headX = (int) (0.5f * seq->cellWidth());
        int n = 0;
        for (int y = 100; y < 200; ++y)
            for (int x = headX - 1; x <= headX + 1; ++x)
                if ((int) image.getPixelAt(x, y).getRed() - (int) image.getPixelAt(x, y).getBlue() > 50)
                    ++n;
        return n;
    };
    auto img = vesk::test::paintOver(*seq);
    EXPECT_EQ(yellowish(img), 0);
    const juce::Colour noteBlue(0xFF42A5F5);
    const auto c = cell(3, 60).toInt();
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(c.x, c.y), noteBlue));
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(cell(6, 60).toInt().x, c.y), juce::Colour(0xFF1E1E38), 10));
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(cell(8, 61).toInt().x, cell(8, 61).toInt().y),
                                       juce::Colour(0xFF151525), 10)); // C#: a dark row
    EXPECT_EQ(StepSequencer::noteName(48), "C3");
    EXPECT_EQ(StepSequencer::noteName(61), "C#4");

    press(seq->playButton);
    juce::MidiBuffer midi;
    core->processBlock(midi, 1); // the clock takes the start
    ASSERT_TRUE(core->playing.load());
    img = vesk::test::paintOver(*seq);
    EXPECT_GT(yellowish(img), 60);
    const auto highlighted = juce::Colour(0xFF1E1E38).brighter(0.3f);
    EXPECT_TRUE(vesk::test::colourNear(img.getPixelAt(4, cell(0, 62).toInt().y), highlighted, 10));
}

TEST_F(StepSequencerGridTest, DeletingASoundingNoteStillReleasesIt)
{
    MouseDriver mouse(*seq);
    mouse.down(cell(0, 60));
    mouse.drag(cell(3, 60)); // steps 0..3
    mouse.up();
    press(seq->playButton);
    const int step = core->stepLengthSamples();
    auto events = run(step); // sounding now
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events[0].on);

    mouse.click(cell(1, 60)); // delete it mid-note
    EXPECT_EQ(core->noteCount, 0);
    // The note list is empty by now, so the release cannot come from it; the clock has to end what
    // it started.
    events = run(4 * step);
    EXPECT_TRUE(releases(events, 60));
    for (const auto& e : events)
        EXPECT_FALSE(e.on);
}

TEST_F(StepSequencerGridTest, NotesLongerThanTheCycleKeepTheirLengthAndNeverHang)
{
    // The file has to be in place before makeSequencer, since the stored patterns are loaded while
    // the new pair is built.
    auto file = StepSequencerCore::getPatternFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText(R"(<?xml version="1.0"?>
<SeqPatterns>
  <Slot index="0" baseNote="48" noteCount="1"><N m="60" s="14" l="20"/></Slot>
  <Slot index="1" baseNote="48" noteCount="1"><N m="64" s="0" l="1"/></Slot>
</SeqPatterns>)");
    makeSequencer();
    EXPECT_EQ(core->slots[0].notes[0].lengthSteps, 20);

    press(seq->slotButtons[0]);
    press(seq->playButton);
    const int step = core->stepLengthSamples();
    // Two cycles: on at step 14 and again at 14 + 16, with its note-off first.
    auto events = run(32 * step + 10);
    std::vector<int> ons, offs;
    for (const auto& e : events)
        (e.on ? ons : offs).push_back(e.sample);
    EXPECT_EQ(ons, (std::vector<int> { 14 * step, 30 * step }));
    EXPECT_EQ(offs, (std::vector<int> { 30 * step }));

    // Recalling a pattern without it: released where it would have restarted.
    press(seq->slotButtons[1]);
    // elapsed continues, so this run covers 32 * step + 10 up to 48 * step + 10. The note
    // restarted at 30 is due again at 30 + 16 = 46, before its own length would end it at 50.
    events = run(16 * step);
    bool released = false;
    for (const auto& e : events)
        if (!e.on && e.note == 60)
        {
            released = true;
            EXPECT_EQ(e.sample, 46 * step);
        }
    EXPECT_TRUE(released);
}

// Dragging the right handle of a note while it sounds moves its release: the
// clock ends it where its length ends now, not where it ended at its start.
TEST_F(StepSequencerGridTest, ASoundingNoteIsReleasedWhereItsEditedLengthEnds)
{
    // editInStep is the step under the clock during the edit, newLastStep is where the right
    // handle is dropped, and releaseStep is the step in which the note-off must come. In the last
    // case the new end has already passed, so the release falls in the current step 2.
    struct Case
    {
        const char* name;
        int length, editInStep, newLastStep, releaseStep;
    };
    const Case cases[] = {
        { "lengthened from 2 to 4", 2, 0, 3, 3 },
        { "shortened from 4 to 1", 4, 0, 0, 0 },
        { "shortened behind the clock", 4, 2, 0, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        makeSequencer();
        // The new core's clock starts at 0, so the fixture's sample count has to as well.
        elapsed = 0;
        const int step = core->stepLengthSamples(), cycle = 16 * step;
        MouseDriver mouse(*seq);
        mouse.down(cell(0, 60));
        mouse.drag(cell(c.length - 1, 60));
        mouse.up();
        ASSERT_EQ(core->notes[0].lengthSteps, c.length);
        core->setPlaying(true);
        auto events = run(c.editInStep * step + 100);

        // The right handle lies within a fifth of a cell of the note's end.
        mouse.down(cell(c.length - 1, 60, 0.95f));
        ASSERT_EQ(seq->dragMode, 2);
        mouse.drag(cell(c.newLastStep, 60));
        mouse.up();
        ASSERT_EQ(core->notes[0].lengthSteps, c.newLastStep + 1);

        // Stopping short of the next cycle keeps the note's restart, and a second note-off, out of
        // the count.
        const auto rest = run(cycle - elapsed - 1); // up to the cycle's last sample
        events.insert(events.end(), rest.begin(), rest.end());
        std::vector<int> offs;
        for (const auto& e : events)
            if (!e.on && e.note == 60)
                offs.push_back(e.sample);
        ASSERT_EQ(offs.size(), 1u);
        // The note-off comes halfway through the last step. The expression rounds up when the step
        // length is odd: for 5 samples it is 5 - 2 = 3.
        EXPECT_EQ(offs[0], c.releaseStep * step + step - step / 2);
    }
}

TEST_F(StepSequencerGridTest, APlayingGridRepaintsOnlyFromTheColumnsThePlayHeadLeftAndEntered)
{
    core->notes[0] = { core->baseNote + 12, 0, 4 };
    core->noteCount = 1;
    seq->setVisible(true);
    seq->timerCallback();
    vesk::test::RepaintCounter counter(*seq);
    const auto columns = [&](std::initializer_list<int> steps) {
        juce::int64 n = 0;
        for (int step : steps)
        {
            // Each area reaches from the column to the right edge of the widget. For two steps
            // both areas are added in full although they overlap, because the counter adds up
            // requests and not distinct pixels.
            const auto c = lastdrawn::toRightEdge(seq->stepColumn(step), *seq).getIntersection(seq->getLocalBounds());
            n += (juce::int64) c.getWidth() * c.getHeight();
        }
        return n;
    };
    struct Step
    {
        const char* name;
        std::function<void()> change;
        juce::int64 pixels;
    };
    const Step steps[] = {
        { "stopped, nothing moves", [] {}, 0 },
        // As the audio block starts and steps the clock.
        { "playing from step 0", [&] { core->playing.store(true); core->currentStep.store(0); }, columns({ 0 }) },
        { "still on step 0", [] {}, 0 },
        { "on to step 1", [&] { core->currentStep.store(1); }, columns({ 0, 1 }) },
        { "stopped on step 1", [&] { core->playing.store(false); }, columns({ 1 }) },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        const auto before = vesk::test::paintToImage(*seq);
        counter.reset();
        step.change();
        seq->timerCallback();
        EXPECT_EQ(counter.requestsOf(*seq) > 0 ? counter.entryOf(*seq)->requestedPixels : 0, step.pixels);
        EXPECT_EQ(counter.partialRepaintMismatch(*seq, before), juce::String());
    }
}
