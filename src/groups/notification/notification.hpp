#pragma once
// The notification group: the page's Web notifications become desktop notifications.
// Commands of the group "notification" (all but "clicked" run on the workers):
//   notify {options, events?} queues one notification for the desktop (queue.hpp) and answers null;
//                             `events`, a callback of the calling document, hears its clicks and
//                             closing (activation.hpp)
//   clicked {token}           the page let a click it heard take its course: the main window comes
//                             forward if the token is a recent click's of this web view; null
//   request_permission        "granted"
//   is_permission_granted     true
// and a page script that replaces the page's `window.Notification` with one that calls them.
// A click on a notification no document listens for brings the main window forward at once.
#include <functional>
#include <memory>

#include "groups/notification/queue.hpp"
#include "shell/app.hpp"
#include "shell/group.hpp"

namespace kelvaro::groups::notification {

class Notification final : public shell::Group {
public:
    // `bring_forward` shows the program's main window at a person's click. Main thread.
    using BringForward = std::function<void(shell::AppHandle)>;
    explicit Notification(BringForward bring_forward = {}) : bring_forward_(std::move(bring_forward)) {}
    ~Notification() override;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    [[nodiscard]] std::string_view name() const override { return "notification"; }
    std::expected<void, std::string> initialize(shell::GroupContext& context) override;

    struct State;  // shared with the platform's event handler and the tasks it posts

private:
    BringForward bring_forward_;
    std::shared_ptr<State> state_;
    platform::Notifications* service_ = nullptr;
    // Stopped when the group goes, after the workers that push to it.
    std::unique_ptr<NotificationQueue> queue_;
};

// The page script, with its Windows flag filled in.
std::string page_script();

}  // namespace kelvaro::groups::notification
