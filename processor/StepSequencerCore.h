#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

struct ModulatedParam;

// One note of the sequencer grid.
struct SeqNote
{
    int32_t midiNote = -1; // -1: free entry
    int32_t startStep = 0;
    int32_t lengthSteps = 1;
};

// One stored pattern.
struct SeqPatternSlot
{
    static constexpr int kMaxNotes = 128;
    SeqNote notes[kMaxNotes];
    int32_t noteCount = 0;
    int32_t baseNote = 48;
    bool used = false;
};

// The 16-step note sequencer's clock, grid and stored patterns, owned by the
// processor and running with or without an editor. The clock runs on the
// audio thread and writes note events into the block's incoming MIDI; the
// sequencer component draws and edits it.
class StepSequencerCore
{
public:
    static constexpr int kNumSteps = 16;
    static constexpr int kMaxNotes = SeqPatternSlot::kMaxNotes;
    static constexpr int kNumSlots = 8;
    static constexpr float gate = 0.5f;
    static constexpr float stepBeats = 0.25f;

    StepSequencerCore();

    // --- audio thread ------------------------------------------------------
    void setSampleRate(double rate);
    void setBpm(float newBpm);
    void processSample(juce::MidiBuffer& midi, int sampleIndex);
    // The block's samples one by one; nothing at all while the clock stands
    // and no request waits (a request arriving meanwhile is taken at the top
    // of the next block).
    void processBlock(juce::MidiBuffer& midi, int numSamples);

    // Samples per step at the current tempo and speed records (at least 1).
    int stepLengthSamples() const;

    // --- message thread ----------------------------------------------------
    // Play on restarts the clock at step 0 and Play off releases every
    // sounding note; both are carried out by the audio thread.
    void setPlaying(bool shouldPlay);
    // Hands the edited grid (`notes`, `noteCount`) to the audio thread.
    void commitPattern();
    // Recalls a stored slot into the grid; false when the slot holds nothing.
    bool recallSlot(int slot);
    void saveSeqPatterns();
    void loadSeqPatterns();
    static juce::File getPatternFile();

    int baseNote = 48;
    SeqNote notes[kMaxNotes];
    int noteCount = 0;
    std::atomic<bool> playing { false };
    std::atomic<float> bpm { 120.0f };
    std::atomic<int> currentStep { 0 };
    double sampleRate = 44100.0;
    ModulatedParam* allSpeedParam = nullptr;
    ModulatedParam* allSpeedDepthParam = nullptr;
    int sampleCounter = 0;

    // Sounding notes are tracked by MIDI note number, not by grid position, so
    // deleting or moving a grid entry while it sounds can never strand it.
    bool noteSounding[128] = {};
    int noteEndStep[128] = {}; // step after the note's last step (may exceed 16)
    // The pattern entry that switched the pitch on: while it still holds that
    // pitch, its release follows the entry's start and length as they are
    // now; once an edit took it away, the end it had at its start holds.
    int noteOwner[128] = {};
    // A note that outlasts the cycle sounds until its start comes round again;
    // where it started and at which step start it was last switched on.
    int noteStartStep[128] = {};
    uint32_t noteStartStamp[128] = {};
    uint32_t stepStamp = 0;

    std::atomic<bool> stopRequested { false };
    std::atomic<bool> startRequested { false };
    // The speed records hold one value per block: their factor is taken in
    // setBpm, once per block, not on every sample.
    double speedFactor = 1.0;
    SeqPatternSlot slots[kNumSlots];

private:
    // The pattern the clock plays, as a triple buffer: the clock owns one
    // copy, the message thread fills another and swaps it with the waiting
    // one, so any number of edits before the clock looks never writes into
    // the copy it reads.
    struct PlayPattern
    {
        SeqNote notes[kMaxNotes];
        int count = 0;
    };
    static constexpr int kFreshPattern = 4;
    PlayPattern playPatterns[3];
    int playingPattern = 0;                  // audio thread's copy
    int fillingPattern = 2;                  // message thread's copy
    std::atomic<int> waitingPattern { 1 };   // index, | kFreshPattern when not yet taken
    int soundingCount = 0;

    void releaseAll(juce::MidiBuffer& midi, int sampleIndex);
    // True when the sounding pitch ends in this step (at its release point).
    bool releasesInStep(const PlayPattern& pattern, int pitch, int step) const noexcept;
};
