// Cost of the permission check every page call pays, on the program's own table.
#include <cstdlib>
#include <iostream>

#include <benchmark/benchmark.h>

#include "bridge/permission_check.hpp"
#include "manifest/permissions.hpp"

namespace {

using kelvaro::bridge::LocalOrigin;
using kelvaro::bridge::OriginClass;
using kelvaro::bridge::PermissionChecker;

// The table is resolved once, on the first call, and the static keeps the checker for the rest of
// the process. If the permission data does not resolve, the error is printed and the process
// aborts, so no benchmark runs without a table.
const PermissionChecker& checker() {
    static const PermissionChecker instance = [] {
        auto table = kelvaro::bridge::resolve_permission_table(kelvaro::manifest::build_permission_data());
        if (!table) {
            std::cerr << table.error() << '\n';
            std::abort();
        }
        return PermissionChecker(std::move(*table));
    }();
    return instance;
}

void check(benchmark::State& state, const char* command, bool allowed) {
    // Fetched before the timed loop, so the cost of building the table on first use stays out of
    // the measurement.
    const auto& table = checker();
    const OriginClass origin = LocalOrigin{};
    for (auto _ : state) {
        auto grants = table.check_command(command, "main", "main", origin);
        // The expected verdict is checked in each iteration: a grant for plugin:window|set_title,
        // registered with false, marks the run as failed.
        if (grants.has_value() != allowed) state.SkipWithError("unexpected answer");
        benchmark::DoNotOptimize(grants);
    }
}

BENCHMARK_CAPTURE(check, allowed_window_title, "plugin:window|title", true);
BENCHMARK_CAPTURE(check, allowed_notification_notify, "plugin:notification|notify", true);
BENCHMARK_CAPTURE(check, refused_window_set_title, "plugin:window|set_title", false);

}  // namespace
