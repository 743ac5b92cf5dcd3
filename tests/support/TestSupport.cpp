/*
 * Gives a test its own HOME, the JUCE runtime and processors to work with. The order matters: HOME
 * is redirected before JUCE starts or a processor is made, and teardown runs in reverse. The
 * environment is shared by the whole process, so two TempHome objects must be nested, not
 * interleaved.
 */
#include "support/TestSupport.h"

#include "processor/VeskProcessor.h"

#include <cstdlib>
#include <unistd.h>

namespace vesk::test
{
TempHome::TempHome()
{
    if (const char* h = std::getenv("HOME"))
    {
        // An unset HOME is remembered apart from an empty one, so the destructor can unset it
        // again.
        hadHome = true;
        previousHome = h;
    }

    // ctest runs many test processes at once: a name of its own for each
    // process and attempt, so no two tests ever share a HOME.
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    do
        folder = temp.getChildFile("vesk-test-home-" + juce::String(static_cast<int>(::getpid())) + "-"
                                   + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
    while (folder.exists());
    folder.createDirectory();
    ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    if (hadHome)
        ::setenv("HOME", previousHome.toRawUTF8(), 1);
    else
        ::unsetenv("HOME");
    folder.deleteRecursively();
}

juce::File TempHome::veskFolder() const
{
    return folder.getChildFile(".config").getChildFile("VESK");
}

void ProcessorTest::SetUp()
{
    home = std::make_unique<TempHome>();
    juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void ProcessorTest::TearDown()
{
    // The processor goes first, while JUCE and its private folder still exist.
    processor.reset();
    juceInit.reset();
    home.reset();
}

std::unique_ptr<VeskProcessor> ProcessorTest::makeProcessor()
{
    return std::make_unique<VeskProcessor>();
}

std::unique_ptr<VeskProcessor> ProcessorTest::makePreparedProcessor()
{
    auto p = makeProcessor();
    // prepareToPlay does not itself store the rate and block size that JUCE's getters return.
    p->setRateAndBufferSizeDetails(48000.0, 512);
    p->prepareToPlay(48000.0, 512);
    return p;
}
} // namespace vesk::test
