#pragma once
// The global-shortcut integration: system-wide keyboard shortcuts claimed by the page.
#include <string>
#include <vector>

#include "shell/integration.hpp"

namespace kelvaro::integrations::global_shortcut {

class GlobalShortcut final : public shell::Integration {
public:
    // `shortcuts`: registered by the host itself at initialisation (this program passes none).
    explicit GlobalShortcut(std::vector<std::string> shortcuts = {}) : host_shortcuts_(std::move(shortcuts)) {}
    [[nodiscard]] std::string_view name() const override { return "global-shortcut"; }
    std::expected<void, std::string> initialize(shell::IntegrationContext&) override { return {}; }
    [[nodiscard]] const std::vector<std::string>& host_shortcuts() const { return host_shortcuts_; }

private:
    std::vector<std::string> host_shortcuts_;
};

}  // namespace kelvaro::integrations::global_shortcut
