#include "tray.hpp"

#include "test_hooks.hpp"

namespace kelvaro {

std::expected<void, std::string> setup_tray(shell::App&) {
    if (test_hooks::has_fault("setup-hook")) return std::unexpected("injected test fault");
    return {};
}

}  // namespace kelvaro
