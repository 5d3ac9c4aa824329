// Cost of parsing URLs: every input of the web-platform-tests URL data, with its base when it
// has one (bases are parsed beforehand). The per_url counter is the mean time per input.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/url/url.hpp"

namespace {

namespace url = kelvaro::support::url;

// The base is kept already parsed and by value, so run can pass its address to the parser; it
// stays empty for inputs parsed on their own.
struct Case {
    std::string input;
    std::optional<url::Url> base;
};

// Splits the data into two disjoint sets: false keeps the entries whose base is null, true those
// that have one. A file that is absent or malformed gives an empty vector, which run reports as an
// error.
std::vector<Case> load_cases(bool with_base) {
    std::ifstream stream(KELVARO_TEST_DATA "/wpt-url/urltestdata.json");
    // With exceptions turned off, a failed parse yields a discarded value, which is not an array
    // and takes the early return.
    const auto data = nlohmann::json::parse(stream, nullptr, false);
    std::vector<Case> cases;
    if (!data.is_array()) return cases;
    for (const auto& entry : data) {
        if (!entry.is_object()) continue;
        const auto& base = entry.at("base");
        if (base.is_null() == with_base) continue;
        Case c{entry.at("input").get<std::string>(), std::nullopt};
        if (with_base) {
            auto parsed = url::parse(base.get<std::string>());
            // An entry whose base does not parse is left out, otherwise it would be timed as if it
            // had none.
            if (!parsed) continue;
            c.base = std::move(*parsed);
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

void run(benchmark::State& state, const std::vector<Case>& cases) {
    if (cases.empty()) {
        state.SkipWithError("no URL test data");
        return;
    }
    for (auto _ : state) {
        for (const Case& c : cases) {
            // The result is not checked, so inputs that the parser refuses count towards the mean
            // as well.
            auto result = url::parse(c.input, c.base ? &*c.base : nullptr);
            benchmark::DoNotOptimize(result);
        }
    }
    // One iteration parses the whole set, so 3 iterations over 200 cases count as 600 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cases.size()));
    // Seconds per URL, printed with an SI prefix ("250n" is 250 ns).
    state.counters["per_url"] = benchmark::Counter(
        static_cast<double>(cases.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseAbsolute(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static reads the file only once.
    static const auto cases = load_cases(false);
    run(state, cases);
}

void BM_ParseAgainstBase(benchmark::State& state) {
    static const auto cases = load_cases(true);
    run(state, cases);
}

void BM_Href(benchmark::State& state) {
    const auto parsed = url::parse("https://user:pw@hoc.kelvaro.app:8443/chat/room/1?q=a%20b#section");
    for (auto _ : state) benchmark::DoNotOptimize(parsed->href());
}

}  // namespace

BENCHMARK(BM_ParseAbsolute);
BENCHMARK(BM_ParseAgainstBase);
BENCHMARK(BM_Href);
