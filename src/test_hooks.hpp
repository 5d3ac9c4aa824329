#pragma once
// Failure paths the end-to-end tests reach on purpose. Compiled in only with KELVARO_TEST_HOOKS
// (development and sanitizer builds); release builds have none and read no environment.
#include <string_view>

#include "manifest/app_manifest.hpp"

namespace kelvaro::test_hooks {

// The fault named by KELVARO_TEST_FAULT, or empty. Known faults:
//   "context"            creating the manifest fails
//   "deep-link-settings" the deep-link integration gets settings it cannot read
//   "setup-hook"         the setup hook fails after the main window exists
std::string_view fault();
bool has_fault(std::string_view name);

// Applies the faults that alter the manifest.
void apply(manifest::AppManifest& manifest);

}  // namespace kelvaro::test_hooks
