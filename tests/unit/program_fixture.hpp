#pragma once
// The program's own manifest and the title of the main window it makes, for the tests that start
// the whole program on the in-process platform.
#include <string>

#include "manifest/app_manifest.hpp"

namespace program_fixture {

inline const std::string main_title = "Kelvaro - Học tiếng Đức";

inline kelvaro::manifest::AppManifest program_manifest() { return *kelvaro::manifest::build_manifest(); }

}  // namespace program_fixture
