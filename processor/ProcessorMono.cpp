// Mono mode: the block's notes rewritten through a held-note stack.
#include "processor/VeskProcessor.h"
#include "engine/SynthVoice.h"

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

void VeskProcessor::processMono(juce::MidiBuffer& midi, int)
{
    const bool mono = switchOn(monoSwitchRaw[0]);
    const bool glideMode = switchOn(monoSwitchRaw[1]);
    const bool retrigger = switchOn(monoSwitchRaw[2]);
    ModulatedParam* glideRecord = paramRegistry.findByName("glideTime");
    const float glide = glideRecord != nullptr ? glideRecord->getBlockValue() : 0.0f;

    // The voice that plays the held notes is not known before the synthesiser
    // picks it, so the glide settings go to every voice; only the voices still
    // holding their key take a legato pitch change.
    auto setGlide = [this](float time, bool on) {
        for (auto* v : voices)
            if (v != nullptr)
            {
                v->glideTime = time;
                v->glideOn = on;
            }
    };
    auto glideHeldVoicesTo = [this](int note) {
        const float hz = (float) juce::MidiMessage::getMidiNoteInHertz(note, 440.0);
        for (auto* v : voices)
            if (v != nullptr && v->isVoiceActive() && v->isKeyDown())
                v->noteHz = hz;
    };

    if (!mono)
    {
        if (monoHeldCount > 0)
        {
            monoHeldCount = 0;
            setGlide(0.0f, false);
        }
        return;
    }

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
                setGlide(glide, true);
                glideHeldVoicesTo(note);
                continue;
            }
            setGlide(glide, glideMode || wasHeld);
            if (wasHeld && monoHeldCount >= 2)
                monoMidi.addEvent(juce::MidiMessage::noteOff(m.getChannel(), monoHeldNotes[monoHeldCount - 2]), pos);
            monoMidi.addEvent(m, pos);
        }
        else if (m.isNoteOff(true))
        {
            removeNote(monoHeldNotes, monoHeldCount, m.getNoteNumber());
            if (monoHeldCount > 0)
            {
                setGlide(glide, true);
                glideHeldVoicesTo(monoHeldNotes[monoHeldCount - 1]);
                continue;
            }
            monoMidi.addEvent(m, pos);
        }
        else
        {
            monoMidi.addEvent(m, pos);
        }
    }

    // Copied back rather than swapped: `midi` may be the host's buffer, and a
    // swap would leave this member with storage it might have to grow later.
    midi.clear();
    for (const auto meta : monoMidi)
        midi.addEvent(meta.data, meta.numBytes, meta.samplePosition);
}
