// Offline render of the real processor: a MIDI file or a built-in chord
// pattern in, a WAV file out, and the CPU time per second of audio printed.
// The real-time load is the audio thread's own CPU time inside the audio
// block, as a host's meter measures it, so it holds still while other work
// crowds the machine; the wall-clock time beside it does not. The slowest
// block's CPU time is given against the block's length, with its time.
//
//   vesk_render [--midi file.mid] [--out out.wav] [--seconds 4] [--rate 48000]
//               [--block 512] [--notes 1] [--start 0] [--spread 0] [--repeat 0]
//               [--patch init|rich|heavy|plain] [--restore] [--state-in file]
//               [--state-out file] [--float] [--worst-from 0] [--worst-to end]
//               [--midi-out file.mid] [--block-log file.csv]
//
// --patch applies a reference patch; --restore then saves the patched state
// and restores it into a fresh processor, the way a host reopens a session;
// --state-in restores a saved state into the processor before it is prepared
// (as a host does); --state-out saves the state after the patch is applied;
// --float writes 32-bit float samples. The built-in chord starts --start
// seconds into the render, its notes one after another over --spread
// seconds, and is released three quarters of the way to the end (or to the
// next repeat); --repeat plays it again every so many seconds. --midi-out
// writes the notes played as a MIDI file, so that a build without these
// options can play the same. The slowest block is looked for between
// --worst-from and --worst-to: the blocks before a time can be left out (a
// voice's first use touches fresh memory) or only the first pass looked at.
// The minor page faults taken inside the audio block (first touches of
// memory) are counted where the system tells them. --block-log writes every
// block's start time, CPU time in percent of its length and page faults, one
// block a line, to look at the spikes.
#include "bench/patches/ReferencePatches.h"
#include "editor/VeskServices.h"
#include "processor/VeskProcessor.h"
#include "support/ToolArguments.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#if defined(__linux__)
#include <sys/resource.h>
#endif

using vesk::tool::argument;

namespace
{
// The chord of `notes` notes from `start`, the notes `spread` seconds apart
// in all, released three quarters of the way to `end`.
void addChord(juce::MidiMessageSequence& seq, int notes, double start, double spread, double end)
{
    for (int i = 0; i < notes; ++i)
    {
        const int note = vesk::patches::chordNote(i);
        seq.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), start + spread * (double) i / (double) notes);
        seq.addEvent(juce::MidiMessage::noteOff(1, note), start + (end - start) * 0.75);
    }
}

juce::MidiMessageSequence builtInPattern(int notes, double start, double spread, double repeat, double seconds)
{
    juce::MidiMessageSequence seq;
    if (repeat > 0.0)
        for (double from = start; from < seconds; from += repeat)
            addChord(seq, notes, from, spread, std::min(from + repeat, seconds));
    else
        addChord(seq, notes, start, spread, seconds);
    seq.sort();
    seq.updateMatchedPairs();
    return seq;
}

// Writes the sequence (times in seconds) as a one-track MIDI file at 120
// beats per minute, 960 ticks per second.
bool writeMidi(const juce::MidiMessageSequence& seq, const juce::File& file)
{
    constexpr int ticksPerQuarter = 480;
    juce::MidiMessageSequence track;
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        auto m = seq.getEventPointer(i)->message;
        m.setTimeStamp(std::round(m.getTimeStamp() * 2.0 * ticksPerQuarter));
        track.addEvent(m);
    }
    track.updateMatchedPairs();
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    midiFile.addTrack(track);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && midiFile.writeTo(out);
}

// Minor page faults of the calling thread so far (0 where not told).
long threadPageFaults()
{
#if defined(__linux__) && defined(RUSAGE_THREAD)
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}

// CPU time of the calling thread, as a host's load meter sees the audio
// thread: unlike wall-clock time it does not grow while the machine is busy
// with other work.
double threadCpuSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
#else
    return (double) std::clock() / CLOCKS_PER_SEC; // the process's, where the thread's is not offered
#endif
}
} // namespace

int main(int argc, char** argv)
{
    installVeskServices();
    const juce::StringArray args = vesk::tool::arguments(argc, argv);

    // Keep the user's own "VESK" folder out of the render.
    auto home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vesk-render-home", "", false);
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI init;
    const double rate = argument(args, "--rate", "48000").getDoubleValue();
    const int block = juce::jlimit(1, 16384, argument(args, "--block", "512").getIntValue());
    const double seconds = juce::jmax(0.1, argument(args, "--seconds", "4").getDoubleValue());
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argument(args, "--out", "vesk_render.wav"));

    juce::MidiMessageSequence sequence;
    const auto midiPath = argument(args, "--midi", {});
    if (midiPath.isNotEmpty())
    {
        juce::FileInputStream in(juce::File::getCurrentWorkingDirectory().getChildFile(midiPath));
        juce::MidiFile file;
        if (!in.openedOk() || !file.readFrom(in))
        {
            std::fprintf(stderr, "cannot read MIDI file %s\n", midiPath.toRawUTF8());
            return 1;
        }
        file.convertTimestampTicksToSeconds();
        for (int t = 0; t < file.getNumTracks(); ++t)
            sequence.addSequence(*file.getTrack(t), 0.0);
        sequence.updateMatchedPairs();
    }
    else
    {
        const double start = juce::jlimit(0.0, seconds, argument(args, "--start", "0").getDoubleValue());
        const double spread = juce::jlimit(0.0, seconds, argument(args, "--spread", "0").getDoubleValue());
        const double repeat = juce::jlimit(0.0, seconds, argument(args, "--repeat", "0").getDoubleValue());
        sequence = builtInPattern(juce::jlimit(1, 64, argument(args, "--notes", "1").getIntValue()), start, spread,
                                  repeat, seconds);
    }
    const auto midiOut = argument(args, "--midi-out", {});
    if (midiOut.isNotEmpty() && !writeMidi(sequence, juce::File::getCurrentWorkingDirectory().getChildFile(midiOut)))
    {
        std::fprintf(stderr, "cannot write MIDI file %s\n", midiOut.toRawUTF8());
        return 1;
    }

    auto processor = std::make_unique<VeskProcessor>();
    const auto stateIn = argument(args, "--state-in", {});
    if (stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (!juce::File::getCurrentWorkingDirectory().getChildFile(stateIn).loadFileAsData(state) || state.isEmpty())
        {
            std::fprintf(stderr, "cannot read state file %s\n", stateIn.toRawUTF8());
            return 1;
        }
        processor->setStateInformation(state.getData(), (int) state.getSize());
    }
    processor->prepareToPlay(rate, block);

    const auto patchName = argument(args, "--patch", {});
    if (patchName.isNotEmpty())
    {
        const auto* patch = vesk::patches::findReferencePatch(patchName);
        if (patch == nullptr)
        {
            std::fprintf(stderr, "unknown patch %s (init, rich, heavy or plain)\n", patchName.toRawUTF8());
            return 1;
        }
        const auto error = vesk::patches::applyReferencePatch(*processor, *patch, rate, block);
        if (error.isNotEmpty())
        {
            std::fprintf(stderr, "patch %s: %s\n", patchName.toRawUTF8(), error.toRawUTF8());
            return 1;
        }
        if (args.contains("--restore"))
        {
            juce::MemoryBlock state;
            processor->getStateInformation(state);
            processor = std::make_unique<VeskProcessor>();
            processor->setStateInformation(state.getData(), (int) state.getSize());
            processor->prepareToPlay(rate, block);
        }
    }

    const auto stateOut = argument(args, "--state-out", {});
    if (stateOut.isNotEmpty())
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        if (!juce::File::getCurrentWorkingDirectory().getChildFile(stateOut).replaceWithData(state.getData(), state.getSize()))
        {
            std::fprintf(stderr, "cannot write state file %s\n", stateOut.toRawUTF8());
            return 1;
        }
    }

    const int total = (int) (seconds * rate);
    const int worstFrom = (int) (juce::jmax(0.0, argument(args, "--worst-from", "0").getDoubleValue()) * rate);
    const int worstTo = (int) (juce::jlimit(0.0, seconds, argument(args, "--worst-to", juce::String(seconds)).getDoubleValue()) * rate);
    juce::AudioBuffer<float> all(2, total);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    int nextEvent = 0;
    double wallSeconds = 0.0, threadSeconds = 0.0, worstBlock = 0.0;
    int worstStart = 0;
    long faults = 0, worstFaults = 0;
    std::unique_ptr<juce::FileOutputStream> blockLog;
    if (const auto logPath = argument(args, "--block-log", {}); logPath.isNotEmpty())
    {
        const auto logFile = juce::File::getCurrentWorkingDirectory().getChildFile(logPath);
        logFile.deleteFile();
        blockLog = std::make_unique<juce::FileOutputStream>(logFile);
        if (!blockLog->openedOk())
        {
            std::fprintf(stderr, "cannot write %s\n", logPath.toRawUTF8());
            return 1;
        }
        *blockLog << "seconds,percent,faults\n";
    }

    for (int start = 0; start < total; start += block)
    {
        const int n = juce::jmin(block, total - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, 0, n);
        midi.clear();
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& m = sequence.getEventPointer(nextEvent)->message;
            const int at = (int) (m.getTimeStamp() * rate);
            if (at >= start + n)
                break;
            if (m.isNoteOnOrOff())
                midi.addEvent(m, juce::jmax(0, at - start));
            ++nextEvent;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const long f0 = threadPageFaults();
        const double c0 = threadCpuSeconds();
        processor->processBlock(view, midi);
        const double used = threadCpuSeconds() - c0;
        const long blockFaults = threadPageFaults() - f0;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        threadSeconds += used;
        faults += blockFaults;
        if (blockLog != nullptr)
            *blockLog << juce::String((double) start / rate, 5) << "," << juce::String(used / ((double) n / rate) * 100.0, 2)
                      << "," << juce::String(blockFaults) << "\n";
        if (start >= worstFrom && start < worstTo && used / ((double) n / rate) > worstBlock)
        {
            worstBlock = used / ((double) n / rate);
            worstStart = start;
            worstFaults = blockFaults;
        }
        for (int c = 0; c < 2; ++c)
            all.copyFrom(c, start, view, c, 0, n);
    }

    out.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(new juce::FileOutputStream(out), rate, 2, args.contains("--float") ? 32 : 24, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer(all, 0, total))
    {
        std::fprintf(stderr, "cannot write %s\n", out.getFullPathName().toRawUTF8());
        return 1;
    }
    writer.reset();

    std::printf("rendered %.2f s at %.0f Hz in %d-sample blocks to %s\n", seconds, rate, block, out.getFullPathName().toRawUTF8());
    std::printf("real-time load: %.2f %% of one core (the audio thread's CPU time, %.3f s per second of audio)\n",
                threadSeconds / seconds * 100.0, threadSeconds / seconds);
    std::printf("slowest block: %.1f %% of its length, at %.3f s\n", worstBlock * 100.0, (double) worstStart / rate);
    std::printf("page faults inside the audio block: %ld (%ld in the slowest block)\n", faults, worstFaults);
    std::printf("wall-clock time: %.2f %% (%.3f s per second of audio)\n", wallSeconds / seconds * 100.0,
                wallSeconds / seconds);
    processor.reset();
    home.deleteRecursively();
    return 0;
}
