#pragma once
// Page events: named messages with a JSON payload. The page subscribes through the event command
// group and hears them through its bridge callbacks; the host files, per web view, which page
// listeners exist and what they target, and delivers each emit as a script evaluated in the web
// views that have listeners of that name. Listeners registered by host code hear every emit too.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvaro::bridge {

// The page's listener store and the dispatcher the delivery scripts call (globals on `window`).
inline constexpr std::string_view listeners_object = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view listeners_function = "__internal_unstable_listeners_function_id__";

inline constexpr std::string_view invalid_event_name_text =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// What one document may keep listening at once, through the event group and through the app
// group's listeners each: listeners, and bytes of one listener's event name and target label.
inline constexpr std::size_t max_document_listeners = 10000;
inline constexpr std::size_t max_listener_text = 4096;

// The refusal when `webview` holds `count` listeners already, or when one listener's texts are
// `text_bytes` long; nothing when the listener fits.
std::optional<std::string> listener_over_budget(std::size_t count, std::size_t text_bytes);

// Letters and digits of any script, "-", "/", ":" and "_"; nothing else.
bool is_valid_event_name(std::string_view name);

// A command's event name member (the event group's and the app group's listeners): a string that
// is_valid_event_name accepts.
struct EventName {
    std::string value;
    static std::expected<EventName, std::string> from_json(const nlohmann::json& value);
};

// The event prefix followed by `suffix`: the names of the host's window and web view events.
std::string host_event(std::string_view suffix);

// Any thread: the next event identifier, from one counter for the whole process.
std::uint32_t next_event_id();

// Whom a listener wants to hear, or whom an emit is aimed at.
struct EventTarget {
    enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
    Kind kind = Kind::Any;
    std::string label;  // empty for Any and App

    // The page's target object ({kind, label}); fails with the detail of an argument error.
    static std::expected<EventTarget, std::string> from_json(const nlohmann::json& value);
    [[nodiscard]] nlohmann::json to_json() const;
    friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// What an emit is aimed at: everyone (a plain emit), a target as the page names one, or the host's
// own filters for the events of a window or of a web view.
struct EmitScope {
    enum class Kind { Everyone, Target, ToWindow, ToWebview };
    Kind kind = Kind::Everyone;
    EventTarget target;  // Target
    std::string label;   // ToWindow, ToWebview

    static EmitScope everyone() { return {}; }
    static EmitScope to(EventTarget target) { return {Kind::Target, std::move(target), {}}; }
    static EmitScope to_window(std::string label) { return {Kind::ToWindow, {}, std::move(label)}; }
    static EmitScope to_webview(std::string label) { return {Kind::ToWebview, {}, std::move(label)}; }
};

// Whether a listener with target `listener` hears an emit aimed at `scope`.
bool scope_matches(const EmitScope& scope, const EventTarget& listener);

// The registry of listeners and the emitter. Every member is safe from any thread.
class Events {
public:
    // Evaluates `script` in the web view labelled `webview`, or fails with the reason it could not be
    // started. Called with the registry locked: it must not call back into this object.
    using Deliver = std::function<std::expected<void, std::string>(const std::string& webview, std::string script)>;
    // Evaluates a script in the web view that calls listen.
    using Evaluate = std::function<std::expected<void, std::string>(std::string script)>;
    // A host listener: the event name and the payload as JSON text. Runs on the emitting thread.
    using HostHandler = std::function<void(const std::string& event, const std::string& payload)>;

    explicit Events(Deliver deliver) : deliver_(std::move(deliver)) {}

    // Files a page listener of web view `webview`: takes the next identifier and has `evaluate` add
    // the listener to the page's store; only when that starts is the listener recorded here. Fails
    // when the web view's document holds max_document_listeners already or the listener's texts are
    // over max_listener_text.
    std::expected<std::uint32_t, std::string> listen(const std::string& webview, const std::string& event,
                                                     const EventTarget& target, std::uint32_t handler,
                                                     const Evaluate& evaluate);
    // Forgets the page listeners `id` of `event` in every web view. Unknown ones are ignored.
    void unlisten(std::string_view event, std::uint32_t id);
    // Forgets every page listener of web view `webview` (it is gone).
    void forget_webview(std::string_view webview);

    // A listener of host code, heard by the emits of `event` whose scope matches `target`.
    std::uint32_t listen_host(std::string event, EventTarget target, HostHandler handler);
    void unlisten_host(std::uint32_t id);

    // Delivers `payload` to the listeners of `event` that the scope reaches: one script per web view
    // with listeners of that name (holding the matching identifiers, possibly none), in label order;
    // the first delivery that cannot be started ends the emit with its error. An invalid name fails.
    std::expected<void, std::string> emit(const EmitScope& scope, std::string_view event,
                                          const nlohmann::json& payload);
    std::expected<void, std::string> emit(std::string_view event, const nlohmann::json& payload) {
        return emit(EmitScope::everyone(), event, payload);
    }

    // The page listeners web view `webview` holds.
    [[nodiscard]] std::size_t listener_count(std::string_view webview) const;

    // Whether a page listener of `event` targets the window `label` ("Window" or "WebviewWindow").
    [[nodiscard]] bool has_window_listener(std::string_view event, std::string_view label) const;

    // The script that hands an emit to the page's dispatcher with the listener identifiers `ids`; the
    // payload is written as write_value writes an answer (JSON.parse form where a literal would differ).
    static std::string delivery_script(std::string_view event, std::string_view payload,
                                       const std::vector<std::uint32_t>& ids);
    // The script that adds a listener to the page's store.
    static std::string listen_script(std::string_view event, std::uint32_t id, const EventTarget& target,
                                     std::uint32_t handler);

private:
    struct Record {
        std::uint32_t id = 0;
        EventTarget target;
    };
    struct HostListener {
        std::uint32_t id;
        std::string event;
        EventTarget target;
        HostHandler handler;
    };

    Deliver deliver_;
    mutable std::mutex mutex_;
    // web view label -> event name -> records, in the order they were added
    std::map<std::string, std::map<std::string, std::vector<Record>, std::less<>>, std::less<>> page_;
    std::map<std::string, std::size_t, std::less<>> counts_;  // web view label -> its page listeners
    std::vector<HostListener> host_;
};

}  // namespace kelvaro::bridge
