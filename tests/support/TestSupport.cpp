#include "support/TestSupport.h"

#include "processor/VeskProcessor.h"

#include <cstdlib>

namespace vesk::test
{
TempHome::TempHome()
{
    if (const char* h = std::getenv("HOME"))
    {
        hadHome = true;
        previousHome = h;
    }

    folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getNonexistentChildFile("vesk-test-home", "", false);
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
    processor.reset();
    juceInit.reset();
    home.reset();
}

std::unique_ptr<VeskProcessor> ProcessorTest::makeProcessor()
{
    return std::make_unique<VeskProcessor>();
}
} // namespace vesk::test
