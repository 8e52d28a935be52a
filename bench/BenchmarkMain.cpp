// The main() of the Google Benchmark reports: the library's own, with
// "--smoke" (each benchmark for a moment) and an exit status that fails when
// no benchmark ran or one of them stopped with an error.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/ReportRun.h"

namespace {

// Long enough for a few iterations of the slowest benchmark, loading files.
constexpr const char* SMOKE_MIN_TIME = "--benchmark_min_time=0.01";

// The console's table, and what went wrong on the way. In colour on a
// terminal only, as the library's own table (which cannot be subclassed
// with its switches' choices).
class CCountingReporter : public benchmark::ConsoleReporter {
public:
    CCountingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            ++nRuns;
            if (run.error_occurred || run.iterations == 0)
                ++nFailed;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int nRuns = 0;
    int nFailed = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::CReportRun report(std::filesystem::path(argv[0]).filename().string(), argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = SMOKE_MIN_TIME;
    if (report.IsSmoke())
        args.push_back(minTime.data());
    int nArgs = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&nArgs, args.data());
    if (benchmark::ReportUnrecognizedArguments(nArgs, args.data()))
        return 1;
    CCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    report.ExpectCounted("benchmarks run", reporter.nRuns);
    report.ExpectDone("every benchmark without an error", reporter.nFailed == 0);
    return report.ExitStatus();
}
