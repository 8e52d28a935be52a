// Loading the embedded definitions and converting values: the work done at
// start-up and for every polled value; and what the user's definitions files
// add to the start: none (an empty or missing folder), and 20 files of the
// size of the largest embedded vehicle ("Legacy SS", 92 parameters, 3 maps).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "bench/UserDefinitionFiles.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/UserDefinitions.h"

namespace {

namespace fs = std::filesystem;

constexpr int USER_FILES = 20;

// The database is loaded once, on the first call, and the returned reference points into it for
// the rest of the run. Only the first module of the first vehicle is searched, and a name that is
// not found aborts the benchmark rather than timing something else.
const ParameterDef& EmbeddedParameter(const char16_t* name)
{
    static DefinitionDatabase database;
    static const bool loaded = database.LoadFromResource(IDR_DEFINITIONS);
    (void)loaded;
    for (const ParameterDef& p : database.vehicles.front().modules.front().parameters) {
        if (p.name == name)
            return p;
    }
    std::abort();
}

void BM_LoadEmbeddedDefinitions(benchmark::State& state)
{
    // Each iteration starts from an empty database, so every pass times a whole load.
    for (auto _ : state) {
        DefinitionDatabase database;
        benchmark::DoNotOptimize(database.LoadFromResource(IDR_DEFINITIONS));
    }
    // Reports throughput as the embedded blob's size once per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FindEmbeddedResource(IDR_DEFINITIONS).size()));
}
BENCHMARK(BM_LoadEmbeddedDefinitions)->Unit(benchmark::kMicrosecond);

// A folder of definitions files for the benchmark's lifetime.
class CUserFolder {
public:
    // The pid and count in the name keep concurrent runs, and the two argument values, in separate
    // folders. m_path is declared before m_nBytes, so it is already set when the files are written
    // into it.
    explicit CUserFolder(int count)
        : m_path(fs::temp_directory_path() / ("vorneth-bench-defs-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(count))),
          m_nBytes(bench::WriteUserDefinitionFiles(m_path, count))
    {
    }
    ~CUserFolder() { fs::remove_all(m_path); }

    // The second path is never created here.
    std::vector<std::string> Folders() const { return {m_path.string(), (m_path / "no-system-folder").string()}; }
    int64_t Bytes() const { return m_nBytes; }

private:
    fs::path m_path;
    int64_t m_nBytes = 0;
};

// What start-up reads: the embedded blob and whatever the folders hold.
void BM_LoadProgramDefinitions(benchmark::State& state)
{
    // Built outside the timing loop, so writing the files is not part of the measured time.
    const CUserFolder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DefinitionDatabase database;
        benchmark::DoNotOptimize(LoadProgramDefinitions(database, folder.Folders()));
        // The run expects 7 vehicles plus one per written file; any other count marks it as an
        // error.
        if (database.vehicles.size() != 7u + static_cast<size_t>(state.range(0)))
            state.SkipWithError("a definitions file was skipped");
    }
    state.SetBytesProcessed(state.iterations() * folder.Bytes());
    state.counters["files"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadProgramDefinitions)->Arg(0)->Arg(USER_FILES)->Unit(benchmark::kMillisecond);

void BM_RawToValue(benchmark::State& state, const char16_t* name, bool imperial)
{
    const ParameterDef& parameter = EmbeddedParameter(name);
    uint32_t raw = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parameter.RawToValue(raw, imperial));
        // Masking keeps raw within 0 to 255: 255 + 1 becomes 0.
        raw = (raw + 1) & 0xFF;
    }
}
BENCHMARK_CAPTURE(BM_RawToValue, numeric, u"Engine Speed", false);
BENCHMARK_CAPTURE(BM_RawToValue, signed, u"Spark Advance Trim", false);
BENCHMARK_CAPTURE(BM_RawToValue, boolean, u"Test Mode Connector", false);
BENCHMARK_CAPTURE(BM_RawToValue, imperial, u"Barometric Pressure", true);

void BM_ValueToRaw(benchmark::State& state)
{
    const ParameterDef& parameter = EmbeddedParameter(u"Spark Advance Trim");
    // Grows by 0.25 on each iteration without wrapping, so long runs convert ever larger values.
    float value = -2.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parameter.ValueToRaw(value, false));
        value += 0.25f;
    }
}
BENCHMARK(BM_ValueToRaw);

void BM_ParseDecimal(benchmark::State& state)
{
    const DefString text = u"-1234.5625";
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseDecimal(text));
}
BENCHMARK(BM_ParseDecimal);

}  // namespace
