#pragma once

// What every benchmark of the whole processor shares.
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vesk::bench
{
// Points HOME at a private temporary folder for the benchmark run, so the
// user's own "VESK" folder never takes part in a measurement.
struct BenchHome
{
    BenchHome()
    {
        home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vesk-bench-home", "", false);
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~BenchHome() { home.deleteRecursively(); }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    juce::File home;
};

// One private HOME for the whole benchmark program.
inline void usePrivateHome()
{
    static BenchHome home;
}
} // namespace vesk::bench
