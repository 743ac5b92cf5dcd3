// The benchmarks' processors are built as the deliverables build theirs.
#include "editor/VeskServices.h"
#include "tests/support/TestDesktop.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    installVeskServices();
    // One framework session for the whole run: the rigs' own initialisers
    // then only nest, so the display connection is opened once and never
    // reopened under cached window-system state.
    const juce::ScopedJuceInitialiser_GUI framework;
    // The editor benchmarks spawn modules that open windows of their own.
    vesk::test::prepareTestDesktop();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
