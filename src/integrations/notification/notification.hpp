#pragma once
// The notification integration: the page's Web notifications become desktop notifications.
// Commands of the group "notification" (all run on the workers):
//   notify {options}         queues one notification for the desktop (queue.hpp) and answers null
//   request_permission       "granted"
//   is_permission_granted    true
// and a page script that replaces the page's `window.Notification` with one that calls them.
#include <memory>

#include "integrations/notification/queue.hpp"
#include "shell/integration.hpp"

namespace kelvaro::integrations::notification {

class Notification final : public shell::Integration {
public:
    [[nodiscard]] std::string_view name() const override { return "notification"; }
    std::expected<void, std::string> initialize(shell::IntegrationContext& context) override;

private:
    // Stopped when the integration goes, after the workers that push to it.
    std::unique_ptr<NotificationQueue> queue_;
};

// The page script, with its Windows flag filled in.
std::string page_script();

}  // namespace kelvaro::integrations::notification
