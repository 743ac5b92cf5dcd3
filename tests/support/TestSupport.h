#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>

class VeskProcessor;

namespace vesk::test
{
// Points HOME at a fresh temporary folder for the lifetime of the object, so
// every file the instrument reads or writes (the "VESK" folder lives under
// ~/.config here) is private to one test. The previous HOME comes back after.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    juce::File home() const { return folder; }
    juce::File veskFolder() const; // ~/.config/VESK (may not exist yet)

private:
    juce::File folder;
    juce::String previousHome;
    bool hadHome = false;
};

// The usual fixture: private HOME, JUCE initialised on this thread, and a
// processor on the heap (it holds tens of megabytes of fixed buffers).
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<VeskProcessor> makeProcessor();
    // One made and prepared at 48 kHz with 512-sample blocks, as a host would.
    std::unique_ptr<VeskProcessor> makePreparedProcessor();

    std::unique_ptr<TempHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<VeskProcessor> processor;
};
} // namespace vesk::test
