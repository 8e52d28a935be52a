// Loading the embedded definitions and converting values: the work done at
// start-up and for every polled value.
#include <benchmark/benchmark.h>

#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"

namespace {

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
    for (auto _ : state) {
        DefinitionDatabase database;
        benchmark::DoNotOptimize(database.LoadFromResource(IDR_DEFINITIONS));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FindEmbeddedResource(IDR_DEFINITIONS).size()));
}
BENCHMARK(BM_LoadEmbeddedDefinitions)->Unit(benchmark::kMicrosecond);

void BM_RawToValue(benchmark::State& state, const char16_t* name, bool imperial)
{
    const ParameterDef& parameter = EmbeddedParameter(name);
    uint32_t raw = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parameter.RawToValue(raw, imperial));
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
