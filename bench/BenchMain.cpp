// The benchmarks' processors are built as the deliverables build theirs.
#include "editor/VeskServices.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    installVeskServices();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
