// Mono mode: the block's notes rewritten through a held-note stack.
#include "processor/VeskProcessor.h"
#include "engine/SynthVoice.h"

#include <algorithm>
#include <limits>

namespace
{
bool switchOn(const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && raw->load(std::memory_order_relaxed) > 0.5f;
}

// Removes every entry equal to note, keeping the order of the rest.
void removeNote(int32_t* notes, int32_t& count, int note) noexcept
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (notes[i] != note)
            notes[kept++] = notes[i];
    count = kept;
}
} // namespace

void VeskProcessor::applyMonoAction(const MonoAction& action) noexcept
{
    // The voice that plays the held notes is not known before the synthesiser
    // picks it, so the glide settings go to every voice; only the voices still
    // holding their key take a legato pitch change.
    for (auto* v : voices)
        if (v != nullptr)
        {
            v->glideTime = action.glideTime;
            v->glideOn = action.glideOn;
        }
    if (action.legatoNote < 0)
        return;
    const float hz = (float) juce::MidiMessage::getMidiNoteInHertz(action.legatoNote, 440.0);
    for (auto* v : voices)
        if (v != nullptr && v->isVoiceActive() && v->isKeyDown())
            v->noteHz = hz;
}

juce::MidiMessage VeskProcessor::soundingNoteOff(int channel, int note, int velocity) const
{
    // After legato changes the voice still plays under the note that started
    // it; a note-off for the note heard would find no voice and leave it
    // sounding.
    if (monoSoundingNote >= 0)
        return juce::MidiMessage::noteOff(monoSoundingChannel, monoSoundingNote, (juce::uint8) velocity);
    return juce::MidiMessage::noteOff(channel, note, (juce::uint8) velocity);
}

void VeskProcessor::processMono(juce::MidiBuffer& midi, int)
{
    monoActionCount = 0;
    const bool mono = switchOn(monoSwitchRaw[0]);
    const bool glideMode = switchOn(monoSwitchRaw[1]);
    const bool retrigger = switchOn(monoSwitchRaw[2]);
    ModulatedParam* glideRecord = paramRegistry.findByName("glideTime");
    const float glide = glideRecord != nullptr ? glideRecord->getBlockValue() : 0.0f;
    // The note-ons mono mode lets through restart the voice that played the
    // held notes, so it is the one voice that sounds and glides.
    synth.setMonoMode(mono);

    if (!mono)
    {
        if (monoHeldCount > 0)
        {
            monoHeldCount = 0;
            monoSoundingNote = -1;
            applyMonoAction({ 0, 0, 0.0f, false, -1 });
        }
        return;
    }

    // The voices take each action where it falls in the block (the voice
    // render is split there), so a note started earlier in the same block is
    // sounding when a legato change reaches it. Beyond the fixed storage an
    // action takes effect at once.
    int32_t eventCount = 0;
    auto act = [this, &eventCount](int pos, float time, bool on, int legatoNote) {
        const MonoAction action { pos, eventCount, time, on, legatoNote };
        if (monoActionCount < kMaxMonoActions)
            monoActions[monoActionCount++] = action;
        else
            applyMonoAction(action);
    };
    auto add = [this, &eventCount](const juce::MidiMessage& m, int pos) {
        monoMidi.addEvent(m, pos);
        ++eventCount;
    };

    monoMidi.clear();
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        const int pos = meta.samplePosition;
        if (m.isNoteOn(false))
        {
            const int note = m.getNoteNumber();
            const bool wasHeld = monoHeldCount > 0;
            removeNote(monoHeldNotes, monoHeldCount, note);
            // Note numbers are 0..127 and each is held once, so the stack never overflows.
            if (monoHeldCount < kMaxHeldNotes)
                monoHeldNotes[monoHeldCount++] = note;

            if (wasHeld && !retrigger)
            {
                act(pos, glide, true, note);
                continue;
            }
            act(pos, glide, glideMode || wasHeld, -1);
            if (wasHeld && monoHeldCount >= 2)
                add(soundingNoteOff(m.getChannel(), monoHeldNotes[monoHeldCount - 2], 0), pos);
            add(m, pos);
            monoSoundingNote = note;
            monoSoundingChannel = m.getChannel();
        }
        else if (m.isNoteOff(true))
        {
            const bool wasHeld = monoHeldCount > 0;
            removeNote(monoHeldNotes, monoHeldCount, m.getNoteNumber());
            if (monoHeldCount > 0)
            {
                act(pos, glide, true, monoHeldNotes[monoHeldCount - 1]);
                continue;
            }
            if (wasHeld)
                add(soundingNoteOff(m.getChannel(), m.getNoteNumber(), m.getVelocity()), pos);
            else
                add(m, pos);
            monoSoundingNote = -1;
        }
        else
        {
            add(m, pos);
        }
    }

    // Copied back rather than swapped: `midi` may be the host's buffer, and a
    // swap would leave this member with storage it might have to grow later.
    midi.clear();
    for (const auto meta : monoMidi)
        midi.addEvent(meta.data, meta.numBytes, meta.samplePosition);
}

void VeskProcessor::renderSynthWithMonoActions(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                               int numSamples)
{
    // Each stretch gets only its own events: the framework's render handles
    // every event of its buffer, also those past the stretch's end.
    auto next = midi.cbegin();
    int32_t handed = 0;
    int from = 0;
    auto renderUpTo = [&](int to, int32_t eventLimit) {
        monoSegmentMidi.clear();
        for (; next != midi.cend() && handed < eventLimit; ++next, ++handed)
        {
            const auto meta = *next;
            monoSegmentMidi.addEvent(meta.data, meta.numBytes, meta.samplePosition);
        }
        synth.renderNextBlock(buffer, monoSegmentMidi, from, to - from);
        from = to;
    };
    for (int32_t k = 0; k < monoActionCount; ++k)
    {
        const auto& action = monoActions[k];
        renderUpTo(std::clamp((int) action.position, from, numSamples), action.eventIndex);
        applyMonoAction(action);
    }
    renderUpTo(numSamples, std::numeric_limits<int32_t>::max());
}
