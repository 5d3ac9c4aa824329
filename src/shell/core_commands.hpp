#pragma once
// The core command groups every web view may reach (within the permission table).
#include "bridge/bridge.hpp"

namespace kelvaro::shell {

class App;

void register_core_groups(App& app, bridge::Bridge& bridge);

// The package kind the installer marked the executable with: "deb", "rpm", "appimage", "msi",
// "nsis", or empty when the mark names none of them.
std::string_view bundle_type();

}  // namespace kelvaro::shell
