#pragma once
// The page bridge: receives calls from the page over the "ipc" scheme and the message channel,
// checks them, runs the command of the named group and delivers the answer. The checks are the
// caller's origin class and the permission table; the invoke key each call carries is readable by
// every script of the page and only keeps an earlier run's calls out: nothing rests on it.
// Main thread, except where a member says otherwise.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bridge/commands.hpp"
#include "bridge/events.hpp"
#include "bridge/host.hpp"
#include "bridge/permission_check.hpp"
#include "bridge/request.hpp"
#include "bridge/resources.hpp"
#include "platform/webview.hpp"
#include "support/task_runner.hpp"
#include "support/url/url.hpp"

namespace kelvaro::bridge {

class Bridge {
public:
    // Main thread: the thread that makes the bridge is the main thread.
    Bridge(Host& host, HostInfo info, PermissionTable table);
    ~Bridge();

    // A group's commands; before any web view exists.
    void add_commands(Commands commands);
    // A page script of a command group, injected after the bridge's own scripts in
    // the order added.
    void add_page_script(std::string script);

    // A request of the "ipc" scheme from web view `webview`.
    void handle_scheme_request(const std::string& webview, platform::HttpRequest request, platform::Responder respond);
    // A request of the built-in asset scheme. The program packages no page assets (its page comes
    // from the service), so every request is answered "not found" here: none reaches the network,
    // where any local server could answer for the asset origin and be taken for the program's own.
    static void handle_asset_request(const platform::HttpRequest& request, const platform::Responder& respond);
    // A string posted through the message channel by the document at `source_url`.
    // Where `reply` is set, an answer that is a JSON value of less than direct_json_limit bytes
    // goes back through it rather than as an evaluated script; what is not answered through it
    // lets it go unanswered ("" to the page).
    void handle_message(const std::string& webview, const std::string& text, const std::string& source_url,
                        const platform::MessageReply& reply = {});
    // Lets go of what the top document of web view `webview` made (cached bodies, page listeners,
    // resources, what the groups keep for it): a reload or a navigation replaced it, or its
    // engine's process ended. What the groups keep across documents (shortcuts) stays.
    void document_ended(const std::string& webview) { end_document(webview, false); }
    // Forgets what belongs to web view `webview`: it is gone, and its document with it.
    void webview_destroyed(const std::string& webview) { end_document(webview, true); }
    // Before any web view exists: `handler` runs for what a group keeps itself when a document
    // ends; `webview_gone` says whether its web view (and maybe its window) went with it.
    using DocumentEndedHandler = std::function<void(const std::string& webview, bool webview_gone)>;
    void add_document_ended_handler(DocumentEndedHandler handler);
    // Finishes the worker tasks and stops the workers; later asynchronous calls are not answered.
    // Before the windows and channels go.
    void shutdown();

    // Any thread: evaluates `script` in the web view labelled `webview` on the main thread. Scripts
    // run in the order they were handed over, whatever thread handed them over; on the main thread
    // with nothing queued, at once.
    void evaluate(const std::string& webview, std::string script);
    // Main thread: evaluates `script` at once, ahead of anything queued, or says why it cannot.
    std::expected<void, std::string> evaluate_now(const std::string& webview, const std::string& script);
    // Any thread: a page channel of `webview` with callback `id`.
    std::shared_ptr<PageChannel> page_channel(const std::string& webview, std::uint32_t id);
    // Any thread: the page's event listeners and the emitter, delivering through evaluate().
    Events& events() { return events_; }
    // Any thread: the objects pages hold by number.
    ResourceTable& resources() { return resources_; }

    // Any thread: whether `url` counts as the application's own content.
    [[nodiscard]] OriginClass origin_class(std::string_view url) const;
    [[nodiscard]] const PermissionChecker& permissions() const { return checker_; }
    // Any thread.
    [[nodiscard]] const HostInfo& info() const { return info_; }
    support::TaskRunner& workers() { return workers_; }

    // The page scripts in injection order, for a web view labelled `webview` in window `window`.
    [[nodiscard]] std::vector<std::string> injected_scripts(const std::string& window,
                                                            const std::string& webview) const;

private:
    using Reply = std::function<void(Answer)>;
    void route(const std::string& webview, InvokeRequest request, Reply reply);
    // Where a message-channel answer goes, and whether it may use a callback channel.
    struct ReplyTo {
        std::uint32_t callback, error;
        bool channel_allowed;
    };
    void answer_message(const std::string& webview, const ReplyTo& to, Answer answer,
                        const platform::MessageReply& reply);
    // The answer through the channel cache, or the error when it has no room.
    static std::string channel_or_error(const std::string& webview, const ReplyTo& to, Body body);
    Answer fetch(const std::string& webview, const OriginClass& origin, const InvokeRequest& request) const;
    void run_queued_scripts();
    void end_document(const std::string& webview, bool webview_gone);

    Host& host_;
    HostInfo info_;
    PermissionChecker checker_;
    std::map<std::string, Commands, std::less<>> groups_;
    std::vector<std::string> page_scripts_;
    Events events_;
    ResourceTable resources_;
    std::vector<DocumentEndedHandler> document_ended_handlers_;
    support::TaskRunner workers_;
    std::thread::id main_thread_ = std::this_thread::get_id();
    std::optional<std::pair<std::string, OriginClass>>
        origin_memo_;  // main thread: the last caller's address and class
    // Scripts handed over and not yet run, in order.
    std::mutex scripts_mutex_;
    std::deque<std::pair<std::string, std::string>> scripts_;
    bool scripts_posted_ = false;
};

}  // namespace kelvaro::bridge
