// Parsing outside JSON with a large object, as a hostile server answer or a settings file with many keys
// arrives, against a plain parse of the same text into the library's unordered DOM. The ratio of the two
// stays the same from 10,000 to 100,000 keys when the bounded parse is linear in the key count.

#include "engine/bounded_json.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

// {"key.0": "value 0", ...}: keys and values of the length a settings file or a row holds.
std::string objectText(int keys)
{
    std::string text = "{";
    for (int i = 0; i < keys; ++i) {
        if (i > 0)
            text += ',';
        text += "\"setting." + std::to_string(i) + "\":\"value " + std::to_string(i) + "\"";
    }
    text += '}';
    return text;
}

void BM_BoundedParse(benchmark::State& state)
{
    const std::string text = objectText(int(state.range(0)));
    for (auto _ : state) {
        auto parsed = engine::parseBoundedJson(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoundedParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainParse(benchmark::State& state)
{
    const std::string text = objectText(int(state.range(0)));
    for (auto _ : state) {
        nlohmann::json parsed = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
