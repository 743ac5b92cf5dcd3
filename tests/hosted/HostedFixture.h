#pragma once

// A host's view of the instrument: the built VESK.vst3 loaded through the
// framework's own VST3 hosting, with HOME in a fresh folder so the start-up
// files it reads are the test's own.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vesk::test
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

    std::unique_ptr<juce::AudioPluginInstance> load(juce::String& error, double sampleRate = 48000.0,
                                                    int blockSize = 512)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, bundle.getFullPathName());
        if (found.isEmpty())
        {
            error = "no plug-in found in " + bundle.getFullPathName();
            return {};
        }
        description = *found[0];
        return format.createInstanceFromDescription(description, sampleRate, blockSize, error);
    }

    // The user folder the instrument reads its start-up files from.
    juce::File userFolder() const { return home.getChildFile(".config").getChildFile("VESK"); }

    juce::File home, bundle;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace vesk::test
