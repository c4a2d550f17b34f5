// The benchmarks' main: the library's own, except that a benchmark which
// skipped with an error (no display, the game's port held, content not
// built) makes the program exit 1. The library reports such a run and still
// exits 0, and a script timing benchmarks would take the missing figure for
// a result.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Shows everything as the --benchmark_format reporter does and notes the
// runs that ended in an error.
struct ErrorWatch : benchmark::BenchmarkReporter {
    benchmark::BenchmarkReporter* shown = benchmark::CreateDefaultDisplayReporter();
    int failed = 0;

    bool ReportContext(const Context& context) override { return shown->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                ++failed;
        shown->ReportRuns(runs);
    }
    void Finalize() override { shown->Finalize(); }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorWatch watch;
    benchmark::RunSpecifiedBenchmarks(&watch);
    benchmark::Shutdown();
    if (watch.failed > 0) {
        std::fprintf(stderr, "%d benchmark run(s) could not run: see the errors above\n", watch.failed);
        return 1;
    }
    return 0;
}
