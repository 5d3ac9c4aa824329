/*
 * Connects page commands, the platform's notification service and the main window. A page's
 * request becomes a record with a key from the activations and goes to the queue, whose thread
 * shows it; the service's later events carry that key back, and a click or closing is then told to
 * the page's callback or, for a click without an owner, raises the window. Command and document
 * handlers hold the state by shared pointer and the service's handler by a weak one, so an event
 * that arrives late finds either a live group or nothing to do.
 */
#include "groups/notification/notification.hpp"

#include <atomic>

#include "bridge/bridge.hpp"
#include "bridge/delivery.hpp"
#include "bridge/scripts.hpp"
#include "groups/notification/activation.hpp"
#include "groups/notification/notification_data.hpp"
#include "groups/notification/toast.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::scripts {
// A const at namespace scope is private to its file unless declared `extern`; this names the
// script text defined elsewhere.
extern const std::string_view notification_js;
}  // namespace kelvaro::scripts

namespace kelvaro::groups::notification {

// Main thread, except `activations` (any thread) and `alive` (read by the posted tasks).
struct Notification::State {
    State(shell::App& a, BringForward b) : app(a), bring_forward(std::move(b)) {}
    shell::App& app;
    const BringForward bring_forward;
    Activations activations{Activations::Limits{}};
    std::atomic<bool> alive{true};

    // An empty function is the group's default, and calling an empty std::function would throw.
    void bring_forward_now() {
        if (bring_forward) bring_forward(app.handle());
    }

    void tell(const Activations::Tell& tell) {
        app.bridge().evaluate(tell.owner.webview, bridge::run_callback_script(
                                                      tell.owner.callback, bridge::write_value(tell.message.dump())));
    }

    // Main thread: what the person did.
    void on_event(const platform::NotificationEvent& event) {
        if (event.kind == platform::NotificationEventKind::Clicked) {
            // The token is drawn before it is known whether the notification has an owner; the
            // type of the outcome then decides between telling the page and raising the window.
            auto outcome = activations.click(event.key, Activations::Clock::now(), Activations::new_token());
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

// The page channel that hears of the notification's clicks and closing: its id alone, as the
// activations keep it for the calling web view.
struct ChannelId {
    std::uint32_t id = 0;
    static std::expected<ChannelId, std::string> from_json(const nlohmann::json& v) {
        if (!v.is_string()) return std::unexpected(support::type_mismatch(v, "a string"));
        auto id = bridge::PageChannel::parse(v.get_ref<const std::string&>());
        if (!id) return std::unexpected(std::move(id.error()));
        return ChannelId{*id};
    }
};

struct Notify {
    NotificationData options;
    std::optional<ChannelId> events;
    static constexpr auto members =
        std::tuple{bridge::argument("options", &Notify::options), bridge::argument("events", &Notify::events)};
};

struct Clicked {
    std::string token;
    static constexpr auto members = std::tuple{bridge::argument("token", &Clicked::token)};
};

Answer notify(Invocation& call, const Notify& a, const Program& program, platform::Notifications& service,
              NotificationQueue& queue, Activations& activations) {
    std::optional<Activations::Owner> owner;
    if (a.events) owner = Activations::Owner{call.webview, a.events->id};
    // Made before a key is taken, so that a failure here leaves no owner registered for a
    // notification that is never queued.
    auto record = make_record(a.options, program, service.executable_path());
    if (!record) return Answer::error(record.error());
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

Notification::~Notification() {
    if (service_) service_->set_event_handler({});
    // With the handler removed first, this flag stops the tasks already waiting in the event loop.
    // The weak pointer alone would not stop them, because the registered commands may still hold
    // the state.
    if (state_) state_->alive = false;
}

std::expected<void, std::string> Notification::initialize(shell::GroupContext& context) {
    const auto& manifest = context.manifest();
    const Program program{manifest.product_name, manifest.identifier,
                          context.platform().system().os_name() == "windows" ? '\\' : '/'};
    platform::Notifications& service = context.platform().notifications();
    queue_ = std::make_unique<NotificationQueue>(service, NotificationQueue::Limits{});
    NotificationQueue& queue = *queue_;
    state_ = std::make_shared<State>(context.app(), bring_forward_);
    // The handlers below capture this local copy and not `this`, so they keep the state alive for
    // as long as they exist.
    auto state = state_;

    // The service's events come on any thread; they are handled on the main thread while the
    // group lasts.
    platform::Platform& platform = context.platform();
    service_ = &service;
    service.set_event_handler([&platform, weak = std::weak_ptr(state)](const platform::NotificationEvent& event) {
        // The event is copied into the task, which runs after the handler has returned and its
        // reference may have ended.
        platform.event_loop().post([weak, event] {
            if (auto s = weak.lock(); s && s->alive) s->on_event(event);
        });
    });
    context.on_document_ended(
        [state](const std::string& webview, bool) { state->activations.forget_webview(webview); });

    bridge::Commands group("notification");
    group.async<Notify>("notify", [program, &service, &queue, state](Invocation& call, const Notify& a) {
        return notify(call, a, program, service, queue, state->activations);
    });
    group.sync<Clicked>("clicked", [state](Invocation& call, const Clicked& a) {
        // A token of 128 bits is 32 hexadecimal characters, so a real one passes the limit of 64,
        // and longer text is turned away without a lookup. The answer is null in either case: the
        // page does not learn whether its token counted.
        if (a.token.size() <= max_token &&
            state->activations.take_click(call.webview, a.token, Activations::Clock::now()))
            state->bring_forward_now();
        return Answer::json(nullptr);
    });
    group.async("request_permission", [](Invocation&) { return Answer::json("granted"); });
    group.async("is_permission_granted", [](Invocation&) { return Answer::json(true); });
    context.add_commands(std::move(group));
    context.add_page_script(page_script());
    return {};
}

}  // namespace kelvaro::groups::notification
