/*
 * Shows the core's pattern as a piano roll and edits it in place. A press picks an action and
 * stores it in dragMode and dragNote, drags apply it to that note, and the release clears both.
 * Note edits are written to core.notes and then passed on with commitPattern(). The rows run
 * downwards from baseNote + 24 to baseNote, and paint() and mouseDown() both rely on that mapping.
 * A timer polls the core's play state and repaints the columns the play head touches.
 */
#include "widgets/StepSequencer.h"

namespace
{
constexpr int kSteps = StepSequencerCore::kNumSteps;

juce::Rectangle<int> inset(juce::Rectangle<int> cell)
{
    return { cell.getX() + 1, cell.getY() + 1, juce::jmax(0, cell.getWidth() - 2), juce::jmax(0, cell.getHeight() - 2) };
}

bool isBlackKey(int pitchClass)
{
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}
} // namespace

StepSequencer::StepSequencer(StepSequencerCore& sequencerCore) : core(sequencerCore)
{
    // The button flips its state before onClick runs, so the handlers below read the new state.
    playButton.setClickingTogglesState(true);
    saveButton.setClickingTogglesState(true);

    playButton.onClick = [this] { core.setPlaying(playButton.getToggleState()); };
    // Notes hold absolute pitches, so the octave buttons move the visible window of rows and leave
    // the notes alone.
    octUpButton.onClick = [this] {
        if (core.baseNote < 96)
        {
            core.baseNote += 12;
            repaint();
        }
    };
    octDownButton.onClick = [this] {
        // Keeps the base note at 1 or above: 13 goes down to 1, while 12 stays.
        if (core.baseNote >= 13)
        {
            core.baseNote -= 12;
            repaint();
        }
    };
    saveButton.onClick = [this] { saveMode = saveButton.getToggleState(); };

    for (auto* b : { &playButton, &octUpButton, &octDownButton, &saveButton })
        addAndMakeVisible(*b);
    for (int k = 0; k < StepSequencerCore::kNumSlots; ++k)
    {
        slotButtons[k].setButtonText(juce::String(k + 1));
        slotButtons[k].onClick = [this, k] { slotClicked(k); };
        addAndMakeVisible(slotButtons[k]);
    }
    startTimerHz(30);
}

StepSequencer::~StepSequencer()
{
    // No callback may arrive once the members it uses are being destroyed.
    stopTimer();
}

void StepSequencer::timerCallback()
{
    const auto* before = drawnPlay.get();
    // Copied before differs() is called, because the old step is still needed below to erase the
    // old play head.
    const auto previous = before != nullptr ? *before : PlayPicture {};
    const PlayPicture now { core.playing.load(std::memory_order_relaxed), core.currentStep.load(std::memory_order_relaxed) };
    if (!drawnPlay.differs(now))
        return;
    if (before == nullptr)
    {
        repaint();
        return;
    }
    // Starting has no old column to erase and stopping has no new one to draw, so each side is
    // repainted only if it was or is playing.
    if (previous.playing)
        repaint(lastdrawn::toRightEdge(stepColumn(previous.step), *this));
    if (now.playing)
        repaint(lastdrawn::toRightEdge(stepColumn(now.step), *this));
}

juce::Rectangle<int> StepSequencer::stepColumn(int step) const
{
    // A step outside the grid draws its play head somewhere else.
    if (step < 0 || step >= kSteps)
        return getLocalBounds();
    const float cw = cellWidth();
    // Rounds outwards and adds a pixel for smoothed edges. With the grid at x = 0 and cells 12.5
    // wide, step 3 covers 37.5 to 50 and yields 36 to 51.
    const int left = (int) std::floor((float) gridArea.getX() + (float) step * cw) - 1;
    const int right = (int) std::ceil((float) gridArea.getX() + (float) (step + 1) * cw) + 1;
    return { left, gridArea.getY() - 1, right - left, gridArea.getHeight() + 2 };
}

bool StepSequencer::recallSlot(int slot)
{
    if (!core.recallSlot(slot))
        return false;
    repaint();
    return true;
}

void StepSequencer::slotClicked(int k)
{
    if (saveMode)
    {
        auto& s = core.slots[k];
        // The clamp bounds the copy below. Entries past noteCount keep whatever the slot held
        // before, so the count decides which of them are valid.
        s.noteCount = juce::jlimit(0, StepSequencerCore::kMaxNotes, core.noteCount);
        std::copy(core.notes, core.notes + s.noteCount, s.notes);
        s.baseNote = core.baseNote;
        s.used = true;
        // Saving is armed for a single slot click. The button is reset without a notification, so
        // its own handler does not run again.
        saveMode = false;
        saveButton.setToggleState(false, juce::dontSendNotification);
        core.saveSeqPatterns();
    }
    else
    {
        core.recallSlot(k);
    }
    repaint();
}

void StepSequencer::resized()
{
    auto bounds = getLocalBounds();
    // The header is a twelfth of the height but at least 20 pixels, and never more than there is:
    // a height of 300 gives 25, while a height of 15 gives 15 and leaves the grid empty.
    auto header = bounds.removeFromTop(juce::jmin(getHeight(), juce::jmax(20, getHeight() / 12)));
    // Four buttons, a gap of half a button and eight slots need 12.5 units, so 13 leaves a little
    // spare: at a width of 650 a unit is 50 and 625 pixels are used.
    const int bw = getWidth() / 13;
    const auto take = [&](int width) { return header.removeFromLeft(juce::jmin(header.getWidth(), width)); };

    for (auto* b : { &playButton, &octUpButton, &octDownButton, &saveButton })
        b->setBounds(inset(take(bw)));
    take(bw / 2);
    for (auto& b : slotButtons)
        b.setBounds(inset(take(bw)));
    gridArea = bounds;
}

float StepSequencer::cellWidth() const
{
    // The fallback of 1 keeps stepAt() from dividing by zero before the first layout.
    return gridArea.isEmpty() ? 1.0f : (float) gridArea.getWidth() / (float) kSteps;
}

float StepSequencer::rowHeight() const
{
    return gridArea.isEmpty() ? 1.0f : (float) gridArea.getHeight() / (float) numRows;
}

int StepSequencer::stepAt(float x) const
{
    return juce::jlimit(0, kSteps - 1, (int) ((x - (float) gridArea.getX()) / cellWidth()));
}

int StepSequencer::rowAt(float y) const
{
    return juce::jlimit(0, numRows - 1, (int) ((y - (float) gridArea.getY()) / rowHeight()));
}

juce::String StepSequencer::noteName(int midiNote)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The double modulo keeps the index within 0..11 even for a negative note, where % alone gives
    // a negative result: -1 becomes 11, "B".
    return juce::String(names[((midiNote % 12) + 12) % 12]) + juce::String(midiNote / 12 - 1);
}

void StepSequencer::paint(juce::Graphics& g)
{
    if (gridArea.isEmpty())
        return;

    const float cw = cellWidth(), rh = rowHeight();
    const float left = (float) gridArea.getX(), top = (float) gridArea.getY();
    const bool playing = core.playing.load(std::memory_order_relaxed);
    const int current = core.currentStep.load(std::memory_order_relaxed);
    const int base = core.baseNote;

    for (int r = 0; r < numRows; ++r)
    {
        const int n = base + 24 - r;
        const float y = top + (float) r * rh;
        const juce::Colour rowColour(isBlackKey(((n % 12) + 12) % 12) ? 0xFF151525 : 0xFF1E1E38);
        for (int j = 0; j < kSteps; ++j)
        {
            const float x = left + (float) j * cw;
            g.setColour(playing && j == current ? rowColour.brighter(0.3f) : rowColour);
            g.fillRect(x + 0.5f, y + 0.5f, cw - 1.0f, rh - 1.0f);
            g.setColour(juce::Colour(0x20FFFFFF));
            g.drawRect(x, y, cw, rh, 0.5f);
        }
        if (((n % 12) + 12) % 12 == 0)
        {
            g.setColour(juce::Colour(0x30FFFFFF));
            g.drawLine(left, y, left + (float) gridArea.getWidth(), y);
        }
        g.setColour(juce::Colours::white.withAlpha(0.6f));
        g.setFont(juce::jmax(8.0f, 0.7f * rh));
        g.drawText(noteName(n), juce::Rectangle<float>(left + 2.0f, y, 30.0f, rh), juce::Justification::centredLeft,
                   true);
    }

    const int count = juce::jlimit(0, StepSequencerCore::kMaxNotes, core.noteCount);
    for (int i = 0; i < count; ++i)
    {
        const auto& note = core.notes[i];
        // Notes outside the visible rows are skipped here but stay in the pattern, and reappear
        // when the octave is moved back.
        if (note.midiNote < base || note.midiNote > base + 24)
            continue;
        const float x = left + (float) note.startStep * cw + 1.0f;
        // The highest pitch is row 0: with a base of 48, note 60 lands on row 12.
        const float y = top + (float) (base + 24 - note.midiNote) * rh + 1.0f;
        const float w = (float) note.lengthSteps * cw - 2.0f;
        const float h = rh - 2.0f;
        g.setColour(juce::Colour(0xFF42A5F5));
        g.fillRoundedRectangle(x, y, w, h, 2.0f);
        g.setColour(juce::Colour(0x30FFFFFF));
        // These lines mark the resize handles. Their 0.2 of a cell matches the grab zones in
        // mouseDown(), so change both together.
        g.drawLine(x + 0.2f * cw, y, x + 0.2f * cw, y + h);
        g.drawLine(x + w - 0.2f * cw, y, x + w - 0.2f * cw, y + h);
    }

    if (playing)
    {
        g.setColour(juce::Colour(0xAAFFEB3B));
        // The line runs through the middle of the step, inside the area stepColumn() returns for
        // repainting.
        const float x = left + ((float) current + 0.5f) * cw;
        g.drawLine(x, top, x, top + (float) gridArea.getHeight());
    }
}

// Fills the gap with the last note, so the order of notes is not kept and an index held across
// this call may name another note. Deleting index 1 of 5 moves note 4 to 1, clears entry 4 and
// leaves a count of 4. The index must be below noteCount.
void StepSequencer::deleteNote(int index)
{
    const int last = core.noteCount - 1;
    core.notes[index] = core.notes[last];
    core.notes[last] = SeqNote {};
    core.noteCount = last;
}

void StepSequencer::mouseDown(const juce::MouseEvent& e)
{
    if (!gridArea.toFloat().contains(e.position))
        return;

    const int j = stepAt(e.position.x);
    const int n = core.baseNote + 24 - rowAt(e.position.y);
    const float cw = cellWidth();
    const float px = e.position.x - (float) gridArea.getX();
    core.noteCount = juce::jlimit(0, StepSequencerCore::kMaxNotes, core.noteCount);

    for (int i = 0; i < core.noteCount; ++i)
    {
        const auto& note = core.notes[i];
        if (note.midiNote != n || j < note.startStep || j >= note.startStep + note.lengthSteps)
            continue;
        const float noteLeft = (float) note.startStep * cw;
        const float noteRight = (float) (note.startStep + note.lengthSteps) * cw;
        // The outer fifth of a cell at either end resizes, and the rest of the note deletes it. On
        // a one-step note 20 pixels wide, 0 to 4 grabs the left edge, 16 to 20 the right edge, and
        // a press between them removes the note.
        if (px - noteLeft <= 0.2f * cw)
            dragMode = 1;
        else if (noteRight - px <= 0.2f * cw)
            dragMode = 2;
        else
        {
            deleteNote(i);
            dragMode = 0;
            core.commitPattern();
            repaint();
            return;
        }
        dragNote = i;
        // The drag works from the start and length at the press, so moving back and forth does not
        // accumulate changes.
        dragStartStep = note.startStep;
        dragStartLength = note.lengthSteps;
        return;
    }

    // A full pattern takes no new note, and no drag is started for one.
    if (core.noteCount < StepSequencerCore::kMaxNotes)
    {
        const int index = core.noteCount;
        core.notes[index] = { n, j, 1 };
        core.noteCount = index + 1;
        dragMode = 3;
        dragNote = index;
        dragStartStep = j;
        dragStartLength = 1;
        core.commitPattern();
    }
    repaint();
}

void StepSequencer::mouseDrag(const juce::MouseEvent& e)
{
    // The index is checked against the current count on every move, since the pattern may have
    // become shorter after the press.
    if (dragMode == 0 || dragNote < 0 || dragNote >= core.noteCount)
        return;
    const int j = stepAt(e.position.x);
    auto& note = core.notes[dragNote];
    if (dragMode == 1)
    {
        // The end stays fixed while the left edge moves, and at least one step remains. For a note
        // at 4 with length 3 the end is 7: dragging to step 2 gives start 2 and length 5, dragging
        // to step 9 gives start 6 and length 1.
        const int end = dragStartStep + dragStartLength;
        note.startStep = juce::jmin(end - 1, j);
        note.lengthSteps = end - note.startStep;
    }
    else
    {
        // Modes 2 and 3 both stretch the end. The lower limit keeps the length at 1 or more: from
        // start 4, step 9 gives length 6 and step 1 gives length 1.
        const int lastStep = juce::jlimit(dragStartStep, kSteps - 1, j);
        note.lengthSteps = lastStep - note.startStep + 1;
    }
    core.commitPattern();
    repaint();
}

void StepSequencer::mouseUp(const juce::MouseEvent&)
{
    dragMode = 0;
    dragNote = -1;
}
