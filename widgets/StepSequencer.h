#pragma once

#include "processor/StepSequencerCore.h"
#include "widgets/LastDrawn.h"
#include "widgets/SlotButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The step sequencer's component: a piano-roll grid of 16 steps by 25 rows
// under a header of Play, octave, Save and eight pattern-slot buttons. It
// draws and edits the processor's sequencer core it is given; every edit is
// handed to the clock at once, and the clock tracks what it switched on by
// pitch, so no edit or recall can strand a sounding note.
class StepSequencer : public juce::Component, private juce::Timer
{
public:
    static constexpr int numRows = 25;

    explicit StepSequencer(StepSequencerCore& sequencerCore);
    ~StepSequencer() override;

    // Recalls a stored slot into the grid and shows it; false when the slot
    // holds nothing.
    bool recallSlot(int slot);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Grid geometry: cell width, row height (1 for an empty grid), and the
    // step and row under a local point (clamped into the grid).
    float cellWidth() const;
    float rowHeight() const;
    int stepAt(float x) const;
    int rowAt(float y) const;
    // The note name of a row label ("C3" for 48).
    static juce::String noteName(int midiNote);

    StepSequencerCore& core;

    SlotButton playButton { "Play" };
    SlotButton octUpButton { "Oct+" };
    SlotButton octDownButton { "Oct-" };
    SlotButton saveButton { "Save" };
    SlotButton slotButtons[StepSequencerCore::kNumSlots];

    bool saveMode = false;
    int dragMode = 0; // 0 none, 1 left edge, 2 right edge, 3 stretching a new note
    int dragNote = -1;
    int dragStartStep = 0;
    int dragStartLength = 0;
    juce::Rectangle<int> gridArea;

    // The 30 Hz follow of the play position: only from the columns the play
    // head left and entered on (to the right edge) is repainted. Public so
    // tests can step it.
    void timerCallback() override;
    // The grid column of a step, with the smoothing of its edges.
    juce::Rectangle<int> stepColumn(int step) const;

private:
    struct PlayPicture
    {
        bool playing = false;
        int step = 0;
        bool operator==(const PlayPicture& other) const noexcept
        {
            return playing == other.playing && (!playing || step == other.step);
        }
    };
    LastDrawn<PlayPicture> drawnPlay;
    void slotClicked(int slot);
    void deleteNote(int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepSequencer)
};
