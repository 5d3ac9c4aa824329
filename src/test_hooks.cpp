#include "test_hooks.hpp"

#include <cstdlib>

namespace kelvaro::test_hooks {

std::string_view fault() {
#ifdef KELVARO_TEST_HOOKS
    const char* value = std::getenv("KELVARO_TEST_FAULT");
    return value ? value : "";
#else
    return "";
#endif
}

bool has_fault(std::string_view name) { return !name.empty() && fault() == name; }

void apply(manifest::AppManifest& manifest) {
    if (has_fault("deep-link-settings")) manifest.plugins["deep-link"] = {{"desktop", 42}};
}

}  // namespace kelvaro::test_hooks
