/*
 * Shows notifications for pages and carries what the person does with them back. `notify` turns
 * the page's options into a record, gives it a key from `activations` and queues it for the
 * platform service. The service's events return with that key and are posted to the main thread,
 * where they run the page's callback or bring the program forward. A page can also send a click's
 * token to `clicked` to bring it forward. The command handlers share one State, which can
 * therefore outlive the integration.
 */
#include "integrations/notification/notification.hpp"

#include <atomic>

#include "bridge/bridge.hpp"
#include "bridge/delivery.hpp"
#include "bridge/scripts.hpp"
#include "integrations/notification/activation.hpp"
#include "integrations/notification/notification_data.hpp"
#include "integrations/notification/toast.hpp"

namespace kelvaro::scripts {
extern const std::string_view notification_js;
}  // namespace kelvaro::scripts

namespace kelvaro::integrations::notification {

// Main thread, except `activations` (any thread) and `alive` (read by the posted tasks).
struct Notification::State {
    State(shell::App& a, BringForward b) : app(a), bring_forward(std::move(b)) {}
    shell::App& app;
    const BringForward bring_forward;
    Activations activations{Activations::Limits{}};
    // Needed besides the weak pointer: command handlers hold the State too, so it can still be
    // locked after the integration has ended.
    std::atomic<bool> alive{true};

    void bring_forward_now() {
        // An empty function is allowed and means that nothing is brought forward.
        if (bring_forward) bring_forward(app.handle());
    }

    // Runs the owner's callback in its web view, with the message written as a script value.
    void tell(const Activations::Tell& tell) {
        app.bridge().evaluate(tell.owner.webview, bridge::run_callback_script(
                                                      tell.owner.callback, bridge::write_value(tell.message.dump())));
    }

    // Main thread: what the person did.
    void on_event(const platform::NotificationEvent& event) {
        if (event.kind == platform::NotificationEventKind::Clicked) {
            auto outcome = activations.click(event.key, Activations::Clock::now(), Activations::new_token());
            // If there is a page to tell, it gets the message and the program is not brought
            // forward here; that waits for `clicked`. Otherwise it comes forward at once.
            if (auto* told = std::get_if<Activations::Tell>(&outcome)) tell(*told);
            else bring_forward_now();
        } else if (auto told = activations.close(event.key)) {
            tell(*told);
        }
    }
};

namespace {

using bridge::Answer;
using bridge::Invocation;

// Longer than any token the host hands out.
constexpr std::size_t max_token = 64;

// Checks everything before `activations` is touched, so a refused call leaves no entry behind. It
// uses no other part of the State, because the command is asynchronous and the rest belongs to the
// main thread.
Answer notify(Invocation& call, const Program& program, platform::Notifications& service, NotificationQueue& queue,
              Activations& activations) {
    auto options = call.arg<nlohmann::json>("options");
    if (!options) return options.error();
    auto events = call.optional_arg<std::string>("events");
    if (!events) return events.error();
    std::optional<Activations::Owner> owner;
    // Without `events` there is no owner, and so no page callback to run later.
    if (*events) {
        auto id = bridge::PageChannel::parse(**events);
        if (!id) return call.invalid("events", id.error());
        owner = Activations::Owner{call.webview, *id};
    }
    auto data = read_notification_data(*options);
    if (!data) return call.invalid("options", data.error());
    auto record = make_record(*data, program, service.executable_path());
    if (!record) return Answer::error(record.error());
    // The key is set before the record is queued, so an event that comes quickly already finds its
    // entry.
    record->key = activations.add(std::move(owner));
    // Refused only while the program ends, when there is no one left to notify.
    (void)queue.push(std::move(*record));
    return Answer::json(nullptr);
}

}  // namespace

std::string page_script() {
    // The page behaves the same on every desktop: as it does on Windows.
    return bridge::fill_placeholders(scripts::notification_js, {{"__IS_WINDOWS__", "true"}});
}

// The handler is removed first, so no new events are posted; clearing `alive` then stops tasks
// that are already waiting. Both pointers are null if initialisation never got that far.
Notification::~Notification() {
    if (service_) service_->set_event_handler({});
    if (state_) state_->alive = false;
}

std::expected<void, std::string> Notification::initialize(shell::IntegrationContext& context) {
    const auto& manifest = context.manifest();
    // The last member is the path separator: a backslash on Windows, a slash elsewhere.
    const Program program{manifest.product_name, manifest.identifier,
                          context.platform().system().os_name() == "windows" ? '\\' : '/'};
    platform::Notifications& service = context.platform().notifications();
    // Owned by the integration, while the `notify` handler has only a reference; the integration
    // must outlive its commands.
    queue_ = std::make_unique<NotificationQueue>(service, NotificationQueue::Limits{});
    NotificationQueue& queue = *queue_;
    state_ = std::make_shared<State>(context.app(), bring_forward_);
    auto state = state_;

    // The service's events come on any thread; they are handled on the main thread while the
    // integration lasts.
    platform::Platform& platform = context.platform();
    service_ = &service;
    // The weak pointer keeps waiting events from prolonging the State's life. The event is copied
    // into the task, as the service's reference need not last until it runs.
    service.set_event_handler([&platform, weak = std::weak_ptr(state)](const platform::NotificationEvent& event) {
        platform.event_loop().post([weak, event] {
            if (auto s = weak.lock(); s && s->alive) s->on_event(event);
        });
    });
    // Once a document has ended its callbacks are gone, so its web view's entries are dropped and
    // a later click is not sent to them.
    context.on_document_ended(
        [state](const std::string& webview, bool) { state->activations.forget_webview(webview); });

    bridge::CommandGroup group("notification");
    group.async("notify", [program, &service, &queue, state](Invocation& call) {
        return notify(call, program, service, queue, state->activations);
    });
    // Synchronous, because bringing the program forward uses main-thread state. An unknown or
    // overlong token is no error: the answer is null either way.
    group.sync("clicked", [state](Invocation& call) {
        auto token = call.arg<std::string>("token");
        if (!token) return token.error();
        // The length is tested first, so an overlong token is never looked up.
        if (token->size() <= max_token &&
            state->activations.take_click(call.webview, *token, Activations::Clock::now()))
            state->bring_forward_now();
        return Answer::json(nullptr);
    });
    // Both permission commands give fixed answers; the person is not asked.
    group.async("request_permission", [](Invocation&) { return Answer::json("granted"); });
    group.async("is_permission_granted", [](Invocation&) { return Answer::json(true); });
    context.add_command_group(std::move(group));
    context.add_page_script(page_script());
    return {};
}

}  // namespace kelvaro::integrations::notification
