#pragma once
// The deep-link integration: the program's own URL scheme.
#include "integrations/deep_link/settings.hpp"
#include "shell/integration.hpp"

namespace kelvaro::integrations::deep_link {

class DeepLink final : public shell::Integration {
public:
    [[nodiscard]] std::string_view name() const override { return "deep-link"; }
    std::expected<void, std::string> initialize(shell::IntegrationContext& context) override;
    // Main thread, after initialisation.
    [[nodiscard]] const Settings& settings() const { return settings_; }

private:
    Settings settings_;
};

}  // namespace kelvaro::integrations::deep_link
