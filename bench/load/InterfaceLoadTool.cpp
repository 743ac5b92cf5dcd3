// What an open editor costs the machine while the user does nothing: the
// instrument's processor with its editor on a real window (under a virtual
// display), optionally playing through the default audio device with a
// chord held, measured from /proc after it has settled. It can also write
// the standalone application's settings file, so that the real standalone
// starts with the same patch and window size.
//
//   vesk_interface_load [--width 800] [--height 700] [--patch init|rich|heavy|plain]
//                       [--notes 0] [--audio] [--settle 10] [--seconds 20] [--repaints] [--empty]
//                       [--every-module]
//   vesk_interface_load --settings-out ~/.config/VESK.settings [--width ..] [--height ..] [--patch ..]
//   vesk_interface_load --prepare-display
//
// --audio plays through the default audio device (a null sink will do: the
// waveform screen's pictures come from the audio thread); --notes holds that
// many notes of the benchmarks' chord from the start; --repaints also counts
// the repaints the editor's components ask for and the paints they get over
// the measured span, and lists the components that asked most; --empty
// shows a plain component of the same size instead of the editor, the floor
// the framework's window itself costs; --every-module shows every module
// of every kind, as the editor benchmarks do.
//
// --prepare-display only creates the window-manager atoms a bare X server
// lacks (see tests/support/TestDesktop.h) and ends; on a server started with
// -noreset they stay for the windows of programs started after it.
//
// Printed: the process's CPU time over the span in percent of one core, the
// message thread's and every other thread's that took more than 0.1 %.
#include "bench/BenchSupport.h"
#include "bench/patches/ReferencePatches.h"
#include "editor/VeskEditor.h"
#include "editor/VeskServices.h"
#include "processor/VeskProcessor.h"
#include "support/RepaintCounter.h"
#include "support/TestDesktop.h"
#include "support/ToolArguments.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

using vesk::tool::argument;

namespace
{
// Nanoseconds each thread of this process has run, by thread id, with its name.
struct ThreadTime
{
    juce::String name;
    double seconds = 0.0;
};

std::map<int, ThreadTime> threadTimes()
{
    std::map<int, ThreadTime> times;
    for (const auto& entry : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        const int tid = entry.getFileName().getIntValue();
        const auto schedstat = entry.getChildFile("schedstat").loadFileAsString();
        if (schedstat.isEmpty())
            continue;
        times[tid] = { entry.getChildFile("comm").loadFileAsString().trim(),
                       schedstat.upToFirstOccurrenceOf(" ", false, false).getLargeIntValue() * 1.0e-9 };
    }
    return times;
}

double processSeconds(const std::map<int, ThreadTime>& times)
{
    double total = 0.0;
    for (const auto& [tid, t] : times)
        total += t.seconds;
    return total;
}

bool writeStandaloneSettings(const juce::File& file, VeskProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    juce::PropertiesFile::Options options;
    options.applicationName = "VESK";
    options.filenameSuffix = ".settings";
    juce::PropertiesFile settings(file, options);
    settings.setValue("filterState", state.toBase64Encoding());
    return settings.save();
}
} // namespace

int main(int argc, char** argv)
{
    const juce::StringArray args = vesk::tool::arguments(argc, argv);

    const int width = argument(args, "--width", "800").getIntValue();
    const int height = argument(args, "--height", "700").getIntValue();
    const auto patchName = argument(args, "--patch", "init");
    const int notes = juce::jlimit(0, 64, argument(args, "--notes", "0").getIntValue());
    const bool audio = args.contains("--audio");
    const bool countRepaints = args.contains("--repaints");
    const double settleSeconds = argument(args, "--settle", "10").getDoubleValue();
    const double seconds = argument(args, "--seconds", "20").getDoubleValue();
    const auto settingsOut = argument(args, "--settings-out", {});

    juce::ScopedJuceInitialiser_GUI init;
    if (!vesk::test::prepareTestDesktop())
    {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    if (args.contains("--prepare-display"))
        return 0;
    installVeskServices();
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto processor = std::make_unique<VeskProcessor>();
    processor->prepareToPlay(rate, block);
    const auto* patch = vesk::patches::findReferencePatch(patchName);
    if (patch == nullptr)
    {
        std::fprintf(stderr, "unknown patch %s\n", patchName.toRawUTF8());
        return 1;
    }
    if (const auto error = vesk::patches::applyReferencePatch(*processor, *patch, rate, block); error.isNotEmpty())
    {
        std::fprintf(stderr, "%s\n", error.toRawUTF8());
        return 1;
    }
    if (args.contains("--every-module"))
        processor->setModuleOrder(vesk::bench::everyModuleOrder, vesk::bench::everyModuleIndices);
    processor->parameters.state.setProperty("windowWidth", width, nullptr);
    processor->parameters.state.setProperty("windowHeight", height, nullptr);

    if (settingsOut.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(settingsOut);
        file.getParentDirectory().createDirectory();
        if (!writeStandaloneSettings(file, *processor))
        {
            std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        return 0;
    }

    juce::AudioDeviceManager devices;
    juce::AudioProcessorPlayer player;
    if (audio)
    {
        const auto error = devices.initialiseWithDefaultDevices(0, 2);
        if (error.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr)
        {
            std::fprintf(stderr, "no audio device: %s\n", error.toRawUTF8());
            return 1;
        }
        player.setProcessor(processor.get());
        devices.addAudioCallback(&player);
    }

    // --empty: a plain component of the editor's size in the same window,
    // what the framework's window alone costs.
    struct Empty : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };
    std::unique_ptr<juce::Component> editor;
    if (args.contains("--empty"))
    {
        editor = std::make_unique<Empty>();
        editor->setSize(width, height);
    }
    else
    {
        editor.reset(processor->createEditorIfNeeded());
    }
    // The window holds the editor as a child, so that the counter sees every
    // paint of the editor itself (the window paints its top component
    // directly) and the painted area is counted once. It is opaque, as the
    // standalone's window is: the framework clears what it repaints in a
    // window that is not.
    struct Window : juce::Component
    {
        Window() { setOpaque(true); }
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    } window;
    window.setSize(editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible(*editor);
    window.setTopLeftPosition(20, 20);
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window.setVisible(true);

    if (audio)
        for (int i = 0; i < notes; ++i)
        {
            auto on = juce::MidiMessage::noteOn(1, vesk::patches::chordNote(i), 0.8f);
            on.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
            player.getMidiMessageCollector().addMessageToQueue(on);
        }

    // Attached before the settling: handing out its probes repaints every
    // component once.
    std::unique_ptr<vesk::test::RepaintCounter> counter;
    if (countRepaints)
        counter = std::make_unique<vesk::test::RepaintCounter>(*editor);
    // The message loop an application runs, which sleeps until the next
    // event (the loop that runs for a given time polls every millisecond).
    std::map<int, ThreadTime> before, after;
    double started = 0.0, span = 0.0;
    juce::Timer::callAfterDelay((int) (settleSeconds * 1000.0), [&] {
        if (counter != nullptr)
            counter->reset();
        before = threadTimes();
        started = juce::Time::getMillisecondCounterHiRes();
        juce::Timer::callAfterDelay((int) (seconds * 1000.0), [&] {
            span = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
            after = threadTimes();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    });
    juce::MessageManager::getInstance()->runDispatchLoop();

    std::printf("editor %dx%d, patch %s, %d notes, %s, %.1f s after %.1f s\n", editor->getWidth(), editor->getHeight(),
                patchName.toRawUTF8(), audio ? notes : 0, audio ? "audio device" : "no audio device", span,
                settleSeconds);
    std::printf("process %.2f %% of a core\n", 100.0 * (processSeconds(after) - processSeconds(before)) / span);
    const int mainThread = (int) ::getpid();
    for (const auto& [tid, t] : after)
    {
        const auto was = before.find(tid);
        const double share = 100.0 * (t.seconds - (was != before.end() ? was->second.seconds : 0.0)) / span;
        if (tid == mainThread || share > 0.1)
            std::printf("  thread %s%s %.2f %%\n", t.name.toRawUTF8(), tid == mainThread ? " (message thread)" : "", share);
    }
    if (counter != nullptr)
    {
        const auto* frame = counter->entryOf(*editor);
        const double area = (double) editor->getWidth() * editor->getHeight();
        std::printf("repaints asked %.1f/s, components painted %.1f/s, editor area painted %.0f px/s"
                    " (%.2f of the editor a second)\n",
                    counter->totalRequests() / span, counter->totalPaints() / span,
                    (double) frame->paintedPixels / span, (double) frame->paintedPixels / span / area);
        std::printf("requests paints requested-pixels component\n%s", counter->report(25).toRawUTF8());
    }

    if (audio)
    {
        devices.removeAudioCallback(&player);
        player.setProcessor(nullptr);
    }
    counter.reset();
    editor.reset();
    processor.reset();
    return 0;
}
