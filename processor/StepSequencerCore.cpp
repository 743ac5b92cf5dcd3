#include "processor/StepSequencerCore.h"

#include "modulation/DebugLog.h"
#include "modulation/ModulatedParam.h"

#include <algorithm>
#include <cmath>

namespace
{
float speedScale(const ModulatedParam* p)
{
    if (p == nullptr)
        return 1.0f;
    const float v = const_cast<ModulatedParam*>(p)->getBlockValue();
    return v <= 0.5f ? 0.1f + 1.8f * v : 1.0f + 18.0f * (v - 0.5f);
}
} // namespace

StepSequencerCore::StepSequencerCore()
{
    loadSeqPatterns();
}

void StepSequencerCore::setSampleRate(double rate)
{
    sampleRate = rate;
    sampleCounter = 0;
}

void StepSequencerCore::setBpm(float newBpm)
{
    if (!std::isfinite(newBpm))
        newBpm = 120.0f;
    bpm.store(std::clamp(newBpm, 30.0f, 300.0f), std::memory_order_relaxed);
    speedFactor = (double) speedScale(allSpeedParam) * (double) speedScale(allSpeedDepthParam);
}

int StepSequencerCore::stepLengthSamples() const
{
    const double len = sampleRate * 60.0 / (double) bpm.load(std::memory_order_relaxed) * stepBeats / speedFactor;
    if (!(len >= 1.0))
        return 1;
    return (int) std::min(len, 1.0e9);
}

void StepSequencerCore::releaseAll(juce::MidiBuffer& midi, int sampleIndex)
{
    for (int n = 0; n < 128; ++n)
        if (noteSounding[n])
        {
            midi.addEvent(juce::MidiMessage::noteOff(1, n), sampleIndex);
            noteSounding[n] = false;
        }
    soundingCount = 0;
}

bool StepSequencerCore::releasesInStep(const PlayPattern& pattern, int pitch, int step) const noexcept
{
    const int owner = noteOwner[pitch];
    if (owner < 0 || owner >= pattern.count || pattern.notes[owner].midiNote != pitch)
        return noteEndStep[pitch] == step + 1;
    // The entry as it is now: lengthened it sounds on, shortened it ends at
    // its new last step, or in this step when that one already lies behind
    // the clock.
    const auto& note = pattern.notes[owner];
    const int end = note.startStep + note.lengthSteps;
    return end == step + 1 || (note.startStep <= step && end <= step);
}

void StepSequencerCore::processSample(juce::MidiBuffer& midi, int sampleIndex)
{
    if (stopRequested.exchange(false, std::memory_order_acq_rel))
    {
        releaseAll(midi, sampleIndex);
        midi.addEvent(juce::MidiMessage::allNotesOff(1), sampleIndex);
    }

    if (startRequested.exchange(false, std::memory_order_acq_rel))
    {
        // Play on: nothing of an earlier run may keep sounding.
        releaseAll(midi, sampleIndex);
        currentStep.store(0, std::memory_order_relaxed);
        sampleCounter = 0;
        playing.store(true, std::memory_order_relaxed);
    }

    if (!playing.load(std::memory_order_relaxed))
        return;

    const int stepLen = stepLengthSamples();
    const int step = currentStep.load(std::memory_order_relaxed);
    if ((waitingPattern.load(std::memory_order_relaxed) & kFreshPattern) != 0)
        playingPattern = waitingPattern.exchange(playingPattern, std::memory_order_acq_rel) & ~kFreshPattern;
    const auto& pattern = playPatterns[playingPattern];

    if (sampleCounter == 0)
    {
        ++stepStamp;
        for (int i = 0; i < pattern.count; ++i)
        {
            const auto& note = pattern.notes[i];
            if (note.midiNote < 0 || note.midiNote > 127 || note.startStep != step)
                continue;
            if (noteSounding[note.midiNote])
                midi.addEvent(juce::MidiMessage::noteOff(1, note.midiNote), sampleIndex);
            else
                ++soundingCount;
            midi.addEvent(juce::MidiMessage::noteOn(1, note.midiNote, 0.8f), sampleIndex);
            noteSounding[note.midiNote] = true;
            noteOwner[note.midiNote] = i;
            noteEndStep[note.midiNote] = note.startStep + note.lengthSteps;
            noteStartStep[note.midiNote] = note.startStep;
            noteStartStamp[note.midiNote] = stepStamp;

            if (DebugLog::wants("note"))
                DebugLog::getInstance().log("note", "SEQ noteOn: note=" + juce::String(note.midiNote)
                                                        + " step=" + juce::String(step)
                                                        + " sIdx=" + juce::String(sampleIndex));
        }

        // A note longer than the cycle is never released by its length: it
        // ends where it would have started again. When an edit or a recall
        // took it out of the pattern, nothing starts it here, so it is
        // released now instead of sounding until the clock stops.
        if (soundingCount > 0)
            for (int n = 0; n < 128; ++n)
                if (noteSounding[n] && noteEndStep[n] > kNumSteps && noteStartStep[n] == step
                    && noteStartStamp[n] != stepStamp)
                {
                    midi.addEvent(juce::MidiMessage::noteOff(1, n), sampleIndex);
                    noteSounding[n] = false;
                    --soundingCount;
                }
    }

    if (soundingCount > 0)
    {
        // A modulated step length can jump past the exact release sample, so
        // the release fires at or after it.
        const int offAt = std::max(0, stepLen - (int) ((1.0f - gate) * (float) stepLen));
        if (sampleCounter >= offAt)
            for (int n = 0; n < 128; ++n)
                if (noteSounding[n] && releasesInStep(pattern, n, step))
                {
                    midi.addEvent(juce::MidiMessage::noteOff(1, n), sampleIndex);
                    noteSounding[n] = false;
                    --soundingCount;
                }
    }

    if (++sampleCounter >= stepLen)
    {
        sampleCounter = 0;
        currentStep.store((step + 1) % kNumSteps, std::memory_order_relaxed);
    }
}

void StepSequencerCore::processBlock(juce::MidiBuffer& midi, int numSamples)
{
    if (!playing.load(std::memory_order_relaxed) && !startRequested.load(std::memory_order_relaxed)
        && !stopRequested.load(std::memory_order_relaxed))
        return;
    for (int i = 0; i < numSamples; ++i)
        processSample(midi, i);
}

void StepSequencerCore::setPlaying(bool shouldPlay)
{
    if (shouldPlay)
    {
        startRequested.store(true, std::memory_order_release);
    }
    else
    {
        playing.store(false, std::memory_order_relaxed);
        startRequested.store(false, std::memory_order_relaxed);
        stopRequested.store(true, std::memory_order_release);
    }
}

void StepSequencerCore::commitPattern()
{
    auto& target = playPatterns[fillingPattern];
    target.count = std::clamp(noteCount, 0, kMaxNotes);
    std::copy(notes, notes + target.count, target.notes);
    fillingPattern = waitingPattern.exchange(fillingPattern | kFreshPattern, std::memory_order_acq_rel)
                     & ~kFreshPattern;
}

bool StepSequencerCore::recallSlot(int slot)
{
    if (slot < 0 || slot >= kNumSlots || !slots[slot].used)
        return false;
    const auto& s = slots[slot];
    noteCount = std::clamp((int) s.noteCount, 0, kMaxNotes);
    std::copy(s.notes, s.notes + noteCount, notes);
    baseNote = s.baseNote;
    commitPattern();
    return true;
}

juce::File StepSequencerCore::getPatternFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("VESK")
        .getChildFile("seq_patterns.xml");
}

void StepSequencerCore::saveSeqPatterns()
{
    juce::XmlElement root("SeqPatterns");
    for (int k = 0; k < kNumSlots; ++k)
    {
        const auto& s = slots[k];
        if (!s.used)
            continue;
        auto* e = root.createNewChildElement("Slot");
        e->setAttribute("index", k);
        e->setAttribute("baseNote", (int) s.baseNote);
        e->setAttribute("noteCount", (int) s.noteCount);
        for (int i = 0; i < s.noteCount; ++i)
        {
            auto* n = e->createNewChildElement("N");
            n->setAttribute("m", (int) s.notes[i].midiNote);
            n->setAttribute("s", (int) s.notes[i].startStep);
            n->setAttribute("l", (int) s.notes[i].lengthSteps);
        }
    }
    auto file = getPatternFile();
    file.getParentDirectory().createDirectory();
    root.writeTo(file);
}

void StepSequencerCore::loadSeqPatterns()
{
    auto file = getPatternFile();
    if (!file.existsAsFile())
        return;
    auto xml = juce::parseXML(file);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase("SeqPatterns"))
        return;

    for (auto* e : xml->getChildIterator())
    {
        const int index = e->getIntAttribute("index", -1);
        if (index < 0 || index >= kNumSlots)
            continue;
        auto& s = slots[index];
        // The grid shows baseNote .. baseNote + 24: keep that inside MIDI.
        s.baseNote = std::clamp(e->getIntAttribute("baseNote", 48), 0, 127 - 24);
        s.noteCount = std::clamp(e->getIntAttribute("noteCount", 0), 0, kMaxNotes);
        int read = 0;
        for (auto* n : e->getChildIterator())
        {
            if (read >= s.noteCount)
                break;
            auto& note = s.notes[read++];
            const int m = n->getIntAttribute("m", -1);
            note.midiNote = (m >= 0 && m <= 127) ? m : -1;
            note.startStep = std::clamp(n->getIntAttribute("s", 0), 0, kNumSteps - 1);
            // A note may outlast the cycle (it then sounds until it starts
            // again): only lengths below one step are refused.
            note.lengthSteps = std::max(1, n->getIntAttribute("l", 1));
        }
        s.used = true;
    }
}
