#pragma once
// The fuzz targets' invariant check.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzing {

// Stops the fuzzer with `what` when `ok` is false.
inline void require(bool ok, const char* what, std::string_view detail = {}) {
    if (ok) return;
    const std::string shown(detail.substr(0, 2000));
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, shown.c_str());
    std::abort();
}

}  // namespace fuzzing
