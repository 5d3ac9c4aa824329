#pragma once
// The notification integration: the page's Web notifications become desktop notifications.
#include "shell/integration.hpp"

namespace kelvaro::integrations::notification {

class Notification final : public shell::Integration {
public:
    [[nodiscard]] std::string_view name() const override { return "notification"; }
    std::expected<void, std::string> initialize(shell::IntegrationContext&) override { return {}; }
};

}  // namespace kelvaro::integrations::notification
