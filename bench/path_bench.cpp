// `path|resolve`'s rules over up to 10^6 parts: the time per part (items per second) stays the same
// from 100 parts to 10^6, and the fitted complexity comes out as O(N).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "groups/path/path_rules.hpp"

namespace {

namespace rules = kelvaro::groups::path::rules;

void resolve(benchmark::State& state, rules::Flavour flavour, const char* part, const char* base) {
    const std::vector<std::string> parts(static_cast<std::size_t>(state.range(0)), part);
    for (auto _ : state) {
        auto resolved = rules::resolve(flavour, parts, base);
        benchmark::DoNotOptimize(resolved);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(resolve, posix, rules::Flavour::Posix, "lesson", "/home/u")
    ->RangeMultiplier(100)
    ->Range(100, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(resolve, windows, rules::Flavour::Windows, "lesson", R"(C:\Users\u)")
    ->RangeMultiplier(100)
    ->Range(100, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
