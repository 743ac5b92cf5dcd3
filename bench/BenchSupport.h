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

// A module order with every kind and every instance, for the benchmarks
// that want the most work the editor can be given.
inline constexpr const char* everyModuleOrder = "2,3,4,5,S,6,7,8,A,B,C,D,E,E,E,E,E,F,G,H,H,H,J,K,L,L,L,L,L,L,M,N,N,N,N,N,N,"
                                                 "O,P,Q,Q,Q,Q,Q,Q,Q,Q,R,T,U,W,X,Y,Y,Y,Y,Y,Y,Y,Y";
inline constexpr const char* everyModuleIndices = "0,0,0,0,0,1,2,3,0,0,0,0,0,1,2,3,4,0,0,0,1,2,0,0,0,1,2,3,4,5,0,0,1,2,3,4,5,"
                                                   "0,0,0,1,2,3,4,5,6,7,0,0,0,0,0,0,1,2,3,4,5,6,7";
} // namespace vesk::bench
