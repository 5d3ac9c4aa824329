#pragma once
// The page bridge: receives calls from the page over the "ipc" scheme and the message channel,
// checks them, runs the command of the named group and delivers the answer.
// Main thread, except where a member says otherwise.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bridge/commands.hpp"
#include "bridge/events.hpp"
#include "bridge/permission_check.hpp"
#include "bridge/request.hpp"
#include "platform/webview.hpp"
#include "support/task_runner.hpp"
#include "support/url/url.hpp"

namespace kelvaro::shell {
class App;
}

namespace kelvaro::bridge {

class Bridge {
public:
    Bridge(shell::App& app, PermissionTable table);
    ~Bridge();

    // Registers the "ipc" scheme, the message handler and the injected scripts on the application,
    // for every web view made afterwards.
    void install();
    void add_group(CommandGroup group);
    // A page script of a command group, injected after the bridge's own scripts.
    void add_page_script(std::string script);

    void handle_scheme_request(const std::string& webview, platform::HttpRequest request, platform::Responder respond);
    void handle_message(const std::string& webview, const std::string& text, const std::string& source_url);

    // Any thread: evaluates `script` in the web view labelled `webview` on the main thread (at
    // once when called there; scripts from one thread keep their order).
    void evaluate(const std::string& webview, std::string script);
    // Any thread: a page channel of `webview` with callback `id`.
    std::shared_ptr<PageChannel> page_channel(const std::string& webview, std::uint32_t id);
    // Any thread: the page's event listeners and the emitter, delivering through evaluate().
    Events& events() { return events_; }

    // Whether `url` counts as the application's own content.
    [[nodiscard]] OriginClass origin_class(std::string_view url) const;
    [[nodiscard]] const PermissionChecker& permissions() const { return checker_; }
    support::TaskRunner& workers() { return workers_; }

    // The page scripts in injection order, for a web view labelled `webview` in window `window`.
    [[nodiscard]] std::vector<std::string> injected_scripts(const std::string& window, const std::string& webview) const;

private:
    using Reply = std::function<void(Answer)>;
    void route(const std::string& webview, InvokeRequest request, Reply reply);
    // Where a message-channel answer goes, and whether it may use a callback channel.
    struct ReplyTo {
        std::uint32_t callback, error;
        bool channel_allowed;
    };
    void answer_message(const std::string& webview, const ReplyTo& to, Answer answer);
    Answer fetch(const InvokeRequest& request) const;

    shell::App& app_;
    PermissionChecker checker_;
    std::map<std::string, CommandGroup, std::less<>> groups_;
    std::vector<std::string> page_scripts_;
    Events events_;
    support::TaskRunner workers_;
    std::thread::id main_thread_ = std::this_thread::get_id();
    std::optional<std::pair<std::string, OriginClass>> origin_memo_;  // the last caller's address and class
};

}  // namespace kelvaro::bridge
