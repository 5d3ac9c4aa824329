#pragma once
// The page channels registered for application events, per web view and event name. Safe from any
// thread. The host fires no application-level event on this desktop yet; the channels are kept so
// a page's registration and removal behave as they will when it does.
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/delivery.hpp"

namespace kelvaro::groups::app {

class AppListeners {
public:
    // A second registration of the same channel for the same event replaces the first. Fails, with
    // the text the page receives, when the web view's document holds max_document_listeners
    // already or the event name is over max_listener_text (bridge/events.hpp).
    std::expected<void, std::string> add(const std::string& webview, const std::string& event,
                                         std::shared_ptr<bridge::PageChannel> channel);
    // An unknown pair is no error.
    void remove(const std::string& webview, const std::string& event, std::uint32_t channel_id);
    // Drops (and so ends) every channel of `webview`.
    void forget_webview(const std::string& webview);
    [[nodiscard]] std::size_t count(const std::string& webview, const std::string& event);

private:
    using Key = std::pair<std::string, std::string>;  // web view, event
    std::mutex mutex_;
    std::map<Key, std::vector<std::shared_ptr<bridge::PageChannel>>> channels_;
    std::map<std::string, std::size_t> counts_;  // channels per web view
};

}  // namespace kelvaro::groups::app
