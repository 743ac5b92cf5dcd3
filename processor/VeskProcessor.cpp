/*
 * Builds the processor and answers the host's fixed queries about name, programs, tail and MIDI.
 * Startup loading and the custom editor are reached through a shared table of hooks, each tested
 * for null before its call. The constructor writes a log header, runs the startup hook, fills its
 * binding tables and then appends a summary of the state that resulted.
 */
#include "processor/VeskProcessor.h"

#include "modulation/DebugLog.h"
#include "processor/ParameterLayout.h"
#include "processor/VeskFolder.h"
#include "processor/VeskProcessorHooks.h"

namespace
{
juce::File stateDebugFile()
{
    return getVeskFolder().getChildFile("state_debug.txt");
}
} // namespace

VeskProcessor::VeskProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // Created here, on the constructing thread, so its file is never first
    // opened from the audio thread.
    DebugLog::getInstance();

    writeStateDebugHeader();
    // Read once per construction, so the hook must be set before a processor is created. It runs
    // ahead of the loops below: the follower pointers are still null, and any macroId or
    // targetBase it wrote would be overwritten.
    if (auto* apply = veskProcessorHooks().applyStartupFiles)
        apply(*this);

    for (int i = 0; i < kNumMagMacroBindings; ++i)
    {
        magMacroBindings[i].macroId = kMagMacroNames[i].macroId;
        magMacroBindings[i].targetBase = kMagMacroNames[i].targetBase;
    }

    for (int i = 0; i < kNumWaveFollowers; ++i)
        waveFollowerPtrs[i] = &waveFollowers[i];

    appendStateDebugSummary();
}

VeskProcessor::~VeskProcessor() = default;

VeskProcessorHooks& veskProcessorHooks()
{
    // Built on the first call and shared by all processors in the process.
    static VeskProcessorHooks hooks;
    return hooks;
}

// "state_debug.txt" is rewritten by every construction, whatever the debug
// log's switch says. The folder is not created here: without it the writes
// simply fail.
void VeskProcessor::writeStateDebugHeader()
{
    auto file = stateDebugFile();
    file.replaceWithText("=== VESK State Debug ===\n", false, false, "\r\n");
    file.appendText("Constructor: calling loadStartupDefaults\n", false, false, "\r\n");
}

void VeskProcessor::appendStateDebugSummary()
{
    auto tree = parameters.copyState();
    // A missing property prints as NONE, which keeps it distinct from one stored as empty text.
    auto propertyText = [&tree](const char* name) -> juce::String {
        return tree.hasProperty(name) ? tree.getProperty(name).toString() : juce::String("NONE");
    };

    juce::String line;
    line << "Constructor after load: numProps=" << tree.getNumProperties()
         << " windowWidth=" << propertyText("windowWidth")
         << " sourceColour_2=" << propertyText("sourceColour_2") << "\n";
    stateDebugFile().appendText(line, false, false, "\r\n");
}

const juce::String VeskProcessor::getName() const { return "VESK"; }

void VeskProcessor::releaseResources() {}

double VeskProcessor::getTailLengthSeconds() const { return 0.0; }
bool VeskProcessor::acceptsMidi() const { return true; }
bool VeskProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* VeskProcessor::createEditor()
{
    // Without a hook the generic JUCE editor stands in, so hasEditor() can answer true either way.
    if (auto* create = veskProcessorHooks().createEditor)
        return create(*this);
    return new juce::GenericAudioProcessorEditor(*this);
}
bool VeskProcessor::hasEditor() const { return true; }
// Some hosts cope badly with zero programs, so one unnamed program is reported.
int VeskProcessor::getNumPrograms() { return 1; }
int VeskProcessor::getCurrentProgram() { return 0; }
void VeskProcessor::setCurrentProgram(int) {}
const juce::String VeskProcessor::getProgramName(int) { return {}; }
void VeskProcessor::changeProgramName(int, const juce::String&) {}
