// Loads the built VESK.vst3 the way a host does, through the framework's own
// VST3 hosting, and checks what a host sees of it.
#include "hosted/HostedFixture.h"
#include "support/ParameterTable.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

using vesk::test::HostedVst3;

TEST_F(HostedVst3, LoadsWithItsNameCategoryAndBuses)
{
    ASSERT_TRUE(bundle.isDirectory()) << bundle.getFullPathName();
    juce::String error;
    auto instance = load(error);
    ASSERT_NE(instance, nullptr) << error;

    EXPECT_EQ(description.name, "VESK");
    EXPECT_EQ(description.manufacturerName, "Ardenvale");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.category, "Instrument|Synth");
    EXPECT_EQ(description.version, "0.1.0");

    EXPECT_EQ(instance->getBusCount(true), 0);
    ASSERT_EQ(instance->getBusCount(false), 1);
    EXPECT_EQ(instance->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(instance->acceptsMidi());
}

TEST_F(HostedVst3, RendersSilenceWithoutNotes)
{
    juce::String error;
    auto instance = load(error);
    ASSERT_NE(instance, nullptr) << error;

    instance->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // What the host's buffer held before: an instrument writes its whole
        // output, so nothing of it may come through.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, buffer.getNumSamples());
        instance->processBlock(buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            EXPECT_EQ(buffer.getMagnitude(ch, 0, 512), 0.0f) << "block " << block << ", channel " << ch;
    }
    instance->releaseResources();
}

TEST_F(HostedVst3, StateRoundTripsIntoASecondInstance)
{
    juce::String error;
    auto first = load(error);
    ASSERT_NE(first, nullptr) << error;
    auto second = load(error);
    ASSERT_NE(second, nullptr) << error;

    auto& params = first->getParameters();
    ASSERT_FALSE(params.isEmpty());
    auto* gain = params[0];
    gain->setValueNotifyingHost(0.25f);

    juce::MemoryBlock state;
    first->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    second->setStateInformation(state.getData(), (int) state.getSize());
    EXPECT_NEAR(second->getParameters()[0]->getValue(), 0.25f, 1e-6f);
}

namespace
{
juce::String hostedId(const juce::AudioProcessorParameter* p)
{
    auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(p);
    return hosted != nullptr ? hosted->getParameterID() : juce::String();
}

// The normalised default a host is told, computed from the table row.
double expectedNormalisedDefault(const vesk::test::ExpectedParameter& row)
{
    if (row.cycleSkip)
        return row.defaultValue == 0.0f ? 0.5 : -1.0; // centre of the travel; no other default is expected
    const double linear = (row.defaultValue - row.start) / (double) (row.end - row.start);
    return std::pow(linear, (double) row.skew);
}
} // namespace

// The wrapper lists the instrument's own parameters first, in creation order,
// then the bypass parameter it adds, then one parameter per MIDI channel and
// controller number. With a single program it adds no program parameter.
TEST_F(HostedVst3, HostSeesTheLayoutThenTheWrappersParameters)
{
    juce::String error;
    const auto expected = vesk::test::loadExpectedParameters(error);
    ASSERT_EQ(expected.size(), 778u) << error;

    auto instance = load(error);
    ASSERT_NE(instance, nullptr) << error;
    const auto& params = instance->getParameters();

    constexpr int midiChannels = 16, controllerNumbers = 130; // 128 CCs, aftertouch, pitch bend
    ASSERT_EQ(params.size(), 778 + 1 + midiChannels * controllerNumbers);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        auto* p = params[(int) i];
        SCOPED_TRACE("position " + std::to_string(row.position) + " " + row.id.toStdString());
        EXPECT_EQ(hostedId(p), juce::String(vesk::test::vst3ParamIdFor(row.id)));
        EXPECT_EQ(p->getName(128), row.name);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_TRUE(p->getLabel().isEmpty());
        EXPECT_NEAR(p->getDefaultValue(), expectedNormalisedDefault(row), 1e-6);
    }

    auto* bypass = params[778];
    EXPECT_EQ(instance->getBypassParameter(), bypass);
    EXPECT_EQ(hostedId(bypass), juce::String(0x62797073u)); // 'byps'
    EXPECT_EQ(bypass->getName(128), "Bypass");

    constexpr juce::uint32 firstControllerId = 0x6d636d00; // 'mdm' + index
    for (int i = 779; i < params.size(); ++i)
    {
        const int index = i - 779;
        auto* p = params[i];
        EXPECT_EQ(hostedId(p), juce::String(firstControllerId + (juce::uint32) index)) << i;
        EXPECT_EQ(p->getName(128), "MIDI CC " + juce::String(index / controllerNumbers) + "|"
                                       + juce::String(index % controllerNumbers)) << i;
        EXPECT_FALSE(p->isAutomatable()) << i;
    }
}

namespace
{
// Reaches the plug-in's own VST3 component, as a validator does.
struct ComponentGrabber : juce::ExtensionsVisitor
{
    void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    Steinberg::Vst::IComponent* component = nullptr;
};

juce::String toJuceString(const Steinberg::Vst::String128 text)
{
    juce::String out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += juce::String::charToString((juce::juce_wchar) text[i]);
    return out;
}
} // namespace

// The one program is published in a program list, under a name.
TEST_F(HostedVst3, ProgramListNamesItsOneProgram)
{
    juce::String error;
    auto instance = load(error);
    ASSERT_NE(instance, nullptr) << error;
    ComponentGrabber grabber;
    instance->getExtensions(grabber);
    ASSERT_NE(grabber.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ(grabber.component->queryInterface(Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE(units, nullptr);

    ASSERT_EQ(units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ(units->getProgramListInfo(0, list), Steinberg::kResultOk);
    EXPECT_EQ(list.programCount, 1);
    Steinberg::Vst::String128 name {};
    ASSERT_EQ(units->getProgramName(list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ(toJuceString(name), "Default");
    units->release();
}

// The Cycle Skip control's own mapping reaches the host: the host's value
// text at a normalised position is the mapped value, not a linear one.
TEST_F(HostedVst3, HostSeesTheCycleSkipMapping)
{
    juce::String error;
    auto instance = load(error);
    ASSERT_NE(instance, nullptr) << error;
    auto* cycleSkip = instance->getParameters()[52];
    ASSERT_EQ(cycleSkip->getName(128), "Cycle Skip");

    const std::pair<float, float> cases[] = { { 0.025f, -2.5f }, { 0.25f, -0.5556f }, { 0.5f, 0.0f }, { 0.975f, 2.5f } };
    for (auto [normalised, value] : cases)
        EXPECT_NEAR(cycleSkip->getText(normalised, 64).getFloatValue(), value, 1e-4f) << normalised;
}

#ifdef VESK_RENDER_TOOL
// The "rich" reference patch played through the loaded VST3 matches the same
// patch rendered in-process by the render tool: both restore one saved state
// (as a host reopening a project does), then play the same chord in the same
// blocks.
TEST_F(HostedVst3, RichPatchRendersAsItDoesInProcess)
{
    const juce::File tool(VESK_RENDER_TOOL);
    ASSERT_TRUE(tool.existsAsFile()) << tool.getFullPathName();
    const auto work = home.getChildFile("render");
    ASSERT_TRUE(work.createDirectory());
    const auto stateFile = work.getChildFile("rich.state");
    const auto wavFile = work.getChildFile("rich.wav");

    constexpr double rate = 48000.0, seconds = 1.0, start = 0.1;
    constexpr int block = 512, notes = 4;
    auto run = [&](juce::StringArray args) {
        args.insert(0, tool.getFullPathName());
        juce::ChildProcess child;
        if (!child.start(args))
            return juce::String("cannot start the render tool");
        const auto output = child.readAllProcessOutput();
        return child.getExitCode() == 0 ? juce::String() : output;
    };
    ASSERT_EQ(run({ "--patch", "rich", "--state-out", stateFile.getFullPathName(), "--seconds", "0.1", "--out",
                    work.getChildFile("unused.wav").getFullPathName() }),
              juce::String());
    ASSERT_EQ(run({ "--state-in", stateFile.getFullPathName(), "--float", "--notes", juce::String(notes), "--start",
                    juce::String(start), "--seconds", juce::String(seconds), "--block", juce::String(block), "--out",
                    wavFile.getFullPathName() }),
              juce::String());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(wavFile));
    ASSERT_NE(reader, nullptr);
    const int total = (int) reader->lengthInSamples;
    ASSERT_EQ(total, (int) (seconds * rate));
    juce::AudioBuffer<float> expected(2, total);
    ASSERT_TRUE(reader->read(&expected, 0, total, 0, true, true));

    juce::MemoryBlock state;
    ASSERT_TRUE(stateFile.loadFileAsData(state));
    juce::String error;
    auto instance = load(error);
    ASSERT_NE(instance, nullptr) << error;
    // A host hands the instrument's own state to its component; the framework's
    // host side wraps it in its own format.
    juce::XmlElement wrapped("VST3PluginState");
    wrapped.createNewChildElement("IComponent")->addTextElement(state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(wrapped, hostState);
    instance->setStateInformation(hostState.getData(), (int) hostState.getSize());
    instance->prepareToPlay(rate, block);

    // The tool's chord: note i is 36 + 7i mod 60, on at `start`, off three
    // quarters of the way from there to the end.
    const int onAt = (int) (start * rate);
    const int offAt = (int) ((start + (seconds - start) * 0.75) * rate);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    double maxDifference = 0.0, peakLevel = 0.0;
    for (int at = 0; at < total; at += block)
    {
        const int n = std::min(block, total - at);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, 0, n);
        view.clear();
        midi.clear();
        for (int i = 0; i < notes; ++i)
        {
            const int note = 36 + (i * 7) % 60;
            if (onAt >= at && onAt < at + n)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), onAt - at);
            if (offAt >= at && offAt < at + n)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), offAt - at);
        }
        instance->processBlock(view, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                maxDifference = std::max(maxDifference, (double) std::abs(view.getSample(c, i) - expected.getSample(c, at + i)));
                peakLevel = std::max(peakLevel, (double) std::abs(expected.getSample(c, at + i)));
            }
    }
    EXPECT_GT(peakLevel, 0.01) << "the patch sounds";
    EXPECT_LT(maxDifference, 1e-5 * std::max(1.0, peakLevel));
    RecordProperty("maxDifference", std::to_string(maxDifference));
}
#endif
