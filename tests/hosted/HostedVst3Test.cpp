// Loads the built VESK.vst3 the way a host does, through the framework's own
// VST3 hosting, and checks what a host sees of it.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class HostedVst3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("vesk-hosted-home", "", false);
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        bundle = juce::File(VESK_VST3_BUNDLE_PATH);
    }

    void TearDown() override
    {
        init.reset();
        home.deleteRecursively();
    }

    std::unique_ptr<juce::AudioPluginInstance> load(juce::String& error)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, bundle.getFullPathName());
        if (found.isEmpty())
        {
            error = "no plug-in found in " + bundle.getFullPathName();
            return {};
        }
        description = *found[0];
        return format.createInstanceFromDescription(description, 48000.0, 512, error);
    }

    juce::File home, bundle;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

} // namespace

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
        buffer.clear();
        instance->processBlock(buffer, midi);
        EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f) << "block " << block;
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
