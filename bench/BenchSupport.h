#pragma once

// What every benchmark of the whole processor shares.
#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <ctime>
#include <memory>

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

// CPU time of the calling thread, as a host's load meter sees the audio
// thread: unlike wall-clock time it does not grow while other work crowds
// the machine.
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

// One private HOME for the whole benchmark program.
inline void usePrivateHome()
{
    static BenchHome home;
}

// JUCE's GUI side and a prepared processor with an editor on it; a
// benchmark that times the editor's construction, or sets the processor up
// before the editor reads it, leaves the editor to itself.
struct EditorRig
{
    enum Opening
    {
        withEditor,
        processorOnly
    };

    explicit EditorRig(Opening opening = withEditor)
    {
        usePrivateHome();
        processor = std::make_unique<VeskProcessor>();
        processor->prepareToPlay(48000.0, 512);
        if (opening == withEditor)
            editor = std::make_unique<VeskEditor>(*processor);
    }

    juce::ScopedJuceInitialiser_GUI init;
    std::unique_ptr<VeskProcessor> processor;
    std::unique_ptr<VeskEditor> editor;
};

// A module order with every kind and every instance, for the benchmarks
// that want the most work the editor can be given.
inline constexpr const char* everyModuleOrder = "2,3,4,5,S,6,7,8,A,B,C,D,E,E,E,E,E,F,G,H,H,H,J,K,L,L,L,L,L,L,M,N,N,N,N,N,N,"
                                                 "O,P,Q,Q,Q,Q,Q,Q,Q,Q,R,T,U,W,X,Y,Y,Y,Y,Y,Y,Y,Y";
inline constexpr const char* everyModuleIndices = "0,0,0,0,0,1,2,3,0,0,0,0,0,1,2,3,4,0,0,0,1,2,0,0,0,1,2,3,4,5,0,0,1,2,3,4,5,"
                                                   "0,0,0,1,2,3,4,5,6,7,0,0,0,0,0,0,1,2,3,4,5,6,7";
} // namespace vesk::bench
