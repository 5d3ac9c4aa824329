/*
 * Registers system-wide shortcuts through the desktop portal's GlobalShortcuts interface on the
 * session bus. make_portal_hotkeys probes for the interface and gives null where it gets no
 * answer. The first registration opens a session, and each one sends the whole list of shortcuts
 * through request(), which blocks until the portal's Response signal or a time limit. Activated
 * and Deactivated signals then reach on_signal, which records the held shortcuts and calls the
 * press handler. The bindings belong to the main thread, while the held shortcuts are guarded by a
 * mutex. A second class stands in where no such service exists.
 */
#include "platform/linux/portal_hotkeys.hpp"

#include <X11/Xlib.h>
#include <gio/gio.h>

#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/glib_handles.hpp"
#include "platform/linux/session_bus.hpp"
#include "platform/linux/x11_keysyms.hpp"
#include "platform/linux_rules/desktop_bus.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
// A method call of the portal; and its answer on the request, for which the desktop may ask the
// user first. The main thread waits for both, so neither may be long.
constexpr int portal_call_limit_ms = 3000;
// The limits add up: one request can block for about 3 + 10 = 13 seconds, and a first registration
// makes two requests, CreateSession and BindShortcuts.
constexpr int answer_limit_ms = 10000;

// The code is the portal's response code where there was a response, and 0 for failures found on
// this side.
HotKeyError portal_failure(std::string message, int code = 0) {
    return {HotKeyError::Kind::System, code, std::move(message)};
}

// The portal's answer to one request: its response code (0 done, 1 cancelled by the user, 2 other)
// and its results.
struct PortalAnswer {
    // Tells an answer that arrived from the initial values; the code starts at 2 so that an
    // unfilled answer does not read as done.
    bool came = false;
    guint32 code = 2;
    VariantRef results;
};

// The entries of bound_ are those the portal has confirmed: a registration is added after its
// answer, while an unregistration removes its entry at once. An entry in bound_ implies an open
// session.
class PortalHotKeys final : public HotKeys {
public:
    PortalHotKeys(ObjectRef<GDBusConnection> bus, std::string portal_owner)
        : bus_(std::move(bus)), portal_owner_(std::move(portal_owner)) {}

    ~PortalHotKeys() override {
        // The callbacks hold a bare pointer to this object, so they must end before it does. Zero
        // marks a subscription that was never made.
        for (guint subscription : {activated_, deactivated_, late_answers_})
            if (subscription) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
        // Closing the session gives up its shortcuts. No callback is passed, so the destructor
        // does not wait for the reply.
        if (session_)
            g_dbus_connection_call(bus_.get(), portal_name, session_->c_str(), "org.freedesktop.portal.Session",
                                   "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, portal_call_limit_ms, nullptr,
                                   nullptr, nullptr);
    }
    // A copy would share subscription ids and a session that the first destructor ends, and the
    // signals would still go to the original object.
    PortalHotKeys(const PortalHotKeys&) = delete;
    PortalHotKeys& operator=(const PortalHotKeys&) = delete;

    std::expected<void, HotKeyError> register_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key,
                                                     std::uint32_t id) override {
        expect_main_thread();
        // An id can be used once, and so can a combination of modifiers and key: the same
        // combination under another id is refused below.
        if (bound_.contains(id)) return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, 0, {}});
        for (const auto& [other_id, other] : bound_)
            if (other.modifiers == modifiers && other.virtual_key == virtual_key)
                return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, 0, {}});
        // The portal takes keys by their keysym names. Xlib looks these up in its own tables and
        // needs no display for it, so this works on Wayland too.
        const unsigned long keysym = keysym_of(virtual_key);
        const char* name = keysym ? XKeysymToString(keysym) : nullptr;
        if (!name) return std::unexpected(portal_failure("the desktop portal has no name for this key"));
        // Refused at once, because another request could block the main thread for the full limits
        // again.
        if (late_) return std::unexpected(portal_failure("the desktop portal has not answered an earlier request"));
        if (!session_)
            if (auto made = create_session(); !made) return std::unexpected(made.error());
        // Worked on as a copy, so that a refused or unanswered request leaves bound_ as it was.
        auto wanted = bound_;
        wanted.emplace(id, Binding{modifiers, virtual_key, name});
        // The portal takes a session's whole list at a time: with ids 1 and 2 bound, registering 3
        // sends 1, 2 and 3.
        auto answer = request("BindShortcuts", [&](const std::string& token) {
            GVariantBuilder list;
            g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
            for (const auto& [each, binding] : wanted) add_shortcut(&list, each, binding);
            // g_variant_new finishes and clears the builder passed by address, and takes over the
            // floating value that options() returns.
            return g_variant_new("(oa(sa{sv})s@a{sv})", session_->c_str(), &list, "", options(token));
        });
        if (!answer) return std::unexpected(answer.error());
        // A response code of 0 does not mean that each shortcut was bound; the ones that were are
        // listed in the results.
        if (!bound_in(**answer, id))
            return std::unexpected(portal_failure("the desktop did not bind the shortcut " +
                                                  linux_rules::portal_trigger(modifiers, name)));
        bound_ = std::move(wanted);
        return {};
    }

    // The portal binds a session's whole list at once: the others are bound again, without waiting.
    std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t id) override {
        expect_main_thread();
        auto it = bound_.find(id);
        if (it == bound_.end()) return std::unexpected(HotKeyError{HotKeyError::Kind::NotRegistered, 0, {}});
        // From here on_signal finds no entry for the id and drops its signals, whatever the portal
        // does with the call below.
        bound_.erase(it);
        {
            // The matching Deactivated would be ignored now, so the id would otherwise count as
            // held for good.
            std::lock_guard lock(held_mutex_);
            held_.erase(id);
        }
        // While an answer is outstanding no list is sent. The entry is gone from bound_ all the
        // same, so the next list that is sent leaves it out.
        if (session_ && !late_) {
            GVariantBuilder list;
            g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
            for (const auto& [each, binding] : bound_) add_shortcut(&list, each, binding);
            g_dbus_connection_call(
                bus_.get(), portal_name, portal_path, shortcuts_interface, "BindShortcuts",
                g_variant_new("(oa(sa{sv})s@a{sv})", session_->c_str(), &list, "", options(next_token())), nullptr,
                G_DBUS_CALL_FLAGS_NONE, portal_call_limit_ms, nullptr, nullptr, nullptr);
        }
        return {};
    }

    void set_press_handler(std::function<void(const HotKeyPress&)> on_press) override {
        expect_main_thread();
        on_press_ = std::move(on_press);
    }

    // Down from the portal's Activated to its Deactivated.
    bool is_key_down(std::uint32_t virtual_key) override {
        // The lock, not the main thread, protects held_, so this may be asked from other threads.
        // The search goes by key because held_ is indexed by id: Ctrl+K and Alt+K are two ids with
        // one key, and either one held makes K count as down.
        std::lock_guard lock(held_mutex_);
        for (const auto& [id, key] : held_)
            if (key == virtual_key) return true;
        return false;
    }

private:
    struct Binding {
        std::uint32_t modifiers = 0;
        std::uint32_t virtual_key = 0;
        std::string keysym_name;
    };

    // Adds one entry to the list for BindShortcuts. The id travels as decimal text, 7 as "7", and
    // on_signal and bound_in rely on that same form.
    static void add_shortcut(GVariantBuilder* list, std::uint32_t id, const Binding& binding) {
        GVariantBuilder details;
        g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
        const auto description = linux_rules::portal_shortcut_description(binding.modifiers, binding.keysym_name);
        const auto trigger = linux_rules::portal_trigger(binding.modifiers, binding.keysym_name);
        g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(description.c_str()));
        // Only a preference: the desktop or the user may settle on another trigger, and signals
        // name the shortcut by its id, not by its keys.
        g_variant_builder_add(&details, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
        g_variant_builder_add(list, "(sa{sv})", std::to_string(id).c_str(), &details);
    }

    // The counter is shared with the session tokens, so no number comes twice. The first
    // registration uses kelvaro_session1 for the session, kelvaro2 for CreateSession and kelvaro3
    // for BindShortcuts.
    std::string next_token() { return "kelvaro" + std::to_string(++tokens_); }

    // Returns a floating value, which the caller must hand to g_variant_new through an "@a{sv}"
    // place so that it gets an owner. The session token is given for CreateSession alone.
    static GVariant* options(const std::string& token, const char* session_token = nullptr) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        if (session_token)
            g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token));
        return g_variant_builder_end(&options);
    }

    std::expected<void, HotKeyError> create_session() {
        const std::string session_token = "kelvaro_session" + std::to_string(++tokens_);
        auto answer = request("CreateSession", [&](const std::string& token) {
            return g_variant_new("(@a{sv})", options(token, session_token.c_str()));
        });
        if (!answer) return std::unexpected(answer.error());
        const char* handle = nullptr;
        // The handle is accepted as a plain string or as an object path. Either way the pointer
        // lends from the results, which answer keeps alive until the handle is copied below.
        if (!g_variant_lookup((*answer)->results.get(), "session_handle", "&s", &handle) &&
            !g_variant_lookup((*answer)->results.get(), "session_handle", "&o", &handle))
            return std::unexpected(portal_failure("the desktop portal made no shortcut session"));
        // A plain string may hold anything, while the "o" places in later calls need a valid
        // object path.
        if (!g_variant_is_object_path(handle))
            return std::unexpected(portal_failure("the desktop portal named its session wrongly"));
        session_ = handle;
        // request() has taken its private context off the thread by now, so these signals are
        // delivered by the main loop. Subscribed inside the wait, they would go to a context that
        // nobody runs afterwards.
        activated_ = subscribe("Activated");
        deactivated_ = subscribe("Deactivated");
        return {};
    }

    guint subscribe(const char* member) {
        // The session is the first argument, an object path, which the bus's argument match does not
        // compare: on_signal does.
        return g_dbus_connection_signal_subscribe(bus_.get(), portal_name, shortcuts_interface, member, portal_path,
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &PortalHotKeys::on_signal, this,
                                                  nullptr);
    }

    // Main loop: a shortcut of the session went down or up.
    static void on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
                          GVariant* parameters, gpointer data) {
        auto* self = static_cast<PortalHotKeys*>(data);
        if (!sender || self->portal_owner_ != sender) return;  // only the portal speaks for the desktop
        // Checked before the children are read, since reading them with formats that do not fit
        // the type is an error in GLib.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
        const char* session = nullptr;
        const char* shortcut = nullptr;
        g_variant_get_child(parameters, 0, "&o", &session);
        g_variant_get_child(parameters, 1, "&s", &shortcut);
        // The subscription does not filter by session, so signals for other sessions can arrive
        // here as well.
        if (!self->session_ || *self->session_ != session) return;
        std::uint32_t id = 0;
        const std::string_view text(shortcut);
        // The whole text must be a number: "12" gives 12, while "12x" is dropped because parsing
        // stops before its end, and an empty text is an error.
        if (auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
            error != std::errc{} || end != text.data() + text.size())
            return;
        auto it = self->bound_.find(id);
        if (it == self->bound_.end()) return;
        const bool down = std::string_view(member) == "Activated";
        {
            std::lock_guard lock(self->held_mutex_);
            if (!down) {
                // Erasing an id that is not held does nothing, so a stray Deactivated is harmless.
                self->held_.erase(id);
                return;
            }
            // A repeated activation of a shortcut still held is no new press.
            if (!self->held_.emplace(id, it->second.virtual_key).second) return;
        }
        // The lock is released by now, so the handler may call is_key_down or unregister_hotkey,
        // which take it themselves.
        if (self->on_press_) {
            auto on_press = self->on_press_;  // the handler may replace itself
            // The press is built before the call, so the handler may also remove this binding
            // without disturbing the values it was given.
            on_press({id, it->second.virtual_key});
        }
    }

    // Calls `method` with the arguments `make(token)` and waits for the portal's Response on the
    // request the token names, within the limits. Only the portal's own signals are dispatched
    // meanwhile, from a context of their own: no handler of the program runs inside the wait.
    template <class MakeArguments>
    std::expected<std::unique_ptr<PortalAnswer>, HotKeyError> request(const char* method, const MakeArguments& make) {
        const std::string token = next_token();
        // The request's path follows from the connection's unique name and the token, so it is
        // known before the call is made.
        std::string path = linux_rules::portal_request_path(g_dbus_connection_get_unique_name(bus_.get()), token);
        auto answer = std::make_unique<PortalAnswer>();
        // Lent to the signal callback by address, so the subscription must end before this
        // function returns.
        struct Wait {
            PortalAnswer* answer = nullptr;
            const std::string* owner = nullptr;
        } wait{answer.get(), &portal_owner_};
        const MainContextRef context{g_main_context_new()};
        // GDBus delivers signals to the context that is the thread's default at the time of
        // subscribing, so this must come before listen().
        g_main_context_push_thread_default(context.get());
        auto listen = [&](const char* on) {
            return g_dbus_connection_signal_subscribe(
                bus_.get(), portal_name, request_interface, "Response", on, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, gpointer data) {
                    auto* w = static_cast<Wait*>(data);
                    // The first answer from the portal's owner counts; a repeated one must not
                    // replace the results.
                    if (!sender || *w->owner != sender || w->answer->came) return;
                    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
                    w->answer->came = true;
                    GVariant* results = nullptr;
                    // The "@" gives a new reference to the results, which the answer takes over
                    // and which outlives the signal's parameters.
                    g_variant_get(parameters, "(u@a{sv})", &w->answer->code, &results);
                    w->answer->results.reset(results);
                },
                &wait, nullptr);
        };
        // Subscribed before the call, because the Response may follow the reply at once and would
        // otherwise be missed.
        guint subscription = listen(path.c_str());
        OwnedError error;
        VariantRef reply{g_dbus_connection_call_sync(bus_.get(), portal_name, portal_path, shortcuts_interface, method,
                                                     make(token), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                                                     portal_call_limit_ms, nullptr, put(error))};
        std::optional<HotKeyError> failed;
        if (!reply) {
            failed = portal_failure("the desktop portal refused " + std::string(method) + ": " + error_text(error));
        } else {
            const char* handle = nullptr;
            g_variant_get(reply.get(), "(&o)", &handle);
            if (path != handle) {  // a portal older than the rule for request paths
                // The wait moves to the path the portal really uses, and the old subscription ends
                // so that one id is left to release at the end.
                g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
                path = handle;
                subscription = listen(path.c_str());
            }
            // The handle points into the reply, so the reply is dropped only after the path has
            // been compared and copied.
            reply.reset();
            bool late = false;
            // The loop below blocks in each iteration; the timer sits on the same private context
            // so that it can wake the loop when no signal comes.
            const SourceRef timer{g_timeout_source_new(answer_limit_ms)};
            g_source_set_callback(
                timer.get(),
                [](gpointer flag) {
                    *static_cast<bool*>(flag) = true;
                    return G_SOURCE_REMOVE;
                },
                &late, nullptr);
            g_source_attach(timer.get(), context.get());
            while (!answer->came && !late) g_main_context_iteration(context.get(), TRUE);
            // An answer in time leaves the timer pending with a pointer to the local flag, so it
            // is destroyed here.
            g_source_destroy(timer.get());
            if (!answer->came) {
                // A late answer makes the portal usable again (see watch_late_answers).
                late_ = true;
                watch_late_answers();
                failed = portal_failure("the desktop portal did not answer " + std::string(method) + " in time");
            } else if (answer->code != 0) {
                // Code 1 is the user's own refusal and gets its own message; other codes count as
                // failures of the portal. The code is passed on either way.
                failed = portal_failure(answer->code == 1 ? "the shortcut was declined on the desktop"
                                                          : "the desktop portal failed " + std::string(method),
                                        int(answer->code));
            }
        }
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
        // Must match the push above on each path, which is why failures are kept in failed until
        // here and not returned where they occur.
        g_main_context_pop_thread_default(context.get());
        if (failed) return std::unexpected(*failed);
        return answer;
    }

    // After an answer that came too late, no request is made until the portal has answered again,
    // so that a page cannot keep the program waiting on it over and over.
    void watch_late_answers() {
        if (late_answers_) return;
        late_answers_ = g_dbus_connection_signal_subscribe(
            bus_.get(), portal_name, request_interface, "Response", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant*,
               gpointer data) {
                auto* self = static_cast<PortalHotKeys*>(data);
                if (sender && self->portal_owner_ == sender) self->late_ = false;
            },
            this, nullptr);
    }

    // Tells whether the portal's list of bound shortcuts names this id. An answer without a list
    // of the expected type counts as not bound.
    static bool bound_in(const PortalAnswer& answer, std::uint32_t id) {
        const VariantRef list{g_variant_lookup_value(answer.results.get(), "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))};
        if (!list) return false;
        bool found = false;
        const std::string wanted = std::to_string(id);
        GVariantIter iter;
        g_variant_iter_init(&iter, list.get());
        const char* each = nullptr;
        GVariant* details = nullptr;
        // Each round yields a new reference to the details, which the loop body has to drop even
        // though it does not read them.
        while (!found && g_variant_iter_next(&iter, "(&s@a{sv})", &each, &details)) {
            const VariantRef dropped(details);  // the shortcut's details: unused
            found = wanted == each;
        }
        return found;
    }

    ObjectRef<GDBusConnection> bus_;
    std::string portal_owner_;  // the portal's unique name on the bus
    // Empty until the first registration has made a session; later registrations use the same one.
    std::optional<std::string> session_;
    // Subscription ids, where 0 stands for none.
    guint activated_ = 0, deactivated_ = 0, late_answers_ = 0;
    bool late_ = false;
    unsigned tokens_ = 0;
    std::map<std::uint32_t, Binding> bound_;  // main thread
    std::function<void(const HotKeyPress&)> on_press_;

    // Guards held_ alone, and is not kept locked while the press handler runs.
    std::mutex held_mutex_;
    std::map<std::uint32_t, std::uint32_t> held_;  // ids activated and not deactivated, to their keys
};

// Stands in where a session has neither service, so that callers get an object whose registrations
// fail with a reason instead of a null pointer.
class AbsentHotKeys final : public HotKeys {
public:
    std::expected<void, HotKeyError> register_hotkey(std::uint32_t, std::uint32_t, std::uint32_t) override {
        return std::unexpected(
            portal_failure("this session offers no system-wide shortcuts: it has neither an X11 display "
                           "nor the desktop portal's GlobalShortcuts"));
    }
    std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t) override {
        // No registration can succeed here, so no id can be a registered one.
        return std::unexpected(HotKeyError{HotKeyError::Kind::NotRegistered, 0, {}});
    }
    void set_press_handler(std::function<void(const HotKeyPress&)>) override {}
    bool is_key_down(std::uint32_t) override { return false; }
};

}  // namespace

std::unique_ptr<HotKeys> make_portal_hotkeys() {
    expect_main_thread();
    auto bus = open_session_bus();
    if (!bus) return nullptr;
    // The interface's version answers only where a portal offers it (the call may start the portal).
    const VariantRef version{
        g_dbus_connection_call_sync(bus->get(), portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", shortcuts_interface, "version"), G_VARIANT_TYPE("(v)"),
                                    G_DBUS_CALL_FLAGS_NONE, portal_call_limit_ms, nullptr, nullptr)};
    // No portal, no such interface and no reply within the limit all end here, and the null result
    // lets the caller try another service.
    if (!version) return nullptr;
    // Asked after the version, since that call may have started the portal and the name has an
    // owner only while it runs. Signals carry this unique name as their sender, not the well-known
    // one.
    const VariantRef owner{g_dbus_connection_call_sync(bus->get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetNameOwner",
                                                       g_variant_new("(s)", portal_name), G_VARIANT_TYPE("(s)"),
                                                       G_DBUS_CALL_FLAGS_NONE, portal_call_limit_ms, nullptr, nullptr)};
    if (!owner) return nullptr;
    const char* name = nullptr;
    g_variant_get(owner.get(), "(&s)", &name);
    // The name points into owner, which lives until the constructor has copied it into its own
    // string.
    return std::make_unique<PortalHotKeys>(std::move(*bus), name);
}

std::unique_ptr<HotKeys> make_absent_hotkeys() { return std::make_unique<AbsentHotKeys>(); }

}  // namespace kelvaro::platform::linux_backend
